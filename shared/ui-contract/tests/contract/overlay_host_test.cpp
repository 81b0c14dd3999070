// The overlay host in scripted headless frames: the settings in screen space, a popup seeded in
// place on its first frame and recorded once per pass, the cover under a modal, a fading layer that
// runs its body but gives no reason and closes its descendants once, a press outside closing a
// popup, a noted modal shaking with its flashes, the native path with a faked popup room and the
// presses that close its popups, and a forgotten layer losing its memory.

#include <gtest/gtest.h>

#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui/event.hpp>
#include <gui/geometry.hpp>
#include <gui/headless.hpp>
#include <gui/id.hpp>
#include <gui/ui.hpp>

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <tovrin_ui_contract/contract/overlay/host.hpp>
#include <tovrin_ui_contract/runtime/overlay_books.hpp>
#include <tovrin_ui_contract/runtime/toolkit/areas.hpp>
#include <tovrin_ui_contract/runtime/toolkit/pass.hpp>
#include <tovrin_ui_contract/runtime/windows/hooks.hpp>
#include "runtime/windows/viewport.hpp"
#include <tovrin_ui_testing/harness.hpp>

#include "golden.hpp"

namespace tovrin_ui_contract::contract::overlay::host {
namespace overlay_host_test {
namespace {

using place_request::Align;
using place_request::Anchor;
using runtime::overlay::Rank;

const gui::Id POPUP = gui::Id::make("host-test-popup");
const gui::Rect ANCHOR{{40, 40}, {120, 60}};

gui::Event button(float x, float y, bool pressed) {
  return gui::event::PointerButton{{x, y}, gui::PointerButton::Primary, pressed, {}};
}

// Anchored to a plain rectangle, so no opener has to exist. Left at the default placement, the
// popup sits below it, starting at 40,60.
Overlay popup_overlay() {
  Overlay o;
  place_request::Anchored a;
  a.anchor = Anchor::rectangle(ANCHOR);
  o.place.kind = a;
  o.rank = Rank::popup();
  return o;
}

// Placed at a fixed point, so the shake is the one thing that can move it. Presses outside are
// noted and do not close it.
Overlay modal_overlay() {
  Overlay o;
  o.place.kind = place_request::Fixed{gui::Pos2{200, 150}, Align::Start, Align::Start};
  o.rank = Rank::modal(true);
  o.dismiss.outside = props::Outside::Note;
  return o;
}

// Calls `host_in` directly and lets the test supply the popup room, so the drawn and the native
// path can both be run without real windows. The fields at the end are overwritten by each frame.
struct Scene {
  tovrin_ui_testing::Harness h;
  Overlay overlay = popup_overlay();
  bool fading = false;
  bool right_to_left = false;
  // Empty means the layer is drawn in the window; a value sends the body to a popup window of its
  // own.
  std::optional<runtime::windows::PopupRoom> room{};
  std::optional<gui::Vec2> size{};
  // A primary press that another window's input brings in the next frame.
  std::optional<gui::ViewportId> press_in{};
  // What the last frame saw.
  std::optional<CloseReason> reason{};
  // Counts passes, not frames: a frame may run the body more than once, so tests ask for at least
  // one.
  int body_runs = 0;
  bool body_sizing = false;
  gui::ViewportId body_viewport{};
  std::optional<gui::Rect> area_after{};
  std::optional<runtime::overlay::OpenEntry> last_entry{};
  gui::FullOutput output{};

