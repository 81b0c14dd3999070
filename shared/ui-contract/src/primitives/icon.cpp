/*
 * Resolves an icon name to a drawing, rasterises it at the pixel size it will cover, and paints it
 * as one to three tinted layers, over a tinted fill where an app icon has one. SvgIcon::of does
 * the lookup and sets the stroke, then plan_raster turns side, scale and cap into a raster side
 * and a stroke key. Both go into the hash that finds a texture in a store reached through the gui
 * context. Most layers are kept as coverage masks and coloured by the paint tint, so one texture
 * serves many colours. Key and raster must come from the same plan, or a cached texture would
 * stand for another drawing.
 */
#include "tovrin_ui_contract/primitives/icon.hpp"

#include <gui/context.hpp>
#include <gui/painter.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include <fmt/format.h>
#include <tovrin_hash/siphash13.hpp>
#include <tovrin_log/log.hpp>

#include "primitives/textures/loaded.hpp"
#include "tovrin_ui_contract/runtime/toolkit/memory.hpp"
#include "tovrin_ui_contract/runtime/toolkit/textures.hpp"
#include "tovrin_ui_contract/runtime/theme/tokens.hpp"

namespace tovrin_ui_contract::primitives::icon {

namespace {

constexpr std::string_view ICON_TARGET = "tovrin_ui_contract::primitives::icon";
constexpr std::string_view SVG_SET_TARGET = "tovrin_ui_contract::primitives::svg_set";
// First byte hashed by layer_key and fill_key respectively; it keeps a layer and a fill of the
// same icon, size and stroke from sharing an entry in the store.
constexpr std::uint8_t LAYER_KEY_TAG = 0;
constexpr std::uint8_t FILL_KEY_TAG = 1;
// Must change together with ICON_TEXTURE_OPTION_BYTES: those bytes are hashed into the keys on
// behalf of these options.
constexpr gui::TextureOptions ICON_TEXTURE_OPTIONS{gui::TextureFilter::Linear, gui::TextureFilter::Linear,
                                                   gui::TextureWrap::ClampToEdge, std::nullopt};
// linear, linear, clamped, no mipmaps
constexpr std::array<std::uint8_t, 4> ICON_TEXTURE_OPTION_BYTES{1, 1, 0, 0xFF};

// The name as a quoted string, with quotes, backslashes and control characters escaped.
std::string quoted_icon_name(std::string_view name) {
  std::string out = "\"";
  for (const char c : name) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\0':
        out += "\\0";
        break;
      default:
        // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be negative, pass
        // the "< 0x20" test and be escaped. With it, multi-byte names go through unchanged.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
          out += fmt::format("\\u{{{:x}}}", static_cast<unsigned char>(c));
        } else {
          out += c;
        }
    }
  }
  out += '"';
  return out;
}

std::uint32_t saturating_round(double v) {
  if (!(v > 0.0)) return 0;  // NaN and negatives
  const double r = std::round(v);
  if (r >= static_cast<double>(std::numeric_limits<std::uint32_t>::max())) return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(r);
}

// Each pixel's alpha in all four channels: white with the drawing's coverage.
void to_mask(gui::ColorImage& image) {
  for (auto& p : image.pixels) p = gui::Color32{p.a, p.a, p.a, p.a};
}

// Also true for an image without pixels, as all_of is true on an empty range.
bool all_transparent(const gui::ColorImage& image) {
  return std::all_of(image.pixels.begin(), image.pixels.end(), [](gui::Color32 p) { return p.a == 0; });
}

gui::ColorImage transparent_image(std::uint32_t n) { return gui::ColorImage::filled(n, n, gui::Color32{}); }

// The stroke of an icon, and the raster's size: n is capped, the stroke follows the cap so that
// a capped raster keeps the proportions of the full one.
struct RasterPlan {
  std::uint32_t n = 1;        // raster side in pixels
  std::uint32_t q = 0;        // stroke key: 1/64 pixels
  // Stroke width reported for the drawing. When empty, q stays 0 and no wanted width is passed to
  // draw, so icons differing just in stroke share one texture.
  std::optional<float> native{};
};

