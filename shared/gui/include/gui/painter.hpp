#pragma once
// Paints shapes onto one layer of the current pass, clipped to a rectangle. A painter is a small
// value: copies share the context, and each copy may narrow its clip rectangle, fade its colours
// towards a colour (for disabled content) or lower its opacity.

#include <memory>
#include <optional>
#include <vector>

#include "gui/context.hpp"
#include "gui/shape.hpp"

namespace gui {

// Where a shape went, so that it can be replaced later in the same pass (a background painted
// once the size of what lies on it is known).
struct ShapeIdx {
  LayerId layer{};
  std::size_t index = 0;
  friend constexpr bool operator==(ShapeIdx, ShapeIdx) = default;
};

class Painter {
 public:
  Painter(Context ctx, LayerId layer, Rect clip_rect);

  const Context& ctx() const { return ctx_; }
  LayerId layer_id() const { return layer_; }
  Rect clip_rect() const { return clip_rect_; }
  float pixels_per_point() const { return pixels_per_point_; }
  float opacity() const { return opacity_; }
  std::optional<Color32> fade_to_color() const { return fade_to_color_; }

  void set_layer_id(LayerId layer) { layer_ = layer; }
  void set_clip_rect(Rect clip) { clip_rect_ = clip; }
  void set_fade_to_color(std::optional<Color32> color) { fade_to_color_ = color; }
  // Clamped to 0..1; NaN counts as 0.
  void set_opacity(float opacity);
  void multiply_opacity(float factor) { set_opacity(opacity_ * factor); }

  // A copy clipped to the intersection with `rect`.
  Painter with_clip_rect(Rect rect) const;
  Painter with_layer_id(LayerId layer) const;
  // Nothing painted through this painter can be seen.
  bool is_invisible() const { return opacity_ <= 0.0F; }

  ShapeIdx add(Shape shape) const;
  void extend(std::vector<Shape> shapes) const;
  // Replaces a shape added earlier in this pass; a shape from another pass is left alone.
  void set(ShapeIdx idx, Shape shape) const;

  void rect_filled(Rect rect, CornerRadius radius, Color32 fill) const;
  void rect_stroke(Rect rect, CornerRadius radius, Stroke stroke, StrokeKind kind) const;
  void circle_filled(Pos2 center, float radius, Color32 fill) const;
  void circle_stroke(Pos2 center, float radius, Stroke stroke) const;
  void line_segment(Pos2 from, Pos2 to, Stroke stroke) const;
  void image(TextureId texture, Rect rect, Rect uv, Color32 tint) const;
  // A laid-out text with its top-left corner at `pos`; glyphs without their own colour take
  // `fallback_color`.
  void galley(Pos2 pos, std::shared_ptr<const Galley> galley, Color32 fallback_color) const;
  // The same with every glyph in `color`, so one layout serves a text shown in several colours.
  void galley_with_override_text_color(Pos2 pos, std::shared_ptr<const Galley> galley, Color32 color) const;

  // The shape's colours as this painter paints them: faded, then made less opaque.
  Shape transform_shape(Shape shape) const;

 private:
  Context ctx_;
  LayerId layer_;
  Rect clip_rect_;
  float pixels_per_point_;
  float opacity_ = 1.0F;
  std::optional<Color32> fade_to_color_{};
};

// Halfway from a colour to the fade colour, the fade colour weighted by the colour's own
// coverage so that transparent stays transparent.
Color32 fade_towards(Color32 color, Color32 target);

}  // namespace gui
