// Files, sweeps and the wheel in a real window: the SDL runner under Xvfb with openbox and the
// runtime's pass steps. A file dropped through SDL's drop events reaches the list's drop target;
// xdotool sweeps four boxes with one press and scrolls the list, not the page around it.

#include <gtest/gtest.h>

#include <SDL.h>

#include <gui/areas.hpp>
#include <gui/context.hpp>
#include <gui/painter.hpp>
#include <gui/png.hpp>
#include <gui_sdl/runner.hpp>

#include <atomic>
#include <chrono>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include <tovrin_quit/quit.hpp>
#include <tovrin_test_support/test_support.hpp>
#include <tovrin_ui_contract/runtime/drag.hpp>
#include <tovrin_ui_contract/runtime/pointer.hpp>
#include "runtime/toggle_sweep.hpp"
#include <tovrin_ui_contract/runtime/wheel.hpp>
#include <tovrin_ui_testing/harness.hpp>

#include "driven_run.hpp"
#include "hand.hpp"
#include "wm_session.hpp"

namespace drag_window_test {

namespace {

using namespace std::chrono_literals;
namespace rt = tovrin_ui_contract::runtime;
using rt::toggle_sweep::Rect;

constexpr float SIDE = 400.0F;
const std::string TITLE = "tovrin drag scene";
// The one layer of this scene: the drop target, the sweep queries and the painter all name it, so
// they have to agree on it.
const gui::LayerId BASE{gui::Order::Middle, gui::Id::make("drag_window_test.base")};
const gui::Id PAGE = gui::Id::make("page");
const gui::Id LIST = gui::Id::make("list");
// Lies below the row of boxes, which ends at y 130. The point 200, 300 used for the drop and the
// wheel is inside it.
const Rect LIST_AREA{{20, 200}, {380, 380}};
// Passed by address, and the four boxes pass the same one.
const int SWEEP_KEY = 0;
// The literal is split because a hex escape takes in every hex digit that follows, and the next
// letter, b, is one. The space and the non-ASCII bytes have to come through the drop unchanged.
const char* const DROPPED = "/tmp/a folder/\xC3\x9C" "bersicht M\xC3\xA4rz.txt";

// Boxes are 30 points wide with gaps of 30: box 0 spans x 20 to 50, box 1 80 to 110, box 2 140 to
// 170 and box 3 200 to 230, all at y 100 to 130.
Rect box(int i) { return {{20.0F + 60.0F * static_cast<float>(i), 100}, {50.0F + 60.0F * static_cast<float>(i), 130}}; }
gui::Rect to_gui(Rect r) { return {{r.min.x, r.min.y}, {r.max.x, r.max.y}}; }

// Passed between the window's passes and the driver. The two flags are atomic; everything below
// the mutex is read and written under it while the window runs.
struct Seen {
  std::atomic<bool> shown{false};
  std::atomic<bool> want_screenshot{false};
  std::mutex mutex;
  // The third box starts set, so the sweep must give each box the same value. If it flipped each
  // one instead, this box would end up clear.
  std::vector<bool> boxes{false, false, true, false};
  std::vector<std::string> dropped;
  float list_scrolled = 0.0F;
  float page_scrolled = 0.0F;
  std::optional<gui::ColorImage> screenshot;
};

class DragApp final : public gui_sdl::App {
 public:
  explicit DragApp(Seen& seen) : seen_(seen) {}

