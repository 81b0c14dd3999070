// The sampler's pass-through hole with an offer the test makes itself: no offer, a fresh offer
// under its modal, stale offers, merged gestures, admitted presses and the wheel allowance.

#include <gtest/gtest.h>

#include <gui/areas.hpp>
#include <gui/context.hpp>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <tovrin_ui_contract/runtime/overlay_books.hpp>
#include <tovrin_ui_contract/runtime/pointer.hpp>
#include <tovrin_ui_contract/runtime/sampler_hole.hpp>
#include <tovrin_ui_contract/runtime/toolkit/pass.hpp>
#include <tovrin_ui_testing/harness.hpp>

namespace tovrin_ui_contract::runtime::sampler {
namespace sampler_test {
namespace {

const gui::Id OWNER = gui::Id::make("sampler_test.owner");
const gui::LayerId CANVAS{gui::Order::Middle, gui::Id::make("sampler_test.canvas")};
const gui::LayerId TOOLBAR{gui::Order::Middle, gui::Id::make("sampler_test.toolbar")};

// The dialog covers 200 to 300 on both axes, clear of the canvas at 0 to 100, so any denial on the
// canvas comes from the modal's rank and not from its rectangle. Its layer reuses the entry's id,
// which lets the tests name the host as dialog().layer.
overlay::OpenEntry dialog() {
  overlay::OpenEntry e;
  e.id = gui::Id::make("sampler_test.dialog");
  e.rank = overlay::Rank::modal();
  e.rect = gui::Rect::from_min_size({200, 200}, {100, 100});
  e.layer = {gui::Order::Foreground, e.id};
  e.keys = overlay::OwnerClass::Dialog;
  return e;
}

// The first need after the button is the one for Control, and it must be down; the remaining three
// accept either state. SECONDARY leaves every need at its default, which the cases further down
// expect to admit a press with Shift held.
const CanvasGesture CTRL_PRIMARY{PointerButton::Primary, CanvasGesture::Need::Down, CanvasGesture::Need::Any,
                                 CanvasGesture::Need::Any, CanvasGesture::Need::Any};
const CanvasGesture SECONDARY{PointerButton::Secondary};

// The canvas (0..100 square) lies below a modal dialog that hosts the sampler; a toolbar area is
// drawn over the canvas's top strip, also below the dialog.
struct Scene {
  tovrin_ui_testing::Harness h;
  bool arm = true;
  std::vector<CanvasGesture> gestures{CTRL_PRIMARY};

