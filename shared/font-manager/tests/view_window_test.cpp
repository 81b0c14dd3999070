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
#include <utility>
#include <vector>
#include <filesystem>

#include <gui/fonts.hpp>
#include <gui/input_state.hpp>
#include <gui/output.hpp>
#include <gui/plugin.hpp>
#include <gui/png.hpp>
#include <tovrin_test_support/test_support.hpp>

#include <tovrin_font_catalog/catalog.hpp>
#include <tovrin_font_catalog/env.hpp>
#include <tovrin_quit/quit.hpp>
#include <tovrin_ui_contract/runtime/frame/io.hpp>

#include "tovrin_font_manager/command_sets.hpp"
#include "tovrin_font_manager/panel/samples.hpp"
#include "panel/specimen.hpp"
#include "tovrin_font_manager/panel/view.hpp"
#include "panel_window.hpp"
#include "wm_session.hpp"

namespace tovrin_font_manager::panel::app {
namespace view_window_test {
namespace {

using namespace std::chrono_literals;
namespace index_ns = tovrin_font_store::index;
namespace fs = std::filesystem;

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
  std::optional<gui::Pos2> pointer;  // where the window last saw it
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
      seen_.pointer = ctx.input([](const gui::InputState& in) { return in.pointer.hover_pos(); });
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
    // The chord reaches the panel from inside it: the first category radio takes the focus first,
    // clicked once the window saw the pointer arrive there.
    session.xdo({"mousemove", "--window", wid, "40", "76"});
    if (!wait_for([&] { return locked([&] { return seen.pointer == gui::Pos2{40, 76}; }); }))
      return fail("the window never saw the pointer arrive");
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

  auto result = tovrin_font_manager_tests::run_panel_window(
      {TITLE, "tovrin-fonts-panel", "tovrin.fonts.panel.window", {900, 600}, {40, 40}},
      [&seen] { return std::make_unique<PanelApp>(seen); });
  driver.join();
  session.stop_wm();
  ASSERT_TRUE(result) << result.error().message;
  ASSERT_TRUE(failure.empty()) << failure;
  std::lock_guard lock(seen.mutex);
  EXPECT_EQ(seen.query, "inter");
  EXPECT_EQ(seen.results, 1U);
}


// Families without Latin letters and a colour emoji face, each shown in characters of its own.
struct Specimen {
  const char* family;
  std::vector<std::string> scripts;
  std::string path;  // Debian's file of it
};

const std::vector<Specimen>& specimens() {
  static const std::vector<Specimen> all{
      {"Noto Color Emoji", {"Zsye"}, "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf"},
      {"Noto Looped Lao", {"Latn", "Laoo"}, "/usr/share/fonts/truetype/noto/NotoLoopedLao-Regular.ttf"},
      {"Noto Music", {"Zsym"}, "/usr/share/fonts/truetype/noto/NotoMusic-Regular.ttf"},
      {"Noto Nastaliq Urdu", {"Latn", "Arab"}, "/usr/share/fonts/truetype/noto/NotoNastaliqUrdu-Regular.ttf"},
      {"Noto Sans Anatolian Hieroglyphs", {"Hluw"},
       "/usr/share/fonts/truetype/noto/NotoSansAnatolianHieroglyphs-Regular.ttf"},
      {"Noto Sans Bassa Vah", {"Bass"}, "/usr/share/fonts/truetype/noto/NotoSansBassaVah-Regular.ttf"},
  };
  return all;
}

// The families of `specimens`, each with one file; a file given a sample text shows that text.
index_ns::Index specimen_families(const std::vector<std::optional<std::string>>& samples) {
  index_ns::Index index = three_families();
  index.families.clear();
  for (std::size_t i = 0; i < specimens().size(); ++i) {
    index_ns::Family f;
    f.family = specimens()[i].family;
    f.source = "lib";
    f.categories = {"SANS_SERIF"};
    f.scripts = specimens()[i].scripts;
    index_ns::FontFile file;
    file.path = "noto/" + std::to_string(i) + ".ttf";
    file.weight = 400;
    if (i < samples.size()) file.sample_text = samples[i];
    f.files.push_back(std::move(file));
    index.families.push_back(std::move(f));
  }
  return index;
}

// What a face without any of its family's samples shows: its own characters of its main script.
std::string own_characters(const std::string& path) {
  gui::Fonts fonts(std::make_shared<gui::SharedTextures>());
  gui::FontDefinitions d;
  auto data = gui::FontData::from_file(path, 0);
  if (!data) return {};
  d.font_data[path] = std::make_shared<const gui::FontData>(std::move(*data));
  d.families[gui::FontFamily::named("own")].push_back(path);
  fonts.set_definitions(std::move(d));
  const auto characters = fonts.first_face_characters(gui::FontFamily::named("own"));
  return specimen::own_line(characters, samples::Fallback{}.own).text;
}

// The panel over an index the driver may replace, its window read back when the driver asks.
class ShotApp final : public gui_sdl::App {
 public:
  struct Shared {
    std::atomic<bool> shown{false};
    std::mutex mutex;
    std::optional<index_ns::Index> next;
    std::optional<std::size_t> details;
    bool want = false;
    bool asked = false;
    std::optional<gui::ColorImage> shot;
    // The last frame asked for no frame at once and none of its passes was drawn again.
    bool rested = false;
  };
  // Tells the app whether each frame came to rest.
  class Rest final : public gui::Plugin {
   public:
    explicit Rest(Shared& shared) : shared_(shared) {}
    std::string_view debug_name() const override { return "rest"; }
    void output_hook(const gui::Context&, gui::FullOutput& output) override {
      const auto it = output.viewport_output.find(gui::ViewportId::ROOT);
      const gui::Duration delay = it == output.viewport_output.end() ? gui::NEVER : it->second.repaint_delay;
      std::lock_guard lock(shared_.mutex);
      shared_.rested = delay > gui::Duration::zero() && output.platform_output.request_discard_reasons.empty();
    }

