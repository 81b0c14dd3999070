// Container furniture: scroll bar thumbs and shapes, edge fades, rules on the pixel grid, surface
// slots and fitting surfaces to a layer's frame.

#include <gtest/gtest.h>

#include <gui/painter.hpp>
#include <gui/containers.hpp>
#include <gui/input_state.hpp>
#include <gui/ui.hpp>

#include <vector>

#include <tovrin_ui_testing/harness.hpp>

#include "style_support.hpp"
#include "tovrin_ui_contract/primitives/rule.hpp"
#include "tovrin_ui_contract/primitives/scroll_bar.hpp"
#include "tovrin_ui_contract/style/surface_shapes.hpp"
#include "tovrin_ui_contract/runtime/measuring_runs.hpp"
#include "tovrin_ui_contract/runtime/pass_state.hpp"
#include "tovrin_ui_contract/style/paint.hpp"
#include "tovrin_ui_contract/style/surface.hpp"

namespace furniture_test {
namespace {

namespace prim = tovrin_ui_contract::primitives;
namespace style = tovrin_ui_contract::style;
using prim::scroll_bar::ScrollBar;
using prim::scroll_bar::ScrollRange;

// Each row gives a track, a scroll range written as content start, content end, view start, view
// end, and the thumb expected from them. Thumb length is track × view / content, raised to
// min_length and capped at the track. Its offset is the scrolled fraction of the distance left
// over.
TEST(ScrollBarThumb, GeometryTable) {
  const gui::Rect vtrack{{100, 0}, {110, 200}};
  const gui::Rect htrack{{0, 300}, {400, 310}};
  struct Case {
    const char* name;
    gui::Rect track;
    bool vertical;
    bool mirrored;
    ScrollRange range;
    float min_length;
    gui::Rect thumb;
  };
  // Worked row "horizontal a third along": length 400 × 200 / 800 = 100, scrolled 200 / (800 -
  // 200) = 1/3, so the offset is 300 / 3 = 100. Mirroring measures the offset from the right end
  // instead. A view beyond the content (900 to 1100 of 400) keeps its length and stops at the end
  // of the track.
  for (const Case& c : std::vector<Case>{
           {"short content", vtrack, true, false, {0, 150, 0, 200}, 20, {{100, 0}, {110, 200}}},
           {"half shown, at the end", vtrack, true, false, {0, 400, 200, 400}, 20, {{100, 100}, {110, 200}}},
           {"long content keeps the minimum", vtrack, true, false, {0, 100000, 0, 200}, 20, {{100, 0}, {110, 20}}},
           {"minimum above the track", {{0, 0}, {10, 12}}, true, false, {0, 100000, 50000, 50010}, 20, {{0, 0}, {10, 12}}},
           {"horizontal a third along", htrack, false, false, {0, 800, 200, 400}, 20, {{100, 300}, {200, 310}}},
           {"mirrored at the start", htrack, false, true, {0, 800, 0, 200}, 20, {{300, 300}, {400, 310}}},
           {"mirrored at the end", htrack, false, true, {0, 800, 600, 800}, 20, {{0, 300}, {100, 310}}},
           {"past the end clamps", vtrack, true, false, {0, 400, 900, 1100}, 20, {{100, 100}, {110, 200}}},
       }) {
    // A minimum longer than the track must not push the thumb outside it: with a track 12 long and
    // a minimum of 20, the thumb is the whole track.
    const auto got = ScrollBar::thumb(c.track, c.vertical, c.mirrored, c.range, c.min_length);
    EXPECT_NEAR(got.min.x, c.thumb.min.x, 1e-3F) << c.name;
    EXPECT_NEAR(got.min.y, c.thumb.min.y, 1e-3F) << c.name;
    EXPECT_NEAR(got.max.x, c.thumb.max.x, 1e-3F) << c.name;
    EXPECT_NEAR(got.max.y, c.thumb.max.y, 1e-3F) << c.name;
  }
}

// shapes returns the track first and the thumb second, so the thumb is painted on top. The indices
// 0 and 1 below rely on that order.
TEST(ScrollBarShapes, TrackThenThinnedPillThumb) {
  style::paint::ScrollBarLook look;
  look.track = style::look::StateColors::all({10, 10, 10, 40});
  look.thumb = style::look::StateColors::all({0, 0, 0, 160});
  look.thumb_thickness = style::look::StateFloats::all(4.0F);
  // The hover thickness alone differs, so the hovered call further down can be told apart from the
  // one at rest. 8 is chosen to exceed the 6-point track used there.
  look.thumb_thickness.hover = 8.0F;
  // The minimum has no effect in this test: half the content is shown, so the thumb is 100 long on
  // the 200-point track.
  look.min_thumb = 24.0F;
  const gui::Rect track{{100, 0}, {110, 200}};
  const ScrollRange range{0, 400, 0, 200};
  // For a vertical bar, mirroring changes the side of the track the thumb hugs and leaves its
  // position along the track alone.
  for (const bool mirrored : {false, true}) {
    const auto shapes = ScrollBar::shapes(look, track, true, mirrored, range, {});
    const auto& t = std::get<gui::shape::Rect>(shapes[0].v);
    const auto& th = std::get<gui::shape::Rect>(shapes[1].v);
    EXPECT_EQ(t.rect, track);
    EXPECT_EQ(t.corner_radius, gui::CornerRadius::same(5));  // half of min(100, 10)
    EXPECT_EQ(t.fill, (gui::Color32{10, 10, 10, 40}));
    // The thumb is 4 of the track's 10 points wide: x runs from 106 to 110 against the right edge,
    // or from 100 to 104 against the left one when mirrored.
    EXPECT_EQ(th.rect, mirrored ? (gui::Rect{{100, 0}, {104, 100}}) : (gui::Rect{{106, 0}, {110, 100}}));
    // The pill radius is half of the thinned thumb, 4 / 2, and not half of the track.
    EXPECT_EQ(th.corner_radius, gui::CornerRadius::same(2));
    EXPECT_EQ(th.fill, (gui::Color32{0, 0, 0, 160}));
  }
  // Hovered, the thumb is thicker but never wider than the track; horizontal bars hug the bottom.
  const auto hovered = ScrollBar::shapes(look, {{0, 0}, {300, 6}}, false, false, {0, 600, 0, 300},
                                         {{}, {.hover = 1.0F}, tovrin_theme::stateful::State::Hovered});
  // The hover thickness of 8 is cut to the track's 6, and the length is 300 × 300 / 600 = 150.
  EXPECT_EQ(std::get<gui::shape::Rect>(hovered[1].v).rect, (gui::Rect{{0, 0}, {150, 6}}));
  const auto rest = ScrollBar::shapes(look, {{0, 0}, {300, 6}}, false, false, {0, 600, 0, 300}, {});
  // At rest the thumb is 4 thick in a track 6 high, so it starts at y = 2 and its lower edge meets
  // the track's.
  EXPECT_EQ(std::get<gui::shape::Rect>(rest[1].v).rect, (gui::Rect{{0, 2}, {150, 6}}));
}

// The four hidden amounts say how far content continues past each side of the view. A side with a
// positive amount gets one gradient band; zero and negative amounts get none.
TEST(ScrollFades, DepthAndStrength) {
  const gui::Color32 shadow{0, 0, 0, 200};
  struct Case {
    const char* name;
    gui::Rect view;
    std::array<float, 4> hidden;
    std::size_t bands;
    float depth;  // of the first band, across its edge
    gui::Color32 edge;
  };
  // The rows fit an edge alpha of the shadow's alpha times hidden / 40, capped at one half: 10
  // points give 200 × 0.25 = 50, 1 point gives 5, and 20 and 40 points both give 100. Depth is 20
  // points, or the view's width if that is smaller.
  for (const Case& c : std::vector<Case>{
           {"a quarter at 10 points", {{0, 0}, {100, 100}}, {10, 0, 0, 0}, 1, 20, {0, 0, 0, 50}},
           {"half at 40 points", {{0, 0}, {100, 100}}, {0, 40, 0, 0}, 1, 20, {0, 0, 0, 100}},
           {"a narrow view fades 12 deep", {{0, 0}, {12, 100}}, {20, 0, 0, 0}, 1, 12, {0, 0, 0, 100}},
           {"all four", {{0, 0}, {100, 100}}, {1, 1, 1, 1}, 4, 20, {0, 0, 0, 5}},
           {"nothing hidden", {{0, 0}, {100, 100}}, {0, -3, 0, 0}, 0, 0, {}},
       }) {
    const auto shapes = ScrollBar::fades(c.view, c.hidden, shadow);
    // This has to stop the test on a mismatch, because shapes[0] is read below.
    ASSERT_EQ(shapes.size(), c.bands) << c.name;
    if (shapes.empty()) continue;
    const auto& fade = std::get<gui::shape::GradientRect>(shapes[0].v);
    const auto b = fade.rect;
    // A band runs the length of its edge, 100 points in these views, so the smaller of its two
    // sides is the depth.
    EXPECT_FLOAT_EQ(std::min(b.width(), b.height()), c.depth) << c.name;
    const auto& colors = fade.colors;
    // Two corners carry the edge colour and two are fully transparent. Counting them keeps the
    // check independent of which side the band lies on.
    EXPECT_EQ(std::count(colors.begin(), colors.end(), c.edge), 2) << c.name;
    EXPECT_EQ(std::count(colors.begin(), colors.end(), gui::Color32{}), 2) << c.name;
  }
}

// A rule whose width is an odd number of physical pixels belongs on a pixel centre, an even one on
// a pixel edge; otherwise it would smear over neighbouring pixels. The coordinate across the rule
// is snapped, the one along it is kept.
TEST(Rules, SnapToPixelCentresOrEdges) {
  const gui::Color32 ink{1, 2, 3, 255};
  const style::paint::RuleLook line{style::paint::RuleLine{1.0F, ink}};
  // A fill look has a colour but no width. Its width comes from the scale as one physical pixel,
  // for example 0.5 points at 2 pixels per point.
  const style::paint::RuleLook fill{style::paint::RuleFill{ink}};
  struct Case {
    const char* name;
    style::paint::RuleLook look;
    gui::Pos2 from;
    gui::Pos2 to;
    float ppp;
    gui::Pos2 snapped_from;
    gui::Pos2 snapped_to;
    float width;
  };
  // At scale 2, y = 10.2 is pixel 20.4. The 2-pixel line goes to edge 20, which is 10.0 points;
  // the 1-pixel fill goes to centre 20.5, which is 10.25. At scale 1.5 the 2-point line is 3
  // pixels, odd, and 7.0 × 1.5 = 10.5 is already a centre.
  for (const Case& c : std::vector<Case>{
           {"1 px wide on a pixel centre", line, {0, 10.2F}, {50, 10.2F}, 1.0F, {0, 10.5F}, {50, 10.5F}, 1.0F},
           {"2 px wide on a pixel edge", line, {0, 10.2F}, {50, 10.2F}, 2.0F, {0, 10.0F}, {50, 10.0F}, 1.0F},
           {"vertical, odd", line, {3.9F, 0}, {3.9F, 80}, 1.0F, {3.5F, 0}, {3.5F, 80}, 1.0F},
           {"a fill is one pixel at any scale", fill, {0, 10.2F}, {50, 10.2F}, 2.0F, {0, 10.25F}, {50, 10.25F}, 0.5F},
           {"a slanted rule runs along its longer axis", line, {0, 0.4F}, {10, 3.4F}, 1.0F, {0, 0.5F}, {10, 3.5F}, 1.0F},
           {"a thick line at 1.5", style::paint::RuleLook{style::paint::RuleLine{2.0F, ink}}, {0, 7.0F}, {9, 7.0F}, 1.5F,
            {0, 7.0F}, {9, 7.0F}, 2.0F},
       }) {
    // Both kinds of look come back as a single line segment; std::get throws if a look produces
    // another shape.
    const auto s = std::get<gui::shape::LineSegment>(prim::rule::Rule::shapes(c.look, c.from, c.to, c.ppp).v);
    EXPECT_FLOAT_EQ(s.from.x, c.snapped_from.x) << c.name;
    EXPECT_FLOAT_EQ(s.from.y, c.snapped_from.y) << c.name;
    EXPECT_FLOAT_EQ(s.to.x, c.snapped_to.x) << c.name;
    EXPECT_FLOAT_EQ(s.to.y, c.snapped_to.y) << c.name;
    EXPECT_FLOAT_EQ(s.stroke.width, c.width) << c.name;
    EXPECT_EQ(s.stroke.color, ink) << c.name;
  }
}

// A corner takes the frame's radius when both edges that meet in it touch the frame, and it keeps
// its own radius if that is larger. Four different frame radii show that no corner is given its
// neighbour's value.
TEST(FitShape, CornersThatTouchTheFrameTakeItsRadius) {
  const gui::Rect frame{{0, 0}, {200, 100}};
  const gui::CornerRadius frame_radius{10, 11, 12, 13};
  struct Case {
    const char* name;
    gui::Rect rect;
    gui::CornerRadius before;
    gui::CornerRadius after;
  };
  // The tolerance lies between 0.7, which still counts as touching, and 0.76, which does not. In
  // the last row top and bottom touch but left and right miss, so no corner has both of its edges
  // on the frame.
  for (const Case& c : std::vector<Case>{
           {"left and top", {{0.5F, 0.7F}, {100, 50}}, {}, {10, 0, 0, 0}},
           {"only the left edge", {{0.5F, 5.0F}, {100, 50}}, {}, {}},
           {"the whole frame keeps larger radii", {{0, 0}, {200, 100}}, {20, 0, 0, 0}, {20, 11, 12, 13}},
           {"just too far", {{0.76F, 0}, {199.24F, 100}}, {}, {}},
       }) {
    gui::Shape s = gui::Shape::rect_filled(c.rect, c.before, {1, 1, 1, 255});
    // The list holds a copy of the shape, so it is built before s is fitted; built afterwards, it
    // would start out with the expected radius. The circle has no corner radius and sits beside
    // the rect to show that lists may be mixed.
    gui::Shape list{gui::shape::List{{s, gui::Shape::circle_filled({0, 0}, 3, {})}}};
    style::surface_shapes::fit_shape(s, frame, frame_radius);
    style::surface_shapes::fit_shape(list, frame, frame_radius);
    EXPECT_EQ(std::get<gui::shape::Rect>(s.v).corner_radius, c.after) << c.name;
    EXPECT_EQ(std::get<gui::shape::Rect>(std::get<gui::shape::List>(list.v).shapes[0].v).corner_radius, c.after) << c.name;
  }
}

// The same shape is fitted four times under different conditions, and the radii are collected in
// call order, so the order of the calls below is part of the expectation.
TEST(FitToFrame, OnlyOutsideMeasuringAndOnlyTheFramesLayer) {
  tovrin_ui_testing::Harness h;
  const gui::LayerId layer = gui::LayerId::background();
  const gui::Rect frame{{0, 0}, {100, 100}};
  std::vector<gui::CornerRadius> seen;
  h.frame([&](const gui::Context& ctx) {
    auto fitted = [&](gui::LayerId l) {
      // The rect covers the frame exactly, so once fitting applies all four corners would take the
      // frame's radius.
      std::vector<gui::Shape> shapes{gui::Shape::rect_filled(frame, {}, {1, 1, 1, 255})};
      style::surface_shapes::fit_to_frame(ctx, l, shapes);
      return std::get<gui::shape::Rect>(shapes[0].v).corner_radius;
    };
    seen.push_back(fitted(layer));  // nothing registered
    // Frames are kept in the pass state, tied to a layer. From here on the background layer has a
    // frame with radius 9, and the three calls that follow run against it.
    tovrin_ui_contract::runtime::pass_state::with<style::surface_shapes::Frames>(ctx, [&](style::surface_shapes::Frames& f) noexcept {
      f.frames.push_back({layer, frame, gui::CornerRadius::same(9)});
    });
    seen.push_back(fitted(layer));
    // The rect matches the frame here too, but it is on another layer, so it must stay square.
    seen.push_back(fitted(gui::LayerId::debug()));
    // A measuring run leaves the shapes unfitted even though the layer and the frame match.
    tovrin_ui_contract::runtime::measure::measuring(ctx, [&] { seen.push_back(fitted(layer)); });
  });
  // Comparing the whole vector also fixes the number of calls: a closure run twice in the frame
  // would leave eight entries.
  EXPECT_EQ(seen, (std::vector<gui::CornerRadius>{{}, gui::CornerRadius::same(9), {}, {}}));
}

// A surface often becomes known after the content on top of it is painted. The slot takes its
// place in the paint order first and is filled in later, and this test paints in exactly that
// order.
TEST(SurfaceSlot, ReservedBeneathLaterShapes) {
  tovrin_ui_testing::Harness h;
  const auto& t = *style_support::palevo().tokens;
  const gui::Rect rect{{10, 10}, {90, 50}};
  const auto out = h.frame([&](const gui::Context& ctx) {
    gui::CentralPanel{}.show(ctx, [&](gui::Ui& ui) {
      const auto slot = style::surface_shapes::SurfaceSlot::reserve(ui, true);
      ui.painter().rect_filled({{20, 20}, {30, 30}}, {}, {255, 0, 0, 255});
      // Painted after the red square, yet expected beneath it, because the place was taken by
      // reserve.
      slot.paint(t, style::surface::SurfaceKind::Raised, rect, false);
      // The slot's painter has to clip to the whole screen rect.
      EXPECT_EQ(slot.painter.clip_rect(), ctx.input([](const gui::InputState& i) { return i.screen_rect; }));
    });
  });
  const auto shapes = out.flat_shapes();
  // The expectation is built straight from the style for the same rect, so the test follows the
  // theme's tokens and repeats none of their values.
  const auto expected = style::surface::surface_style(t, style::surface::SurfaceKind::Raised)
                            .shapes(std::nullopt, rect, style::surface_shapes::Corners::All, false, 1.0F);
  // The slot's list comes before the red square in the same layer.
  std::size_t list_at = shapes.size();
  // An index equal to shapes.size() means "not found" for both searches.
  std::size_t red_at = shapes.size();
  for (std::size_t i = 0; i < shapes.size(); ++i) {
    if (const auto* l = std::get_if<gui::shape::List>(&shapes[i].shape.v)) {
      list_at = i;
      // This runs for any list in the output, so the surface must be the sole list shape in the
      // frame.
      EXPECT_EQ(l->shapes, expected);
    }
    if (const auto* r = std::get_if<gui::shape::Rect>(&shapes[i].shape.v); r != nullptr && r->fill == gui::Color32{255, 0, 0, 255}) {
      red_at = i;
    }
  }
  // The sentinel would mean that no list was painted at all; the order check is pointless then.
  ASSERT_LT(list_at, shapes.size());
  EXPECT_LT(list_at, red_at);
}

}  // namespace
}  // namespace furniture_test
