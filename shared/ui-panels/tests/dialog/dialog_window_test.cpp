// A modal dialog over a window whose caption the app draws, in the SDL runner under Xvfb with
// openbox. The dialog's backdrop covers the caption, so the caption itself no longer drags; the
// part of it beside the dialog does: xdotool drags there and the window moves, and a double press
// there maximises the window, as the window manager's _NET_WM_STATE records.

#include <gtest/gtest.h>

#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui/painter.hpp>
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

#include <tovrin_host/host.hpp>
#include <tovrin_quit/quit.hpp>
#include <tovrin_test_support/test_support.hpp>
#include <tovrin_ui_contract/fonts/defaults.hpp>
#include <tovrin_ui_contract/fonts/fonts.hpp>
#include <tovrin_ui_contract/runtime/windows/hit.hpp>
#include <tovrin_ui_testing/harness.hpp>
#include <tovrin_window/system.hpp>

#include "tovrin_ui_panels/dialog/modal.hpp"
#include "hand.hpp"
#include "wm_session.hpp"

namespace dialog_window_test {
namespace {

using namespace std::chrono_literals;
namespace md = tovrin_ui_panels::dialog::modal;
namespace ft = tovrin_ui_panels::sections::footer;
namespace hit = tovrin_ui_contract::runtime::windows::hit;
using tovrin_ui_contract::contract::BodyCx;
using tovrin_ui_contract::contract::props::Label;

const std::string TITLE = "tovrin dialog window";
constexpr float W = 520.0F;
constexpr float H = 360.0F;
constexpr float BAR = 32.0F;  // the app's own caption
const gui::Id CAPTION = gui::Id::make("dialog_window_test.caption");

// What the app and the driver thread share. The two flags are atomic and need no lock; dialog and
// image are read and written under mutex.
struct Seen {
  std::atomic<bool> shown{false};
  std::atomic<bool> screenshot{false};
  std::mutex mutex;
  gui::Rect dialog{};
  std::optional<gui::ColorImage> image;
};

// Draws the window, its caption and the open dialog in each ui call, then reports back through
// Seen. The dialog's close result is not acted on, so the next call shows it again.
class DialogApp final : public gui_sdl::App {
 public:
  explicit DialogApp(Seen& seen) : seen_(seen) {}

  void ui(const gui::Context& ctx, gui_sdl::Frame& frame) override {
    gui::CentralPanel{}.with_frame(gui::Frame::none()).show(ctx, [&](gui::Ui& ui) {
      const gui::Rect screen = ui.max_rect();
      const gui::Rect bar{screen.min, {screen.max.x, screen.min.y + BAR}};
      const gui::Painter& painter = ui.painter();
      painter.rect_filled(screen, {}, gui::Color32{236, 238, 242, 255});
      painter.rect_filled(bar, {}, gui::Color32{70, 110, 170, 255});
      // The caption: a drag widget under the title and the window part that makes it one.
      (void)ui.interact(bar, CAPTION, gui::Sense::drag());
      // Marks the bar as a move area under the caption's id in each pass, before the dialog is
      // shown over it.
      hit::note_exclusive(ctx, CAPTION, {tovrin_behavior::part::PartKey("caption"), std::nullopt}, hit::Move{}, bar);

      md::Dialog d(Label::text("Remove the font?"));
      d.buttons = {ft::FooterButton(Label::text("Remove"), ft::FooterRole::Primary),
                   ft::FooterButton(Label::text("Cancel"), ft::FooterRole::Cancel)};
      const md::DialogOutput out = std::move(d).show(ui, [](gui::Ui& in, BodyCx&) { in.label("Its files stay on disk."); });
      // The driver may be reading the rectangle at the same time. The lock is taken after the
      // dialog has been drawn, so it is held for the assignment alone.
      std::lock_guard lock(seen_.mutex);
      seen_.dialog = out.toolkit.rect();
    });
    // exchange clears the flag as it reads it, so one request from the driver asks for one
    // screenshot, which is picked up by whichever pass finds it ready.
    if (seen_.screenshot.exchange(false)) frame.request_screenshot();
    if (auto shot = frame.take_screenshot()) {
      std::lock_guard lock(seen_.mutex);
      seen_.image = std::move(*shot);
    }
    // Passes keep coming without input, so a screenshot flag set by the driver is noticed after
    // about 30 ms.
    ctx.request_repaint_after(30ms);
    seen_.shown = true;
  }

