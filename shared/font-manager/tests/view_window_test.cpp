// The fonts panel in a real window: the SDL runner under Xvfb with openbox. xdotool sends Ctrl+F,
// which focuses the search field, and types "inter", which leaves one family.

#include <gtest/gtest.h>

#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui_sdl/runner.hpp>

#include <atomic>
#include <chrono>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <tovrin_font_catalog/catalog.hpp>
#include <tovrin_font_catalog/env.hpp>
#include <tovrin_quit/quit.hpp>
#include <tovrin_ui_contract/fonts/defaults.hpp>
#include <tovrin_ui_contract/fonts/fonts.hpp>
#include <tovrin_ui_contract/runtime/frame/io.hpp>
#include <tovrin_ui_contract/wiring/install.hpp>

#include "tovrin_font_manager/command_sets.hpp"
#include "tovrin_font_manager/panel/view.hpp"
#include "wm_session.hpp"

namespace tovrin_font_manager::panel::app {
namespace view_window_test {
namespace {

using namespace std::chrono_literals;
namespace index_ns = tovrin_font_store::index;

const std::string TITLE = "tovrin fonts panel";

index_ns::Index three_families() {
  index_ns::Index index;
  index_ns::FontSource lib;
  lib.key = "lib";
  lib.name = "The Library";
  lib.curated = true;
  index.sources = {lib};
  for (const char* name : {"Inter", "Lora", "Merriweather"}) {
    index_ns::Family f;
    f.family = name;
    f.source = "lib";
    f.categories = {"SANS_SERIF"};
    index.families.push_back(std::move(f));
  }
  return index;
}

struct Seen {
  std::atomic<bool> shown{false};
  std::mutex mutex;
  std::string query;
  std::size_t results = 0;
  std::optional<gui::Id> focused;
  bool details = false;
};

class PanelApp final : public gui_sdl::App {
 public:
  explicit PanelApp(Seen& seen)
      : seen_(seen),
        panel_(Options{tovrin_font_catalog::catalog::Catalog::with_font_service(
                           std::make_shared<tovrin_font_catalog::catalog::Catalog>(tovrin_font_catalog::env::FontEnv{}),
                           false),
                       std::make_shared<store::NoStore>(), three_families()}) {}

  void logic(const gui::Context& ctx, gui_sdl::Frame&) override {
    (void)tovrin_ui_contract::runtime::frame::take_output(ctx);
    tovrin_ui_contract::runtime::frame::set_input(ctx, tovrin_ui_contract::runtime::frame::FrameInput{},
                                                  {.os = tovrin_host::target::Os::Linux});
  }
  void ui(const gui::Context& ctx, gui_sdl::Frame&) override {
    gui::CentralPanel{}.show(ctx, [&](gui::Ui& ui) { (void)FontsPanelView(panel_).show(ui); });
    {
      std::lock_guard lock(seen_.mutex);
      seen_.query = panel_.query().text;
      seen_.results = panel_.results().size();
      seen_.focused = ctx.focused();
      seen_.details = panel_.details().open().has_value();
    }
    ctx.request_repaint_after(50ms);
    seen_.shown = true;
  }

 private:
  Seen& seen_;
  FontsPanel panel_;
};

using gui_sdl_test::wait_for;

TEST(FontsPanelWindow, CtrlFFocusesTheSearchAndTypingLeavesOneFamily) {
  if (!gui_sdl_test::openbox_installed()) GTEST_SKIP() << "openbox is not installed";
  tovrin_font_manager::register_command_sets();
  gui_sdl_test::WmSession session;
  ASSERT_TRUE(session.ok()) << session.error();

  Seen seen;
  const auto locked = [&](auto read) {
    std::lock_guard lock(seen.mutex);
    return read();
  };
  std::string failure;
  std::thread driver([&] {
    const auto fail = [&](std::string why) {
      failure = std::move(why);
      tovrin_quit::terminate_later();
    };
    if (!wait_for([&] { return seen.shown.load(); })) return fail("the window never showed");
    const std::optional<std::string> found = session.focus_window(TITLE);
    if (!found) return fail("no window found");
    const std::string& wid = *found;
    std::this_thread::sleep_for(300ms);
    // The chord reaches the panel from inside it: the first category radio takes the focus first.
    session.xdo({"mousemove", "--window", wid, "40", "76"});
    std::this_thread::sleep_for(200ms);
    session.xdo({"click", "1"});
    if (!wait_for([&] { return locked([&] { return seen.focused.has_value(); }); })) return fail("the click focused nothing");
    const auto radio = locked([&] { return seen.focused; });
    session.xdo({"key", "ctrl+f"});
    if (!wait_for([&] { return locked([&] { return seen.focused != radio; }); })) return fail("Ctrl+F moved no focus");
    session.xdo({"type", "--delay", "60", "inter"});
    if (!wait_for([&] { return locked([&] { return seen.query == "inter" && seen.results == 1; }); }))
      return fail("typing did not leave one family: \"" + locked([&] { return seen.query; }) + "\"");
    tovrin_quit::terminate_later();
  });

  gui::Context ctx;
  tovrin_ui_contract::fonts::load_with(ctx, tovrin_ui_contract::fonts::defaults::deflated_default_definitions(), {});
  gui_sdl::RunOptions options;
  options.window.title = TITLE;
  options.window.app_id = "tovrin-fonts-panel";
  options.window.inner_size = {900, 600};
  options.window.position = gui::Pos2{40, 40};
  options.window.decorations = false;
  auto result = gui_sdl::run(TITLE, std::move(options), ctx, gui_sdl::Waker{},
                             [&seen](gui_sdl::CreationContext& creation)
                                 -> std::expected<std::unique_ptr<gui_sdl::App>, std::string> {
                               // As the launcher installs the runtime, with a Linux shell.
                               tovrin_ui_contract::wiring::install::InstallSpec spec;
                               spec.app_id = "tovrin.fonts.panel.window";
                               tovrin_host::target::ShellInfo shell;
                               shell.os = tovrin_host::target::Os::Linux;
                               spec.shell = shell;
                               if (auto installed = tovrin_ui_contract::wiring::install::install(creation.ctx, std::move(spec));
                                   !installed)
                                 return std::unexpected(installed.error().to_string());
                               return std::make_unique<PanelApp>(seen);
                             });
  driver.join();
  session.stop_wm();
  ASSERT_TRUE(result) << result.error().message;
  ASSERT_TRUE(failure.empty()) << failure;
  std::lock_guard lock(seen.mutex);
  EXPECT_EQ(seen.query, "inter");
  EXPECT_EQ(seen.results, 1U);
}

}  // namespace
}  // namespace view_window_test
}  // namespace tovrin_font_manager::panel::app