// A missing entry has no drawing and falls through to nullopt.
std::optional<float> native_stroke_of(const SvgIcon& icon) {
  if (const auto* b = std::get_if<tovrin_ui_contract::runtime::theme::svg_set::Builtin>(&icon.entry)) return tovrin_ui_contract::runtime::theme::svg_set::stroke_width(b->icon, icon.set);
  if (const auto* a = std::get_if<tovrin_ui_contract::runtime::theme::svg_set::App>(&icon.entry)) return tovrin_ui_contract::runtime::theme::svg_set::app_icon(a->set, a->icon).stroke_width;
  return std::nullopt;
}

// Works in doubles from the uncapped side. Side 16 at 2 pixels per point with stroke 1.5 gives
// full = 32, n = 32 and q = 1.5 * 2 * 64 = 192. Under a cap of 16, n = 16, shrink = 0.5 and q =
// 96, which keeps the line as thick relative to the icon.
RasterPlan plan_raster(const SvgIcon& icon, float side, float ppp, std::size_t cap) {
  RasterPlan plan;
  const std::uint32_t full = raster_side(side, ppp);
  // A cap of 0 still leaves a raster of one pixel; full is at least 1 too, so the division below
  // cannot be by zero.
  plan.n = std::max<std::uint32_t>(1, static_cast<std::uint32_t>(std::min<std::size_t>(full, cap)));
  plan.native = native_stroke_of(icon);
  if (plan.native) {
    const double shrink = static_cast<double>(plan.n) / static_cast<double>(full);
    plan.q = saturating_round(static_cast<double>(icon.stroke) * static_cast<double>(ppp) * 64.0 * shrink);
  }
  return plan;
}

// Derived from the rounded key rather than from icon.stroke, so strokes that share a key also give
// identical pixels. A q of 192 yields 3.0 pixels.
std::optional<float> wanted_stroke(const RasterPlan& plan) {
  if (!plan.native) return std::nullopt;
  return static_cast<float>(static_cast<double>(plan.q) / 64.0);
}

// Returns an n by n transparent image when there is nothing to draw or drawing fails, so callers
// need no error path. The failure is logged here.
gui::ColorImage rasterise(const SvgIcon& icon, Layer kind, const RasterPlan& plan) {
  std::expected<gui::ColorImage, std::string> drawn = std::unexpected(std::string{});
  std::string subject;
  if (const auto* a = std::get_if<tovrin_ui_contract::runtime::theme::svg_set::App>(&icon.entry)) {
    const auto data = tovrin_ui_contract::runtime::theme::svg_set::app_icon(a->set, a->icon);
    drawn = tovrin_ui_contract::runtime::theme::svg_set::draw(data.icon.svg, layer_style_sheet(kind), plan.native, wanted_stroke(plan), plan.n, icon.mirror);
    subject = fmt::format("app icon {}", data.icon.name);
  } else if (const auto* b = std::get_if<tovrin_ui_contract::runtime::theme::svg_set::Builtin>(&icon.entry)) {
    // Built-in drawings are rendered whole, without a style sheet, as the base layer; asking for
    // another layer yields an empty picture instead of a second copy.
    if (kind != Layer::Base) return transparent_image(plan.n);
    drawn = tovrin_ui_contract::runtime::theme::svg_set::draw(tovrin_ui_contract::runtime::theme::svg_set::svg(b->icon, icon.set), std::nullopt, plan.native, wanted_stroke(plan), plan.n,
                          icon.mirror);
    subject = fmt::format("icon {} in {}", tovrin_ui_contract::runtime::theme::svg_set::names()[b->icon], tovrin_ui_contract::runtime::theme::svg_set::pack_name(icon.set));
  } else {
    return transparent_image(plan.n);
  }
  if (!drawn) {
    tovrin_log::error(SVG_SET_TARGET, "{}: {}", subject, drawn.error());
    return transparent_image(plan.n);
  }
  // FixedColours keeps the drawing's own colours. The other layers become masks, which multiply
  // with the tint given at paint time.
  if (kind != Layer::FixedColours) to_mask(*drawn);
  return std::move(*drawn);
}

