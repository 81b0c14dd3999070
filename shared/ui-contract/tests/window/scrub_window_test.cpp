// Scrubbing a number-like field in a real window flush with the right edge of the screen, under
// Xvfb with openbox: xdotool holds the field and pushes the pointer past the screen's edge, the
// label step warps it to the window's far side through the X server, and the field's offset grows
// by the distance the warp took away, once for each warp that completed.

#include <gtest/gtest.h>

#include <gui/context.hpp>
#include <gui/containers.hpp>
#include <gui/painter.hpp>
#include <gui/png.hpp>
#include <gui/plugin.hpp>
#include <gui_sdl/runner.hpp>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <tovrin_quit/quit.hpp>
#include <tovrin_test_support/test_support.hpp>
#include <tovrin_ui_contract/contract/component_source.hpp>
#include <tovrin_ui_contract/contract/steps/label.hpp>
#include <tovrin_ui_contract/runtime/windows.hpp>
#include <tovrin_ui_contract/runtime/windows/hooks.hpp>
#include <tovrin_ui_testing/harness.hpp>
#include <tovrin_window/system.hpp>

#include "pass_watch.hpp"
#include "wm_session.hpp"

namespace scrub_window_test {
namespace {

using namespace std::chrono_literals;
namespace contract = tovrin_ui_contract::contract;
namespace label = tovrin_ui_contract::contract::steps::label;
namespace windows = tovrin_ui_contract::runtime::windows;
using tovrin_behavior::sense::Sense;

const std::string TITLE = "tovrin scrub field";
constexpr int SCREEN_W = 1024;
constexpr int SCREEN_H = 768;
constexpr float WIDTH = 400.0F;
constexpr float HEIGHT = 120.0F;

// One pass of a held scrub, as the field saw it.
struct Step {
  float pointer = 0.0F;  // in the window
  float offset = 0.0F;
};

struct Seen {
  std::atomic<bool> shown{false};
  std::atomic<bool> want_screenshot{false};
  std::mutex mutex;
  std::vector<Step> steps;
  std::optional<gui::ColorImage> screenshot;
};

struct PlainStyle final : tovrin_ui_contract::style::look::StyleOf<PlainStyle> {};
struct PlainKey {
  friend bool operator==(PlainKey, PlainKey) = default;
};

// A number-like field scrubbed by dragging its body horizontally.
struct ScrubField : contract::Component<ScrubField> {
  static constexpr contract::TypeFacts FACTS{.type_name = "scrub_window_test::ScrubField",
                                             .role = gui::access::Role::SpinButton};
  using Style = PlainStyle;
  using StyleKey = PlainKey;
  static tovrin_ui_contract::style::cache::Styled<PlainStyle> style(const PlainKey&,
                                                                    const tovrin_ui_contract::style::cx::StyleCx&) {
    return {PlainStyle{}, false};
  }
  Seen* seen = nullptr;

  Sense sense() const { return Sense::CLICK | Sense::DRAG; }
  std::optional<label::ScrubSpec> scrub() const { return label::ScrubSpec{.active = true, .by_body = true}; }
  void scrub_by_label(contract::Cx<ScrubField>& cx) const {
    const std::optional<label::ScrubPress> press = label::scrub_press(*this, cx);
    if (!press || !press->pos) return;
    const gui::Vec2 offset = label::scrub_warp(cx.ctx(), cx.id(), *scrub(), *press->pos);
    std::lock_guard lock(seen->mutex);
    seen->steps.push_back({press->pos->x, offset.x});
  }
  void paint(gui::Ui& ui, contract::Cx<ScrubField>& cx) const {
    ui.painter_mut().rect_filled(cx.rect(), gui::CornerRadius{}, gui::Color32{70, 110, 170, 255});
  }
};

// The window host's calls around the harness's pass steps: the desktop pointer is read here.
class WindowSteps final : public gui::Plugin {
 public:
  std::string_view debug_name() const override { return "scrub.window_steps"; }
  void input_hook(const gui::Context& ctx, gui::RawInput& input) override {
    windows::set_input(ctx);
    (void)windows::input_hook(ctx, input.viewport_id, input);
  }
  void on_begin_pass(const gui::Context& ctx) override { windows::begin(ctx); }
  void on_end_pass(const gui::Context& ctx) override { windows::end(ctx, false); }
};

class App final : public gui_sdl::App {
 public:
  explicit App(Seen& seen) : seen_(seen) {}