   private:
    Shared& shared_;
  };
  explicit ShotApp(Shared& shared, index_ns::Index index) : shared_(shared) { reset(std::move(index)); }

  void logic(const gui::Context& ctx, gui_sdl::Frame&) override {
    (void)tovrin_ui_contract::runtime::frame::take_output(ctx);
    tovrin_ui_contract::runtime::frame::set_input(ctx, tovrin_ui_contract::runtime::frame::FrameInput{},
                                                  {.os = tovrin_host::target::Os::Linux});
  }
  void ui(const gui::Context& ctx, gui_sdl::Frame& frame) override {
    {
      std::lock_guard lock(shared_.mutex);
      if (shared_.next) reset(*std::exchange(shared_.next, std::nullopt));
      if (const auto family = std::exchange(shared_.details, std::nullopt)) panel_->open_details(IndexTarget{*family});
      if (shared_.asked) {
        if (auto shot = frame.take_screenshot()) {
          shared_.shot = std::move(shot);
          shared_.asked = false;
        }
      }
      // A shot of a frame after one at rest, with the panel's samples all made and its index read:
      // the faces loaded and drawn.
      if (shared_.want && shared_.rested && !panel_->subsets().next_frame_in() && !panel_->reading_index()) {
        frame.request_screenshot();
        shared_.want = false;
        shared_.asked = true;
      }
    }
    ctx.add_plugin(std::make_shared<Rest>(shared_));
    gui::CentralPanel{}.show(ctx, [&](gui::Ui& ui) { (void)FontsPanelView(*panel_).show(ui); });
    ctx.request_repaint_after(50ms);
    shared_.shown = true;
  }

