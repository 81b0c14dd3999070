// A borderless window whose body moves and sizes it by its own code, in the SDL runner under Xvfb
// with openbox: xdotool presses its move band and its bottom-right grip and drags; the window
// follows, and the last placement change of each drag is a commit whose rectangle is where the X
// server says the window is.

#include <gtest/gtest.h>

#include <gui/areas.hpp>
#include <gui/context.hpp>
#include <gui/painter.hpp>
#include <gui_sdl/runner.hpp>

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
#include <tovrin_ui_contract/contract/body/hooks.hpp>
#include <tovrin_ui_contract/contract/container.hpp>
#include <tovrin_ui_contract/runtime/pointer.hpp>
#include <tovrin_ui_contract/runtime/toolkit/areas.hpp>
#include <tovrin_ui_contract/runtime/toolkit/viewports.hpp>
#include <tovrin_ui_contract/runtime/windows.hpp>
#include <tovrin_ui_testing/harness.hpp>

#include "hand.hpp"
#include "wm_session.hpp"

namespace body_window_test {
namespace {

using namespace std::chrono_literals;
namespace body = tovrin_ui_contract::contract::body;
namespace rt = tovrin_ui_contract::runtime;
using Phase = tovrin_ui_contract::runtime::sensing::Phase;
using Change = body::window::PlacementChange;

// The checks compare these sizes with the X server's pixels, which works because the run sets one
// pixel per point.
constexpr float W = 360.0F;
constexpr float H = 240.0F;
constexpr float BAR = 36.0F;
constexpr float GRIP = 16.0F;
const std::string TITLE = "tovrin body window";
const gui::LayerId BASE{gui::Order::Middle, gui::Id::make("body_window_test.base")};

// Shared between two threads: the app fills it from the test thread, which runs the loop, and the
// driver thread polls it. The flag is atomic; the list of changes is read and written under the
// mutex.
struct Seen {
  std::atomic<bool> shown{false};
  std::mutex mutex;
  std::vector<Change> changes;
};

// A press on the band or the grip as the sense steps would report it: pressed, held, a drag once
// it travels two points, released.
struct Presser {
  // The part the button went down on; empty between presses, and an empty part makes step ignore
  // moves and releases.
  std::optional<std::string> part;
  // Where the button went down. It stays put for the whole press, since the drag threshold is
  // measured from it.
  gui::Pos2 origin{};
  gui::Pos2 at{};
  bool dragging = false;
  // Set in the pass that sees the release, so that pass can still report the part; the next step
  // forgets it.
  bool released = false;