// The leading byte tells the kinds apart, since they are followed by one, two or no numbers.
void write_entry(tovrin_hash::siphash13::Hasher& h, const SvgIcon& icon) {
  if (const auto* b = std::get_if<tovrin_ui_contract::runtime::theme::svg_set::Builtin>(&icon.entry)) {
    // The explicit length of 1 is needed: built from the literal alone, the view would stop at the
    // zero byte and hash nothing.
    h.write(std::string_view("\x00", 1));
    h.write_u32(b->icon);
  } else if (const auto* a = std::get_if<tovrin_ui_contract::runtime::theme::svg_set::App>(&icon.entry)) {
    h.write(std::string_view("\x01", 1));
    h.write_u32(a->set);
    h.write_u32(a->icon);
  } else {
    h.write(std::string_view("\x02", 1));
  }
}

// Covers what else shapes the pixels: icon set, raster side, stroke key and mirroring. A new input
// to rasterise has to be hashed here as well, or stale textures would be reused.
void write_tail(tovrin_hash::siphash13::Hasher& h, const SvgIcon& icon, std::uint32_t n, std::uint32_t q) {
  const std::array<std::uint8_t, 1> set{static_cast<std::uint8_t>(icon.set.pack)};
  h.write(std::as_bytes(std::span(set)));
  h.write_u32(n);
  h.write_u32(q);
  const std::array<std::uint8_t, 1> mirror{static_cast<std::uint8_t>(icon.mirror ? 1 : 0)};
  h.write(std::as_bytes(std::span(mirror)));
}

// The cached texture of a key, made by `make` on a miss; none for an empty marker.
template <class Make>
std::optional<gui::TextureId> cached_texture(const gui::Context& ctx, std::uint64_t key, Make&& make) {
  using runtime::toolkit::memory::Service;
  const std::uint64_t frame = runtime::toolkit::textures::frame_nr(ctx);
  const auto store = Service<textures::Loaded>::of(ctx);
  // Separates "not cached yet" from "cached as having nothing to paint"; in the second case found
  // is true and id is empty, and the drawing is not repeated.
  struct Hit {
    bool found = false;
    std::optional<gui::TextureId> id{};
  };
  const Hit hit = store.lock([&](textures::Loaded& l) noexcept -> Hit {
    const auto it = l.entries.find(key);
    if (it == l.entries.end()) return {};
    it->second.last_used = frame;
    return {true, it->second.texture ? std::optional{it->second.texture->id()} : std::nullopt};
  });
  if (hit.found) return hit.id;
  // Drawn with no lock held: two painters may both draw, the first insertion wins.
  std::optional<gui::ColorImage> image = make();
  std::optional<gui::TextureHandle> made;
  if (image) {
    made.emplace(runtime::toolkit::textures::load(ctx, fmt::format("tovrin_ui/{:x}", key), std::move(*image),
                                                  ICON_TEXTURE_OPTIONS));
  }
  std::optional<gui::TextureHandle> spare;  // a handle that lost the race, dropped after the lock
  // The store was unlocked while drawing, so the key may exist by now. try_emplace leaves an
  // existing entry alone, and the caller gets the id of whichever texture is stored.
  return store.lock([&](textures::Loaded& l) noexcept -> std::optional<gui::TextureId> {
    auto [it, fresh] = l.entries.try_emplace(key);
    if (fresh) {
      it->second.texture = std::move(made);
    } else {
      spare = std::move(made);
    }
    it->second.last_used = frame;
    const std::optional<gui::TextureId> out =
        it->second.texture ? std::optional{it->second.texture->id()} : std::nullopt;
    // Runs after the entry is stamped with the current frame and its id is copied out, so nothing
    // reads through the iterator once entries may have been removed.
    l.evict(frame);
    return out;
  });
}

std::size_t raster_cap(const gui::Context& ctx) {
  return std::min<std::size_t>(runtime::toolkit::textures::max_texture_side(ctx), MAX_RASTER_SIDE);
}

}  // namespace

// Hides everything but the wanted classes. The two fixed layers share a sheet, since they differ
// in whether rasterise turns the result into a mask, not in which shapes show.
std::string_view layer_style_sheet(Layer layer) {
  switch (layer) {
    case Layer::Accent:
      return "* { visibility: hidden } .accent, .accent * { visibility: visible }";
    case Layer::FixedColours:
    case Layer::FixedMask:
      return "* { visibility: hidden } .fixed, .fixed * { visibility: visible }";
    case Layer::Base:
      break;
  }
  return ".accent, .accent *, .fixed, .fixed * { visibility: hidden }";
}

