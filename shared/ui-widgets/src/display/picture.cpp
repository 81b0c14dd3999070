/*
 * Shows a picture from one of four sources: a drawing callback, a loader that fetches by id, a
 * picture built on demand, or an SVG text. Built and SVG pictures are kept in a texture store
 * under the widget id, a source key and a revision, so later paints can reuse them. Fetched ones
 * go through their loader with a hash of the source's key and the requested side. Measuring
 * settles the size in points; painting turns it into physical pixels, obtains a texture of that
 * size where the source allows it, and fits it centred without distortion.
 */
#include "tovrin_ui_widgets/display/picture.hpp"

#include <gui/ui.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include <fmt/format.h>

#include <tovrin_hash/siphash13.hpp>
#include <tovrin_log/log.hpp>
#include <tovrin_svg/draw.hpp>

#include "tovrin_ui_contract/widget_source.hpp"

TOVRIN_UI_COMPONENT_SOURCE(tovrin_ui_widgets::display::picture::Picture);

namespace tovrin_ui_widgets::display::picture {

using namespace tovrin_ui_contract::widget;

namespace {
namespace draw = tovrin_ui_contract::primitives::draw;

constexpr std::string_view LOG_TARGET = "tovrin_ui_widgets::display::picture";
// Bounds each side of a rasterised SVG as well as the side asked of a loader.
constexpr std::uint32_t MAX_SIDE = 4096;
// A full 4096 by 4096 picture at four bytes a pixel takes 64 MiB and stays below this.
constexpr std::uint64_t RENDER_LIMIT = 100'663'296;  // 96 MiB

// The document's width over its height, kept between 1/16 and 16; none when it does not parse or
// the ratio is not a positive finite number.
std::optional<float> svg_ratio(std::string_view text) {
  const auto tree = parse_ui_svg(text);
  if (!tree) return std::nullopt;
  const double ratio = tree->width / tree->height;
  // A zero height gives infinity or NaN, and both are turned away here; a document of 100 by 1
  // passes and is then clamped to 16.
  if (!(ratio > 0.0) || !std::isfinite(ratio)) return std::nullopt;
  return static_cast<float>(std::clamp(ratio, 0.0625, 16.0));
}

std::uint32_t pixels(float points) {
  const float r = std::round(points);
  // NaN, zero and negative sizes give 0, and huge ones saturate, because converting an
  // out-of-range float to an integer is undefined.
  if (!(r > 0.0F)) return 0;
  return r >= 4294967295.0F ? std::numeric_limits<std::uint32_t>::max() : static_cast<std::uint32_t>(r);
}

// The picture fitted centred into the rectangle, and its place on its page as texture coordinates.
void draw_placed(const gui::Painter& painter, const draw::Tokens& tokens, DataMode mode, const PlacedTexture& placed,
                 gui::Rect rect) {
  const float pw = static_cast<float>(placed.size[0]);
  const float ph = static_cast<float>(placed.size[1]);
  gui::Rect at = rect;
  if (pw > 0.0F && ph > 0.0F) {
    // The smaller scale keeps the whole picture visible: 200 by 100 in a 50 by 50 rectangle scales
    // by 0.25 to 50 by 25, with equal space above and below. A picture with a zero side skips this
    // and takes the whole rectangle.
    const float s = std::fmin(rect.width() / pw, rect.height() / ph);
    const gui::Vec2 size{pw * s, ph * s};
    const gui::Pos2 c = rect.center();
    at = {{c.x - size.x * 0.5F, c.y - size.y * 0.5F}, {c.x + size.x * 0.5F, c.y + size.y * 0.5F}};
  }
  // At least 1, so an empty page does not divide by zero.
  const float tw = std::fmax(static_cast<float>(placed.texture_size[0]), 1.0F);
  const float th = std::fmax(static_cast<float>(placed.texture_size[1]), 1.0F);
  const gui::Rect uv{{static_cast<float>(placed.position[0]) / tw, static_cast<float>(placed.position[1]) / th},
                     {(static_cast<float>(placed.position[0]) + pw) / tw, (static_cast<float>(placed.position[1]) + ph) / th}};
  draw::data_picture(painter, tokens, mode, placed.texture, at, uv, {});
}
// Rounding to steps lets small changes of size repeat the same request instead of fetching again
// at every pixel.
constexpr std::uint32_t SIDE_STEP = 16;

// The requested side: the longer side in pixels rounded up to a step of 16, capped at the loader's
// side limit and at 4096.
std::uint32_t fetch_side(const FetchLoader& loader, gui::Rect rect, float ppp) {
  // A longer side of 50 points at 1.5 pixels per point is 75 pixels, which is 4.7 steps, rounded
  // up to 5, so 80 is requested. A size that is not finite asks for a single step.
  const float px = std::fmax(rect.width(), rect.height()) * ppp;
  std::uint32_t side = SIDE_STEP;
  if (std::isfinite(px)) {
    const double steps = std::fmax(std::ceil(static_cast<double>(px) / SIDE_STEP), 1.0);
    const std::uint32_t n = steps >= 4294967295.0 ? std::numeric_limits<std::uint32_t>::max()
                                                  : static_cast<std::uint32_t>(steps);
    // Checked before multiplying, since n * SIDE_STEP would wrap round to a small side.
    side = n > std::numeric_limits<std::uint32_t>::max() / SIDE_STEP ? std::numeric_limits<std::uint32_t>::max()
                                                                     : n * SIDE_STEP;
  }
  return std::min({side, fetch_side_limit(loader, SIDE_STEP), MAX_SIDE});
}

// Asks for the picture unless it is stored, marked or already asked; the store's state after.
TextureState fetch_state(const gui::Context& ctx, const Fetched& f, std::uint64_t hash, const PictureRequest& request) {
  return fetch_picture(ctx, *f.loader, f.id, hash, [&]() -> MadePicture {
    // The source answers with a finished image, a job that will make one, or neither, which is
    // passed on as an empty result.
    Prepared prepared = f.source->prepare(f.id, request);
    if (auto* ready = std::get_if<Ready>(&prepared)) return std::move(ready->image);
    if (auto* job = std::get_if<Job>(&prepared)) return std::move(job->job);
    return std::monostate{};
  });
}

// Moves a coordinate to the nearest physical pixel: 10.3 at 2 pixels per point becomes 21 / 2 =
// 10.5.
float snap(float v, float p) { return std::round(v * p) / p; }

void paint_fetched(const gui::Context& ctx, const Draw& d, DataMode mode, bool checker, const Fetched& f,
                   gui::Rect rect) {
  const gui::Painter& painter = d.painter;
  const draw::UiTokens& tokens = d.tokens;
  if (f.loader == nullptr || f.source == nullptr) return;
  using Kind = TextureState::Kind;
  const float ppp = ctx.pixels_per_point();
  const PictureRequest request{0, fetch_side(*f.loader, rect, ppp), ppp};
  // The side is part of the hash, so growing past a step of 16 makes a new request, while sizes
  // within one step share theirs.
  const std::uint64_t hash = request_hash(f.source->key(f.id, request), request.side);
  const auto state = fetch_state(ctx, f, hash, request);
  const float p = painter.pixels_per_point();
  gui::Rect at{{snap(rect.min.x, p), snap(rect.min.y, p)}, {snap(rect.max.x, p), snap(rect.max.y, p)}};
  // A stale picture is drawn just like a ready one, which avoids a blank frame while a texture is
  // still at hand.
  if ((state.kind == Kind::Ready || state.kind == Kind::Stale) && state.placed) {
    paint_stored_picture(painter, *tokens.tokens, mode, at, *state.placed, checker);
    return;
  }
  if (state.kind == Kind::Loading) return;  // the empty mark
  // Reached without a drawable texture and not while loading: the well marks the place, and a
  // failure adds a warning icon on top.
  d.surface(at, SurfaceKind::Well, tovrin_ui_contract::style::surface_shapes::Corners::None);
  if (state.kind != Kind::Failed) return;
  // The icon shrinks with a small rectangle, so it stays inside the well.
  const float side = std::fmin(std::fmin(at.width(), at.height()), tokens.tokens->size.icon.sm);
  if (!(side > 0.0F)) return;
  const gui::Pos2 c = at.center();
  IconSpec spec;
  spec.source.v = IconSource::Named{"warning"};
  d.icon({{c.x - side * 0.5F, c.y - side * 0.5F}, {c.x + side * 0.5F, c.y + side * 0.5F}}, spec);
}
}  // namespace

std::uint64_t request_hash(std::uint64_t version, std::uint32_t side) {
  // The order and width of the writes, the closing zero included, determine the value; changing
  // any of them changes every hash.
  tovrin_hash::siphash13::Hasher h;
  h.write_u64(version);
  h.write_u32(side);
  h.write_u64(0);
  return h.finish();
}

std::optional<gui::ColorImage> rasterise_svg(std::string_view text, std::uint32_t width, std::uint32_t height) {
  if (width < 1 || width > MAX_SIDE || height < 1 || height > MAX_SIDE) return std::nullopt;
  const auto tree = parse_ui_svg(text);
  if (!tree) return std::nullopt;
  // One scale serves both axes, so proportions hold: a 100 by 50 document at 64 by 64 scales by
  // 0.64 to 64 by 32, and the shift below becomes 16 down and 0 across.
  const double s = std::fmin(width / tree->width, height / tree->height);
  if (!(s > 0.0) || !std::isfinite(s)) return std::nullopt;
  tovrin_svg::tree::Transform t = tovrin_svg::tree::Transform::scale(s, s);
  t.tx = (width - tree->width * s) / 2.0;
  t.ty = (height - tree->height * s) / 2.0;
  auto pixmap = tovrin_svg::tree::draw::render(*tree, t, width, height, 0, RENDER_LIMIT);
  if (!pixmap || pixmap->pixels.empty()) return std::nullopt;
  gui::ColorImage image;
  image.size = {pixmap->width, pixmap->height};
  image.pixels.resize(static_cast<std::size_t>(pixmap->width) * pixmap->height);
  // Four bytes are read for each pixel, row after row, in the order Color32 takes them.
  const std::uint8_t* p = pixmap->pixels.data();
  for (auto& c : image.pixels) {
    c = gui::Color32{p[0], p[1], p[2], p[3]};
    p += 4;
  }
  return image;
}

std::uint64_t svg_key(std::string_view text, std::uint32_t width, std::uint32_t height) {
  tovrin_hash::siphash13::Hasher h;
  // The address and length stand for the text, which keeps the key cheap to make at every paint.
  // The characters are not hashed, so a text changed in place has to come with a new revision to
  // be drawn anew.
  h.write_u64(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(text.data())));
  h.write_u64(text.size());
  h.write_u32(width);
  h.write_u32(height);
  return h.finish();
}