  // Rebuilds the whole scene each time: areas, the canvas shape, the modal, then the offer if
  // armed. The queries in ask run last, so they see the offer of their own frame as well as what
  // the frame before left behind.
  void frame(const std::function<void(const gui::Context&)>& ask = {}) {
    h.frame([&](const gui::Context& ctx) {
      // Area states are set by hand, so nothing has to be drawn for the layers to have a place and
      // a size. Canvas and toolbar share the Middle order.
      ctx.set_area_state(CANVAS, gui::AreaState{.pivot_pos = gui::Pos2{0, 0}, .size = gui::Vec2{100, 100}});
      ctx.set_area_state(TOOLBAR, gui::AreaState{.pivot_pos = gui::Pos2{0, 0}, .size = gui::Vec2{100, 10}});
      pointer::Shape s;
      s.shape = tovrin_behavior::hit::HitShape{tovrin_behavior::hit::HitShape::Rect{{{0, 0}, {100, 100}}}};
      s.sense = tovrin_behavior::sense::Sense::CLICK;
      s.owner = OWNER.value();
      const std::vector<pointer::Shape> shapes{s};
      // The clip reaches 10,000 points each way and so never cuts the 100 by 100 shape.
      pointer::add_shapes_in(ctx, toolkit::pass::current_viewport(ctx), CANVAS, OWNER, {{-1e4F, -1e4F}, {1e4F, 1e4F}},
                             shapes);
      const auto d = dialog();
      ctx.set_area_state(d.layer, gui::AreaState{.pivot_pos = gui::Pos2{200, 200}, .size = gui::Vec2{100, 100}});
      ctx.set_modal_layer(d.layer);
      // The dialog's layer is opened and closed before its entry is recorded, and all of it
      // precedes the offer that names this layer as host.
      overlay::begin_layer(ctx, d.id, overlay::layer_tier(ctx, d.rank), false, std::nullopt);
      overlay::end_layer(ctx);
      overlay::record(ctx, d);
      if (arm) offer(ctx, OWNER, d.layer, gestures);
      if (ask) ask(ctx);
    });
  }
};

TEST(RuntimeSampler, WithoutAnOfferEveryQueryGivesItsNoHoleAnswer) {
  Scene s;
  // Cleared before the first frame, so neither this frame nor the one before it holds an offer.
  s.arm = false;
  s.frame();
  s.frame([](const gui::Context& ctx) {
    EXPECT_FALSE(armed(ctx));
    EXPECT_FALSE(hole_of_pass(ctx));
    EXPECT_FALSE(layer_at(ctx, {50, 50}));
    EXPECT_FALSE(admitted_press(ctx, 50, 50));
    EXPECT_FALSE(through(ctx, gui::ViewportId::ROOT, dialog().layer));
    EXPECT_FALSE(wheel_allowed(ctx, {50, 50})) << "under the modal, the canvas lies below it";
    EXPECT_FALSE(wheel_allowed(ctx, {600, 600})) << "no area under the point";
  });
}

TEST(RuntimeSampler, AFreshOfferUnderItsModalOpensTheHoleWithTheAreasAboveCut) {
  Scene s;
  // A first frame gives the second a complete scene from the pass before; the queries are made
  // only in the second.
  s.frame();
  s.frame([](const gui::Context& ctx) {
    const auto hole = hole_of_pass(ctx);
    // A failed ASSERT leaves just this lambda, which is enough to keep the dereferences below from
    // running on an empty optional.
    ASSERT_TRUE(hole);
    EXPECT_EQ(hole->rect, (Rect{{0, 0}, {100, 100}}));
    EXPECT_EQ(hole->layer, CANVAS);
    EXPECT_EQ(hole->owner, OWNER);
    // The list is compared in order, toolbar first and dialog second, even though the dialog does
    // not overlap the hole.
    EXPECT_EQ(hole->covering, (std::vector<Rect>{{{0, 0}, {100, 10}}, {{200, 200}, {300, 300}}}))
        << "the toolbar and the dialog, drawn above";
    struct Probe {
      std::string name;
      Point at;
      bool inside;
    };
    // The edges count as inside, so (100, 100) still hits while x = 101 misses. The point (50, 5)
    // is within the canvas but also within the toolbar's 10-point strip, which cuts it out. The
    // layer lookup and the wheel must agree at each point.
    for (const auto& p : std::vector<Probe>{{"the middle", {50, 50}, true},
                                            {"the far edge", {100, 100}, true},
                                            {"under the toolbar", {50, 5}, false},
                                            {"outside", {101, 50}, false}}) {
      EXPECT_EQ(layer_at(ctx, p.at).has_value(), p.inside) << p.name;
      EXPECT_EQ(wheel_allowed(ctx, p.at), p.inside) << p.name;
    }
    EXPECT_EQ(through(ctx, gui::ViewportId::ROOT, dialog().layer), (Rect{{0, 0}, {100, 100}}));
    EXPECT_FALSE(through(ctx, gui::ViewportId::ROOT, CANVAS)) << "not the layer hosting the sampler";
    EXPECT_FALSE(admitted_press(ctx, 50, 50)) << "a plain primary press needs the gesture's Control";
  });
}

TEST(RuntimeSampler, HolesAdmitMiddlePressesWidePrimaryPressesAndMatchingGestures) {
  // The hole is filled in by hand, without a harness, so only its own fields and the arguments
  // decide each answer.
  Hole h;
  h.rect = {{0, 0}, {100, 100}};
  h.covering = {{{0, 0}, {100, 10}}};
  h.gestures = {CTRL_PRIMARY, SECONDARY};
  using Mods = tovrin_keymap::chord::Mods;
  struct Case {
    std::string name;
    PointerButton button;
    Mods mods;
    Point at;
    bool wide;
    bool admitted;
  };
  // The middle button needs no gesture yet is still stopped by a covering rectangle. The two
  // primary presses without Control differ only in the wide flag, which turns a refusal into an
  // admission. The secondary press at (100, 100) passes on the corner itself, and the one at (150,
  // 50) fails on position although its gesture matches.
  const std::vector<Case> cases = {
      {"middle, no gesture needed", PointerButton::Middle, {}, {50, 50}, false, true},
      {"middle under a covering rectangle", PointerButton::Middle, {}, {50, 5}, false, false},
      {"primary without Control", PointerButton::Primary, {}, {50, 50}, false, false},
      {"primary with Control", PointerButton::Primary, {.ctrl = true}, {50, 50}, false, true},
      {"primary, widened", PointerButton::Primary, {}, {50, 50}, true, true},
      {"secondary, any keys", PointerButton::Secondary, {.shift = true}, {100, 100}, false, true},
      {"secondary outside", PointerButton::Secondary, {}, {150, 50}, false, false},
      {"extra button, no gesture", PointerButton::Extra1, {}, {50, 50}, false, false},
  };
  for (const auto& c : cases) {
    h.primary_wide = c.wide;
    EXPECT_EQ(h.admits_press(c.button, c.mods, c.at), c.admitted) << c.name;
  }
}

TEST(RuntimeSampler, OffersLastTwoFramesAndMergeTheGesturesOfTheirOwner) {
  Scene s;
  s.frame();
  // The first frame offered only the Control gesture; the second offers both. The merged list
  // holds each gesture once, in the order given here, so the repeated one is not doubled.
  s.gestures = {SECONDARY, CTRL_PRIMARY};
  s.frame([](const gui::Context& ctx) {
    const auto a = armed(ctx);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->gestures, (std::vector<CanvasGesture>{SECONDARY, CTRL_PRIMARY}));
  });
  // From here no new offer is made, and the last one ages: one frame later it still arms the
  // sampler, two frames later both the offer and the hole are gone.
  s.arm = false;
  s.frame([](const gui::Context& ctx) { EXPECT_TRUE(armed(ctx)) << "made in the frame before"; });
  s.frame([](const gui::Context& ctx) {
    EXPECT_FALSE(armed(ctx)) << "two frames old";
    EXPECT_FALSE(hole_of_pass(ctx));
  });
}

}  // namespace
}  // namespace sampler_test
}  // namespace tovrin_ui_contract::runtime::sampler
