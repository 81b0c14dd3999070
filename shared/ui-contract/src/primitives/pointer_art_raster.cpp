// Pointer art as a cursor image: the marks drawn by cairo into a square image centred on the hot
// spot, crisp lines and icons composited here so that their pixels come out exact.

#include <cairo.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <optional>
#include <utility>
#include <vector>

#include "primitives/pointer_art.hpp"

namespace tovrin_ui_contract::primitives::pointer_art::art {

// Cairo's ARGB32 is a native-endian word; the byte conversion below reads it as B, G, R, A.
static_assert(std::endian::native == std::endian::little, "cursor images assume a little-endian machine");

namespace {

using gui::Pos2;
using gui::Rect;

// Bundles what the drawing helpers share: cairo draws through cr and surface into the same words
// that pixels points at. It owns nothing and frees nothing, so rasterise must keep the buffer
// alive and destroy both cairo objects itself.
struct RasterTarget {
  cairo_t* cr = nullptr;
  cairo_surface_t* surface = nullptr;
  std::uint32_t* pixels = nullptr;
  int n = 0;
  double offset = 0.0;  // h + 0.5: the origin falls on the centre of pixel (h, h)
  double scale = 1.0;

  // Serves both axes, because the image is square with the hot spot in the middle. With scale 2
  // and h = 10, the coordinate 3 lands at 3 * 2 + 10.5 = 16.5, the centre of pixel 16.
  double px(float v) const { return static_cast<double>(v) * scale + offset; }
};

// Straight colour for cairo; false when it draws nothing.
bool raster_source(cairo_t* cr, gui::Color32 c) {
  // Leaving here for zero alpha also keeps the division below from dividing by zero.
  if (c.a == 0) return false;
  const auto straight = [a = static_cast<double>(c.a)](std::uint8_t v) {
    // Undoes the premultiplication with rounding: a channel of 64 under alpha 128 gives
    // floor(127.5 + 0.5) = 128. The clamp covers a channel larger than its alpha.
    return std::clamp(std::floor(static_cast<double>(v) * 255.0 / a + 0.5), 0.0, 255.0) / 255.0;
  };
  cairo_set_source_rgba(cr, straight(c.r), straight(c.g), straight(c.b), static_cast<double>(c.a) / 255.0);
  return true;
}

void raster_stroke(const RasterTarget& t, float width, gui::Color32 c) {
  // The negated test also turns away a NaN width. The pending path is dropped because no stroke
  // will consume it, so the context is left without a path on either exit.
  if (!(width > 0.0F) || !raster_source(t.cr, c)) {
    cairo_new_path(t.cr);
    return;
  }
  cairo_set_line_width(t.cr, static_cast<double>(width) * t.scale);
  cairo_stroke(t.cr);
}

// With `keep` the path survives for a stroke that follows, even when the fill is transparent and
// nothing is painted; otherwise the path is gone afterwards.
void raster_fill(const RasterTarget& t, gui::Color32 c, bool keep) {
  if (!raster_source(t.cr, c)) {
    if (!keep) cairo_new_path(t.cr);
    return;
  }
  if (keep) {
    cairo_fill_preserve(t.cr);
  } else {
    cairo_fill(t.cr);
  }
}

// One NaN or infinite coordinate rejects the whole list. An empty list passes, so callers test the
// number of points themselves.
bool raster_finite(const std::vector<Pos2>& points) {
  return std::all_of(points.begin(), points.end(), [](Pos2 p) { return std::isfinite(p.x) && std::isfinite(p.y); });
}

void raster_path(const RasterTarget& t, const std::vector<Pos2>& points, bool closed) {
  cairo_new_path(t.cr);
  // Right after cairo_new_path there is no current point, so the first cairo_line_to acts as a
  // move.
  for (const Pos2 p : points) cairo_line_to(t.cr, t.px(p.x), t.px(p.y));
  if (closed) cairo_close_path(t.cr);
}

// Source-over of one premultiplied pixel, integer arithmetic.
std::uint32_t raster_over(std::uint32_t d, std::uint32_t sa, const std::array<std::uint32_t, 3>& src) {
  // Adding 127 before dividing by 255 rounds to nearest. Black at alpha 128 over opaque white: ia
  // = 127, na = 128 + 127 = 255, each channel 0 + 127, so the result is 0xFF7F7F7F.
  const std::uint32_t ia = 255 - sa;
  const std::uint32_t da = d >> 24U;
  const std::uint32_t na = std::min<std::uint32_t>(255, sa + (ia * da + 127) / 255);
  std::uint32_t out = na << 24U;
  // src is R, G, B; the word holds B in the low byte.
  for (int ch = 0; ch < 3; ++ch) {
    const unsigned shift = 16U - 8U * static_cast<unsigned>(ch);
    const std::uint32_t dc = (d >> shift) & 0xFFU;
    // Capping at na keeps every channel no larger than the alpha, which cairo's premultiplied
    // format requires of the words it reads back.
    const std::uint32_t v = std::min(na, std::min<std::uint32_t>(255, src[static_cast<std::size_t>(ch)] + (ia * dc + 127) / 255));
    out |= v << shift;
  }
  return out;
}

}  // namespace

// Works in four steps: size a square from the marks' bounds, paint the marks in list order into a
// premultiplied buffer, release cairo, then convert the buffer to straight colour. Returns none
// for an unusable scale, an empty art, NaN bounds or an image that would exceed largest_side.
std::optional<runtime::cursor::CursorBitmap> Art::rasterise(std::uint16_t largest_side, float scale) const {
  if (!std::isfinite(scale) || !(scale > 0.0F) || marks.empty()) return std::nullopt;
  const auto b = bounds();
  double reach = 0.0;
  if (b) {
    // The farthest distance from the hot spot along either axis sets the size on all four sides,
    // so a lopsided art gets transparent space opposite. Without bounds reach stays 0 and the
    // image is 3 by 3.
    for (const float v : {b->min.x, b->min.y, b->max.x, b->max.y}) reach = std::max(reach, std::fabs(static_cast<double>(v)));
    // std::max above keeps the old reach when compared with NaN, so NaN has to be caught
    // separately; an infinite bound carries through to half and is refused there.
    if (std::isnan(b->min.x) || std::isnan(b->min.y) || std::isnan(b->max.x) || std::isnan(b->max.y)) return std::nullopt;
  }
  // The extra pixel leaves room for edges that spill past the bounds. A reach of 7.5 at scale 2
  // gives half = 16 and a side of 33.
  const double half = std::ceil(reach * static_cast<double>(scale) + 1.0);
  // Checked before anything is allocated: a huge or non-finite art never gets a buffer.
  if (!std::isfinite(half) || largest_side == 0 || half > static_cast<double>((largest_side - 1) / 2)) return std::nullopt;
  const int h = static_cast<int>(half);
  const int n = 2 * h + 1;

  // Starts fully transparent. The cairo surface only borrows this memory, so the vector must not
  // be resized or released before the surface is destroyed.
  std::vector<std::uint32_t> buffer(static_cast<std::size_t>(n) * static_cast<std::size_t>(n), 0);
  RasterTarget t;
  t.n = n;
  t.offset = static_cast<double>(h) + 0.5;
  t.scale = static_cast<double>(scale);
  t.pixels = buffer.data();
  t.surface = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(buffer.data()), CAIRO_FORMAT_ARGB32,
                                                  n, n, n * 4);
  t.cr = cairo_create(t.surface);
  cairo_set_antialias(t.cr, CAIRO_ANTIALIAS_DEFAULT);
  cairo_set_line_cap(t.cr, CAIRO_LINE_CAP_BUTT);
  cairo_set_line_join(t.cr, CAIRO_LINE_JOIN_MITER);
  // Corners sharper than about 29 degrees are bevelled instead of growing a long spike. These
  // settings hold for every mark, as no branch below changes them.
  cairo_set_miter_limit(t.cr, 4.0);
  cairo_set_fill_rule(t.cr, CAIRO_FILL_RULE_WINDING);
  cairo_set_operator(t.cr, CAIRO_OPERATOR_OVER);