// Never below 1, which plan_raster and paint_layers rely on. Side 16.3 at 1.5 pixels per point is
// 24.45 and gives 24.
std::uint32_t raster_side(float side, float pixels_per_point) {
  return std::max<std::uint32_t>(saturating_round(static_cast<double>(side) * static_cast<double>(pixels_per_point)), 1);
}

// Agrees with the q of plan_raster as long as the raster is not capped; a capped one has a smaller
// q.
std::uint32_t stroke_key(float stroke, float pixels_per_point) {
  return saturating_round(static_cast<double>(stroke) * static_cast<double>(pixels_per_point) * 64.0);
}

// The layer byte keeps FixedMask and FixedColours apart, whose pixels differ though their style
// sheet is the same.
std::uint64_t layer_key(const SvgIcon& icon, std::uint32_t n, std::uint32_t q, Layer layer) {
  tovrin_hash::siphash13::Hasher h;
  const std::array<std::uint8_t, 1> tag{LAYER_KEY_TAG};
  h.write(std::as_bytes(std::span(tag)));
  write_entry(h, icon);
  write_tail(h, icon, n, q);
  const std::array<std::uint8_t, 1> kind{static_cast<std::uint8_t>(layer)};
  h.write(std::as_bytes(std::span(kind)));
  h.write(std::as_bytes(std::span(ICON_TEXTURE_OPTION_BYTES)));
  return h.finish();
}

std::uint64_t fill_key(const SvgIcon& icon, std::uint32_t n, std::uint32_t q) {
  tovrin_hash::siphash13::Hasher h;
  const std::array<std::uint8_t, 1> tag{FILL_KEY_TAG};
  h.write(std::as_bytes(std::span(tag)));
  write_entry(h, icon);
  write_tail(h, icon, n, q);
  h.write(std::as_bytes(std::span(ICON_TEXTURE_OPTION_BYTES)));
  return h.finish();
}

// Built-in names are looked up first and so win over an app icon of the same name. An unknown name
// gives a Missing entry, which paints nothing and is logged through report_once.
SvgIcon SvgIcon::of(const tovrin_ui_contract::runtime::theme::tokens::UiTokens& tokens, IconSet set, bool right_to_left, std::string_view name,
                    float side, bool flip) {
  SvgIcon icon;
  icon.set = set;
  if (const auto index = tovrin_ui_contract::runtime::theme::svg_set::find(name)) {
    icon.entry = tovrin_ui_contract::runtime::theme::svg_set::Builtin{static_cast<std::uint32_t>(*index)};
    // A true flip cancels the mirroring: a mirrorable icon in a right-to-left layout is mirrored
    // with flip false and left as drawn with flip true.
    icon.mirror = right_to_left && tovrin_ui_contract::runtime::theme::svg_set::mirrorable(*index) && !flip;
  } else if (const auto app = tovrin_ui_contract::runtime::theme::svg_set::APPS.find(name)) {
    icon.entry = *app;
  } else {
    icon.entry = Missing{};
    if (tovrin_ui_contract::runtime::theme::tokens::report_once(fmt::format("icon:{}", name))) {
      tovrin_log::error(ICON_TARGET, "icon {} is not in the catalog", quoted_icon_name(name));
    }
  }
  // Without tokens the ratio and the stroke are 0. Otherwise the stroke scales with the icon: side
  // 20 and ratio 0.1 give 2 points.
  const float ratio = tokens.tokens ? tokens.tokens->stroke.icon : 0.0F;
  icon.stroke = side * ratio;
  return icon;
}

// Draws afresh on each call, past the texture store, and is limited by MAX_RASTER_SIDE alone, as
// there is no context to ask for a texture limit.
gui::ColorImage SvgIcon::layer(Layer kind, float side, float pixels_per_point) const {
  return rasterise(*this, kind, plan_raster(*this, side, pixels_per_point, MAX_RASTER_SIDE));
}

