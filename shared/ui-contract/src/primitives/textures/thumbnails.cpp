/*
 * Draws a stored picture as one image shape after settling where it goes on screen and which part
 * of its texture it samples. Covering crops the sampled part and keeps the rectangle; fitting
 * shrinks the rectangle and samples the whole picture. The crop is worked out in the picture's own
 * 0 to 1 space, then mapped to its place in the texture.
 */
#include "primitives/textures/thumbnails.hpp"

#include <algorithm>
#include <cmath>

#include "tovrin_ui_contract/primitives/kit.hpp"

namespace tovrin_ui_contract::primitives::textures::thumbnails {

namespace {

// One ratio when the other is not a number.
float thumb_pick(float a, float b, bool larger) {
  if (std::isnan(a)) return b;
  if (std::isnan(b)) return a;
  return larger ? std::max(a, b) : std::min(a, b);
}

}  // namespace

void paint_picture(const PictureCx& cx, gui::Rect& rect, const PlacedTexture& placed, const PictureLook& look) {
  const auto w = static_cast<float>(placed.size[0]);
  const auto h = static_cast<float>(placed.size[1]);
  gui::Rect uv{{0.0F, 0.0F}, {1.0F, 1.0F}};
  const bool sized = placed.size[0] != 0 && placed.size[1] != 0;
  if (look.cover) {
    if (sized && rect.width() > 0.0F && rect.height() > 0.0F) {
      const float scale = thumb_pick(rect.width() / w, rect.height() / h, true);
      // A 200x100 picture covering 100x100 gets scale 1, so hx is 0.25 and hy 0.5: the middle half
      // of its width shows.
      const float hx = rect.width() / (scale * w) * 0.5F;
      const float hy = rect.height() / (scale * h) * 0.5F;
      uv = {{0.5F - hx, 0.5F - hy}, {0.5F + hx, 0.5F + hy}};
    }
  } else {
    if (sized) {
      // The same picture fitted gets scale 0.5 and a centred 100x50 rectangle.
      const float scale = thumb_pick(rect.width() / w, rect.height() / h, false);
      const gui::Pos2 c = rect.center();
      const float hx = w * scale * 0.5F;
      const float hy = h * scale * 0.5F;
      rect = {{c.x - hx, c.y - hy}, {c.x + hx, c.y + hy}};
    }
    const float ppp = cx.painter.pixels_per_point();
    // Falling back to 1 keeps snap from dividing by zero or NaN.
    const float s = std::isfinite(ppp) && ppp > 0.0F ? ppp : 1.0F;
    auto snap = [s](float v) { return std::round(v * s) / s; };
    rect = {{snap(rect.min.x), snap(rect.min.y)}, {snap(rect.max.x), snap(rect.max.y)}};
  }
  // Painted before the image so that it lies underneath, and only within the fitted rectangle.
  if (look.background) {
    cx.painter.add(gui::Shape::rect_filled(rect, {}, *look.background));
  } else if (look.checker) {
    draw::data_checker(cx.painter, cx.tokens, cx.data, kit::Checker{}, rect);
  }
  const float tw = std::max(static_cast<float>(placed.texture_size[0]), 1.0F);
  const float th = std::max(static_cast<float>(placed.texture_size[1]), 1.0F);
  const gui::Vec2 origin{static_cast<float>(placed.position[0]) / tw, static_cast<float>(placed.position[1]) / th};
  const gui::Vec2 span{w / tw, h / th};
  const gui::Rect mapped{{origin.x + uv.min.x * span.x, origin.y + uv.min.y * span.y},
                         {origin.x + uv.max.x * span.x, origin.y + uv.max.y * span.y}};
  cx.painter.add(gui::Shape::image(placed.texture, rect, mapped, look.tint));
}

}  // namespace tovrin_ui_contract::primitives::textures::thumbnails
