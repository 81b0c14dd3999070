/*
 * Paints text, shapes, surfaces and data colours from the theme's tokens. Text is laid out, given
 * a position and handed to galley(), which notes the first baseline and text and then adds the
 * shape to the painter. Surface looks are first turned into a list of shapes, so they can also be
 * built without painting. Data drawing goes by a DataMode, which leaves colours plain, dims them
 * or hides them behind one flat fill.
 */
#include "tovrin_ui_contract/primitives/draw.hpp"

#include <gui/context.hpp>
#include <gui/tessellator.hpp>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <memory>
#include <utility>

#include <tovrin_log/log.hpp>

#include "tovrin_ui_contract/fonts/stack/install.hpp"
#include "primitives/cast.hpp"
#include "tovrin_ui_contract/primitives/content/doc_text.hpp"
#include "tovrin_ui_contract/primitives/kit.hpp"
#include "primitives/text/pieces.hpp"
#include "tovrin_ui_contract/runtime/toolkit/textures.hpp"
#include "tovrin_ui_contract/runtime/theme/color.hpp"

namespace tovrin_ui_contract::primitives::draw {

namespace {

using runtime::theme::color::ColorToken;

constexpr std::string_view DRAW_TARGET = "tovrin_ui_contract::primitives::draw";

// The share of spare width that goes to the left of the text. Mirroring swaps start and end but
// leaves the centre: End gives 1, mirrored End gives 0 and mirrored Start gives 1.
float draw_align_factor(text::Align align, bool mirror) {
  if (align == text::Align::Centre) return 0.5F;
  const bool end = align == text::Align::End;
  return end != mirror ? 1.0F : 0.0F;
}

std::size_t draw_rows(const TextLayout& layout) { return layout.laid_out ? layout.laid_out->rows.size() : 0; }

float draw_height(const TextLayout& layout) { return layout.laid_out ? layout.laid_out->rect.height() : 0.0F; }

}  // namespace

// ---- Data colours ----

gui::Color32 DataMode::color(const Tokens& tokens, gui::Color32 c) const {
  // The placeholder is a marker recognised by its exact value and replaced later, so changing it
  // would turn it into an ordinary colour.
  if (c == gui::PLACEHOLDER_COLOR) return c;
  switch (value) {
    case Plain:
      return c;
    case Dimmed: {
      // Halves with rounding up, so 255 becomes 128 and 1 stays 1. Alpha is halved along with the
      // colour channels, which makes the result half as opaque.
      auto half = [](std::uint8_t v) {
        return static_cast<std::uint8_t>(std::clamp(static_cast<float>(v) * 0.5F + 0.5F, 0.0F, 255.0F));
      };
      return {half(c.r), half(c.g), half(c.b), half(c.a)};
    }
    case Disabled:
      // Every colour becomes the same fill, so a disabled shape keeps its outline but shows
      // nothing of its data.
      return runtime::theme::color::token(tokens, ColorToken::StateDisabledFill);
  }
  return c;
}

void DataMode::shape(const Tokens& tokens, gui::Shape& shape) const {
  if (value == Plain) return;
  const DataMode mode = *this;
  shape.map_colors([&](gui::Color32 c) { return mode.color(tokens, c); });
}

// ---- Notes ----

SharedNotes::Guard SharedNotes::borrow() {
  // Only one change may be under way at a time. Code that holds the guard must let go of it before
  // calling anything that borrows again, such as galley().
  if (borrowed_) tovrin_log::fatal(DRAW_TARGET, "text notes changed while another change was under way");
  borrowed_ = true;
  return Guard(*this);
}

float StrokeWidth::points(const Tokens& tokens, float pixels_per_point) const {
  switch (value) {
    case Hairline:
      // One physical pixel in points: 0.5 at 2 pixels per point. A zero, negative or non-finite
      // scale counts as 1, which avoids a division by zero.
      return 1.0F / (std::isfinite(pixels_per_point) && pixels_per_point > 0.0F ? pixels_per_point : 1.0F);
    case Thin:
      return tokens.stroke.thin;
    case Medium:
      return tokens.stroke.medium;
    case Thick:
      return tokens.stroke.thick;
    case Heavy:
      return tokens.stroke.heavy;
  }
  return 0.0F;
}

// ---- Text ----

gui::Color32 Draw::ink_color() const { return style::paint::ink_color(*tokens.tokens, ink); }

text::RunLook Draw::run_look() const {
  return text::RunLook{&tokens, ink_color(), runtime::font_facts::stack_facts(painter.ctx()), rtl};
}

TextLayout Draw::layout(const TextRun& run, float width) const { return run.layout(painter.ctx(), run_look(), width); }

// Lays the run out to the width of the rect and finds its top left corner. A single row is centred
// vertically; several rows start at the top. A run marked keep_ltr is not mirrored in a
// right-to-left context.
std::pair<TextLayout, gui::Pos2> Draw::place_text(gui::Rect rect, const TextRun& run) const {
  TextLayout laid = layout(run, rect.width());
  // Never negative, so text wider than the rect starts at its left edge whatever the alignment. In
  // a rect from x 10 to 110, text 60 wide leaves a room of 40 and End puts it at 50.
  const float room = std::max(rect.width() - laid.width(), 0.0F);
  const float x = rect.min.x + draw_align_factor(run.align, rtl && !run.keep_ltr) * room;
  const float y = draw_rows(laid) < 2 ? rect.min.y + std::max(rect.height() - draw_height(laid), 0.0F) * 0.5F
                                      : rect.min.y;
  return {std::move(laid), gui::Pos2{x, y}};
}

TextLayout Draw::text(gui::Rect rect, const TextRun& run) const {
  auto [laid, pos] = place_text(rect, run);
  galley(laid, pos);
  // A structured binding is not moved implicitly on return; without the move the layout would be
  // copied.
  return std::move(laid);
}

// The common end of the text paths. The notes are filled even if nothing gets painted, and the
// first call to set one wins: later texts do not replace it. The borrow ends with its block,
// before any painting.
void Draw::galley(const TextLayout& layout, gui::Pos2 pos) const {
  {
    auto n = notes.borrow();
    if (!n->first_baseline) n->first_baseline = pos.y + layout.baseline;
    // The run's whole text, also when the layout shows a cut of it.
    if (layout.own_text && !n->first_text) {
      if (layout.full_text) {
        n->first_text = *layout.full_text;
      } else if (layout.laid_out) {
        n->first_text = layout.laid_out->text;
      }
    }
  }
  const auto& g = layout.laid_out;
  // Bounds that are not finite mean that the layout has no ink to paint.
  if (!g || !std::isfinite(g->mesh_bounds.min.x) || !std::isfinite(g->mesh_bounds.max.x)) return;
  if (layout.angle == 0.0F) {
    if (g->text.empty()) return;
    painter.add(gui::Shape{gui::shape::Text{.pos = pos, .galley = g, .fallback_color = ink_color()}});
    return;
  }
  // The shape turns about its position, which would carry off a galley whose rect does not start
  // at the origin. The position is shifted so that the rect's top left corner stays put: with a
  // corner at (10, 0) and a quarter turn, `turned` is (0, 10) and the shift is (10, -10), which
  // lands the corner at (10, 0) again.
  const gui::Vec2 v{g->rect.min.x, g->rect.min.y};
  const float c = std::cos(layout.angle);
  const float s = std::sin(layout.angle);
  const gui::Vec2 turned{v.x * c - v.y * s, v.x * s + v.y * c};
  const gui::Pos2 at{pos.x + v.x - turned.x, pos.y + v.y - turned.y};
  painter.add(gui::Shape{
      gui::shape::Text{.pos = at, .galley = g, .fallback_color = ink_color(), .angle = layout.angle}});
}

float Draw::line_baseline(text::TextRole role, float centre_y) const {
  return text::line_baseline(painter.ctx(), run_look(), role, centre_y);
}

TextLayout Draw::text_on_line(gui::Rect rect, const TextRun& run, text::TextRole role) const {
  TextLayout laid = layout(run, rect.width());
  const float room = std::max(rect.width() - laid.width(), 0.0F);
  const float x = rect.min.x + draw_align_factor(run.align, rtl && !run.keep_ltr) * room;
  // The baseline comes from the role, not from this run, so runs with different fonts placed in
  // the same rect share one line.
  const float y = line_baseline(role, (rect.min.y + rect.max.y) * 0.5F) - laid.baseline;
  galley(laid, {x, y});
  return laid;
}

// Centres the text by the middle of a lowercase x in the run's own style rather than by its row
// height. Letters that rise or hang further do not move the line.
TextLayout Draw::text_on_centre_line(gui::Rect rect, const TextRun& run) const {
  TextLayout laid = layout(run, rect.width());
  TextRun probe = run;
  probe.spans.clear();
  probe.spans.push_back(text::Span::of_static("x"));
  // Laid out without a width limit, so a narrow rect cannot wrap or cut the probe.
  const TextLayout x_laid = layout(probe, std::numeric_limits<float>::infinity());
  float ink_mid = 0.0F;
  if (x_laid.laid_out && std::isfinite(x_laid.laid_out->mesh_bounds.min.y)) {
    ink_mid = (x_laid.laid_out->mesh_bounds.min.y + x_laid.laid_out->mesh_bounds.max.y) * 0.5F;
  }
  const float room = std::max(rect.width() - laid.width(), 0.0F);
  const float x = rect.min.x + draw_align_factor(run.align, rtl && !run.keep_ltr) * room;
  // If the ink of the x runs from 6 to 14, its middle is 10; in a rect from 0 to 40 the text then
  // starts at 10 and the x is centred at 20. Without ink, ink_mid stays 0 and the top of the text
  // sits on the centre line.
  const float y = (rect.min.y + rect.max.y) * 0.5F - ink_mid;
  galley(laid, {x, y});
  return laid;
}

TextLayout Draw::doc(gui::Rect rect, const content::DocText& text) const {
  content::DocText sized = text;
  sized.width = rect.width();
  TextLayout laid = sized.layout(painter.ctx(), tokens, rtl);
  // Aligned rows may start right of zero. That offset is removed here because the alignment is
  // applied again through x below, and the text would otherwise be shifted twice.
  if (laid.laid_out && laid.laid_out->rect.min.x != 0.0F) {
    // The galley is shared, so the shift is made on a copy. Rects, meshes and glyph positions must
    // all move by the same amount, or the painted text and its measured places drift apart.
    auto g = std::make_shared<gui::Galley>(*laid.laid_out);
    const gui::Vec2 left{-g->rect.min.x, 0.0F};
    auto moved = [left](gui::Rect r) { return gui::Rect{r.min + left, r.max + left}; };
    for (auto& row : g->rows) {
      row.rect = moved(row.rect);
      row.visuals.translate(left);
      row.colored.translate(left);
      for (auto& glyph : row.glyphs) glyph.pos = glyph.pos + left;
    }
    g->rect = moved(g->rect);
    g->mesh_bounds = moved(g->mesh_bounds);
    laid.laid_out = std::move(g);
  }
  const float x = rect.min.x + draw_align_factor(text.align, rtl) * std::max(rect.width() - laid.width(), 0.0F);
  if (data == DataMode::Dimmed) {
    // Dimming goes through the painter's opacity, since each document run carries its own colour.
    // The second Draw gets the same notes, so the first baseline and text are still recorded.
    gui::Painter dim = painter;
    dim.multiply_opacity(0.5F);
    const Draw through{dim, notes, tokens, ink, mirrored, data, rtl};
    through.galley(laid, {x, rect.min.y});
  } else {
    galley(laid, {x, rect.min.y});
  }
  return laid;
}

// ---- Shapes and surfaces ----

void Draw::paint_placed(const PaintShape& shape, std::optional<gui::Color32> fill, std::optional<gui::Stroke> stroke,
                        gui::StrokeKind side) const {
  const gui::Color32 f = fill.value_or(gui::Color32{});
  const gui::Stroke st = stroke.value_or(gui::Stroke{});
  std::visit(
      [&](const auto& s) {
        using S = std::decay_t<decltype(s)>;
        if constexpr (std::is_same_v<S, PaintShape::Rect>) {
          painter.add(gui::Shape{
              gui::shape::Rect{.rect = s.rect, .corner_radius = s.radius, .fill = f, .stroke = st, .stroke_kind = side}});
        } else if constexpr (std::is_same_v<S, PaintShape::Circle>) {
          // A circle's stroke is given by its inner edge here, so the side is chosen by shrinking
          // the radius. For a radius of 10 and a width of 2, Inside strokes at 8, Middle at 9 and
          // Outside at 10.
          const float shift = side == gui::StrokeKind::Inside   ? -st.width
                              : side == gui::StrokeKind::Middle ? -st.width * 0.5F
                                                                : 0.0F;
          const float inner = std::max(0.0F, s.radius + shift);
          // One circle shape has a single radius for fill and stroke. When the stroke moves inward
          // the two are added separately, so that the fill keeps its full radius.
          if (fill && shift != 0.0F) {
            painter.add(gui::Shape::circle_filled(s.centre, s.radius, f));
            painter.add(gui::Shape::circle_stroke(s.centre, inner, st));
          } else if (fill) {
            painter.add(gui::Shape{gui::shape::Circle{s.centre, s.radius, f, st}});
          } else {
            painter.add(gui::Shape::circle_stroke(s.centre, inner, st));
          }
        } else if constexpr (std::is_same_v<S, PaintShape::Polygon>) {
          if (fill) {
            const auto opts = painter.ctx().options().tessellation;
            const float ppp = painter.pixels_per_point();
            // The tessellator's feathering is set in pixels while the mesh is in points: 1 pixel
            // at 2 pixels per point gives 0.5. With feathering off it is 0.
            const float feather =
                opts.feathering && ppp > 0.0F ? opts.feathering_size_in_pixels / ppp : 0.0F;
            auto mesh = kit::fill_polygon(s.points, f, feather);
            if (!mesh.is_empty()) painter.add(gui::Shape{std::move(mesh)});
          }
          if (st.width > 0.0F && st.color != gui::Color32{}) {
            // The outline has an empty fill because the mesh above has already painted the inside.
            painter.add(gui::Shape{gui::shape::Path{s.points, true, {}, gui::PathStroke::from(st, side)}});
          }
        } else {
          // An open line has no inside, so `side` plays no part here.
          const gui::PathStroke ps =
              st.width > 0.0F && st.color != gui::Color32{} ? gui::PathStroke::from(st) : gui::PathStroke{};
          painter.add(gui::Shape::line(s.points, ps));
        }
      },
      shape.v);
}

void Draw::surface(gui::Rect rect, style::surface::SurfaceKind kind, style::surface_shapes::Corners corners) const {
  auto shapes = style::surface::surface_style(*tokens.tokens, kind)
                    .shapes(std::nullopt, rect, corners, mirrored, painter.pixels_per_point());
  style::surface_shapes::fit_to_frame(painter.ctx(), painter.layer_id(), shapes);
  painter.extend(std::move(shapes));
}

std::vector<gui::Shape> surface_look_shapes(const Tokens& tokens, const style::look::SurfaceLook& look,
                                            const LookState& state, gui::Rect rect, bool mirrored,
                                            float pixels_per_point) {
  std::vector<gui::Shape> out;
  append_surface_look_shapes(out, tokens, look, state, rect, mirrored, pixels_per_point);
  return out;
}

// Appends in paint order: the fill or surface, then the ring, then the inner ring. Fill and ring
// colours are resolved from the same state, flags and mix, so they change together.
void append_surface_look_shapes(std::vector<gui::Shape>& out, const Tokens& tokens,
                                const style::look::SurfaceLook& look, const LookState& state, gui::Rect rect,
                                bool mirrored, float pixels_per_point) {
  using tovrin_theme::stateful::Flags;
  const gui::Color32 fill = look.fill.resolve(state.state, state.flags, state.mix);
  const gui::CornerRadius masked = style::surface_shapes::keep_corners(look.radius, look.corners, mirrored);
  const std::uint32_t bits = state.flags.bits;
  // A mixed flag cancels the on look even when selected or checked is set as well.
  const bool on = (bits & (Flags::SELECTED | Flags::CHECKED)) != 0 && (bits & Flags::MIXED) == 0;
  std::optional<style::surface::SurfaceKind> kind = on && look.on_kind ? look.on_kind : look.kind;
  // Runs last so that pressing wins: a selected, pressed look with both on_kind and pressed_kind
  // uses pressed_kind.
  if (state.state == tovrin_theme::stateful::STATE_PRESSED && look.pressed_kind) kind = look.pressed_kind;

  if (!kind) {
    out.push_back(gui::Shape::rect_filled(rect, masked, fill));
  } else {
    auto s = style::surface::surface_style(tokens, *kind);
    // A zero radius means that the look sets none, and the surface kind keeps its own.
    if (!look.radius.is_zero()) s.radius = look.radius;
    using style::surface_shapes::Surface;
    // Removes only an edge that is a line; any other edge of the surface kind stays.
    if (look.plain_border && std::holds_alternative<Surface::Line>(s.edge)) s.edge = std::monostate{};
    s.append_shapes(out, fill, rect, look.corners, mirrored, pixels_per_point);
  }
  const float ring = look.ring_width;
  if (look.ring) {
    out.push_back(gui::Shape::rect_stroke(rect, masked, {ring, look.ring->resolve(state.state, state.flags, state.mix)},
                                          gui::StrokeKind::Inside));
  }
  if (look.inner_ring) {
    const gui::Color32 c = look.inner_ring->resolve(state.state, state.flags, state.mix);
    // A fully transparent inner ring would add a shape that shows nothing.
    if (c.a != 0) {
      // The inner corners shrink by the ring width so that both rings stay parallel. A radius of 6
      // with a ring of 2 gives 4; a radius of 1 would give -1, which saturates to 0 instead of
      // wrapping round to a large value.
      auto less = [ring](std::uint8_t r) { return cast::round_sat<std::uint8_t>(static_cast<float>(r) - ring); };
      const gui::Rect inset{{rect.min.x + ring, rect.min.y + ring}, {rect.max.x - ring, rect.max.y - ring}};
      const gui::CornerRadius radius{less(masked.nw), less(masked.ne), less(masked.sw), less(masked.se)};
      out.push_back(gui::Shape::rect_stroke(inset, radius, {ring, c}, gui::StrokeKind::Inside));
    }
  }
}

void data_checker(const gui::Painter& painter, const Tokens& tokens, DataMode mode, const kit::Checker& checker,
                  gui::Rect rect) {
  // A disabled checker is a flat fill, so the pattern is not built at all.
  if (mode == DataMode::Disabled) {
    painter.add(gui::Shape::rect_filled(rect, {}, runtime::theme::color::token(tokens, ColorToken::StateDisabledFill)));
    return;
  }
  gui::Shape shape = checker.shape(painter.ctx(), tokens, kit::Checker::RoundedRect{rect, {}}, rect.min);
  mode.shape(tokens, shape);
  painter.add(std::move(shape));
}

void data_picture(const gui::Painter& painter, const Tokens& tokens, DataMode mode, gui::TextureId texture,
                  gui::Rect rect, gui::Rect uv, gui::CornerRadius radius) {
  if (mode == DataMode::Disabled) {
    painter.add(gui::Shape::rect_filled(rect, radius, runtime::theme::color::token(tokens, ColorToken::StateDisabledFill)));
    return;
  }
  // A texture's pixels cannot be recoloured through DataMode::shape, so dimming is done by the
  // tint. 128 in all four channels is what DataMode::color makes of white.
  const gui::Color32 tint = mode == DataMode::Dimmed ? gui::Color32{128, 128, 128, 128} : gui::WHITE;
  runtime::toolkit::textures::paint(painter, texture, rect, uv, tint, radius);
}

}  // namespace tovrin_ui_contract::primitives::draw