  void logic(const gui::Context& ctx, gui_sdl::Frame&) override {
    if (!installed_) {
      tovrin_host::target::ShellInfo shell;
      shell.os = tovrin_host::target::Os::Linux;
      windows::install(ctx, windows::Installation{.app_id = "scrub", .shell = shell,
                                                   .system = std::make_shared<tovrin_window::system::SdlWindows>()});
      installed_ = true;
    }
    windows::logic(ctx);
  }

  void ui(const gui::Context& ctx, gui_sdl::Frame& frame) override {
    if (auto shot = frame.take_screenshot()) {
      std::lock_guard lock(seen_.mutex);
      seen_.screenshot = std::move(*shot);
    }
    if (seen_.want_screenshot.exchange(false)) frame.request_screenshot();
    gui::CentralPanel().with_frame(gui::Frame::none()).show(ctx, [&](gui::Ui& ui) {
      ScrubField f;
      f.seen = &seen_;
      (void)std::move(f).id(gui::Id::make("scrub_window_test.field")).show_at(ui, {{0, 0}, {WIDTH, HEIGHT}});
    });
    ctx.request_repaint_after(20ms);
    seen_.shown = true;
  }

 private:
  Seen& seen_;
  bool installed_ = false;
};

// "x:628 y:60 screen:0 window:..." as xdotool prints the pointer.
std::optional<int> pointer_x(const std::string& location) {
  const auto at = location.find("x:");
  if (at == std::string::npos) return std::nullopt;
  return std::atoi(location.c_str() + at + 2);
}

TEST(ScrubWindow, ScrubbedPastTheScreensRightEdgeThePointerWarpsAndTheOffsetGrowsOncePerWarp) {
  if (!gui_sdl_test::openbox_installed()) GTEST_SKIP() << "openbox is not installed";
  gui_sdl_test::WmSession session(SCREEN_W, SCREEN_H);
  ASSERT_TRUE(session.ok()) << session.error();

  Seen seen;
  const auto offset_now = [&] {
    std::lock_guard lock(seen.mutex);
    return seen.steps.empty() ? 0.0F : seen.steps.back().offset;
  };
  const int left = SCREEN_W - static_cast<int>(WIDTH);  // the window's left edge on the screen
  std::vector<int> warped_to;                           // the pointer's x after each warp
  std::vector<float> offsets;                           // the offset once each warp completed
  std::string failure;
  gui::Context ctx;
  const auto watch = gui_sdl_test::PassWatch::install(ctx);
  std::thread driver([&] {
    const auto fail = [&](std::string why) {
      failure = std::move(why);
      session.xdo({"mouseup", "1"});
      tovrin_quit::terminate_later();
    };
    // The pointer at this column of the window, in a pass at rest, and `more` passes after that one.
    const auto pointer_at = [&](int x, int more = 0) -> std::optional<std::string> {
      if (auto why = watch->rest_until([&](const gui_sdl_test::PassReport& r) { return r.pointer_at(x, 60); },
                                       "the pointer at " + std::to_string(x) + ",60 of the window")) {
        return why;
      }
      for (int i = 0; i < more; ++i) {
        if (auto why = watch->rest_after(watch->now(), "a pass with the pointer there")) return why;
      }
      return std::nullopt;
    };
    if (!gui_sdl_test::wait_for([&] { return seen.shown.load(); })) return fail("the window never showed");
    std::string wid;
    gui_sdl_test::wait_for([&] {
      wid = gui_sdl_test::window_named(session.display(), TITLE).value_or("");
      return !wid.empty();
    });
    if (wid.empty()) return fail("no window found");
    session.xdo({"windowmove", "--sync", wid, std::to_string(left), "100"});
    session.xdo({"mousemove", "--sync", std::to_string(left + 200), "160"});
    if (auto why = pointer_at(200)) return fail(*why);
    session.xdo({"mousedown", "1"});
    for (int warp = 0; warp < 2; ++warp) {
      const float before = offset_now();
      // Far past the screen's edge: the X server holds the pointer at its last column.
      session.xdo({"mousemove", std::to_string(SCREEN_W + 300), "160"});
      std::optional<int> x;
      gui_sdl_test::wait_for([&] {
        x = pointer_x(session.xdo({"getmouselocation"}).value_or(""));
        return x && *x < left + 100;
      }, 10s);
      if (!x || *x >= left + 100) return fail("the pointer was not warped; it is at " + std::to_string(x.value_or(-1)));
      warped_to.push_back(*x);
      if (!gui_sdl_test::wait_for([&] { return offset_now() != before; })) {
        return fail("the offset did not grow from " + std::to_string(before));
      }
      // Passes at the new place: the warp must not count again.
      if (auto why = pointer_at(*x - left, 2)) return fail(*why);
      offsets.push_back(offset_now());
      // Back towards the middle before the next push, as a hand would.
      session.xdo({"mousemove", std::to_string(left + 200), "160"});
      if (auto why = pointer_at(200)) return fail(*why);
    }
    session.xdo({"mouseup", "1"});
    seen.want_screenshot = true;
    gui_sdl_test::wait_for([&] {
      std::lock_guard lock(seen.mutex);
      return seen.screenshot.has_value();
    });
    tovrin_quit::terminate_later();
  });

  tovrin_ui_testing::install_pass_steps(ctx);
  (void)ctx.add_plugin(std::make_shared<WindowSteps>());
  gui_sdl::RunOptions options;
  options.window.title = TITLE;
  options.window.app_id = "tovrin-scrub-field";
  options.window.inner_size = {WIDTH, HEIGHT};
  options.window.position = gui::Pos2{static_cast<float>(left), 100};
  options.window.decorations = false;
  auto result = gui_sdl::run(TITLE, std::move(options), ctx, gui_sdl::Waker{},
                             [&seen](gui_sdl::CreationContext&) -> std::expected<std::unique_ptr<gui_sdl::App>, std::string> {
                               return std::make_unique<App>(seen);
                             });
  driver.join();
  session.stop_wm();
  ASSERT_TRUE(result) << result.error().message;
  ASSERT_TRUE(failure.empty()) << failure;

  // The warp lands 4 points inside the window's left edge; the jump it took away was the window's
  // width less the bands (from the last column, 2 points inside the right edge or less).
  ASSERT_EQ(warped_to.size(), 2U);
  for (const int x : warped_to) EXPECT_NEAR(x, left + 4, 1);
  ASSERT_EQ(offsets.size(), 2U);
  EXPECT_NEAR(offsets[0], WIDTH - 1 - 4, 2.0F);
  EXPECT_NEAR(offsets[1], 2 * offsets[0], 2.0F) << "one more jump for the second warp, none counted twice";

  if (seen.screenshot) {
    EXPECT_TRUE(gui::png::write_file(tovrin_test_support::test_path("binary_dir") / "scrub_window.png", *seen.screenshot));
  }
  // Each pass's pointer plus offset: the value runs on across each wrap instead of leaping back.
  std::lock_guard lock(seen.mutex);
  float last = -1.0F;
  float highest = 0.0F;
  for (const Step& s : seen.steps) {
    const float value = s.pointer + s.offset;
    if (s.offset != last) {
      EXPECT_GT(value, highest - 8.0F) << "a wrap moved the value back: pointer " << s.pointer << ", offset " << s.offset;
      last = s.offset;
    }
    highest = std::max(highest, value);
  }
}

}  // namespace
}  // namespace scrub_window_test