  void ui(const gui::Context& ctx, gui_sdl::Frame& frame) override {
    // The layer is given the whole window as its area before anything is registered on it in this
    // pass.
    ctx.set_area_state(BASE, gui::AreaState{.pivot_pos = gui::Pos2{0, 0}, .size = gui::Vec2{SIDE, SIDE}});
    // Held to the end of the pass, so the driver sees the results of a whole pass and not a
    // half-updated row of boxes.
    std::lock_guard lock(seen_.mutex);
    // The page holds the list; both scroll vertically.
    rt::wheel::Taker page;
    page.owner = PAGE;
    page.rect = {{0, 0}, {SIDE, SIDE}};
    page.vertical = page.scrolls = true;
    page.notch = rt::wheel::WheelNotch::points(40.0F);
    // Copied from the page, so both takers have the same axis and the same 40 points per notch and
    // differ only in owner and rectangle. The list lies inside the page, so a notch over it could
    // go to either.
    rt::wheel::Taker list = page;
    list.owner = LIST;
    list.rect = LIST_AREA;
    rt::wheel::register_taker(ctx, page);
    rt::wheel::register_taker(ctx, list);
    // Distances are added without their sign, so scrolling back and forth cannot cancel out to
    // zero and hide that the page moved.
    if (auto s = rt::wheel::take(ctx, PAGE)) seen_.page_scrolled += std::abs(s->wheel.delta.y);
    if (auto s = rt::wheel::take(ctx, LIST)) seen_.list_scrolled += std::abs(s->wheel.delta.y);

    // The list is a drop target only in passes where files are being dragged. The ordinal is taken
    // before registering, and take_drop needs the same one to ask about this target.
    if (const auto files = rt::drag::active<rt::drag::OsFiles>(ctx)) {
      const auto n = rt::drag::next_ordinal(ctx, LIST);
      rt::drag::register_target(ctx, LIST, BASE, {rt::drag::DropMark::Into{LIST_AREA}}, rt::drag::DropOperation::Copy,
                                nullptr, false, false);
      if (rt::drag::take_drop(ctx, LIST, n, rt::drag::DropOperation::Copy, typeid(rt::drag::OsFiles))) {
        // A file that comes without a path is recorded by its name.
        for (const auto& f : files->files) seen_.dropped.push_back(f.path ? f.path->string() : f.name);
      }
    }

    // If a pass holds several presses, the last one counts.
    std::optional<tovrin_behavior::press::PointerEvent::Pressed> pressed;
    for (const auto& e : rt::pointer::pass_pointer(ctx)->events) {
      if (const auto* p = std::get_if<tovrin_behavior::press::PointerEvent::Pressed>(&e.kind)) pressed = *p;
    }
    for (std::size_t i = 0; i < seen_.boxes.size(); ++i) {
      rt::toggle_sweep::SweepQuery q;
      q.layer = BASE;
      q.id = gui::Id::make(i + 1);
      q.rect = box(static_cast<int>(i));
      // Only the box under the press reports that a press began. The others ask with no press of
      // their own, and can still be changed by a sweep that started elsewhere.
      if (pressed && q.rect.contains(pressed->pos)) q.press = rt::toggle_sweep::PartPress{rt::toggle_sweep::PressKind::Began, pressed->pos, pressed->time};
      // An empty result leaves the box as it is.
      if (const auto v = rt::toggle_sweep::value(ctx, q, &SWEEP_KEY, seen_.boxes[i])) seen_.boxes[i] = *v;
    }

    // Painting comes after input is handled, so the colours show this pass's state and not the one
    // before.
    const gui::Painter painter(ctx, BASE, gui::Rect::from_min_size({0, 0}, {SIDE, SIDE}));
    painter.rect_filled(gui::Rect::from_min_size({0, 0}, {SIDE, SIDE}), gui::CornerRadius{}, gui::Color32{30, 30, 34, 255});
    painter.rect_filled(to_gui(LIST_AREA), gui::CornerRadius::same(4), seen_.dropped.empty() ? gui::Color32{50, 50, 60, 255} : gui::Color32{40, 90, 60, 255});
    for (std::size_t i = 0; i < seen_.boxes.size(); ++i) {
      const auto r = to_gui(box(static_cast<int>(i)));
      painter.rect_filled(r, gui::CornerRadius::same(3), seen_.boxes[i] ? gui::Color32{90, 160, 250, 255} : gui::Color32{70, 70, 80, 255});
    }
    // Collected before a new one is requested, because a requested picture arrives in a later
    // pass. The exchange below clears the flag, so one wish makes one request.
    if (auto shot = frame.take_screenshot()) seen_.screenshot = std::move(*shot);
    if (seen_.want_screenshot.exchange(false)) frame.request_screenshot();
    ctx.request_repaint_after(50ms);
    seen_.shown = true;
  }