Styled<PictureStyle> Picture::style(const PictureStyleKey& key, const StyleCx& cx) {
  const auto& t = cx.tokens();
  const auto pick = [&](float sm, float md, float lg) {
    switch (key.size.thumb) {
      case ThumbSize::Small:
        return sm;
      case ThumbSize::Medium:
        return md;
      case ThumbSize::Large:
        return lg;
      case ThumbSize::None:
        // No thumb step gives a size of 0, for which paint draws nothing.
        break;
    }
    return 0.0F;
  };
  PictureStyle s;
  switch (key.size.kind) {
    case SizeKind::Thumb:
      s.size = pick(t.size.thumb.sm, t.size.thumb.md, t.size.thumb.lg);
      break;
    case SizeKind::Sample:
      s.size = pick(t.size.thumb.sample.sm, t.size.thumb.sample.md, t.size.thumb.sample.lg);
      break;
    default: {
      s.size = cx.by_size(t.size.icon.sm, t.size.icon.md);
    }
  }
  return {s, false};
}

float Picture::width(float height) const {
  // A set aspect wins and spares parsing the SVG, which otherwise happens at each call. Sources
  // with neither count as square.
  if (aspect_) return height * *aspect_;
  if (const auto* svg = std::get_if<Svg>(&source_)) {
    if (const auto ratio = svg_ratio(svg->text)) return height * *ratio;
  }
  return height;
}