  // Folds one pass's pointer events into at most one part result. State carries over between
  // passes, so it must run once per pass: a second call would read the same events again, and
  // would drop a part whose release has just been reported.
  tovrin_ui_contract::runtime::sensing::PartResults step(const gui::Context& ctx, gui::Vec2 size) {
    using tovrin_ui_contract::runtime::sensing::PartKey;
    using tovrin_ui_contract::runtime::sensing::PartRef;
    Phase phase = Phase::None;
    if (released) {
      part.reset();
      released = false;
    }
    // The phase for a pass without events that concern the part. Events below overwrite it, and
    // the last one that sets a phase wins.
    if (part) phase = dragging ? Phase::Dragging : Phase::Held;
    for (const auto& e : rt::pointer::pass_pointer(ctx)->events) {
      using PE = tovrin_behavior::press::PointerEvent;
      if (const auto* p = std::get_if<PE::Pressed>(&e.kind)) {
        const gui::Pos2 pos{p->pos.x, p->pos.y};
        // The band spans the full width and is tested first. In a 360 by 240 window a press at
        // (150, 18) is on the band, since 18 < 36, and one at (354, 234) is on the grip, since it
        // lies past (344, 224). A press elsewhere is skipped and changes nothing.
        if (pos.y < BAR) part = "move_band";
        else if (pos.x > size.x - GRIP && pos.y > size.y - GRIP) part = "resize_grip";
        else continue;
        origin = at = pos;
        dragging = false;
        phase = Phase::Pressed;
      } else if (const auto* d = std::get_if<PE::Dragged>(&e.kind); d != nullptr && part) {
        at = {d->pos.x, d->pos.y};
        // More than two points from the origin, not exactly two, starts the drag. The flag then
        // stays set, so DragStarted is given once per press and coming back near the origin does
        // not end the drag.
        if (!dragging && at.distance(origin) > 2.0F) {
          dragging = true;
          phase = Phase::DragStarted;
        }
      } else if (const auto* m = std::get_if<PE::Moved>(&e.kind); m != nullptr && part) {
        at = {m->pos.x, m->pos.y};
        if (!dragging && at.distance(origin) > 2.0F) {
          dragging = true;
          phase = Phase::DragStarted;
        }
      } else if (std::holds_alternative<PE::Released>(e.kind) && part) {
        // The part is kept until the next step; clearing it here would return empty results and
        // the body would not see the Released phase.
        phase = Phase::Released;
        released = true;
      }
    }
    tovrin_ui_contract::runtime::sensing::PartResults out;
    if (!part) return out;
    tovrin_ui_contract::runtime::sensing::PartResult r;
    r.press.phase = phase;
    r.press.origin = {origin.x, origin.y};
    r.press.at = {at.x, at.y};
    // The grip's key carries an index and the band's has none; the index is part of the key under
    // which the result is stored.
    const std::optional<std::uint64_t> index =
        *part == "resize_grip" ? std::optional<std::uint64_t>(5) : std::nullopt;
    out[PartRef{PartKey(*part == "resize_grip" ? "resize_grip" : "move_band"), index}] = r;
    return out;
  }
};

class BodyApp final : public gui_sdl::App {
 public:
  // Mounts the body as a resizable window of at least 200 by 120 points. The test grows the window
  // from 360 by 240, so this minimum does not limit the drag.
  explicit BodyApp(Seen& seen) : seen_(seen) {
    tovrin_ui_contract::contract::overlay::props::Overlay o;
    o.resizable = true;
    o.size_limits.min = {200, 120};
    tovrin_ui_contract::contract::container::ContainerProps props;
    props.with_mount(body::mount::Mount::window(o));
    hooks_.props = std::make_shared<const tovrin_ui_contract::contract::container::ContainerProps>(props);
  }

  // One pass: set up the window records, turn input into part results, let the hooks act on them,
  // then copy out the placement changes. The records come first because window_os runs on the same
  // context and viewport.
  void ui(const gui::Context& ctx, gui_sdl::Frame&) override {
    const gui::ViewportId vp = gui::ViewportId::ROOT;
    rt::windows::with_shared(ctx, [](rt::windows::Shared& s) noexcept {
      s.shell = tovrin_host::target::ShellInfo::of_host();
      // Without the platform-chrome flag the platform does not answer: the body moves the window.
      s.shell->flags = tovrin_host::target::SHELL_WINDOW_ACTIONS;
      s.shell->window.chrome = tovrin_host::target::WindowChrome::Drawn;
    });
    // The window's facts as this pass's raw input reports them.
    const auto facts = rt::toolkit::viewports::current(ctx);
    // These flags say the application moves the window and the system does not resize it, which
    // leaves both drags to the body's code. They are written again on each pass along with the
    // fresh facts.
    rt::windows::with_record(ctx, vp, [&](rt::windows::Record& r) noexcept {
      r.facts = facts;
      r.app_moves = true;
      r.os_resizes = false;
    });
    const gui::Rect screen = rt::toolkit::areas::safe_rect_raw(ctx);
    // The context below holds a pointer to this result, so it has to live until window_os has
    // returned.
    const auto parts = presser_.step(ctx, screen.size());
    body::StepCx cx;
    cx.ctx = &ctx;
    cx.id = gui::Id::make("body_window_test.body");
    cx.parts = &parts;
    hooks_.window_os(cx, vp, body::window::WindowParts{true, true}, body::PointerSample::of_pass(ctx));
    {
      // The driver thread may be copying the last change at this moment, hence the lock around the
      // append.
      std::lock_guard lock(seen_.mutex);
      seen_.changes.insert(seen_.changes.end(), hooks_.placement_changes.begin(), hooks_.placement_changes.end());
    }
    // Emptied after copying; otherwise the next pass would append the same changes again. No lock
    // is needed, as the hooks are used on the loop's thread alone.
    hooks_.placement_changes.clear();

    const gui::Painter painter(ctx, BASE, screen);
    painter.rect_filled(screen, {}, gui::Color32{36, 38, 44, 255});
    painter.rect_filled({screen.min, {screen.max.x, BAR}}, {}, gui::Color32{70, 110, 190, 255});
    painter.rect_filled({{screen.max.x - GRIP, screen.max.y - GRIP}, screen.max}, {}, gui::Color32{220, 150, 60, 255});
    // Keeps passes coming about every 30 ms even when no input arrives.
    ctx.request_repaint_after(30ms);
    seen_.shown = true;
  }

