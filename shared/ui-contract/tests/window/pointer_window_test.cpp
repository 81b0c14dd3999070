// The pointer in a real window: the four-root scene in the SDL runner under Xvfb with openbox, the
// runtime's pass steps installed as the harness runs them. xdotool double-clicks the button, then
// presses the body's surface and leaves the window with the button held.

#include <gtest/gtest.h>

#include <gui/context.hpp>
#include <gui/png.hpp>
#include <gui_sdl/runner.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <tovrin_quit/quit.hpp>
#include <tovrin_test_support/test_support.hpp>
#include <tovrin_ui_contract/runtime/pointer.hpp>
#include <tovrin_ui_testing/harness.hpp>

#include "pointer_scene.hpp"
#include "driven_run.hpp"
#include "hand.hpp"
#include "wm_session.hpp"

namespace pointer_window_test {

namespace {

using namespace std::chrono_literals;
namespace ptr = tovrin_ui_contract::runtime::pointer;
namespace press = tovrin_behavior::press;

// Both the window's inner width and height and the limit by which SceneApp::ui calls a position
// outside, so the two agree.
constexpr float SIDE = 400.0F;
const std::string TITLE = "tovrin pointer scene";

// What the window's passes saw, read by the thread that drives the pointer.
struct Seen {
  std::atomic<bool> shown{false};
  // The driver sets this and the next pass takes it with exchange, so one request gives one
  // screenshot.
  std::atomic<bool> want_screenshot{false};
  std::mutex mutex;
  std::vector<std::uint32_t> pressed_clicks;     // from the passes' pointer events
  std::vector<std::uint32_t> primary_clicks;     // primary_press_in of each pass with a press
  // Owner of the press for each new primary press, or nullopt when no widget won it, as for a
  // press on the body's surface.
  std::vector<std::optional<std::uint64_t>> press_winners;
  bool body_pressed = false;
  bool captured_outside = false;  // captured in a pass whose pointer lay outside the window
  bool released = false;
  // Starts true, so the final check passes only if a pass after the release has really seen the
  // capture gone.
  bool captured_after_release = true;
  std::optional<gui::ColorImage> screenshot;
};

class SceneApp final : public gui_sdl::App {
 public:
  explicit SceneApp(Seen& seen) : seen_(seen) {}

  // Reads the pass's pointer, records it under the lock and tracks whether the body holds the
  // press, then draws the scene. body_holds_ carries the hold from the press's pass to the
  // release's.
  void ui(const gui::Context& ctx, gui_sdl::Frame& frame) override {
    const auto p = ptr::pass_pointer(ctx);
    const bool captured = ptr::press_captured(ctx);
    {
      std::lock_guard lock(seen_.mutex);
      bool pressed_now = false;
      for (const auto& e : p->events) {
        // Only primary presses count; the event's clicks value is 1 for a single press and 2 for
        // the second press of a double click.
        if (const auto* d = std::get_if<press::PointerEvent::Pressed>(&e.kind); d != nullptr && d->button == press::PointerButton::Primary) {
          seen_.pressed_clicks.push_back(d->clicks);
          pressed_now = true;
        }
      }
      // A held press reads as the pass's press too: only a pass with a new press decides.
      if (const auto pressed = ptr::primary_press_in(ctx); pressed && pressed_now) {
        seen_.primary_clicks.push_back(pressed->clicks);
        std::optional<std::uint64_t> winner;
        std::optional<std::uint64_t> drag;
        // Without a hit position there is nothing to decide, so winner and drag both stay empty
        // and the body does not count as pressed.
        if (p->hit_pos) {
          const auto w = ptr::press_winners(ctx, p->press_targets.click_widget, p->press_targets.drag_widget, false, *p->hit_pos);
          if (w.press) winner = w.press->first.owner;
          if (w.drag) drag = w.drag->first.owner;
        }
        seen_.press_winners.push_back(winner);
        // The body holds the press when no widget won the click and the drag went to the body. On
        // the button winner is set, so the double click leaves this false; an empty drag never
        // equals BODY.
        body_holds_ = !winner && drag == pointer_scene::BODY;
        seen_.body_pressed = seen_.body_pressed || body_holds_;
      }
      const auto pos = p->frame ? p->frame->pos : std::nullopt;
      // A missing position counts as outside as well. With SIDE at 400, the driver's 600,300 is
      // outside through x, while a position exactly on 400 still counts as inside.
      const bool outside = !pos || pos->x < 0 || pos->y < 0 || pos->x > SIDE || pos->y > SIDE;
      if (body_holds_ && captured && outside) seen_.captured_outside = true;
      // The hold ends here, before the capture is recorded below, so the release's own pass
      // already writes captured_after_release.
      if (p->frame && p->frame->release_button && body_holds_) {
        body_holds_ = false;
        seen_.released = true;
      }
      // Overwritten in each pass after the release, so a capture still reported in the release's
      // pass is corrected by a later one.
      if (seen_.released && !body_holds_) seen_.captured_after_release = captured;
      // A screenshot requested at the end of one pass is picked up here in a later one.
      if (auto shot = frame.take_screenshot()) seen_.screenshot = std::move(*shot);
    }
    // Repeated in each pass while the body has the button held, which is what the check for
    // capture outside the window relies on.
    if (body_holds_) ptr::hold_surface_press(ctx);
    if (seen_.want_screenshot.exchange(false)) frame.request_screenshot();
    pointer_scene::show(ctx);
    // Passes keep coming while the pointer is away.
    ctx.request_repaint_after(50ms);
    seen_.shown = true;
  }