 private:
  Seen& seen_;
};

using gui_sdl_test::wait_for;

void push_drop(Uint32 type, const char* file) {
  SDL_Event e{};
  e.type = type;
  // SDL leaves it to the receiver of a drop event to free the file name with SDL_free, so it gets
  // its own copy from SDL's allocator. The begin and complete events carry no name.
  e.drop.file = file != nullptr ? SDL_strdup(file) : nullptr;
  e.drop.windowID = 0;
  // SDL copies the event into its queue and allows this from other threads, so the local may go
  // out of scope and the driver may call it.
  SDL_PushEvent(&e);
}

TEST(DragWindow, DroppedFilesSweepsAndTheWheelLatchInARealWindow) {
  if (!gui_sdl_test::openbox_installed()) GTEST_SKIP() << "openbox is not installed";
  gui_sdl_test::WmSession session;
  ASSERT_TRUE(session.ok()) << session.error();

  Seen seen;
  // The callback's result is returned by value, so it is copied before the lock is released.
  const auto locked = [&](auto read) {
    std::lock_guard lock(seen.mutex);
    return read();
  };

  gui::Context ctx;
  const auto watch = gui_sdl_test::PassWatch::install(ctx);
  tovrin_ui_testing::install_pass_steps(ctx);
  gui_sdl::RunOptions options;
  options.window.title = TITLE;
  options.window.app_id = "tovrin-drag-scene";
  options.window.inner_size = {SIDE, SIDE};
  options.window.position = gui::Pos2{100, 100};
  options.window.decorations = false;
  const std::optional<std::string> failure = gui_sdl_test::run_driven(
      ctx, std::move(options), [&seen] { return std::make_unique<DragApp>(seen); },
      [&]() -> std::optional<std::string> {
        if (!wait_for([&] { return seen.shown.load(); })) return "the window never showed";
        const std::optional<std::string> found = session.focus_window(TITLE);
        if (!found) return "no window found";
        const gui_sdl_test::Hand hand(session.display(), *found, *watch);
        // The pushed drop events carry no position, so the pointer is put over the list first.
        if (auto why = hand.move(200, 300)) return why;
        push_drop(SDL_DROPBEGIN, nullptr);
        push_drop(SDL_DROPFILE, DROPPED);
        push_drop(SDL_DROPCOMPLETE, nullptr);
        // The drop has to be taken before the pointer leaves the list for the boxes.
        if (!wait_for([&] { return locked([&] { return !seen.dropped.empty(); }); })) {
          return "the drop never arrived; " + watch->last();
        }

        // This is the middle of box 0, which starts clear, so the press sets it and the sweep
        // carries "set" onwards.
        if (auto why = hand.move(35, 115)) return why;
        if (auto why = hand.press()) return why;
        // The middles of boxes 1, 2 and 3, reached with the button still held.
        for (const float x : {95.0F, 155.0F, 215.0F}) {
          if (auto why = hand.move(x, 115)) return why;
        }
        if (auto why = hand.release()) return why;
        const auto boxes = tovrin_test_support::wait_until([&] { return locked([&] { return seen.boxes; }); },
                                                           [](const std::vector<bool>& b) {
                                                             return b == std::vector<bool>{true, true, true, true};
                                                           });
        if (!boxes) {
          std::string set;
          // A sweep that missed only the second box would read "x-xx".
          for (const bool b : boxes.last) set += b ? "x" : "-";
          return "the sweep did not set every box: " + set;
        }

        if (auto why = hand.move(200, 300)) return why;
        if (auto why = hand.wheel(5, 3)) return why;
        // The 120 points are three notches at the 40 points that the takers ask for.
        if (!wait_for([&] { return locked([&] { return seen.list_scrolled >= 120.0F; }); })) {
          return "the list scrolled " + std::to_string(locked([&] { return seen.list_scrolled; })) + " points";
        }
        // Asked for last, so the picture shows the filled boxes and the list after its drop.
        seen.want_screenshot = true;
        if (!wait_for([&] { return locked([&] { return seen.screenshot.has_value(); }); }))
          return "no screenshot; " + watch->last();
        return std::nullopt;
      });
  // Comes before the assertion, which returns from the test on failure, so the window manager is
  // stopped on both paths.
  session.stop_wm();
  ASSERT_FALSE(failure) << *failure;

  std::lock_guard lock(seen.mutex);
  EXPECT_EQ(seen.dropped, std::vector<std::string>{DROPPED});
  EXPECT_EQ(seen.boxes, (std::vector<bool>{true, true, true, true}));
  EXPECT_GE(seen.list_scrolled, 120.0F);
  // The page's rectangle covers the list too, so any notch that went to the page would show here.
  EXPECT_EQ(seen.page_scrolled, 0.0F) << "the latch keeps the list's scroll";
  ASSERT_TRUE(seen.screenshot);
  const auto shot = tovrin_test_support::test_path("binary_dir") / "drag_window.png";
  EXPECT_TRUE(gui::png::write_file(shot, *seen.screenshot).has_value());
}

}  // namespace

}  // namespace drag_window_test