  // Our own compositing writes the buffer directly, between cairo's drawing.
  const auto write_pixels = [&t](auto&& f) {
    // The flush brings cairo's pending drawing into the buffer before f reads it, and marking the
    // surface dirty makes cairo notice the words f changed. Skipping either could lose marks.
    cairo_surface_flush(t.surface);
    f();
    cairo_surface_mark_dirty(t.surface);
  };

  struct IconKey {
    icon::SvgIcon icon;
    float side = 0.0F;
  };
  // Holds just the latest icon layer. Scale is fixed during the call and only the layer's alpha is
  // used, so neither scale nor tint belongs in the key.
  std::optional<std::pair<IconKey, gui::ColorImage>> icon_cache;
  // Later marks cover earlier ones, so the list order matters. A return inside the visitor skips
  // that one mark, not the rest.
  for (const Mark& mark : marks) {
    std::visit(
        [&](const auto& m) {
          using M = std::decay_t<decltype(m)>;
          if constexpr (std::is_same_v<M, Segment>) {
            cairo_new_path(t.cr);
            cairo_move_to(t.cr, t.px(m.a.x), t.px(m.a.y));
            cairo_line_to(t.cr, t.px(m.b.x), t.px(m.b.y));
            raster_stroke(t, m.width, m.colour);
          } else if constexpr (std::is_same_v<M, Crisp>) {
            // In image pixels: the line moved so its origin sits at the image's hot spot.
            const float o = static_cast<float>(t.offset) / scale;
            // At scale 2 with h = 10, o is 5.25 points, so x = 0 becomes 5.25 * 2 = 10.5 image
            // pixels, the same place px gives.
            const auto r = crisp_pixels(Crisp{{m.a.x + o, m.a.y + o}, {m.b.x + o, m.b.y + o}, m.width, m.colour}, scale);
            if (!r) return;
            // Clamping keeps the half-open pixel ranges inside the buffer; a line wholly outside
            // leaves an empty loop.
            const int x0 = std::clamp(static_cast<int>(std::lround(r->min.x)), 0, n);
            const int x1 = std::clamp(static_cast<int>(std::lround(r->max.x)), 0, n);
            const int y0 = std::clamp(static_cast<int>(std::lround(r->min.y)), 0, n);
            const int y1 = std::clamp(static_cast<int>(std::lround(r->max.y)), 0, n);
            const std::array<std::uint32_t, 3> src{m.colour.r, m.colour.g, m.colour.b};
            write_pixels([&] {
              for (int y = y0; y < y1; ++y) {
                for (int x = x0; x < x1; ++x) {
                  auto& d = t.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(n) + static_cast<std::size_t>(x)];
                  d = raster_over(d, m.colour.a, src);
                }
              }
            });
          } else if constexpr (std::is_same_v<M, Ring>) {
            cairo_new_path(t.cr);
            cairo_arc(t.cr, t.px(m.centre.x), t.px(m.centre.y), static_cast<double>(m.radius) * t.scale, 0.0,
                      2.0 * std::numbers::pi);
            raster_stroke(t, m.width, m.colour);
          } else if constexpr (std::is_same_v<M, Disc>) {
            cairo_new_path(t.cr);
            cairo_arc(t.cr, t.px(m.centre.x), t.px(m.centre.y), static_cast<double>(m.radius) * t.scale, 0.0,
                      2.0 * std::numbers::pi);
            raster_fill(t, m.colour, false);
          } else if constexpr (std::is_same_v<M, Frame>) {
            const Rect r = m.rect;
            if (!std::isfinite(r.min.x) || !std::isfinite(r.min.y) || !std::isfinite(r.max.x) ||
                !std::isfinite(r.max.y) || r.max.x < r.min.x || r.max.y < r.min.y) {
              return;
            }
            cairo_new_path(t.cr);
            cairo_rectangle(t.cr, t.px(r.min.x), t.px(r.min.y), static_cast<double>(r.max.x - r.min.x) * t.scale,
                            static_cast<double>(r.max.y - r.min.y) * t.scale);
            raster_stroke(t, m.width, m.colour);
          } else if constexpr (std::is_same_v<M, Block>) {
            const Rect r = m.rect;
            const float shorter = std::min(r.max.x - r.min.x, r.max.y - r.min.y);
            // Rounding stops at half the shorter side: a 10 by 4 block with rounding 3 gets radius
            // 2. The inner max keeps the upper limit from falling below 0 for an inverted rect,
            // which std::clamp does not allow.
            const float radius = std::clamp(m.rounding, 0.0F, std::max(shorter / 2.0F, 0.0F));
            cairo_new_path(t.cr);
            if (!(radius > 0.0F)) {
              cairo_rectangle(t.cr, t.px(r.min.x), t.px(r.min.y), static_cast<double>(r.max.x - r.min.x) * t.scale,
                              static_cast<double>(r.max.y - r.min.y) * t.scale);
            } else {
              // Distance of each curve's control points from the rect's corner, chosen so that the
              // curve comes close to a quarter circle.
              const float k = 0.44771522F * radius;
              const auto line = [&](float x, float y) { cairo_line_to(t.cr, t.px(x), t.px(y)); };
              const auto curve = [&](float ax, float ay, float bx, float by, float cx, float cy) {
                cairo_curve_to(t.cr, t.px(ax), t.px(ay), t.px(bx), t.px(by), t.px(cx), t.px(cy));
              };
              cairo_move_to(t.cr, t.px(r.min.x + radius), t.px(r.min.y));
              line(r.max.x - radius, r.min.y);
              curve(r.max.x - k, r.min.y, r.max.x, r.min.y + k, r.max.x, r.min.y + radius);
              line(r.max.x, r.max.y - radius);
              curve(r.max.x, r.max.y - k, r.max.x - k, r.max.y, r.max.x - radius, r.max.y);
              line(r.min.x + radius, r.max.y);
              curve(r.min.x + k, r.max.y, r.min.x, r.max.y - k, r.min.x, r.max.y - radius);
              line(r.min.x, r.min.y + radius);
              curve(r.min.x, r.min.y + k, r.min.x + k, r.min.y, r.min.x + radius, r.min.y);
              cairo_close_path(t.cr);
            }
            raster_fill(t, m.colour, false);
          } else if constexpr (std::is_same_v<M, Polygon>) {
            if (m.points.empty() || !raster_finite(m.points)) return;
            raster_path(t, m.points, true);
            // The fill keeps the path so that the outline can stroke it afterwards, covering the
            // fill's edge with the inner half of its width.
            raster_fill(t, m.fill, true);
            raster_stroke(t, m.width, m.outline);
          } else if constexpr (std::is_same_v<M, Polyline>) {
            if (m.points.size() < 2 || !raster_finite(m.points)) return;
            raster_path(t, m.points, m.closed);
            raster_stroke(t, m.width, m.colour);
          } else {
            if (m.icon.missing() || m.tint.a == 0) return;
            const float side = std::min(m.rect.max.x - m.rect.min.x, m.rect.max.y - m.rect.min.y);
            if (!(side > 0.0F)) return;
            // A tool icon comes as nine marks of one icon (eight halo copies): drawn once.
            if (!icon_cache || !(icon_cache->first.icon == m.icon) || icon_cache->first.side != side) {
              icon_cache.emplace(IconKey{m.icon, side}, m.icon.layer(tovrin_ui_contract::runtime::theme::svg_set::Layer::Base, side, scale));
            }
            const gui::ColorImage& layer = icon_cache->second;
            const auto iw = static_cast<long>(layer.size[0]);
            const auto ih = static_cast<long>(layer.size[1]);
            // Centres the layer on the rect and rounds to a whole pixel, so its pixels are copied
            // one to one without resampling. A 17 pixel layer centred on the hot spot with h = 10
            // starts at 10.5 - 8.5 = 2 and covers columns 2 to 18.
            const long x0 = std::lround(static_cast<double>((m.rect.min.x + m.rect.max.x) / 2.0F) * t.scale + t.offset -
                                        static_cast<double>(iw) / 2.0);
            const long y0 = std::lround(static_cast<double>((m.rect.min.y + m.rect.max.y) / 2.0F) * t.scale + t.offset -
                                        static_cast<double>(ih) / 2.0);
            write_pixels([&] {
              for (long y = 0; y < ih; ++y) {
                const long dy = y0 + y;
                if (dy < 0 || dy >= n) continue;
                for (long x = 0; x < iw; ++x) {
                  const long dx = x0 + x;
                  if (dx < 0 || dx >= n) continue;
                  const std::uint32_t k = layer.pixels[static_cast<std::size_t>(y * iw + x)].a;
                  if (k == 0) continue;
                  // The layer's alpha acts as coverage. Scaling the premultiplied tint's alpha and
                  // channels by the same k keeps the source premultiplied, as raster_over expects.
                  const std::uint32_t sa = (m.tint.a * k + 127) / 255;
                  const std::array<std::uint32_t, 3> src{(m.tint.r * k + 127) / 255, (m.tint.g * k + 127) / 255,
                                                         (m.tint.b * k + 127) / 255};
                  auto& d = t.pixels[static_cast<std::size_t>(dy * n + dx)];
                  d = raster_over(d, sa, src);
                }
              }
            });
          }
        },
        mark.v);
  }
  // Cairo must be finished with the buffer before the loop below reads it, hence the flush ahead
  // of releasing the surface.
  cairo_destroy(t.cr);
  cairo_surface_flush(t.surface);
  cairo_surface_destroy(t.surface);

  // Straight RGBA bytes from cairo's premultiplied words.
  auto image = std::make_shared<gui::ColorImage>();
  image->size = {static_cast<std::size_t>(n), static_cast<std::size_t>(n)};
  image->pixels.resize(buffer.size());
  for (std::size_t i = 0; i < buffer.size(); ++i) {
    const std::uint32_t w = buffer[i];
    const std::uint32_t a = w >> 24U;
    const std::uint32_t r = (w >> 16U) & 0xFFU;
    const std::uint32_t g = (w >> 8U) & 0xFFU;
    const std::uint32_t bl = w & 0xFFU;
    // Alpha 0 is split off to avoid dividing by zero, and alpha 255 needs no conversion, so its
    // bytes are copied exactly.
    if (a == 0) {
      image->pixels[i] = {};
    } else if (a == 255) {
      image->pixels[i] = {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(bl), 255};
    } else {
      const auto unmul = [a](std::uint32_t c) {
        return static_cast<std::uint8_t>(std::min(255.0, std::floor(static_cast<double>(c) * 255.0 / static_cast<double>(a) + 0.5)));
      };
      image->pixels[i] = {unmul(r), unmul(g), unmul(bl), static_cast<std::uint8_t>(a)};
    }
  }
  // The casts cannot overflow: the size check above ensures n is at most largest_side, itself 16
  // bits wide.
  const auto side = static_cast<std::uint16_t>(n);
  const auto hot = static_cast<std::uint16_t>(h);
  return runtime::cursor::CursorBitmap{std::move(image), {side, side}, {hot, hot}};
}

}  // namespace tovrin_ui_contract::primitives::pointer_art::art