 private:
  // Owned by the test body, which keeps it alive until after the run has ended and the driver has
  // joined.
  Seen& seen_;
  body::BodyHooks hooks_;
  Presser presser_;
};

using gui_sdl_test::wait_for;

using gui_sdl_test::Geometry;
using gui_sdl_test::geometry_of;

// The window loop runs on the test's own thread while a second thread plays the user with xdotool.
// The driver stores measurements and the first failure in locals, and the checks on them wait
// until it has joined.
TEST(BodyWindow, OwnMoveAndResizeFollowXdotoolAndCommitWhereTheWindowIs) {
  if (!gui_sdl_test::openbox_installed()) GTEST_SKIP() << "openbox is not installed";
  gui_sdl_test::WmSession session;
  ASSERT_TRUE(session.ok()) << session.error();
  const std::string& display = session.display();

  Seen seen;
  // Returns a copy made under the lock, so the caller can inspect it while the app goes on
  // appending; none while the list is empty.
  const auto last_change = [&]() -> std::optional<Change> {
    std::lock_guard lock(seen.mutex);
    if (seen.changes.empty()) return std::nullopt;
    return seen.changes.back();
  };
  std::string failure;
  // Written by the driver and read after join, which is what makes them safe to share without a
  // lock.
  std::optional<Geometry> before, after_move, after_resize;
  std::optional<Change> move_commit, resize_commit;
  gui::Context ctx;
  const auto watch = gui_sdl_test::PassWatch::install(ctx);
  // Waits until the newest change is a commit for the given handle. Matching the handle matters in
  // the second drag: the move's commit is still last in the list when the resize begins, and must
  // not count. Returns none on success, else the reason.
  const auto committed = [&](body::window::Handle handle) -> std::optional<std::string> {
    const auto seen = tovrin_test_support::wait_until(last_change, [&](const std::optional<Change>& c) {
      return c && c->phase == Change::Phase::Commit && c->handle == handle;
    });
    if (seen) return std::nullopt;
    return std::string(seen.last ? "the last placement change was not the commit" : "no placement change came") + "; " +
           watch->last();
  };
  std::thread driver([&] {
    // Keeps the reason and asks the loop to quit, so the test thread can leave run and reach join.
    const auto fail = [&](std::string why) {
      failure = std::move(why);
      tovrin_quit::terminate_later();
    };
    if (!wait_for([&] { return seen.shown.load(); })) return fail("the window never showed");
    std::string wid;
    // The result of the wait is dropped because an empty id, tested next, says the same.
    wait_for([&] {
      wid = gui_sdl_test::window_named(display, TITLE).value_or("");
      return !wid.empty();
    });
    if (wid.empty()) return fail("no window found");
    const gui_sdl_test::Hand hand(display, wid, *watch);
    if (auto why = hand.placed()) return fail(*why);
    before = geometry_of(display, wid);

    // The window follows the pointer by its own code until the button comes up.
    const auto drag = [&](int steps, int dx, int dy, bool resize) -> std::optional<std::string> {
      if (auto why = hand.press()) return why;
      if (auto why = hand.drag_own(dx, dy, steps, resize)) {
        session.xdo({"mouseup", "1"});
        return why;
      }
      return hand.release();
    };
    // Half way down the 36-point band, then 80 right and 48 down in 8 steps. The commit is awaited
    // before the window is measured, so the rectangle and the geometry describe the finished move.
    if (auto why = hand.move(150, 18)) return fail(*why);
    if (auto why = drag(8, 80, 48, false)) return fail("the move: " + *why);
    if (auto why = committed(body::window::HANDLE_MOVE)) return fail("the move never committed: " + *why);
    move_commit = last_change();
    if (auto why = hand.placed()) return fail(*why);
    after_move = geometry_of(display, wid);

    // Window coordinates (354, 234), inside the 16-point corner. The move did not change the size,
    // so the starting width and height still locate the grip.
    if (auto why = hand.move(W - 6, H - 6)) return fail(*why);
    if (auto why = drag(6, 60, 30, true)) return fail("the resize: " + *why);
    if (auto why = committed(body::window::Handle::BottomRight)) return fail("the resize never committed: " + *why);
    resize_commit = last_change();
    if (auto why = hand.placed()) return fail(*why);
    after_resize = geometry_of(display, wid);
    tovrin_quit::terminate_later();
  });

  tovrin_ui_testing::install_pass_steps(ctx);
  gui_sdl::RunOptions options;
  options.window.title = TITLE;
  options.window.app_id = "tovrin-body-window";
  options.window.inner_size = {W, H};
  options.window.position = gui::Pos2{100, 100};
  // With no manager title bar the app's own band is what gets pressed.
  options.window.decorations = false;
  options.pixels_per_point = 1.0F;
  options.native_viewports = true;
  auto result = gui_sdl::run(TITLE, std::move(options), ctx, gui_sdl::Waker{},
                             [&seen](gui_sdl::CreationContext&) -> std::expected<std::unique_ptr<gui_sdl::App>, std::string> {
                               return std::make_unique<BodyApp>(seen);
                             });
  // Comes before the assertions: a fatal one returns from the test, and destroying a thread that
  // is still joinable terminates the process.
  driver.join();
  session.stop_wm();
  ASSERT_TRUE(result) << result.error().message;
  ASSERT_TRUE(failure.empty()) << failure;
  ASSERT_TRUE(before && after_move && after_resize && move_commit && resize_commit);

  // Measured from the place the window really had, not from the requested (100, 100), so the
  // manager's initial placement does not matter.
  EXPECT_NEAR(after_move->x - before->x, 80, 3);
  EXPECT_NEAR(after_move->y - before->y, 48, 3);
  // The committed rectangle is compared with the window's absolute place, not with the distance
  // dragged.
  const gui::Rect moved = move_commit->rectangle();
  EXPECT_NEAR(moved.min.x, after_move->x, 2);
  EXPECT_NEAR(moved.min.y, after_move->y, 2);

  const gui::Rect sized = resize_commit->rectangle();
  // Expected about 420 by 270: 360 + 60 wide and 240 + 30 high.
  EXPECT_NEAR(after_resize->w, W + 60, 3);
  EXPECT_NEAR(after_resize->h, H + 30, 3);
  EXPECT_NEAR(sized.width(), after_resize->w, 2);
  EXPECT_NEAR(sized.height(), after_resize->h, 2);
  EXPECT_NEAR(sized.min.x, after_resize->x, 2);
  EXPECT_NEAR(sized.min.y, after_resize->y, 2);
}

}  // namespace
}  // namespace body_window_test