  void frame(std::vector<gui::Event> events = {}) {
    body_runs = 0;
    body_sizing = false;
    output = h.frame(
        [&](const gui::Context& ctx) {
          // Read before the host runs, so it is what an earlier pass recorded. Tests that look at
          // it run a second frame first.
          last_entry = runtime::overlay::entry(ctx, POPUP);
          if (press_in) {
            gui::RawInput in;
            // `exchange` empties the field as the press is handed over, so a second pass of the
            // same frame does not report it again.
            in.events = {button(5, 5, true)};
            (void)runtime::windows::input_hook(ctx, *std::exchange(press_in, std::nullopt), in);
          }
          gui::CentralPanel().show(ctx, [&](gui::Ui& ui) {
            LayerRequest r;
            r.anchor = ANCHOR;
            r.id = POPUP;
            r.layer = POPUP;
            r.overlay = &overlay;
            r.environment = runtime::env::Env::of(ui);
            r.fading = fading;
            r.right_to_left = right_to_left;
            r.size = size;
            // Each pass replaces the reason, so the last pass of the frame gives the answer the
            // test sees.
            reason = host_in(ctx, r, room, [&](gui::Ui& body) {
              ++body_runs;
              body_sizing = body_sizing || body.is_sizing_pass();
              body_viewport = body.ctx().viewport_id();
              const auto [rect, response] = body.allocate_exact_size({100, 40}, gui::Sense::hover());
              body.painter().rect_filled(rect, gui::CornerRadius::same(4), gui::Color32{60, 90, 160, 255});
            });
          });
          // Read after the host, so it shows where this pass put the layer. The id is the one the
          // host derives from the layer's.
          area_after = runtime::toolkit::areas::layer_rect(ctx, POPUP.with("overlay.area"));
        },
        std::move(events));
  }
};

TEST(ContractOverlayHost, SettingsInScreenSpace) {
  Overlay o;
  o.place.kind = place_request::Fixed{gui::Pos2{5, 5}, Align::Start, Align::Start};
  o.size_hint = gui::Vec2{30, 40};
  o.size_limits.min = {10, 20};
  o.bounds = gui::Rect{{0, 0}, {100, 50}};
  o.fixed_pos = gui::Pos2{1, 2};

  // Filled when a setting has to be converted. The returned reference points either to the
  // original overlay or into this storage, so both must outlive it.
  std::optional<Overlay> storage;
  EXPECT_EQ(&o.in_screen(1.0F, {}, storage), &o) << "scale 1 and no offset borrow the record";
  EXPECT_FALSE(storage);

  // Scale 2 and offset 10,0: the point 5,5 becomes 5 * 2 + 10 = 20 and 5 * 2 + 0 = 10.
  const Overlay& s = o.in_screen(2.0F, {10, 0}, storage);
  ASSERT_TRUE(s.place.fixed());
  EXPECT_EQ(s.place.fixed()->pos, (gui::Pos2{20, 10}));
  // Sizes of the body are left alone; positions and bounds are the ones converted.
  EXPECT_EQ(s.size_hint, o.size_hint);
  EXPECT_EQ(s.size_limits, o.size_limits);
  // The corner 100,50 becomes 210,100, so the bounds both grow and move.
  EXPECT_EQ(s.bounds, (gui::Rect{{10, 0}, {210, 100}}));
  EXPECT_EQ(s.fixed_pos, (gui::Pos2{12, 4}));

  Overlay anchored = popup_overlay();
  anchored.place.anchored()->offset = {3, 4};
  anchored.place.anchored()->keep = gui::Rect{{1, 1}, {2, 2}};
  // This reuses `storage`, so the reference `s` from above now sees the new overlay and must not
  // be read past this point.
  const Overlay& a = anchored.in_screen(2.0F, {10, 0}, storage);
  EXPECT_EQ(a.place.anchored()->offset, (gui::Vec2{6, 8})) << "offsets scale without moving";
  // A rectangle is scaled and moved, unlike the offset: 1,1 becomes 12,2 and 2,2 becomes 14,4.
  EXPECT_EQ(a.place.anchored()->keep, (gui::Rect{{12, 2}, {14, 4}}));
  EXPECT_EQ(a.place.anchored()->anchor, anchored.place.anchored()->anchor) << "the anchor is resolved elsewhere";
}

TEST(ContractOverlayHost, APopupIsSeededInPlaceAndRecordedEachPass) {
  Scene s;
  // Asks for focus on the first stop, which makes the layer note `focused_once` in its memory.
  s.overlay.focus.initial = runtime::focus::policy::Initial::First;
  s.frame();
  EXPECT_GE(s.body_runs, 1);
  EXPECT_FALSE(s.body_sizing) << "the first frame shows the layer, it does not only size it";
  ASSERT_TRUE(s.area_after);
  EXPECT_EQ(s.area_after->min, (gui::Pos2{ANCHOR.min.x, ANCHOR.max.y})) << "below its anchor";
  EXPECT_EQ(s.reason, std::nullopt);
  EXPECT_TRUE(peek_memory(s.h.ctx(), POPUP).focused_once);

  s.frame();
  ASSERT_TRUE(s.last_entry) << "the last pass recorded it";
  EXPECT_EQ(s.last_entry->rank, Rank::popup());
  EXPECT_TRUE(s.last_entry->scoped);
  EXPECT_FALSE(s.last_entry->cover) << "only modals get a cover";
  // The recorded rectangle must match the area on screen, as presses are judged by what the books
  // hold.
  EXPECT_EQ(s.last_entry->rect, *s.area_after);
}

TEST(ContractOverlayHost, AModalGetsACoverAndShakesWhenPressedOutside) {
  Scene s;
  s.overlay = modal_overlay();
  s.frame();
  s.frame();
  ASSERT_TRUE(s.last_entry);
  EXPECT_TRUE(s.last_entry->cover);
  // The resting place, taken after two frames and before any press. All later positions are
  // compared with it.
  const gui::Rect still = *s.area_after;

  // 5,5 is well outside a modal that starts at 200,150.
  s.frame({button(5, 5, true)});
  EXPECT_EQ(s.reason, std::nullopt) << "a noted press keeps the modal";
  s.frame({button(5, 5, false)});
  std::vector<float> xs;
  // Twelve samples 0.02 s apart cover 0.24 s. The offset swings through zero, so one sample could
  // miss the movement; one sample off its place is enough.
  for (int i = 0; i < 12; ++i) {
    s.h.advance(0.02);
    s.frame();
    xs.push_back(s.area_after->min.x - still.min.x);
  }
  EXPECT_TRUE(std::any_of(xs.begin(), xs.end(), [](float d) { return std::fabs(d) > 0.01F; })) << "it shakes";
  // 5 s are plenty for the shake to end, and the layer must then be back at exactly the same
  // point, with no drift left.
  for (int i = 0; i < 100; ++i) {
    s.h.advance(0.05);
    s.frame();
  }
  EXPECT_EQ(s.area_after->min, still.min) << "and comes to rest where it was";
}

TEST(ContractOverlayHost, AShakingModalFlashesItsOutline) {
  // Made before the scene, so a surface that cannot be created ends the test with its error
  // message.
  auto surface = gui::headless::Surface::create(480, 320);
  ASSERT_TRUE(surface) << surface.error();
  Scene s;
  s.overlay = modal_overlay();
  s.frame();
  s.frame();
  s.frame({button(5, 5, true)});
  s.frame({button(5, 5, false)});
  // The clock is stepped by hand, so the picture is taken at the same moment of the shake in each
  // run, 0.03 s after the release.
  s.h.advance(0.03);
  s.frame();
  golden::expect_matches_golden(surface->render(s.output, gui::Color32{236, 238, 242, 255}), "overlay_modal_shake");
}

// The first argument is what is left of the nudge: it runs from 1 at the start to 0 at the end,
// and the swing shrinks with it. The second is the width of the swing.
TEST(ContractOverlayHost, TheNudgeDecaysInThreeSwingsAndFlashesTwice) {
  EXPECT_FLOAT_EQ(nudge_offset(0.0F, 8.0F), 0.0F);
  EXPECT_NEAR(nudge_offset(1.0F, 8.0F), 0.0F, 1e-5F) << "it starts where the layer is";
  // A quarter swing in, the offset is at its first peak, scaled by what is left.
  EXPECT_NEAR(nudge_offset(1.0F - 1.0F / 12.0F, 8.0F), 8.0F * (1.0F - 1.0F / 12.0F), 1e-4F);
  // Three full swings start and end at zero, which leaves five crossings in between, at each sixth
  // of the way.
  int sign_changes = 0;
  float last = 0.0F;
  for (int i = 1; i < 1000; ++i) {
    const float v = 1.0F - static_cast<float>(i) / 1000.0F;
    const float d = nudge_offset(v, 8.0F);
    // A sample of exactly zero is skipped and the last nonzero one is kept, so a crossing that
    // lands on a sample still counts once.
    if (last != 0.0F && d != 0.0F && (d > 0.0F) != (last > 0.0F)) ++sign_changes;
    if (d != 0.0F) last = d;
  }
  EXPECT_EQ(sign_changes, 5) << "three oscillations";

  struct Case {
    float v;
    bool on;
  };
  // Going from 1 down to 0, the outline is on, off, on and off again, which makes the two flashes.
  for (const Case c : {Case{1.0F, true}, Case{0.8F, true}, Case{0.7F, false}, Case{0.4F, true}, Case{0.2F, false},
                       Case{0.0F, false}}) {
    EXPECT_EQ(flash_on(c.v), c.on) << c.v;
  }
}

TEST(ContractOverlayHost, AFadingLayerRunsItsBodyGivesNoReasonAndClosesDescendantsOnce) {
  Scene s;
  s.frame();
  s.fading = true;
  // The same press closes a popup that is not fading, so an empty reason here comes from the fade
  // and not from the place of the press.
  s.frame({button(700, 500, true)});
  EXPECT_GE(s.body_runs, 1);
  EXPECT_EQ(s.reason, std::nullopt);
  EXPECT_TRUE(peek_memory(s.h.ctx(), POPUP).descendants_closed);
}

// Below its anchor, a popup lines up with the anchor's start: its left edge left to right, its
// right edge right to left.
TEST(ContractOverlayHost, APopupLinesUpWithTheStartOfItsAnchorInTheLayersDirection) {
  // The anchor spans 40 to 120 and ends at 60 below. Left to right the popup's left edge is at 40,
  // right to left its right edge is at 120; the top is at 60 both times.
  for (const bool rtl : {false, true}) {
    Scene s;
    s.right_to_left = rtl;
    s.frame();
    s.frame();
    ASSERT_TRUE(s.area_after) << rtl;
    EXPECT_EQ(s.area_after->min.y, ANCHOR.max.y) << rtl;
    if (rtl) {
      EXPECT_EQ(s.area_after->max.x, ANCHOR.max.x);
    } else {
      EXPECT_EQ(s.area_after->min.x, ANCHOR.min.x);
    }
  }
}

TEST(ContractOverlayHost, APressOutsideClosesAPopup) {
  Scene s;
  s.frame();
  s.frame();
  s.frame({button(700, 500, true)});
  EXPECT_EQ(s.reason, runtime::overlay::CloseReason::PressOutside);
  // The descendants are closed in the same frame that gives the reason, before the caller has
  // hidden the popup.
  EXPECT_TRUE(peek_memory(s.h.ctx(), POPUP).descendants_closed);
}

TEST(ContractOverlayHost, TheNativePathRunsTheBodyInAPopupWindow) {
  Scene s;
  const gui::ViewportId viewport = runtime::windows::viewport::viewport_of(POPUP);
  // The harness has to know the popup's viewport before the first frame that uses it.
  s.h.open_viewport(viewport);
  s.room = runtime::windows::PopupRoom{gui::Rect{{0, 0}, {1200, 900}}, gui::Pos2{100, 100}};
  s.frame();
  EXPECT_GE(s.body_runs, 1);
  EXPECT_EQ(s.body_viewport, viewport);
  s.frame();
  EXPECT_EQ(s.body_viewport, viewport);

  // Taking the room away moves the same layer back into the root window in the very next frame.
  s.room.reset();
  s.frame();
  EXPECT_EQ(s.body_viewport, gui::ViewportId::ROOT) << "without a room the layer is drawn in the window";
}

// A native popup window closes on a press outside only when the window runtime saw the press land
// in another window; other ranks close on the press alone.
TEST(ContractOverlayHost, ANativePopupClosesOnAPressTheWindowRuntimeConfirms) {
  const gui::ViewportId other{gui::Id::make("host-test-other-window")};
  struct Case {
    const char* name;
    Rank rank;
    // Whether the press is also reported from another window's input, through `press_in`.
    bool elsewhere;
    std::optional<CloseReason> want;
  };
  const Case cases[] = {
      {"popup, press in this window only", Rank::popup(), false, std::nullopt},
      {"popup, press seen in another window", Rank::popup(), true, CloseReason::PressOutside},
      {"window rank, press in this window", Rank::window(), false, CloseReason::PressOutside},
  };
  for (const Case& c : cases) {
    Scene s;
    s.overlay.rank = c.rank;
    s.h.open_viewport(runtime::windows::viewport::viewport_of(POPUP));
    s.room = runtime::windows::PopupRoom{gui::Rect{{0, 0}, {1200, 900}}, gui::Pos2{100, 100}};
    s.size = gui::Vec2{100, 40};
    s.frame();
    s.frame();
    // Set just before the press frame and not earlier, since the next frame hands it over and
    // clears it.
    if (c.elsewhere) s.press_in = other;
    // The window's own press is the same in each case, so the rank and the other window's report
    // decide the answer.
    s.frame({button(700, 500, true)});
    EXPECT_EQ(s.reason, c.want) << c.name;
  }
}

TEST(ContractOverlayHost, AForgottenLayerLosesItsMemory) {
  Scene s;
  s.overlay.focus.initial = runtime::focus::policy::Initial::First;
  s.frame();
  ASSERT_TRUE(peek_memory(s.h.ctx(), POPUP).focused_once);
  // Forgets the layer in a frame that does not host it; running the host again could set the
  // memory anew. The check before shows that there was something to lose.
  s.h.frame([&](const gui::Context& ctx) { forget_layer(ctx, POPUP, POPUP); });
  EXPECT_FALSE(peek_memory(s.h.ctx(), POPUP).focused_once);
}

}  // namespace
}  // namespace overlay_host_test
}  // namespace tovrin_ui_contract::contract::overlay::host
