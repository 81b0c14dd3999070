// A button inside a popup layer in a real window: the SDL runner under Xvfb with openbox, the
// runtime installed as the apps install it. xdotool clicks the button; the app notes, for the
// pass of each press, the pointer's position, the layer under it and the root that wins the
// press, and counts the button's clicks. The same scene runs headless for the comparison.

#include <gtest/gtest.h>

#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui_sdl/runner.hpp>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <variant>

#include <tovrin_ui_contract/contract/overlay/ui.hpp>
#include <tovrin_ui_contract/fonts/defaults.hpp>
#include <tovrin_ui_contract/fonts/fonts.hpp>
#include <tovrin_ui_contract/runtime/pointer.hpp>
#include <tovrin_ui_contract/runtime/toolkit/areas.hpp>
#include <tovrin_ui_contract/wiring/install.hpp>
#include <tovrin_ui_testing/harness.hpp>
#include <tovrin_ui_widgets/buttons/button.hpp>

#include "driven_run.hpp"
#include "window_fixture.hpp"
#include "wm_session.hpp"

namespace popup_layer_window_test {
namespace {

using namespace std::chrono_literals;
namespace contract = tovrin_ui_contract::contract;
namespace ui = contract::overlay::ui;
namespace rp = tovrin_ui_contract::runtime::pointer;
namespace place = contract::overlay::place_request;
using tovrin_ui_widgets::buttons::button::Button;

const std::string TITLE = "tovrin popup layer";
// Fixed ids, so the scene, the rectangle lookup and the checks all speak of the same widgets in
// both tests.
const gui::Id OWNER = gui::Id::make("popup_layer_window.owner");
const gui::Id POPUP = gui::Id::make("popup_layer_window.popup");
const gui::Id APPLY = gui::Id::make("popup_layer_window.apply");

// What the pass of a press saw.
struct PressSeen {
  gui::Pos2 pos{};
  std::optional<gui::LayerId> layer{};  // the layer under the pointer
  std::optional<gui::Id> winner{};      // the root that won the press
};

// Filled by the scene in both tests. Clicks and shown are atomics; the button's place and the
// press are guarded by the mutex.
struct Seen {
  std::atomic<bool> shown{false};
  std::atomic<int> clicks{0};
  std::mutex mutex;
  gui::Rect button{};
  std::optional<gui::LayerId> button_layer{};
  // Holds the latest press only; a later one replaces it.
  std::optional<PressSeen> press{};
};

// Notes the press of this pass, if any.
void note_press(const gui::Context& ctx, Seen& seen) {
  const auto pass = rp::pass_pointer(ctx);
  for (const rp::PointerEvent& e : pass->events) {
    // Moves, releases and other pointer events give null here and are passed over.
    const auto* p = std::get_if<rp::PointerEvent::Pressed>(&e.kind);
    if (p == nullptr) continue;
    PressSeen s;
    s.pos = {p->pos.x, p->pos.y};
    s.layer = tovrin_ui_contract::runtime::toolkit::areas::layer_at(ctx, s.pos);
    // The callback may be handed null, or a hover with no press root; both come out as no winner.
    // Otherwise the second part of the press entry is the winning root's id.
    s.winner = rp::with_hover(ctx, [](const rp::Under* u, bool) -> std::optional<gui::Id> {
      if (u == nullptr || !u->press) return std::nullopt;
      return u->press->second;
    });
    std::printf("press at %.1f,%.1f over layer %s, won by %s\n", s.pos.x, s.pos.y, s.layer ? "a layer" : "none",
                s.winner == APPLY ? "the button" : s.winner ? "another root" : "nothing");
    std::lock_guard lock(seen.mutex);
    seen.press = s;
  }
}

// The owner's page and the popup layer with its one button, open from the start.
void scene(const gui::Context& ctx, Seen& seen) {
  // Runs before the page is built, so the layer and the winner are noted ahead of this pass's own
  // layout.
  note_press(ctx, seen);
  gui::CentralPanel{}.show(ctx, [&](gui::Ui& page) {
    page.label("The popup's owner");
    ui::OverlayUi o{.context = ctx};
    o.owner = OWNER;
    // The overlay state is built anew in each pass, so the popup has to be marked open each time;
    // nothing here ever closes it.
    o.popups[POPUP] = true;
    contract::overlay::props::Overlay overlay;
    // A fixed point keeps the popup's place independent of the owner's page, and the same in the
    // window and headless.
    overlay.place.kind = place::Fixed{gui::Pos2{60, 50}, place::Align::Start, place::Align::Start};
    ui::PopupBody body;
    body.props.with_mount(contract::body::mount::Mount::layer(overlay)).with_pad(8);
    (void)o.show_container_with(page, POPUP, std::move(body), [&](gui::Ui& b, contract::BodyCx& bcx) {
      const auto r = Button(contract::props::Label::text("Apply")).id(APPLY).show(b);
      // The body can also run just to be measured. Leaving here keeps such a run from counting a
      // click, which matters because the tests expect exactly one.
      if (bcx.measuring) return;
      if (r.clicks > 0) seen.clicks.fetch_add(1);
    });
  });
  // These are the rectangles of the pass before, so the first pass finds no button and leaves the
  // published one empty. Looking it up by id gives its layer along with its place.
  const gui::WidgetRects rects = ctx.prev_pass_widget_rects();
  if (const gui::WidgetRect* w = rects.get(APPLY)) {
    std::lock_guard lock(seen.mutex);
    seen.button = w->rect;
    seen.button_layer = w->layer_id;
  }
}

class LayerApp final : public gui_sdl::App {
 public:
  explicit LayerApp(Seen& seen) : seen_(seen) {}
  void ui(const gui::Context& ctx, gui_sdl::Frame&) override {
    scene(ctx, seen_);
    ctx.request_repaint_after(50ms);
    seen_.shown = true;
  }

