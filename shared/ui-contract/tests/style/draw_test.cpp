// The paint context: text placement and notes, placed shapes, surface looks and data colours.

#include <gtest/gtest.h>

#include <gui/painter.hpp>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <tovrin_ui_testing/harness.hpp>

#include "style_support.hpp"
#include "tovrin_ui_contract/fonts/defaults.hpp"
#include "tovrin_ui_contract/fonts/fonts.hpp"
#include "tovrin_ui_contract/primitives/content/doc_text.hpp"
#include "tovrin_ui_contract/primitives/draw.hpp"
#include "tovrin_ui_contract/primitives/kit.hpp"
#include "tovrin_ui_contract/runtime/theme/color.hpp"

namespace draw_test {
namespace {

namespace prim = tovrin_ui_contract::primitives;
namespace style = tovrin_ui_contract::style;
using prim::draw::DataMode;
using prim::draw::Draw;
using prim::draw::PaintShape;
using prim::draw::SharedNotes;
using prim::text::TextRun;
using tovrin_ui_contract::runtime::theme::color::ColorToken;
constexpr prim::text::Align START = prim::text::Align::Start;
constexpr prim::text::Align END = prim::text::Align::End;

// Returns the whole theme object by reference. The tests reach the colour table through its
// `tokens` pointer, while Draw takes the object itself.
const auto& tokens() { return style_support::palevo(); }

// Runs `paint` with a draw of the background layer in one frame and hands back what was painted.
std::vector<gui::Shape> painted(const std::function<void(const Draw&)>& paint, bool rtl = false,
                                DataMode data = DataMode::Plain, SharedNotes* notes = nullptr) {
  // Each call builds its own harness and context, so nothing laid out or painted by one call can
  // show up in the shapes of another.
  tovrin_ui_testing::Harness h;
  // The fonts go onto the context before the frame starts, because the layouts made inside `paint`
  // measure text while the frame runs.
  tovrin_ui_contract::fonts::load_with(h.ctx(), tovrin_ui_contract::fonts::defaults::deflated_default_definitions(), {});
  // These notes serve callers that pass none. They are declared outside the frame so that they
  // outlive the draw that refers to them.
  SharedNotes own;
  SharedNotes& n = notes != nullptr ? *notes : own;
  const auto out = h.frame([&](const gui::Context& ctx) {
    // The clip rect is unbounded, so a test may place shapes at whatever coordinates suit its
    // arithmetic.
    const gui::Painter painter(ctx, gui::LayerId::background(), gui::Rect::everything());
    const Draw d{painter, n, tokens(), prim::draw::Ink::Normal, false, data, rtl};
    paint(d);
  });
  // Only the shapes are kept, without the entries that wrapped them. Their order is the painting
  // order, which the tests rely on when they index fill before stroke.
  std::vector<gui::Shape> shapes;
  for (auto& c : out.flat_shapes()) shapes.push_back(std::move(c.shape));
  return shapes;
}

// Builds a run with one span that owns its text, so a temporary string may be passed. Overflow is
// set to wrap, which makes the width given to a layout decide the number of rows.
TextRun run_of(std::string text, prim::text::Align align = prim::text::Align::Start, bool keep_ltr = false) {
  TextRun run;
  run.spans.push_back(prim::text::Span::owned(std::move(text)));
  run.align = align;
  run.keep_ltr = keep_ltr;
  run.overflow = prim::text::overflow::WRAP;
  return run;
}

// `std::get` throws when the shape is not text, so a wrong shape kind fails the calling test. The
// reference points into the shape passed in and is valid only as long as that shape lives.
const gui::shape::Text& text_of(const gui::Shape& s) { return std::get<gui::shape::Text>(s.v); }

TEST(DrawText, PlacementFollowsAlignmentDirectionAndRows) {
  const gui::Rect rect{{10.0F, 20.0F}, {410.0F, 120.0F}};
  // Start and end are logical sides that swap under right-to-left, so the expected side follows
  // from alignment and direction together. `keep_ltr` cancels the swap for one run: start in a
  // right-to-left draw goes to the right edge, but with `keep_ltr` it stays on the left.
  struct Case {
    const char* name;
    prim::text::Align align;
    bool keep_ltr;
    bool rtl;
    bool at_right;
  };
  for (const Case& c : std::vector<Case>{{"start ltr", START, false, false, false},
                                         {"end ltr", END, false, false, true},
                                         {"start rtl", START, false, true, true},
                                         {"start rtl kept ltr", START, true, true, false},
                                         {"end rtl", END, false, true, false}}) {
    // The text width depends on the font, so it is taken from the rect that `text` returns rather
    // than written into the table.
    float width = 0.0F;
    const auto shapes = painted([&](const Draw& d) { width = d.text(rect, run_of("Hello", c.align, c.keep_ltr)).width(); },
                                c.rtl);
    ASSERT_EQ(shapes.size(), 1U) << c.name;
    const auto& t = text_of(shapes[0]);
    // Right-placed text has to end at the rect's right edge, so its left edge is 410 minus the
    // measured width. Otherwise it starts at x = 10.
    EXPECT_FLOAT_EQ(t.pos.x, c.at_right ? rect.max.x - width : rect.min.x) << c.name;
    // One row centres vertically.
    EXPECT_NEAR(t.pos.y, rect.min.y + (rect.height() - t.galley->rect.height()) * 0.5F, 1e-3F) << c.name;
    // The run sets no colour of its own, so the normal text colour has to arrive as the fallback.
    EXPECT_EQ(t.fallback_color, tovrin_ui_contract::runtime::theme::color::token(*tokens().tokens, ColorToken::TextNormal)) << c.name;
  }
  // Two rows start at the top.
  const auto shapes = painted([&](const Draw& d) { d.text({{0, 50}, {60, 400}}, run_of("several words that wrap")); });
  ASSERT_EQ(shapes.size(), 1U);
  // Guards the next check: the 60 point width must really have wrapped the text, since a single
  // row would be centred in the 350 point high rect instead of starting at its top.
  ASSERT_GE(text_of(shapes[0]).galley->rows.size(), 2U);
  EXPECT_EQ(text_of(shapes[0]).pos.y, 50.0F);
}

// Three galleys go through one set of notes. The baseline and the text are each kept from the
// first galley that supplies them, and these are different galleys here.
TEST(DrawText, NotesKeepTheFirstBaselineAndOwnText) {
  SharedNotes notes;
  const auto shapes = painted(
      [&](const Draw& d) {
        // An empty text paints nothing but is the first to note the baseline.
        auto empty = d.layout(run_of(""), 100.0F);
        // Notes a baseline of 7 plus the layout's own offset. The later galleys at y = 40 and y =
        // 80 must leave that value alone.
        d.galley(empty, {0.0F, 7.0F});
        auto first = d.layout(run_of("Label"), 100.0F);
        // Marks this layout's text as one to be noted. "Label" and "Other" both carry the mark, so
        // the order of painting decides between them.
        first.own_text = true;
        d.galley(first, {0.0F, 40.0F});
        auto second = d.layout(run_of("Other"), 100.0F);
        second.own_text = true;
        d.galley(second, {0.0F, 80.0F});
        // Read after all three galleys are placed, so it shows that the later two did not
        // overwrite the first baseline.
        EXPECT_FLOAT_EQ(*notes.get().first_baseline, 7.0F + empty.baseline);
      },
      false, DataMode::Plain, &notes);
  // Three galleys were placed, but the empty one adds no shape.
  EXPECT_EQ(shapes.size(), 2U);
  EXPECT_EQ(notes.get().first_text, std::optional<std::string>("Label"));
}

TEST(DrawText, NestedNoteChangesStopTheProgram) {
  // The statement runs in a child process, so its abort does not end the test program, and the
  // text below is matched against what the child writes to its error stream. `outer` is still
  // alive when the second borrow is made, which is what makes the two nested.
  EXPECT_DEATH(
      {
        SharedNotes notes;
        auto outer = notes.borrow();
        auto inner = notes.borrow();
      },
      "text notes changed while another change was under way");
}

TEST(DrawText, RotatedLayoutTurnsAboutItsCorner) {
  const auto shapes = painted([&](const Draw& d) {
    auto l = d.layout(run_of("Turn"), 200.0F);
    // The angle is set after layout, so wrapping and measuring happen on the upright text and only
    // the placement is turned.
    l.angle = static_cast<float>(M_PI / 2);
    d.galley(l, {100.0F, 100.0F});
  });
  ASSERT_EQ(shapes.size(), 1U);
  const auto& t = text_of(shapes[0]);
  EXPECT_FLOAT_EQ(t.angle, static_cast<float>(M_PI / 2));
  // The galley's own corner v = (x, y) lands where it would sit unturned: p + v - rotate(v).
  const gui::Vec2 v{t.galley->rect.min.x, t.galley->rect.min.y};
  // A quarter turn maps (x, y) to (-y, x) with y pointing down, so v - rotate(v) is (x + y, y -
  // x). With v = (2, 3) and p = (100, 100) the position is (105, 101).
  EXPECT_NEAR(t.pos.x, 100.0F + v.x + v.y, 1e-3F);
  EXPECT_NEAR(t.pos.y, 100.0F + v.y - v.x, 1e-3F);
}

TEST(DrawText, LinesAndCentreLine) {
  const gui::Rect rect{{0.0F, 100.0F}, {300.0F, 140.0F}};
  float baseline = 0.0F;
  float offset = 0.0F;
  auto shapes = painted([&](const Draw& d) {
    // 120 is the vertical middle of the rect, which runs from 100 to 140, so this is the baseline
    // that a body line centred in the rect should have.
    baseline = d.line_baseline(prim::text::role::BODY, 120.0F);
    // The returned `baseline` is the distance from the top of the galley down to its baseline, not
    // a position on the screen.
    offset = d.text_on_line(rect, run_of("Line"), prim::text::role::BODY).baseline;
  });
  ASSERT_EQ(shapes.size(), 1U);
  // The top of the galley plus its baseline offset has to meet the line's baseline, so the
  // expected top is the difference of the two.
  EXPECT_FLOAT_EQ(text_of(shapes[0]).pos.y, baseline - offset);

  // A zero-height rect puts the ink middle of an "x" on its top.
  shapes = painted([&](const Draw& d) { d.text_on_centre_line({{0.0F, 50.0F}, {300.0F, 50.0F}}, run_of("x")); });
  ASSERT_EQ(shapes.size(), 1U);
  const auto& t = text_of(shapes[0]);
  // `mesh_bounds` covers the glyphs' ink, whereas the galley's rect covers the whole row. The
  // bounds are relative to the galley, so `pos.y` is added before comparing with the line at 50.
  const float mid = t.pos.y + (t.galley->mesh_bounds.min.y + t.galley->mesh_bounds.max.y) * 0.5F;
  EXPECT_NEAR(mid, 50.0F, 1e-3F);
}

TEST(DrawText, DocumentTextAlignsAndDims) {
  prim::content::DocText doc;
  doc.runs.push_back(prim::content::DocRun{.family = tovrin_ui_contract::fonts::FontRef::monospace(), .text = "Sample",
                                           .size = 14.0F, .colour = {0, 0, 0, 255}});
  const gui::Rect rect{{20.0F, 30.0F}, {420.0F, 90.0F}};
  struct Case {
    DataMode mode;
    bool rtl;
    prim::text::Align align;
    bool at_right;
    float opacity;
  };
  // Start and end swap sides under right-to-left as they do for interface text. Direction and
  // dimming are separate inputs, so only the dimmed case expects another opacity.
  for (const Case& c : std::vector<Case>{{DataMode::Plain, false, START, false, 1.0F},
                                         {DataMode::Dimmed, false, START, false, 0.5F},
                                         {DataMode::Plain, true, START, true, 1.0F},
                                         {DataMode::Plain, true, END, false, 1.0F}}) {
    // One document serves all the cases. Only its alignment changes between them, so the alignment
    // must be set before painting.
    doc.align = c.align;
    float width = 0.0F;
    const auto shapes = painted([&](const Draw& d) { width = d.doc(rect, doc).width(); }, c.rtl, c.mode);
    ASSERT_EQ(shapes.size(), 1U);
    const auto& t = text_of(shapes[0]);
    // With the galley starting at zero, `pos.x` alone is the left edge of the text, and the next
    // check can compare it directly with the rect.
    EXPECT_EQ(t.galley->rect.min.x, 0.0F);
    EXPECT_FLOAT_EQ(t.pos.x, c.at_right ? rect.max.x - width : rect.min.x);
    EXPECT_EQ(t.pos.y, rect.min.y);
    // Dimming acts on the whole text shape through its opacity factor, so document colours are not
    // rewritten one by one.
    EXPECT_FLOAT_EQ(t.opacity_factor, c.opacity);
  }
}

TEST(DrawShapes, CirclesSplitFillAndStrokeBySide) {
  const PaintShape circle{PaintShape::Circle{10.0F, {50.0F, 50.0F}}};
  const gui::Color32 fill{10, 20, 30, 255};
  const gui::Stroke stroke{2.0F, {200, 0, 0, 255}};
  // The expected radius of the stroked circle is the given one less the part of the stroke that
  // lies inside the edge. For radius 10 and width 2 that is 10 - 2 = 8 inside, 10 - 1 = 9 in the
  // middle and 10 outside. When that radius equals the fill's, one circle carries both; otherwise
  // a filled circle of radius 10 comes first.
  struct Case {
    gui::StrokeKind side;
    bool with_fill;
    std::vector<float> radii;  // of the circles painted, in order
  };
  for (const Case& c : std::vector<Case>{{gui::StrokeKind::Inside, true, {10.0F, 8.0F}},
                                         {gui::StrokeKind::Middle, true, {10.0F, 9.0F}},
                                         {gui::StrokeKind::Outside, true, {10.0F}},
                                         {gui::StrokeKind::Inside, false, {8.0F}}}) {
    const auto shapes = painted([&](const Draw& d) {
      d.paint_placed(circle, c.with_fill ? std::optional{fill} : std::nullopt, stroke, c.side);
    });
    // A fatal check, because the loop indexes `radii` by shape and `back()` needs at least one
    // shape.
    ASSERT_EQ(shapes.size(), c.radii.size());
    for (std::size_t i = 0; i < shapes.size(); ++i) {
      EXPECT_FLOAT_EQ(std::get<gui::shape::Circle>(shapes[i].v).radius, c.radii[i]);
    }
    // The stroked circle never carries the fill unless it is the only one.
    const auto& last = std::get<gui::shape::Circle>(shapes.back().v);
    EXPECT_EQ(last.stroke, stroke);
    // Both sides are booleans, so this also proves the fill is absent where it should be. The
    // inside case without a fill paints a single circle too, yet expects no fill on it.
    EXPECT_EQ(last.fill == fill, c.with_fill && shapes.size() == 1);
  }
}

TEST(DrawShapes, PolygonsAndPolylines) {
  const gui::Color32 fill{0, 0, 200, 255};
  const gui::Stroke stroke{1.0F, {0, 0, 0, 255}};
  // A concave L fills through a mesh, then gets its closed stroke on the asked side.
  const PaintShape l{PaintShape::Polygon{{{0, 0}, {40, 0}, {40, 10}, {10, 10}, {10, 40}, {0, 40}}}};
  auto shapes = painted([&](const Draw& d) { d.paint_placed(l, fill, stroke, gui::StrokeKind::Outside); });
  // The fill comes first so that the stroke is painted over its edge.
  ASSERT_EQ(shapes.size(), 2U);
  EXPECT_TRUE(std::holds_alternative<gui::Mesh>(shapes[0].v));
  // The path keeps the asked side as its stroke kind, unlike a circle, whose radius is changed to
  // suit the side.
  EXPECT_EQ(std::get<gui::shape::Path>(shapes[1].v).stroke.kind, gui::StrokeKind::Outside);
  // Fewer than three distinct points: no fill mesh, the stroke stays.
  const PaintShape two{PaintShape::Polygon{{{0, 0}, {10, 0}, {10, 0}}}};
  // The list holds three points, but (10, 0) is repeated, so only two are distinct and they
  // enclose no area. A fill is passed, and still only the path is expected.
  shapes = painted([&](const Draw& d) { d.paint_placed(two, fill, stroke, gui::StrokeKind::Middle); });
  ASSERT_EQ(shapes.size(), 1U);
  EXPECT_TRUE(std::holds_alternative<gui::shape::Path>(shapes[0].v));
  // A polyline ignores the fill; a transparent stroke becomes an empty one.
  const PaintShape line{PaintShape::Polyline{{{0, 0}, {10, 10}}}};
  // The stroke is 3 wide but has the default colour. The path is still emitted, with its stroke
  // width reset to 0.
  shapes = painted([&](const Draw& d) { d.paint_placed(line, fill, gui::Stroke{3.0F, {}}, gui::StrokeKind::Inside); });
  ASSERT_EQ(shapes.size(), 1U);
  const auto& path = std::get<gui::shape::Path>(shapes[0].v);
  EXPECT_FALSE(path.closed);
  EXPECT_EQ(path.fill, gui::Color32{});
  EXPECT_EQ(path.stroke.width, 0.0F);
}

TEST(DrawLooks, RingsKindsAndCorners) {
  using style::look::SurfaceLook;
  const auto& t = *tokens().tokens;
  const gui::Rect rect{{0, 0}, {100, 40}};
  SurfaceLook plain;
  // `all` gives every state the same colour, so the shapes checked below do not depend on which
  // state is resolved.
  plain.fill = style::look::StateColors::all({1, 2, 3, 255});
  plain.radius = gui::CornerRadius::same(8);
  plain.corners = style::surface_shapes::Corners::Start;
  // No kind: one plain rect with the masked radius (mirrored keeps the east side).
  auto shapes = prim::draw::surface_look_shapes(t, plain, {}, rect, true, 1.0F);
  ASSERT_EQ(shapes.size(), 1U);
  // The radii are listed as top left, top right, bottom left, bottom right. The start side is the
  // left one, but the call passes `true` for mirroring, so the rounded side moves to the right.
  EXPECT_EQ(std::get<gui::shape::Rect>(shapes[0].v).corner_radius, (gui::CornerRadius{0, 8, 0, 8}));

  SurfaceLook ringed = plain;
  ringed.corners = style::surface_shapes::Corners::All;
  ringed.ring_width = 2.0F;
  ringed.ring = style::look::StateColors::all({0, 0, 255, 255});
  ringed.inner_ring = style::look::StateColors::all({255, 255, 255, 255});
  shapes = prim::draw::surface_look_shapes(t, ringed, {}, rect, false, 1.0F);
  // The base surface, the ring and the inner ring, in that order, so the inner ring is the last
  // shape.
  ASSERT_EQ(shapes.size(), 3U);
  const auto& inner = std::get<gui::shape::Rect>(shapes[2].v);
  // The inner ring lies just within the outer one: each edge moves in by the ring width of 2, and
  // the corner radius shrinks from 8 to 6 so that the curves stay concentric.
  EXPECT_EQ(inner.rect, (gui::Rect{{2, 2}, {98, 38}}));
  EXPECT_EQ(inner.corner_radius, gui::CornerRadius::same(6));
  EXPECT_EQ(inner.stroke_kind, gui::StrokeKind::Inside);
  // An inner ring that resolves transparent adds nothing.
  ringed.inner_ring = style::look::StateColors::all({});
  EXPECT_EQ(prim::draw::surface_look_shapes(t, ringed, {}, rect, false, 1.0F).size(), 2U);

  // The on kind while selected, the pressed kind while pressed; the look's fill overrides the kind's.
  SurfaceLook kinds = plain;
  kinds.kind = style::surface::SurfaceKind::Raised;
  kinds.on_kind = style::surface::SurfaceKind::Accent;
  kinds.pressed_kind = style::surface::SurfaceKind::Pressed;
  // Finds the surface's body among its shapes. Blurred rects and rects without a fill are skipped,
  // so the first one left is the body.
  auto fill_of = [&](const prim::draw::LookState& st) {
    for (const auto& s : prim::draw::surface_look_shapes(t, kinds, st, rect, false, 1.0F)) {
      if (const auto* r = std::get_if<gui::shape::Rect>(&s.v); r != nullptr && r->fill != gui::Color32{} && r->blur_width == 0.0F) {
        return r->fill;
      }
    }
    // The default colour means no body was found, which makes the comparison below fail rather
    // than pass by accident.
    return gui::Color32{};
  };
  EXPECT_EQ(fill_of({}), (gui::Color32{1, 2, 3, 255}));
  using tovrin_theme::stateful::Flags;
  // Selected alone picks the on kind. Selected together with mixed, in the call after it, falls
  // back to the base kind.
  const auto sel = prim::draw::surface_look_shapes(t, kinds, {Flags{Flags::SELECTED}, {}, tovrin_theme::stateful::State::Rest}, rect, false, 1.0F);
  const auto mixed =
      prim::draw::surface_look_shapes(t, kinds, {Flags{Flags::SELECTED | Flags::MIXED}, {}, tovrin_theme::stateful::State::Rest}, rect, false, 1.0F);
  // The reference is built directly from the accent style with the look's own fill and corners.
  // The comparison is by number of shapes.
  const auto accent = style::surface::surface_style(t, style::surface::SurfaceKind::Accent)
                          .shapes(gui::Color32{1, 2, 3, 255}, rect, style::surface_shapes::Corners::Start, false, 1.0F);
  EXPECT_EQ(sel.size(), accent.size());
  const auto raised = style::surface::surface_style(t, style::surface::SurfaceKind::Raised)
                          .shapes(gui::Color32{1, 2, 3, 255}, rect, style::surface_shapes::Corners::Start, false, 1.0F);
  EXPECT_EQ(mixed.size(), raised.size());
}

TEST(DataColours, ModesAndThePlaceholder) {
  const auto& t = *tokens().tokens;
  const gui::Color32 disabled = tovrin_ui_contract::runtime::theme::color::token(t, ColorToken::StateDisabledFill);
  struct Case {
    DataMode mode;
    gui::Color32 in;
    gui::Color32 out;
  };
  // Dimming halves every channel, alpha included, and rounds halves up: 255 becomes 128, and {0,
  // 1, 2, 3} becomes {0, 1, 1, 2}. Disabled drops the input colour entirely. The placeholder
  // passes unchanged through all three modes, because a halved placeholder would no longer equal
  // the marker.
  for (const Case& c : std::vector<Case>{{DataMode::Plain, {9, 8, 7, 200}, {9, 8, 7, 200}},
                                         {DataMode::Dimmed, {255, 255, 255, 255}, {128, 128, 128, 128}},
                                         {DataMode::Dimmed, {0, 1, 2, 3}, {0, 1, 1, 2}},
                                         {DataMode::Disabled, {9, 8, 7, 200}, disabled},
                                         {DataMode::Plain, gui::PLACEHOLDER_COLOR, gui::PLACEHOLDER_COLOR},
                                         {DataMode::Dimmed, gui::PLACEHOLDER_COLOR, gui::PLACEHOLDER_COLOR},
                                         {DataMode::Disabled, gui::PLACEHOLDER_COLOR, gui::PLACEHOLDER_COLOR}}) {
    EXPECT_EQ(c.mode.color(t, c.in), c.out) << int(c.mode.value);
  }
  // The walk reaches nested lists and mesh vertices.
  gui::Mesh mesh;
  mesh.colored_vertex({0, 0}, {255, 255, 255, 255});
  mesh.colored_vertex({1, 0}, gui::PLACEHOLDER_COLOR);
  // One list holds a mesh, coloured per vertex, and a rect, coloured by its fill, so both ways of
  // storing a colour are covered one level down.
  gui::Shape shape{gui::shape::List{{gui::Shape{std::move(mesh)}, gui::Shape::rect_filled({}, {}, {200, 100, 50, 255})}}};
  // Changes the shape in place, so the checks below read the same object.
  DataMode{DataMode::Dimmed}.shape(t, shape);
  const auto& list = std::get<gui::shape::List>(shape.v).shapes;
  EXPECT_EQ(std::get<gui::Mesh>(list[0].v).vertices[0].color, (gui::Color32{128, 128, 128, 128}));
  EXPECT_EQ(std::get<gui::Mesh>(list[0].v).vertices[1].color, gui::PLACEHOLDER_COLOR);
  // The opaque alpha of 255 is halved along with the colour channels.
  EXPECT_EQ(std::get<gui::shape::Rect>(list[1].v).fill, (gui::Color32{100, 50, 25, 128}));
}

TEST(DataColours, DisabledPicturesAndCheckersAreFlat) {
  const auto& t = *tokens().tokens;
  const gui::Color32 disabled = tovrin_ui_contract::runtime::theme::color::token(t, ColorToken::StateDisabledFill);
  const gui::Rect rect{{0, 0}, {64, 48}};
  auto shapes = painted([&](const Draw& d) {
    // The texture id is only a label here. The test inspects the painted shapes and draws no
    // pixels, so no texture has to exist behind it.
    prim::draw::data_picture(d.painter, t, DataMode::Disabled, gui::TextureId{gui::TextureId::Kind::User, 5}, rect,
                             {{0, 0}, {1, 1}}, gui::CornerRadius::same(4));
    prim::draw::data_checker(d.painter, t, DataMode::Disabled, prim::kit::Checker{}, rect);
  });
  ASSERT_EQ(shapes.size(), 2U);
  for (const auto& s : shapes) {
    const auto& r = std::get<gui::shape::Rect>(s.v);
    EXPECT_EQ(r.fill, disabled);
    // Without a brush the rect samples no texture, so neither the picture nor the checker pattern
    // can show through the disabled fill.
    EXPECT_FALSE(r.brush.has_value());
  }
  EXPECT_EQ(std::get<gui::shape::Rect>(shapes[0].v).corner_radius, gui::CornerRadius::same(4));
  // Dimmed: the texture at half tint; a dimmed checker at half strength.
  shapes = painted([&](const Draw& d) {
    prim::draw::data_picture(d.painter, t, DataMode::Dimmed, gui::TextureId{gui::TextureId::Kind::User, 5}, rect,
                             {{0, 0}, {1, 1}}, {});
    prim::draw::data_checker(d.painter, t, DataMode::Dimmed, prim::kit::Checker{}, rect);
  });
  ASSERT_EQ(shapes.size(), 2U);
  // On a textured rect the fill acts as a tint, so half of white gives a half-strength picture
  // while the brush still names the same texture.
  EXPECT_EQ(std::get<gui::shape::Rect>(shapes[0].v).fill, (gui::Color32{128, 128, 128, 128}));
  EXPECT_EQ(std::get<gui::shape::Rect>(shapes[0].v).brush->texture, (gui::TextureId{gui::TextureId::Kind::User, 5}));
  EXPECT_EQ(std::get<gui::shape::Rect>(shapes[1].v).fill, (gui::Color32{128, 128, 128, 128}));
}

}  // namespace
}  // namespace draw_test