 private:
  Seen& seen_;
};

using gui_sdl_test::wait_for;

using gui_sdl_test::Geometry;
using gui_sdl_test::geometry_of;

// The window manager's state atoms of the window, as xprop prints them.
std::string wm_state(const std::string& display, const std::string& wid) {
  return gui_sdl_test::run_tool(display, {"xprop", "-id", wid, "_NET_WM_STATE"}).value_or("");
}

// Both atoms are needed: a window maximised in one direction alone doesn't count.
bool maximised(const std::string& state) {
  return state.find("_NET_WM_STATE_MAXIMIZED_HORZ") != std::string::npos &&
         state.find("_NET_WM_STATE_MAXIMIZED_VERT") != std::string::npos;
}

// The runner holds the test's own thread, so a second thread plays the user with pointer tools and
// ends the run when it is done. The driver writes its findings to plain locals, and the checks on
// them wait until it has been joined.
TEST(DialogWindow, BesideTheDialogTheCoveredCaptionDragsTheWindowAndADoublePressMaximisesIt) {
  if (!gui_sdl_test::openbox_installed()) GTEST_SKIP() << "openbox is not installed";
  gui_sdl_test::WmSession session;
  ASSERT_TRUE(session.ok()) << session.error();
  const std::string& display = session.display();

  Seen seen;
  std::string failure;
  std::optional<Geometry> before, after_move;
  std::string state_before, state_after;
  gui::Context ctx;
  const auto watch = gui_sdl_test::PassWatch::install(ctx);
  std::vector<std::string> commands;
  std::mutex commands_mutex;
  std::thread driver([&] {
    // A failed step stores its reason and asks the app to quit, so gui_sdl::run returns and the
    // test can report it. A bare return would leave the window running.
    const auto fail = [&](std::string why) {
      failure = std::move(why);
      tovrin_quit::terminate_later();
    };
    if (!wait_for([&] { return seen.shown.load(); })) return fail("the window never showed");
    const std::optional<std::string> found = session.focus_window(TITLE);
    if (!found) return fail("no window found");
    const std::string& wid = *found;
    const gui_sdl_test::Hand hand(display, wid, *watch);
    // shown is set at the end of a pass whatever the dialog's size, so a width above zero is what
    // tells that the dialog has been laid out.
    if (!wait_for([&] {
          std::lock_guard lock(seen.mutex);
          return seen.dialog.width() > 0.0F;
        })) {
      return fail("the dialog never showed");
    }
    // The picture once the dialog has come in: a pass at rest after the one that showed it.
    if (auto why = watch->rest_after(watch->now(), "the dialog to settle")) return fail(*why);
    seen.screenshot = true;
    if (!wait_for([&] {
          std::lock_guard lock(seen.mutex);
          return seen.image.has_value();
        })) {
      return fail("no screenshot");
    }
    const gui::Rect dialog = [&] {
      std::lock_guard lock(seen.mutex);
      return seen.dialog;
    }();
    // At least 40 points are needed so that the press point, at half that distance, lies about 20
    // or more from both the window's edge and the dialog.
    if (dialog.min.x < 40.0F) return fail("the dialog leaves no caption beside it");
    // Halfway between the window's left edge and the dialog, in the caption's row.
    const int sx = static_cast<int>(dialog.min.x / 2.0F);
    const int sy = static_cast<int>(BAR / 2.0F);
    before = geometry_of(display, wid);

    if (auto why = hand.move(static_cast<float>(sx), static_cast<float>(sy))) return fail(*why);
    if (auto why = hand.press()) return fail(*why);
    // Past the press slop the window hands the drag to the window manager, which moves it from then on.
    if (auto why = hand.nudge(9, 5)) return fail(*why);
    // The runner's callback appends to commands while this thread waits, so each poll takes a copy
    // under the lock and the search runs on the copy.
    const auto handed = tovrin_test_support::wait_until(
        [&] {
          std::lock_guard lock(commands_mutex);
          return commands;
        },
        [](const std::vector<std::string>& c) { return std::find(c.begin(), c.end(), "start drag") != c.end(); });
    // The button is still down here, so it is released before the driver gives up.
    if (!handed) {
      session.xdo({"mouseup", "1"});
      return fail("the drag was never handed to the window manager; " + watch->last());
    }
    if (auto why = gui_sdl_test::manager_holds_pointer(display)) return fail(*why);
    // With the earlier nudge of 9 by 5, this makes 90 by 50 of pointer travel, two less each way
    // than the upper limits of 92 and 52 checked at the end.
    if (auto why = gui_sdl_test::drag_managed(display, wid, 81, 45, 9, false)) return fail(*why);
    if (auto why = hand.placed()) return fail(*why);
    after_move = geometry_of(display, wid);

    // Read after the drag and before the double press, so a maximised state found later can't have
    // come from the drag.
    state_before = wm_state(display, wid);
    if (auto why = hand.move(static_cast<float>(sx), static_cast<float>(sy))) return fail(*why);
    if (auto why = hand.click(1, 2)) return fail(*why);
    // A timeout is not reported here: the state is read once more, and the check at the end fails
    // with its text.
    wait_for([&] { return maximised(wm_state(display, wid)); });
    state_after = wm_state(display, wid);
    tovrin_quit::terminate_later();
  });

  tovrin_ui_testing::install_pass_steps(ctx);
  auto spec = tovrin_ui_testing::Harness::test_spec();
  spec.shell = tovrin_host::target::ShellInfo::of_host();
  spec.shell->os = tovrin_host::target::Os::Linux;
  spec.shell->flags = tovrin_host::target::SHELL_WINDOW_ACTIONS;
  // The shell is told that the app draws its own chrome, to match the window created without
  // decorations below.
  spec.shell->window.chrome = tovrin_host::target::WindowChrome::Drawn;
  spec.system = std::make_shared<tovrin_window::system::SdlWindows>();
  ASSERT_TRUE(tovrin_ui_contract::wiring::install::install(ctx, std::move(spec)).has_value());
  tovrin_ui_contract::fonts::load_with(ctx, tovrin_ui_contract::fonts::defaults::deflated_default_definitions(), {});
  gui_sdl::RunOptions options;
  options.window.title = TITLE;
  options.window.app_id = "tovrin-dialog-window";
  options.window.inner_size = {W, H};
  options.window.position = gui::Pos2{100, 100};
  options.window.decorations = false;
  // One pixel per point lets the driver use the dialog's layout coordinates as window pixels
  // without scaling.
  options.pixels_per_point = 1.0F;
  options.on_window_command = [&](const std::string& c) {
    std::lock_guard lock(commands_mutex);
    commands.push_back(c);
  };
  auto result = gui_sdl::run(TITLE, std::move(options), ctx, gui_sdl::Waker{},
                             [&seen](gui_sdl::CreationContext&) -> std::expected<std::unique_ptr<gui_sdl::App>, std::string> {
                               return std::make_unique<DialogApp>(seen);
                             });
  // failure, the geometries and the state strings have no lock; after the join they can be read
  // here.
  driver.join();
  session.stop_wm();
  ASSERT_TRUE(result) << result.error().message;
  // Checked before the results, since a driver that stopped early leaves some of them unset.
  ASSERT_TRUE(failure.empty()) << failure;
  {
    std::lock_guard lock(seen.mutex);
    ASSERT_TRUE(seen.image);
    const auto shot = tovrin_test_support::test_path("binary_dir") / "dialog_window.png";
    ASSERT_TRUE(gui::png::write_file(shot, *seen.image).has_value()) << shot;
  }
  ASSERT_TRUE(before && after_move);
  // The window manager takes the drag over once it passes the press slop, so the window follows
  // the pointer's travel less that first stretch.
  EXPECT_GT(after_move->x - before->x, 60) << "a drag beside the dialog moves the window";
  EXPECT_LE(after_move->x - before->x, 92);
  EXPECT_GT(after_move->y - before->y, 30);
  EXPECT_LE(after_move->y - before->y, 52);
  // Without this, a window that was already maximised would pass the next check.
  EXPECT_FALSE(maximised(state_before));
  EXPECT_TRUE(maximised(state_after)) << "a double press beside the dialog maximises the window: " << state_after;
}

}  // namespace
}  // namespace dialog_window_test
