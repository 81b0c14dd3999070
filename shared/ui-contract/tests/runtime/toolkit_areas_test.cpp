// The runtime's window onto the toolkit's layers, areas and keyboard focus: layers under a point and
// over a layer, the modal layer as the press target under dragged content, areas shown again from
// their stored state, the cover's bands, widget order, and handing focus back to the toolkit.

#include <gtest/gtest.h>

#include <gui/access.hpp>
#include <gui/access_tree.hpp>
#include <gui/areas.hpp>
#include <gui/context.hpp>
#include <gui/focus.hpp>
#include <gui/response.hpp>

#include <fmt/format.h>

#include <functional>
#include <optional>
#include <vector>

#include <tovrin_ui_testing/harness.hpp>

#include "tovrin_ui_contract/runtime/toolkit/areas.hpp"
#include "tovrin_ui_contract/runtime/toolkit/focus.hpp"
#include "runtime/toolkit/widgets.hpp"

namespace tovrin_ui_contract::runtime::toolkit {
namespace toolkit_areas_test {
namespace {

using gui::LayerId;
using gui::Order;
using gui::Rect;

// PAGE, PANEL, MENU and SIBLING share one order, so their stacking comes from the drawing order
// alone; MODAL's higher order puts it above them whatever the sequence.
const LayerId PAGE{Order::Middle, gui::Id::make("areas_test.page")};
const LayerId PANEL{Order::Middle, gui::Id::make("areas_test.panel")};
const LayerId MENU{Order::Middle, gui::Id::make("areas_test.menu")};  // the panel's sublayer
const LayerId SIBLING{Order::Middle, gui::Id::make("areas_test.sibling")};
const LayerId MODAL{Order::Foreground, gui::Id::make("areas_test.modal")};

void place(const gui::Context& ctx, LayerId layer, Rect r, bool interactable = true) {
  ctx.set_area_state(layer, gui::AreaState{.pivot_pos = r.min, .size = r.size(), .interactable = interactable});
}

// One frame whose ui lays the scene out and then asks its questions.
void in_frame(tovrin_ui_testing::Harness& h, const std::function<void(const gui::Context&)>& scene,
              const std::function<void(const gui::Context&)>& ask) {
  h.frame([&](const gui::Context& ctx) {
    scene(ctx);
    ask(ctx);
  });
}

// The two overlap from 50 to 100 on both axes, and the panel, placed second, lies on top there.
void two_panels(const gui::Context& ctx) {
  place(ctx, PAGE, {{0, 0}, {100, 100}});
  place(ctx, PANEL, {{50, 50}, {150, 150}});
}

TEST(ToolkitAreas, LayersUnderCountThePointOnARightOrBottomEdge) {
  tovrin_ui_testing::Harness h;
  in_frame(h, two_panels, [](const gui::Context& ctx) {
    // The point is the page's bottom right corner and lies inside the panel, so both layers
    // answer.
    EXPECT_EQ(areas::layers_under(ctx, {100, 100}), (std::vector{PANEL, PAGE})) << "topmost first, edges count";
    EXPECT_EQ(areas::layers_under(ctx, {150, 150}), std::vector{PANEL});
    EXPECT_EQ(areas::layers_under(ctx, {150.5F, 150}), std::vector<LayerId>{});
    EXPECT_EQ(areas::layers_under(ctx, {100, 100}, PANEL), std::vector{PAGE}) << "the excepted layer";
    // Placing the panel again with interactable false replaces its state; 120, 120 lies on the
    // panel alone, so no layer is left to answer.
    place(ctx, PANEL, {{50, 50}, {150, 150}}, false);
    EXPECT_EQ(areas::layers_under(ctx, {120, 120}), std::vector<LayerId>{}) << "takes no input";
  });
}

TEST(ToolkitAreas, LayerAtWithoutAnswersTheModalLayerForWhatLiesBelowIt) {
  tovrin_ui_testing::Harness h;
  in_frame(
      h,
      [](const gui::Context& ctx) {
        place(ctx, PAGE, {{0, 0}, {800, 600}});
        place(ctx, PANEL, {{20, 20}, {120, 120}});
        place(ctx, MODAL, {{300, 200}, {500, 400}});
        ctx.set_modal_layer(MODAL);
      },
      [](const gui::Context& ctx) {
        // The page is the layer under this point, and it lies below the modal, so the modal is
        // answered even though the point is outside its area.
        EXPECT_EQ(areas::layer_at_without(ctx, {10, 10}, PANEL), MODAL) << "outside the modal's own area";
        EXPECT_EQ(areas::layer_at_without(ctx, {400, 300}, PANEL), MODAL);
        // x = 900 lies beyond the page's 800, and the modal stands in just where some layer was
        // found.
        EXPECT_EQ(areas::layer_at_without(ctx, {900, 10}, PANEL), std::nullopt) << "nothing there";
        EXPECT_EQ(areas::layer_at_without(ctx, {50, 50}, PAGE), MODAL) << "the panel lies below the modal";
      });
}

TEST(ToolkitAreas, LayerAtWithoutNeverAnswersTheSkippedLayer) {
  tovrin_ui_testing::Harness h;
  in_frame(
      h, [](const gui::Context& ctx) { place(ctx, PANEL, {{0, 0}, {100, 100}}); },
      [](const gui::Context& ctx) {
        EXPECT_EQ(areas::layer_at_without(ctx, {50, 50}, PANEL), std::nullopt);
        EXPECT_EQ(areas::layer_at_without(ctx, {50, 50}, PAGE), PANEL);
      });
}

TEST(ToolkitAreas, RectsOverLeaveOutSublayersAndTheSkippedLayer) {
  tovrin_ui_testing::Harness h;
  const Rect sibling{{200, 0}, {260, 60}};
  in_frame(
      h,
      [&](const gui::Context& ctx) {
        place(ctx, PAGE, {{0, 0}, {800, 600}});
        place(ctx, PANEL, {{10, 10}, {110, 110}});
        place(ctx, MENU, {{20, 20}, {80, 200}});
        place(ctx, SIBLING, sibling);
        ctx.set_sublayer(PANEL, MENU);
      },
      [&](const gui::Context& ctx) {
        // The page lies below the panel and the menu was made its sublayer, so of the layers drawn
        // here the sibling alone counts as over it.
        EXPECT_EQ(areas::rects_over(ctx, PANEL), std::vector{sibling}) << "the menu moves with the panel";
        EXPECT_EQ(areas::rects_over(ctx, PANEL, SIBLING), std::vector<Rect>{});
        const LayerId nowhere{Order::Middle, gui::Id::make("areas_test.nowhere")};
        // A layer without a place ranks below the drawn ones, so the page, panel, sibling and menu
        // are all counted, the menu being no sublayer of this one.
        EXPECT_EQ(areas::rects_over(ctx, nowhere).size(), 4U) << "every layer lies above one not drawn";
      });
}

TEST(ToolkitAreas, LayerPositionCountsFromOneAtTheBottom) {
  tovrin_ui_testing::Harness h;
  in_frame(h, two_panels, [](const gui::Context& ctx) {
    EXPECT_EQ(areas::layer_position(ctx, PAGE), 1U);
    EXPECT_EQ(areas::layer_position(ctx, PANEL), 2U);
    EXPECT_EQ(areas::layer_position(ctx, MODAL), 0U);
    // The two numberings differ: layer_position starts at 1 and gives 0 for a layer not drawn,
    // while position_of starts at 0 and gives nullopt. The page is 1 in one and 0 in the other, so
    // their results cannot be mixed.
    EXPECT_EQ(widgets::position_of(ctx, PAGE), 0U);
    EXPECT_EQ(widgets::position_of(ctx, MODAL), std::nullopt);
  });
}

TEST(ToolkitAreas, WidgetOrderRanksTheOrderFirstThenTheDrawingOrder) {
  struct Case {
    LayerId a;
    std::optional<std::size_t> a_at;
    LayerId reference;
    std::optional<std::size_t> reference_at;
    bool above;
  };
  // Places decide when the orders match. A missing place then ranks below a given one, even below
  // 0: a drawn `a` is above an undrawn reference, and an undrawn `a` is not above a drawn one.
  const Case cases[] = {
      {MODAL, std::nullopt, PAGE, 5, true},    // a higher order wins without a place
      {PAGE, 9, MODAL, 0, false},              // a lower order loses whatever its place
      {PANEL, 2, PAGE, 1, true},
      {PAGE, 1, PANEL, 2, false},
      {PANEL, 0, PAGE, std::nullopt, true},    // the reference is not drawn
      {PANEL, std::nullopt, PAGE, 0, false},   // nor is `a`
      {PANEL, 3, PAGE, 3, false},              // the same place is not above
  };
  for (const auto& c : cases) {
    EXPECT_EQ(widgets::above(c.a, c.a_at, c.reference, c.reference_at), c.above)
        << static_cast<int>(c.a.order) << " at " << c.a_at.value_or(99);
  }
  tovrin_ui_testing::Harness h;
  in_frame(h, two_panels, [](const gui::Context& ctx) {
    EXPECT_TRUE(widgets::above(ctx, PANEL, PAGE));
    EXPECT_FALSE(widgets::above(ctx, PAGE, PANEL));
  });
}

TEST(ToolkitAreas, RegisterAreaTurnsAPivotIntoTheLeftTopCornerAtTheSamePlace) {
  tovrin_ui_testing::Harness h;
  const gui::Id dialog = gui::Id::make("areas_test.dialog");
  // The state has to exist before register_area runs, because that call works from the stored
  // state and does nothing for an id without one.
  h.frame([&](const gui::Context& ctx) {
    ctx.set_area_state({Order::Foreground, dialog},
                       gui::AreaState{.pivot_pos = gui::Pos2{100.01F, 100},
                                      .pivot = gui::Align2::center_center(),
                                      .size = gui::Vec2{40, 20},
                                      .interactable = true,
                                      .last_became_visible_at = 0.5});
  });
  h.frame([&](const gui::Context& ctx) {
    areas::register_area(ctx, dialog, Order::Foreground, false);
    areas::register_area(ctx, gui::Id::make("areas_test.never"), Order::Foreground, false);  // no state: nothing
  });
  const auto state = h.ctx().area_state(dialog);
  ASSERT_TRUE(state);
  EXPECT_EQ(state->pivot, gui::Align2::left_top());
  // The centre at 100.01, 100 minus half of 40 by 20 gives 80.01, 90. The nearest multiple of 1/32
  // to 80.01 is 80, since 0.01 is less than half a step of 0.03125.
  EXPECT_EQ(state->pivot_pos, (gui::Pos2{80, 90})) << "rounded to 1/32 of a point";
  EXPECT_EQ(state->size, (gui::Vec2{40, 20}));
  EXPECT_TRUE(state->interactable);
  EXPECT_EQ(state->last_became_visible_at, 0.5) << "the first-visible time is kept";
  EXPECT_FALSE(h.ctx().area_state(gui::Id::make("areas_test.never")));
  EXPECT_EQ(areas::layer_rect(h.ctx(), dialog), (Rect{{80, 90}, {120, 110}}));
}

TEST(ToolkitAreas, ASeededAreaTakesNoInputUntilItIsShown) {
  tovrin_ui_testing::Harness h;
  const gui::Id toast = gui::Id::make("areas_test.toast");
  h.frame([&](const gui::Context& ctx) {
    // The last argument is a size, not a corner: the area runs from 10, 20 to 40, 60. The point
    // 20, 30 asked about next lies inside it, so the empty answer comes from the area taking no
    // input and not from a miss.
    areas::seed_area(ctx, toast, areas::order_of(1), {10, 20}, {30, 40});
    EXPECT_EQ(areas::layers_under(ctx, {20, 30}), std::vector<LayerId>{});
    EXPECT_EQ(areas::layer_position(ctx, {Order::Foreground, toast}), 1U) << "on top of the drawing order";
  });
  EXPECT_EQ(areas::layer_rect(h.ctx(), toast), (Rect{{10, 20}, {40, 60}}));
  const areas::AreaRecord record{{Order::Foreground, toast}, {5, 5}, {10, 10}, true};
  // The order prints as its number, 2 for Foreground, and the id in hexadecimal with 0x in front.
  EXPECT_EQ(record.debug(), fmt::format("AreaRecord {{ layer: (2, {:#x}), at: (5, 5), size: (10, 10), interactable: true }}", toast.value()));
}

TEST(ToolkitAreas, CoverBandsAroundAHole) {
  const Rect cover{{0, 0}, {100, 80}};
  struct Case {
    const char* name;
    std::optional<Rect> hole;
    std::vector<Rect> bands;
  };
  // Top and bottom bands take the full width, left and right ones just the hole's height, so bands
  // do not overlap and a translucent colour is not laid twice over the corners. The hole is first
  // cut to the cover: y = -5 becomes 0, so no top band remains and the side bands start at 0.
  // Sharing nothing but the edge x = 100 removes no area.
  const std::vector<Case> cases = {
      {"hole in the middle",
       Rect{{20, 10}, {60, 50}},
       {{{0, 0}, {100, 10}}, {{0, 50}, {100, 80}}, {{0, 10}, {20, 50}}, {{60, 10}, {100, 50}}}},
      {"flush with the top", Rect{{20, -5}, {60, 50}}, {{{0, 50}, {100, 80}}, {{0, 0}, {20, 50}}, {{60, 0}, {100, 50}}}},
      {"equal to the cover", cover, {}},
      {"outside the cover", Rect{{200, 0}, {300, 80}}, {cover}},
      {"touching an edge only", Rect{{100, 0}, {150, 80}}, {cover}},
      {"no hole", std::nullopt, {cover}},
  };
  for (const auto& c : cases) EXPECT_EQ(areas::cover_bands(cover, c.hole), c.bands) << c.name;
}

TEST(ToolkitAreas, TheCoverTakesPressesOnItsBandsOnTheTiersOrder) {
  tovrin_ui_testing::Harness h;
  const gui::Id id = gui::Id::make("areas_test.cover");
  const areas::CoverSpec spec{.id = id,
                              .tier = 1,
                              .rect = {{0, 0}, {800, 600}},
                              .hole = Rect{{100, 100}, {300, 200}},
                              .colour = gui::Color32{0, 0, 0, 128},
                              .interactable = true};
  for (int i = 0; i < 2; ++i) h.frame([&](const gui::Context& ctx) { areas::show_cover_layer(ctx, spec); });
  const LayerId layer{Order::Foreground, id};
  h.frame([&](const gui::Context& ctx) {
    areas::show_cover_layer(ctx, spec);
    const auto bands = ctx.widget_rects();
    std::size_t count = 0;
    for (const auto& w : bands.layer(layer)) {
      // The hole lies inside the cover on all sides, so four bands are expected. The focus check
      // applies to every widget on the layer, whether counted or not.
      if (w.sense.senses_click() && w.sense.senses_drag()) ++count;
      EXPECT_FALSE(w.sense.is_focusable());
    }
    EXPECT_EQ(count, 4U);
  });
  // 50, 50 lies in the top band, which runs from y = 0 to 100. The layer's rectangle, checked
  // next, is the whole cover with the hole included.
  EXPECT_EQ(h.ctx().layer_id_at({50, 50}), layer);
  EXPECT_EQ(areas::layer_rect(h.ctx(), id), (Rect{{0, 0}, {800, 600}}));

  // Screen readers never meet the bands.
  h.set_accessibility(true);
  h.frame([&](const gui::Context& ctx) { areas::show_cover_layer(ctx, spec); });
  ASSERT_TRUE(h.tree_update());
  // The id has to be built as the cover builds it, from the cover's id, the name and the band's
  // index as a 64-bit number; otherwise the lookup finds no node.
  const gui::access::Node* band =
      h.tree_update()->find(gui::access::node_id(id.with("tovrin_ui.cover_band").with(std::uint64_t{0})));
  ASSERT_NE(band, nullptr);
  EXPECT_TRUE(band->hidden);
  EXPECT_TRUE(band->actions.empty());
}

TEST(ToolkitFocus, LeaveToToolkitRenewsOnlyTheFocusedWidgetWithItsKeys) {
  tovrin_ui_testing::Harness h;
  const gui::Id field = gui::Id::make("areas_test.field");
  const gui::Id other = gui::Id::make("areas_test.other");
  const gui::EventFilter keeps_tab{.tab = true};
  h.frame([&](const gui::Context& ctx) {
    ctx.request_focus_with({field, keeps_tab, gui::FocusPolicy::KeepOnOutsidePress});
    // Asking for a widget that is not focused changes neither the focus nor its filter and policy.
    focus::leave_to_toolkit(ctx, other);
    EXPECT_EQ(ctx.focused_widget(), (gui::FocusedWidget{field, keeps_tab, gui::FocusPolicy::KeepOnOutsidePress}));
    focus::leave_to_toolkit(ctx, field);
    EXPECT_EQ(ctx.focused_widget()->filter, keeps_tab);
    ctx.surrender_focus(field);
    focus::leave_to_toolkit(ctx, field);
    EXPECT_EQ(ctx.focused(), std::nullopt) << "nothing focused stays so";
  });
}

TEST(ToolkitFocus, DrawnWidgetReadsOnlyThisPass) {
  tovrin_ui_testing::Harness h;
  const gui::Id button = gui::Id::make("areas_test.button");
  const Rect r{{10, 10}, {60, 30}};
  h.frame([&](const gui::Context& ctx) {
    (void)ctx.create_widget(gui::WidgetRect{button, std::nullopt, PAGE, r, r, gui::Sense::click(), true, true});
    const auto drawn = focus::drawn_widget(ctx, button);
    ASSERT_TRUE(drawn);
    EXPECT_EQ(drawn->layer, PAGE);
    EXPECT_EQ(drawn->rect, r);
    EXPECT_TRUE(drawn->focusable);
  });
  // This frame does not create the button, so the rectangle from the frame before must not be
  // answered.
  h.frame([&](const gui::Context& ctx) { EXPECT_EQ(focus::drawn_widget(ctx, button), std::nullopt); });
}

}  // namespace
}  // namespace toolkit_areas_test
}  // namespace tovrin_ui_contract::runtime::toolkit