gui::Vec2 Picture::measure(MeasureCx<Picture>& m) const {
  const float size = m.style().size;
  if (size_.kind == SizeKind::Natural) {
    if (const auto* built = std::get_if<Built>(&source_)) {
      // The pixel size is known once the picture exists, so it is made here if need be. Paint asks
      // with the same key and revision and gets the same entry. Other sources with a natural size
      // fall through to the themed height.
      const auto placed = picture_or_make(m.ui.ctx(), {m.id(), built->key}, revision_, built->make);
      const float ppp = m.ui.ctx().pixels_per_point();
      return {static_cast<float>(placed.size[0]) / ppp, static_cast<float>(placed.size[1]) / ppp};
    }
  }
  if (size_.kind == SizeKind::Fill) {
    // The width at height 1 is the ratio of width to height.
    const float ratio = width(1.0F);
    const std::optional<float> offered =
        m.has_width() ? std::optional(m.width()) : (m.call().kind == contract::run::RoomKind::Width || m.call().kind == contract::run::RoomKind::Size
                                           ? std::optional(m.call().a)
                                           : std::nullopt);
    // A negative offer counts as 0, and a missing or unbounded one falls back to the themed width.
    // With 320 offered and an aspect of 1.6, the height is 200.
    const float w = offered && std::isfinite(*offered) ? std::fmax(*offered, 0.0F) : width(size);
    float h = w;
    if (aspect_) {
      h = w / *aspect_;
    } else if (ratio > 0.0F && std::isfinite(ratio)) {
      h = w / ratio;
    }
    return {w, h};
  }
  return {width(size), size};
}

