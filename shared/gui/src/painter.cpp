/*
 * Sends shapes to a layer of the context, each with the painter's clip rect and with its fade and
 * opacity already applied. The drawing methods build a Shape and pass it to add, whose index lets
 * set replace that shape later. The with_ methods return changed copies, so the painter they are
 * called on keeps its own settings.
 */
#include "gui/painter.hpp"

#include <algorithm>
#include <cmath>

namespace gui {

// Averages each channel with the target scaled by this colour's alpha. With alpha 128 and a target
// channel of 255 the scaled target is 128, so an own value of 0 becomes 64. Full transparency
// stays at 0.
Color32 fade_towards(Color32 c, Color32 t) {
  const int cover = c.a;
  auto mix = [&](std::uint8_t own, std::uint8_t target) {
    return static_cast<std::uint8_t>((own + (target * cover + 127) / 255 + 1) / 2);
  };
  return {mix(c.r, t.r), mix(c.g, t.g), mix(c.b, t.b), mix(c.a, t.a)};
}

Painter::Painter(Context ctx, LayerId layer, Rect clip_rect)
    : ctx_(std::move(ctx)), layer_(layer), clip_rect_(clip_rect), pixels_per_point_(ctx_.pixels_per_point()) {}

// NaN counts as invisible; clamp alone would let it through.
void Painter::set_opacity(float opacity) { opacity_ = std::isnan(opacity) ? 0.0F : std::clamp(opacity, 0.0F, 1.0F); }

// The new rect is intersected with the current one, so a derived painter cannot draw outside its
// parent's clip.
Painter Painter::with_clip_rect(Rect rect) const {
  Painter p = *this;
  p.clip_rect_ = clip_rect_.intersect(rect);
  return p;
}

Painter Painter::with_layer_id(LayerId layer) const {
  Painter p = *this;
  p.layer_ = layer;
  return p;
}

Shape Painter::transform_shape(Shape shape) const {
  if (fade_to_color_) {
    const Color32 target = *fade_to_color_;
    // The placeholder is recognised by equality, so changing it in either step would make it an
    // ordinary colour.
    shape.map_colors([&](Color32 c) { return c == PLACEHOLDER_COLOR ? c : fade_towards(c, target); });
  }
  if (opacity_ < 1.0F) {
    if (auto* text = std::get_if<shape::Text>(&shape.v)) {
      // Glyphs with their own colours fade with the shape's opacity too.
      text->opacity_factor *= opacity_;
    } else {
      const float o = opacity_;
      shape.map_colors([&](Color32 c) { return c == PLACEHOLDER_COLOR ? c : gamma_multiply(c, o); });
    }
  }
  return shape;
}

ShapeIdx Painter::add(Shape shape) const {
  // An invisible painter still takes a slot so that indices stay meaningful.
  if (is_invisible()) return {layer_, ctx_.paint(layer_, {clip_rect_, Shape{}})};
  return {layer_, ctx_.paint(layer_, {clip_rect_, transform_shape(std::move(shape))})};
}

void Painter::extend(std::vector<Shape> shapes) const {
  for (auto& s : shapes) add(std::move(s));
}

// The layer comes from the index, not from this painter, but clip rect, fade and opacity are this
// painter's. An invisible painter leaves the earlier shape in place.
void Painter::set(ShapeIdx idx, Shape shape) const {
  if (is_invisible()) return;
  ctx_.repaint_shape(idx.layer, idx.index, {clip_rect_, transform_shape(std::move(shape))});
}

void Painter::rect_filled(Rect rect, CornerRadius radius, Color32 fill) const { add(Shape::rect_filled(rect, radius, fill)); }

void Painter::rect_stroke(Rect rect, CornerRadius radius, Stroke stroke, StrokeKind kind) const {
  add(Shape::rect_stroke(rect, radius, stroke, kind));
}

void Painter::circle_filled(Pos2 center, float radius, Color32 fill) const { add(Shape::circle_filled(center, radius, fill)); }

void Painter::circle_stroke(Pos2 center, float radius, Stroke stroke) const {
  add(Shape::circle_stroke(center, radius, stroke));
}

void Painter::line_segment(Pos2 from, Pos2 to, Stroke stroke) const { add(Shape::line_segment(from, to, stroke)); }

void Painter::image(TextureId texture, Rect rect, Rect uv, Color32 tint) const { add(Shape::image(texture, rect, uv, tint)); }

void Painter::galley(Pos2 pos, std::shared_ptr<const Galley> galley, Color32 fallback_color) const {
  // A null galley takes no slot, unlike a shape added by an invisible painter.
  if (!galley) return;
  add({shape::Text{.pos = pos, .galley = std::move(galley), .fallback_color = fallback_color}});
}

void Painter::galley_with_override_text_color(Pos2 pos, std::shared_ptr<const Galley> galley, Color32 color) const {
  if (!galley) return;
  add({shape::Text{.pos = pos, .galley = std::move(galley), .fallback_color = color, .override_text_color = color}});
}

}  // namespace gui