 private:
  Seen& seen_;
  bool body_holds_ = false;
};

using gui_sdl_test::wait_for;

TEST(PointerWindow, XdotoolDoubleClicksTheButtonAndAHeldSurfaceStaysCapturedOutsideTheWindow) {
  if (!gui_sdl_test::openbox_installed()) GTEST_SKIP() << "openbox is not installed";
  gui_sdl_test::WmSession session;
  ASSERT_TRUE(session.ok()) << session.error();

  Seen seen;
  // Returns a copy made under the lock. The driver uses it for everything in Seen that is not
  // atomic.
  const auto locked = [&](auto read) {
    std::lock_guard lock(seen.mutex);
    return read();
  };

  gui::Context ctx;
  const auto watch = gui_sdl_test::PassWatch::install(ctx);
  tovrin_ui_testing::install_pass_steps(ctx);
  gui_sdl::RunOptions options;
  options.window.title = TITLE;
  options.window.app_id = "tovrin-pointer-scene";
  options.window.inner_size = {SIDE, SIDE};
  options.window.position = gui::Pos2{100, 100};
  options.window.decorations = false;
  const std::optional<std::string> failure = gui_sdl_test::run_driven(
      ctx, std::move(options), [&seen] { return std::make_unique<SceneApp>(seen); },
      [&]() -> std::optional<std::string> {
        if (!wait_for([&] { return seen.shown.load(); })) return "the window never showed";
        const std::optional<std::string> found = session.focus_window(TITLE);
        if (!found) return "no window found";
        const std::string& wid = *found;
        const gui_sdl_test::Hand hand(session.display(), wid, *watch);
        if (auto why = hand.move(50, 20)) return why;
        if (auto why = hand.click(1, 2)) return why;
        // Waits for both presses to arrive as events. The failure text gives the number seen,
        // which tells a lost click from a lost pair.
        if (!wait_for([&] { return locked([&] { return seen.pressed_clicks.size() >= 2; }); })) {
          return "no double click; the presses read " +
                 std::to_string(locked([&] { return seen.pressed_clicks.size(); }));
        }
        // Taken after the double click and before the body is pressed, so the image shows the
        // scene with no button held.
        seen.want_screenshot = true;
        if (!wait_for([&] { return locked([&] { return seen.screenshot.has_value(); }); }))
          return "no screenshot; " + watch->last();

        // 280,280 lies on the body's surface and inside the 400 wide window. Waiting for
        // body_pressed makes sure the hold has begun before the pointer leaves.
        session.xdo({"mousemove", "--window", wid, "280", "280", "mousedown", "1"});
        if (!wait_for([&] { return locked([&] { return seen.body_pressed; }); }))
          return "the body got no press; " + watch->last();
        // Out of the window with the button held, in two moves as a hand leaves it.
        session.xdo({"mousemove", "--window", wid, "600", "300"});
        session.xdo({"mousemove", "--window", wid, "800", "600"});
        if (!wait_for([&] { return locked([&] { return seen.captured_outside; }); })) {
          // Lets go of the button before giving up, so the X server is not left with it held.
          session.xdo({"mouseup", "1"});
          return "not captured outside the window; " + watch->last();
        }
        session.xdo({"mouseup", "1"});
        // The result is not checked here: if this times out, the expectations on released and
        // captured_after_release below report it.
        wait_for([&] { return locked([&] { return seen.released && !seen.captured_after_release; }); });
        return std::nullopt;
      });
  // Comes before the ASSERT, since a failed ASSERT returns from the test at once.
  session.stop_wm();
  ASSERT_FALSE(failure) << *failure;

  std::lock_guard lock(seen.mutex);
  // Only the first two presses are compared, as the body's press follows them in the list. Two
  // entries are certain here, because the driver fails with fewer.
  EXPECT_EQ(std::vector(seen.pressed_clicks.begin(), seen.pressed_clicks.begin() + 2), (std::vector<std::uint32_t>{1, 2}));
  EXPECT_NE(std::find(seen.primary_clicks.begin(), seen.primary_clicks.end(), 2U), seen.primary_clicks.end());
  ASSERT_FALSE(seen.press_winners.empty());
  // The first press is the button's. The body's press comes later and is stored as nullopt.
  EXPECT_EQ(seen.press_winners.front(), std::optional<std::uint64_t>(pointer_scene::BUTTON));
  EXPECT_TRUE(seen.captured_outside);
  EXPECT_TRUE(seen.released);
  EXPECT_FALSE(seen.captured_after_release);
  ASSERT_TRUE(seen.screenshot);
  const auto shot = tovrin_test_support::test_path("binary_dir") / "pointer_window.png";
  EXPECT_TRUE(gui::png::write_file(shot, *seen.screenshot).has_value());
}

}  // namespace

}  // namespace pointer_window_test