void Picture::paint(PaintUi& p, Cx<Picture>& cx) {
  // A picture is drawn as made, never mirrored.
  const auto kit = p.draw(Ink::Normal, {}, PaintUi::Reading::LeftToRight);
  if (cx.style().size <= 0.0F) return;
  const gui::Context& ctx = p.ui().ctx();
  const gui::Rect rect = cx.content_rect();
  const auto& tokens = kit.tokens;
  const gui::Painter& painter = kit.painter;
  const DataMode mode = p.enabled() ? DataMode::Plain : DataMode::Disabled;
  if (auto* drawn = std::get_if<Drawn>(&source_)) {
    if (drawn->draw) drawn->draw(kit, rect);
    return;
  }
  if (const auto* fetched = std::get_if<Fetched>(&source_)) {
    paint_fetched(ctx, kit, mode, checker_, *fetched, rect);
    return;
  }
  if (const auto* built = std::get_if<Built>(&source_)) {
    const auto placed = picture_or_make(ctx, {cx.id(), built->key}, revision_, built->make);
    draw_placed(painter, *tokens.tokens, mode, placed, rect);
    return;
  }
  const auto& svg = std::get<Svg>(source_);
  const float ppp = ctx.pixels_per_point();
  const float fw = std::round(rect.width() * ppp);
  const float fh = std::round(rect.height() * ppp);
  // Less than one pixel on either side, or NaN, draws nothing and leaves no entry in the store.
  if (!(fw >= 1.0F) || !(fh >= 1.0F)) return;
  const std::uint32_t w = pixels(rect.width() * ppp);
  const std::uint32_t h = pixels(rect.height() * ppp);
  // The pixel size is in the key, so a resize or a new display scale rasterises afresh instead of
  // stretching an older texture.
  const PictureKey key{cx.id(), svg_key(svg.text, w, h)};
  const auto state = picture_state(ctx, key, revision_);
  using Kind = TextureState::Kind;
  // A refusal is kept: the text is neither rasterised nor logged again at this key and revision.
  if (state.kind == Kind::Failed || state.kind == Kind::Loading) return;
  std::optional<PlacedTexture> placed;
  if (state.kind == Kind::Ready) placed = state.placed;
  // Anything not ready is rasterised within this paint and drawn at once, so an SVG shows no
  // loading state of its own.
  if (!placed) {
    if (auto image = rasterise_svg(svg.text, w, h)) {
      placed = put_picture(ctx, key, revision_, std::move(*image));
    } else {
      tovrin_log::error(LOG_TARGET, "picture {}: the SVG is refused or does not draw at {}x{}", fmt::format("Id({:#x})", cx.id().value()), w, h);
      refuse_picture(ctx, key, revision_, LoadFailure{LoadFailure::Kind::Unsupported, {}});
      return;
    }
  }
  draw_placed(painter, *tokens.tokens, mode, *placed, rect);
}

tovrin_behavior::sense::Sense Picture::sense(const Cx<Picture>& cx) const {
  // A label alone is enough to sense hover, as for an icon.
  if (cx.has_tooltip() || !cx.label().empty()) return tovrin_behavior::sense::Sense::HOVER;
  return {};
}

void Picture::access(Access& a, const Cx<Picture>& cx) const {
  // An unlabelled picture counts as decoration and gets no accessibility node.
  if (cx.label().empty()) a.role = tovrin_ui_contract::runtime::access::NoNode{};
}

}  // namespace tovrin_ui_widgets::display::picture