 private:
  // The system's fonts scanned first, so that the families are there installed.
  void reset(index_ns::Index index) {
    auto catalog = tovrin_font_catalog::catalog::Catalog::with_font_service(
        std::make_shared<tovrin_font_catalog::catalog::Catalog>(tovrin_font_catalog::env::FontEnv::from_process()), false);
    catalog->ensure();
    panel_.emplace(Options{std::move(catalog), std::make_shared<store::NoStore>(), std::move(index)});
  }
  Shared& shared_;
  std::optional<FontsPanel> panel_;
};

// Pixels of an emoji's yellow: no colour of the panel's own.
std::size_t yellow(const gui::ColorImage& image) {
  std::size_t n = 0;
  for (const auto& p : image.pixels) n += p.r > 200 && p.g > 150 && p.b < 100 ? 1 : 0;
  return n;
}

TEST(FontsPanelWindow, FamiliesWithoutLatinShowCharactersOfTheirOwnAndEmojiInColour) {
  if (!gui_sdl_test::openbox_installed()) GTEST_SKIP() << "openbox is not installed";
  for (const auto& s : specimens()) {
    if (!std::filesystem::exists(s.path)) GTEST_SKIP() << s.path << " is not installed";
  }
  tovrin_font_manager::register_command_sets();
  gui_sdl_test::WmSession session(1280, 800);
  ASSERT_TRUE(session.ok()) << session.error();

  // What each face shows: its own characters, but the Arabic sample for the Urdu face, which
  // lacks the Latin of the English sentence.
  std::vector<std::optional<std::string>> expected;
  for (const auto& s : specimens()) {
    expected.emplace_back(s.scripts.back() == "Arab" ? std::string(*samples::for_script("Arab")) : own_characters(s.path));
    ASSERT_FALSE(expected.back()->empty()) << s.family;
  }

  ShotApp::Shared shared;
  const fs::path out = tovrin_test_support::test_path("binary_dir") / "view_window_test";
  fs::create_directories(out);
  std::optional<gui::ColorImage> fallen;
  std::optional<gui::ColorImage> asked;
  std::string failure;
  std::thread driver([&] {
    const auto fail = [&](std::string why) {
      failure = std::move(why);
      tovrin_quit::terminate_later();
    };
    // The window once two shots of frames at rest, each after the one before, are the same.
    const auto steady = [&]() -> std::optional<gui::ColorImage> {
      std::optional<gui::ColorImage> last;
      for (int i = 0; i < 40; ++i) {
        {
          std::lock_guard lock(shared.mutex);
          shared.shot.reset();
          shared.want = true;
        }
        if (!wait_for([&] {
              std::lock_guard lock(shared.mutex);
              return shared.shot.has_value();
            }))
          return std::nullopt;
        std::lock_guard lock(shared.mutex);
        if (last && last->pixels == shared.shot->pixels) return last;
        last = std::move(shared.shot);
      }
      return std::nullopt;
    };
    if (!wait_for([&] { return shared.shown.load(); })) return fail("the window never showed");
    if (!session.focus_window(TITLE)) return fail("no window found");
    fallen = steady();
    if (!fallen) return fail("the page never settled");
    // The same page with each family's sample given as the text it should show.
    {
      std::lock_guard lock(shared.mutex);
      shared.next = specimen_families(expected);
    }
    asked = steady();
    if (!asked) return fail("the page with the texts asked for never settled");
    {
      std::lock_guard lock(shared.mutex);
      shared.next = specimen_families({});
      shared.details = 1;  // Noto Looped Lao
    }
    const auto sheet = steady();
    if (!sheet) return fail("the details sheet never settled");
    (void)gui::png::write_file(out / "lao_details.png", *sheet);
    tovrin_quit::terminate_later();
  });

  auto result = tovrin_font_manager_tests::run_panel_window(
      {TITLE, "tovrin-fonts-panel", "tovrin.fonts.panel.window", {1120, 760}, {20, 20}},
      [&shared] { return std::make_unique<ShotApp>(shared, specimen_families({})); });
  driver.join();
  session.stop_wm();
  ASSERT_TRUE(result) << result.error().message;
  ASSERT_TRUE(failure.empty()) << failure;
  ASSERT_TRUE(fallen && asked);
  (void)gui::png::write_file(out / "fallback_samples.png", *fallen);
  (void)gui::png::write_file(out / "asked_samples.png", *asked);
  EXPECT_GT(yellow(*fallen), 400U) << "the emoji row shows emoji in their colours";
  // Each row shows what it shows when that text is asked for itself: its own characters, no boxes.
  ASSERT_EQ(fallen->size, asked->size);
  std::size_t differ = 0;
  for (std::size_t i = 0; i < fallen->pixels.size(); ++i) differ += fallen->pixels[i] == asked->pixels[i] ? 0 : 1;
  EXPECT_EQ(differ, 0U) << "see fallback_samples.png and asked_samples.png in " << out;
}

}  // namespace
}  // namespace view_window_test
}  // namespace tovrin_font_manager::panel::app