 private:
  Seen& seen_;
};

// Shared by both tests, so the real window and the headless run are held to the same three facts.
// The first check must be an ASSERT, as the lines after it read the press.
void expect_press_on_the_button(Seen& seen) {
  std::lock_guard lock(seen.mutex);
  ASSERT_TRUE(seen.press) << "no press arrived";
  EXPECT_TRUE(seen.button.contains(seen.press->pos)) << "the press lies on the button, in points";
  EXPECT_EQ(seen.press->layer, seen.button_layer) << "the layer under the press is the popup's";
  EXPECT_EQ(seen.press->winner, APPLY) << "the button wins the press";
}

TEST(PopupLayerWindow, AClickOnAButtonInsideAPopupLayerReachesIt) {
  if (!gui_sdl_test::openbox_installed()) GTEST_SKIP() << "openbox is not installed";
  gui_sdl_test::WmSession session;
  ASSERT_TRUE(session.ok()) << session.error();
  Seen seen;
  widgets_window::TestWindow window(TITLE, "tovrin-popup-layer", {320, 200}, true);
  ASSERT_TRUE(window.ready) << "the runtime did not install";
  const auto failure = gui_sdl_test::run_driven(
      window.ctx, std::move(window.options), [&] { return std::make_unique<LayerApp>(seen); },
      [&]() -> std::optional<std::string> {
        using gui_sdl_test::wait_for;
        if (!wait_for([&] { return seen.shown.load(); })) return "the window never showed";
        const std::optional<std::string> wid = session.focus_window(TITLE);
        if (!wid) return "no window found";
        gui::Rect button{};
        // Each try copies the rectangle out under the lock, so once the wait succeeds the local
        // button holds the very value that passed the test.
        if (!wait_for([&] {
              std::lock_guard lock(seen.mutex);
              button = seen.button;
              return button.width() > 10.0F;
            })) {
          return "the popup's button never showed";
        }
        const gui_sdl_test::Hand hand(session.display(), *wid, *window.watch);
        if (auto why = hand.move(button.center().x, button.center().y)) return why;
        if (auto why = hand.click()) return why;
        // Waits on the button's own count, not on the press: a press that reached another root
        // would leave it at zero and end in this message.
        if (!wait_for([&] { return seen.clicks.load() > 0; })) {
          return "the click on the popup's button reached nothing; " + window.watch->last();
        }
        return std::nullopt;
      });
  session.stop_wm();
  ASSERT_FALSE(failure) << *failure;
  // The wait accepts any count above zero; this pins it to one, so a click counted twice fails.
  EXPECT_EQ(seen.clicks.load(), 1);
  expect_press_on_the_button(seen);
}

// The same scene and click headless: what the real window's pass must match.
TEST(PopupLayerWindow, HeadlessTheSameClickReachesTheButton) {
  tovrin_ui_testing::Harness h;
  tovrin_ui_contract::fonts::load_with(h.ctx(), tovrin_ui_contract::fonts::defaults::deflated_default_definitions(), {});
  Seen seen;
  const auto frame = [&](std::vector<gui::Event> events = {}) {
    (void)h.frame([&](const gui::Context& c) { scene(c, seen); }, std::move(events));
  };
  // The button's rectangle is published one pass late, so a single frame would leave it empty and
  // there would be no centre to click.
  for (int i = 0; i < 3; ++i) frame();
  const gui::Pos2 at = [&] {
    std::lock_guard lock(seen.mutex);
    return seen.button.center();
  }();
  ASSERT_GT(seen.button.width(), 10.0F) << "the popup's button shows";
  // Move, press and release go in separate frames, so the pointer already rests on the button in
  // the pass that sees the press, as it does after the script's move in the real window.
  frame({gui::event::PointerMoved{at}});
  frame({gui::event::PointerButton{at, gui::PointerButton::Primary, true, {}}});
  frame({gui::event::PointerButton{at, gui::PointerButton::Primary, false, {}}});
  // Two frames without input leave room for anything that follows the release, a second count
  // included, before the checks.
  for (int i = 0; i < 2; ++i) frame();
  EXPECT_EQ(seen.clicks.load(), 1);
  expect_press_on_the_button(seen);
}

}  // namespace
}  // namespace popup_layer_window_test
