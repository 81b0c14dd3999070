/*
 * Exercises the bookkeeping of GUI areas: their rectangles, their drawing order, hit testing, the
 * modal layer and what is forgotten between passes. Most tests drive an AreaStore directly,
 * marking layers visible or giving them a state and then reading the order or the layer at a
 * point. The last two go through gui::Context, where painting inside run() brings layers into the
 * output. Order is significant throughout, because layers of one Order start out stacked in the
 * sequence they were first shown.
 */
#include <gtest/gtest.h>

#include "gui/areas.hpp"
#include "gui/context.hpp"
#include "gui/painter.hpp"

namespace areas_test {

namespace {

using gui::AreaState;
using gui::AreaStore;
using gui::LayerId;
using gui::Order;
using gui::Pos2;
using gui::Rect;

LayerId middle(const char* name) { return {Order::Middle, gui::Id::make(name)}; }

// The pivot keeps its default, which puts p at the top-left corner: at({50, 50}, {100, 100})
// covers 50 to 150 on both axes.
AreaState at(Pos2 p, gui::Vec2 size, bool interactable = true) {
  return {.pivot_pos = p, .size = size, .interactable = interactable};
}

TEST(GuiAreas, TheRectComesFromPivotAndSizeRoundedToAThirtySecondOfAPoint) {
  // The raw top edge is 100 - 10.005 = 89.995; times 32 that is 2879.84, which rounds to 2880, or
  // 90 points.
  AreaState centred{.pivot_pos = Pos2{100, 100}, .pivot = gui::Align2::center_center(), .size = gui::Vec2{50, 20.01F}};
  EXPECT_EQ(centred.rect(), (Rect{{75, 90}, {125, 110}}));
  AreaState missing{};
  EXPECT_EQ(missing.rect(), (Rect{{0, 0}, {0, 0}}));
  // In thirty-seconds these are -0.5 and 1.5, so the negative half tells this rounding from one
  // that goes up or to even.
  AreaState negative{.pivot_pos = Pos2{-1.0F / 64.0F, 3.0F / 64.0F}, .size = gui::Vec2{0, 0}};
  // Halves go away from zero.
  EXPECT_EQ(negative.rect().min, (Pos2{-1.0F / 32.0F, 2.0F / 32.0F}));
}

TEST(GuiAreas, DrawingOrderFollowsOrdersThenSetOrderThenMoveToTop) {
  AreaStore s;
  const auto a = middle("a"), b = middle("b"), c = middle("c");
  const LayerId tip{Order::Tooltip, gui::Id::make("tip")};
  const LayerId back = LayerId::background();
  // The tooltip is marked first and the background last, so their places in the result can come
  // only from their Order.
  for (auto l : {tip, a, b, c, back}) s.mark_visible(l);
  EXPECT_EQ(s.drawing_order(), (std::vector<LayerId>{back, a, b, c, tip}));
  // b is not named and lands after the layers that are.
  s.set_order({c, a});
  EXPECT_EQ(s.drawing_order(), (std::vector<LayerId>{back, c, a, b, tip}));
  s.move_to_top(c);
  EXPECT_EQ(s.drawing_order(), (std::vector<LayerId>{back, a, b, c, tip}));
  // Positions count from 1, which leaves 0 to mean a layer the store does not know.
  EXPECT_EQ(s.layer_position(back), 1U);
  EXPECT_EQ(s.layer_position(middle("never")), 0U);
}

TEST(GuiAreas, SublayersAreDrawnDirectlyAboveTheirParentAndMoveWithIt) {
  AreaStore s;
  const auto a = middle("a"), b = middle("b"), child = middle("child");
  for (auto l : {a, child, b}) s.mark_visible(l);
  s.set_sublayer(a, child);
  s.move_to_top(child);  // a sublayer still stays with its parent
  EXPECT_EQ(s.drawing_order(), (std::vector<LayerId>{a, child, b}));
  s.move_to_top(a);
  EXPECT_EQ(s.drawing_order(), (std::vector<LayerId>{b, a, child}));
  EXPECT_TRUE(s.is_sublayer_related(a, child));
  EXPECT_TRUE(s.is_sublayer_related(child, a));
  EXPECT_FALSE(s.is_sublayer_related(a, b));
  // A link that would make a cycle is refused: the layers would never be drawn.
  s.set_sublayer(child, a);
  EXPECT_EQ(s.parent_of(a), std::nullopt);
  EXPECT_EQ(s.drawing_order(), (std::vector<LayerId>{b, a, child}));
}

TEST(GuiAreas, LayerAtTakesTheTopmostInteractableAreaEdgesIncluded) {
  AreaStore s;
  const auto low = middle("low"), high = middle("high"), ghost = middle("ghost");
  // Later states stack higher, so ghost covers both other areas and must be skipped for either to
  // be found.
  s.set_state(low, at({0, 0}, {100, 100}));
  s.set_state(high, at({50, 50}, {100, 100}));
  s.set_state(ghost, at({0, 0}, {300, 300}, false));
  EXPECT_EQ(s.layer_at({60, 60}), high);
  EXPECT_EQ(s.layer_at({100, 20}), low);  // on low's right edge
  EXPECT_EQ(s.layer_at({150, 150}), high);
  EXPECT_EQ(s.layer_at({250, 250}), std::nullopt);  // only the non-interactable area is there
  // A transformed layer is found where it is drawn.
  s.set_transform(low, {2.0F, {300, 0}});
  EXPECT_EQ(s.global_rect(low), (Rect{{300, 0}, {500, 200}}));
  EXPECT_EQ(s.layer_at({450, 150}), low);
  EXPECT_EQ(s.layer_at({20, 20}), std::nullopt);
}

TEST(GuiAreas, TheModalLayerComparesByOrderThenDrawingOrder) {
  AreaStore s;
  const auto below = middle("below"), modal = middle("modal"), above = middle("above"), child = middle("child");
  const LayerId tip{Order::Tooltip, gui::Id::make("tip")};
  const LayerId back = LayerId::background();
  // child is marked last, so by itself it would be above modal; only its link to below pulls it
  // under.
  for (auto l : {back, below, modal, above, tip, child}) s.mark_visible(l);
  EXPECT_TRUE(s.is_above_modal_layer(below));  // no modal layer
  s.set_sublayer(below, child);
  s.set_modal_layer(modal);
  EXPECT_FALSE(s.is_above_modal_layer(below));
  EXPECT_FALSE(s.is_above_modal_layer(back));
  EXPECT_TRUE(s.is_above_modal_layer(modal));
  EXPECT_TRUE(s.is_above_modal_layer(above));
  EXPECT_TRUE(s.is_above_modal_layer(tip));
  EXPECT_FALSE(s.is_above_modal_layer(child));
  s.set_sublayer(modal, child);
  EXPECT_TRUE(s.is_above_modal_layer(child));
}

TEST(GuiAreas, LayersShownInNeitherPassAreForgottenAndSizingPassesFirst) {
  AreaStore s;
  const auto a = middle("a"), b = middle("b");
  // An id with no stored state is in its sizing pass; storing one ends that.
  EXPECT_TRUE(s.is_sizing_pass(a.id));
  s.set_state(a, at({0, 0}, {10, 10}), 5.0);
  s.mark_visible(b);
  EXPECT_FALSE(s.is_sizing_pass(a.id));
  EXPECT_EQ(s.get(a.id)->last_became_visible_at, 5.0);
  s.end_pass();
  s.mark_visible(b);
  // a was shown last pass: still drawn and still known.
  EXPECT_EQ(s.drawing_order(), (std::vector<LayerId>{a, b}));
  // a was not marked in the pass that ends here, so it drops out of the order.
  s.end_pass();
  EXPECT_EQ(s.drawing_order(), (std::vector<LayerId>{b}));
  ASSERT_NE(s.get(a.id), nullptr);  // the state outlives its visibility
  EXPECT_EQ(s.get(a.id)->last_became_visible_at, std::nullopt);
  // a gets no mark_visible call this time, and its modal role does not outlast end_pass.
  s.set_modal_layer(a);
  s.end_pass();
  EXPECT_EQ(s.modal_layer(), std::nullopt);
}

TEST(GuiAreas, TheContextOrdersOutputLayersAndCarriesLayerTransforms) {
  gui::Context ctx;
  const auto a = middle("a"), b = middle("b"), child = middle("child");
  auto out = ctx.run({}, [&](const gui::Context& c) {
    // Painted as child, b, a; the link made afterwards still lifts child to just above a in the
    // output.
    gui::Painter(c, child, Rect::everything()).rect_filled({{0, 0}, {1, 1}}, {}, gui::WHITE);
    gui::Painter(c, b, Rect::everything()).rect_filled({{0, 0}, {1, 1}}, {}, gui::WHITE);
    gui::Painter(c, a, Rect::everything()).rect_filled({{0, 0}, {1, 1}}, {}, gui::WHITE);
    c.set_sublayer(a, child);
    c.set_transform_layer(b, {1.0F, {10, 0}});
    c.set_area_state(b, at({0, 0}, {20, 20}));
    // b's area is shifted to 10 to 30 across, so x = 25 hits and x = 5 misses, already within the
    // pass that set it.
    EXPECT_EQ(c.layer_id_at({25, 5}), b);  // through its transform
    EXPECT_EQ(c.layer_id_at({5, 5}), std::nullopt);
  });
  std::vector<LayerId> order;
  for (const auto& l : out.layers) order.push_back(l.layer);
  EXPECT_EQ(order, (std::vector<LayerId>{b, a, child}));
  EXPECT_EQ(out.layers[0].transform, (gui::TSTransform{1.0F, {10, 0}}));
  EXPECT_EQ(out.layers[1].transform, std::nullopt);
  // Nothing is painted or set in this pass: the state and the transform carry over from the one
  // before.
  ctx.run({}, [&](const gui::Context& c) {
    EXPECT_EQ(c.layer_id_at({25, 5}), b);
    EXPECT_EQ(c.area_state(b.id)->size, (gui::Vec2{20, 20}));
  });
}

TEST(GuiAreasDeathTest, AViewportWithoutAreasIsABrokenMemory) {
  gui::Context ctx;
  // Called outside run(), so no viewport has areas yet. The statement runs in a child process, and
  // its error output must match the message.
  EXPECT_DEATH((void)ctx.area_state(gui::Id::make("a")), "Memory broken: no area for the current viewport");
}

}  // namespace

}  // namespace areas_test