// Takes its size from the width of rect and centres on it, so callers pass a square.
void SvgIcon::paint_layers(const gui::Painter& painter, gui::Rect rect, const IconTints& tints) const {
  if (missing()) return;
  const gui::Context& ctx = painter.ctx();
  const float p = painter.pixels_per_point();
  const float w = rect.max.x - rect.min.x;
  const RasterPlan plan = plan_raster(*this, w, p, raster_cap(ctx));
  // The square keeps the full size even when the raster was capped: the texture is scaled up.
  const float s = static_cast<float>(raster_side(w, p)) / p;
  const gui::Pos2 centre{(rect.min.x + rect.max.x) / 2.0F, (rect.min.y + rect.max.y) / 2.0F};
  // Snaps the corner to whole pixels. Together with a side of whole pixels this maps an uncapped
  // texture one to one onto the screen, where a fractional offset would blur it.
  const gui::Pos2 corner{std::round((centre.x - s / 2.0F) * p) / p, std::round((centre.y - s / 2.0F) * p) / p};
  const gui::Rect square{corner, {corner.x + s, corner.y + s}};
  const gui::Rect uv{{0.0F, 0.0F}, {1.0F, 1.0F}};

  if (const auto* a = std::get_if<tovrin_ui_contract::runtime::theme::svg_set::App>(&entry)) {
    const auto data = tovrin_ui_contract::runtime::theme::svg_set::app_icon(a->set, a->icon);
    // Painted before the layers, so it lies beneath them.
    if (data.icon.fill) {
      const auto id = cached_texture(ctx, fill_key(*this, plan.n, plan.q), [&]() -> std::optional<gui::ColorImage> {
        auto drawn = tovrin_ui_contract::runtime::theme::svg_set::draw(data.icon.fill->svg, std::nullopt, std::nullopt, std::nullopt, plan.n, false);
        if (!drawn) {
          tovrin_log::error(SVG_SET_TARGET, "{}: {}", "app icon fill", drawn.error());
          return transparent_image(plan.n);
        }
        to_mask(*drawn);
        return std::move(*drawn);
      });
      const gui::Color32 c = data.icon.fill->color;
      auto scale = [&](std::uint8_t v) {
        // Multiplies a channel by alpha with rounding, for a premultiplied tint: 200 at alpha 128
        // is (25600 + 127) / 255 = 100.
        return static_cast<std::uint8_t>((static_cast<unsigned>(v) * c.a + 127U) / 255U);
      };
      const gui::Color32 tint = c.a == 0 ? gui::Color32{} : gui::Color32{scale(c.r), scale(c.g), scale(c.b), c.a};
      if (id) painter.image(*id, square, uv, tint);
    }
  }

  std::array<std::pair<Layer, gui::Color32>, 3> layers{};
  std::size_t count = 0;
  layers[count++] = {Layer::Base, tints.base};
  if (std::holds_alternative<tovrin_ui_contract::runtime::theme::svg_set::App>(entry)) {
    layers[count++] = {Layer::Accent, tints.accent};
    // With a fixed tint the shapes are painted as a mask in that colour; without one their own
    // colours are used, and white leaves them unchanged.
    layers[count++] = tints.fixed ? std::pair{Layer::FixedMask, *tints.fixed} : std::pair{Layer::FixedColours, gui::WHITE};
  }
  for (std::size_t i = 0; i < count; ++i) {
    const auto [kind, tint] = layers[i];
    const auto id = cached_texture(ctx, layer_key(*this, plan.n, plan.q, kind), [&]() -> std::optional<gui::ColorImage> {
      gui::ColorImage image = rasterise(*this, kind, plan);
      // An empty result is stored as a marker without a texture, so absent layers and failed
      // drawings are not retried on each paint while the entry lasts.
      if (all_transparent(image)) return std::nullopt;
      return image;
    });
    if (id) painter.image(*id, square, uv, tint);
  }
}

void paint_glyph(const gui::Painter& painter, const tovrin_ui_contract::runtime::theme::tokens::UiTokens& tokens, IconSet set, bool right_to_left,
                 std::string_view name, gui::Rect rect, const IconTints& tints, bool flip) {
  // The shorter side decides, and the icon is centred along the longer one.
  const float side = std::min(rect.max.x - rect.min.x, rect.max.y - rect.min.y);
  const SvgIcon icon = SvgIcon::of(tokens, set, right_to_left, name, side, flip);
  if (icon.missing()) return;
  const gui::Pos2 c{(rect.min.x + rect.max.x) / 2.0F, (rect.min.y + rect.max.y) / 2.0F};
  icon.paint_layers(painter, {{c.x - side / 2.0F, c.y - side / 2.0F}, {c.x + side / 2.0F, c.y + side / 2.0F}}, tints);
}

}  // namespace tovrin_ui_contract::primitives::icon
