#include "font_raster.hpp"

#include FT_COLOR_H
#include FT_MULTIPLE_MASTERS_H
#include FT_OUTLINE_H

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string_view>

#include <tovrin_glyph_work/cost.hpp>

#include "text_internal.hpp"

namespace gui::font_raster {
namespace raster_detail {

using font_atlas::Atlas;
using font_atlas::Raster;
namespace cost = tovrin_glyph_work::cost;

// A strike's image is decoded only when its header claims at most this many pixels.
constexpr std::size_t STRIKE_MAX_TEXELS = std::size_t{1} << 20;
// A glyph of more layers, or whose layers cover more texels together, is drawn from its outline.
constexpr FT_UInt LAYERS_MAX = 1024;
constexpr std::size_t LAYER_TEXELS_MAX = std::size_t{1} << 24;
// Raster storage kept for the next glyph up to this many texels; a larger glyph's goes with it.
constexpr std::size_t RASTER_KEPT_TEXELS = std::size_t{1} << 18;

// How the face's outlines are loaded, and which of them may be. A glyph its checks have yet to
// measure is left out for now, and not kept as missing.
struct Load {
  FaceWork* work;
  FT_Int32 flags;
  mutable bool waiting = false;
  bool allows(FT_UInt gid) const {
    if (work == nullptr) return true;
    const std::optional<bool> verdict = work->allows(gid);
    waiting = waiting || !verdict;
    return verdict.value_or(false);
  }
};

FT_Int32 load_flags(bool hinted) {
  return static_cast<FT_Int32>(FT_LOAD_DEFAULT | FT_LOAD_TARGET_LIGHT | FT_LOAD_NO_BITMAP |
                               (hinted ? 0 : FT_LOAD_NO_HINTING));
}

// The texels a glyph's bitmap spans, as the rasteriser lays it out from the outline's control box;
// y up from the baseline.
struct PixelBox {
  std::int64_t x0 = 0;
  std::int64_t y0 = 0;
  std::int64_t x1 = 0;
  std::int64_t y1 = 0;
  bool empty() const { return x1 <= x0 || y1 <= y0; }
  std::uint64_t width() const { return empty() ? 0 : static_cast<std::uint64_t>(x1 - x0); }
  std::uint64_t height() const { return empty() ? 0 : static_cast<std::uint64_t>(y1 - y0); }
  bool within(const PixelBox& o) const { return x0 >= o.x0 && y0 >= o.y0 && x1 <= o.x1 && y1 <= o.y1; }
  PixelBox cut(const PixelBox& o) const {
    return {std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
  }
};

PixelBox pixel_box(const FT_Outline& outline) {
  FT_BBox cbox{};
  FT_Outline_Get_CBox(&outline, &cbox);
  return {cbox.xMin >> 6, cbox.yMin >> 6, (cbox.xMax + 63) >> 6, (cbox.yMax + 63) >> 6};
}

// Each texel of the `dw` × `dh` result is the average of the source area it covers.
void resample(const std::vector<float>& src, std::uint32_t sw, std::uint32_t sh, std::uint32_t n, std::uint32_t dw,
              std::uint32_t dh, std::vector<float>& dst) {
  // Along one axis: `from` texels of `n` floats `stride` apart become `to` texels.
  const auto along = [n](const float* in, std::size_t in_stride, std::uint32_t from, float* out, std::size_t out_stride,
                         std::uint32_t to) {
    const double step = static_cast<double>(from) / static_cast<double>(to);
    for (std::uint32_t i = 0; i < to; ++i) {
      const double a = i * step;
      const double b = (i + 1) * step;
      std::array<double, 4> sum{};
      for (auto j = static_cast<std::uint32_t>(a); j < from && j < b; ++j) {
        const double w = std::min<double>(b, j + 1.0) - std::max<double>(a, j);
        for (std::uint32_t k = 0; k < n; ++k) sum[k] += w * in[j * in_stride + k];
      }
      for (std::uint32_t k = 0; k < n; ++k) out[i * out_stride + k] = static_cast<float>(sum[k] / step);
    }
  };
  std::vector<float> mid(std::size_t{dw} * sh * n);
  for (std::uint32_t r = 0; r < sh; ++r)
    along(&src[std::size_t{r} * sw * n], n, sw, &mid[std::size_t{r} * dw * n], n, dw);
  dst.assign(std::size_t{dw} * dh * n, 0.0F);
  for (std::uint32_t c = 0; c < dw; ++c)
    along(&mid[std::size_t{c} * n], std::size_t{dw} * n, sh, &dst[std::size_t{c} * n], std::size_t{dw} * n, dh);
}

// The glyph from the face's strike nearest the size (the smallest at least as large, else the
// largest), scaled to the size: colour strikes as colour, others as coverage. False when the face
// has no bitmap for it, or one whose image or scaled size is past the bounds.
bool strike(FT_Face face, FT_UInt gid, float px, const Atlas& atlas, Raster& out) {
  out.clear();
  int best = -1;
  float best_ppem = 0.0F;
  for (int i = 0; i < face->num_fixed_sizes; ++i) {
    const float ppem = static_cast<float>(face->available_sizes[i].y_ppem) / 64.0F;
    if (!(ppem > 0.0F)) continue;
    const bool better = best < 0 || (best_ppem < px ? ppem > best_ppem : ppem >= px && ppem < best_ppem);
    if (better) {
      best = i;
      best_ppem = ppem;
    }
  }
  if (best < 0 || FT_Select_Size(face, best) != 0) return false;
  // The image's size first, read from its header: one that claims too much is never decoded.
  if (FT_Load_Glyph(face, gid, FT_LOAD_COLOR | FT_LOAD_BITMAP_METRICS_ONLY) != 0) return false;
  if (face->glyph->format != FT_GLYPH_FORMAT_BITMAP) return false;
  const std::uint32_t sw = face->glyph->bitmap.width;
  const std::uint32_t sh = face->glyph->bitmap.rows;
  const float scale = px / best_ppem;
  if (std::uint64_t{sw} * sh > STRIKE_MAX_TEXELS) return false;
  if (sw != 0 && sh != 0 &&
      !atlas.color_glyph_fits(std::max(1.0, std::round(static_cast<double>(static_cast<float>(sw) * scale))),
                              std::max(1.0, std::round(static_cast<double>(static_cast<float>(sh) * scale))), px)) {
    return false;
  }
  if (FT_Load_Glyph(face, gid, FT_LOAD_COLOR) != 0) return false;
  const FT_GlyphSlot slot = face->glyph;
  if (slot->format != FT_GLYPH_FORMAT_BITMAP) return false;
  const FT_Bitmap& bm = slot->bitmap;
  if (bm.width != sw || bm.rows != sh) return false;
  out.left = static_cast<int>(std::lround(static_cast<float>(slot->bitmap_left) * scale));
  out.top = static_cast<int>(std::lround(static_cast<float>(slot->bitmap_top) * scale));
  if (sw == 0 || sh == 0) return true;
  out.w = std::max<std::uint32_t>(1, static_cast<std::uint32_t>(std::lround(static_cast<float>(sw) * scale)));
  out.h = std::max<std::uint32_t>(1, static_cast<std::uint32_t>(std::lround(static_cast<float>(sh) * scale)));
  const bool colour = bm.pixel_mode == FT_PIXEL_MODE_BGRA;
  const std::uint32_t n = colour ? 4 : 1;
  std::vector<float> src(std::size_t{sw} * sh * n);
  for (std::uint32_t r = 0; r < sh; ++r) {
    const unsigned char* row = bm.buffer + static_cast<std::ptrdiff_t>(r) * bm.pitch;
    for (std::uint32_t c = 0; c < sw; ++c) {
      float* t = &src[(std::size_t{r} * sw + c) * n];
      if (colour) {
        // Premultiplied blue, green, red, alpha.
        t[0] = static_cast<float>(row[4 * c + 2]) / 255.0F;
        t[1] = static_cast<float>(row[4 * c + 1]) / 255.0F;
        t[2] = static_cast<float>(row[4 * c]) / 255.0F;
        t[3] = static_cast<float>(row[4 * c + 3]) / 255.0F;
      } else if (bm.pixel_mode == FT_PIXEL_MODE_GRAY) {
        t[0] = static_cast<float>(row[c]) / static_cast<float>(std::max(1, bm.num_grays - 1));
      } else if (bm.pixel_mode == FT_PIXEL_MODE_MONO) {
        t[0] = ((row[c / 8] >> (7 - c % 8)) & 1U) != 0 ? 1.0F : 0.0F;
      }
    }
  }
  std::vector<float> scaled;
  resample(src, sw, sh, n, out.w, out.h, scaled);
  if (colour) {
    out.rgba.resize(std::size_t{out.w} * out.h);
    for (std::size_t i = 0; i < out.rgba.size(); ++i)
      out.rgba[i] = {scaled[4 * i], scaled[4 * i + 1], scaled[4 * i + 2], scaled[4 * i + 3]};
  } else {
    out.coverage = std::move(scaled);
  }
  return true;
}

// A glyph of colour layers, laid one over another in their order, each composed as it is
// rasterised. What the layers in the text's colour leave showing becomes coverage, drawn under the
// rest, which becomes colour: drawn in that order the two give the layers' own result. Layers are
// drawn only within the em square with an em around it. False when the glyph has no layers, or more
// layers or layer texels than the bounds, or a result past a colour glyph's bounds: its outline
// stands for it then.
bool layers(FT_Face face, FT_UInt gid, float px, const Load& load, const Atlas& atlas, Scratch& scratch, Raster& out) {
  out.clear();
  FT_Palette_Data palettes{};
  FT_Color* palette = nullptr;
  if (FT_Palette_Data_Get(face, &palettes) != 0 || FT_Palette_Select(face, 0, &palette) != 0) palette = nullptr;
  constexpr FT_UInt TEXT_COLOUR = 0xFFFF;
  const auto em = static_cast<std::int64_t>(std::ceil(px));
  const PixelBox clip{-em, -em, 2 * em, 2 * em};
  struct Layer {
    PixelBox box;
    std::optional<std::array<float, 4>> rgba;  // unpremultiplied; none for the text's colour
  };
  // Calls `use` with each layer to draw, its outline in the glyph slot, until it returns false;
  // false then, or when the glyph has too many layers.
  const auto each = [&](auto&& use) {
    FT_LayerIterator it{};
    FT_UInt layer_gid = 0;
    FT_UInt color_index = 0;
    for (bool first = true; FT_Get_Color_Glyph_Layer(face, gid, &layer_gid, &color_index, &it) != 0; first = false) {
      if (first && it.num_layers > LAYERS_MAX) return false;
      if (!load.allows(layer_gid) || FT_Load_Glyph(face, layer_gid, load.flags) != 0 ||
          face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) {
        continue;
      }
      Layer l;
      if (color_index != TEXT_COLOUR) {
        if (palette == nullptr || color_index >= palettes.num_palette_entries) continue;
        const FT_Color c = palette[color_index];
        l.rgba = std::array<float, 4>{c.red / 255.0F, c.green / 255.0F, c.blue / 255.0F, c.alpha / 255.0F};
      }
      l.box = pixel_box(face->glyph->outline);
      if (!l.box.empty() && l.box.cut(clip).empty()) continue;  // wholly outside
      if (!use(l)) return false;
    }
    return true;
  };
  // First the box of them all, from their outlines alone.
  std::size_t count = 0;
  std::uint64_t texels = 0;
  PixelBox all{std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::max(),
               std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::min()};
  const bool bounded = each([&](const Layer& l) {
    ++count;
    if (l.box.empty()) return true;
    const PixelBox inside = l.box.cut(clip);
    texels += inside.width() * inside.height();
    all = {std::min(all.x0, inside.x0), std::min(all.y0, inside.y0), std::max(all.x1, inside.x1),
           std::max(all.y1, inside.y1)};
    return texels <= LAYER_TEXELS_MAX;
  });
  if (!bounded || count == 0) return false;
  if (all.empty()) return true;
  if (!atlas.color_glyph_fits(static_cast<double>(all.width()), static_cast<double>(all.height()), px)) return false;
  out.w = static_cast<std::uint32_t>(all.width());
  out.h = static_cast<std::uint32_t>(all.height());
  out.left = static_cast<int>(all.x0);
  out.top = static_cast<int>(all.y1);
  out.coverage.assign(std::size_t{out.w} * out.h, 0.0F);
  out.rgba.assign(std::size_t{out.w} * out.h, {0.0F, 0.0F, 0.0F, 0.0F});
  bool text_colour = false;
  bool own_colour = false;
  each([&](const Layer& l) {
    FT_Bitmap part{};
    const FT_Bitmap* bm = &face->glyph->bitmap;
    std::int64_t left = 0;
    std::int64_t top = 0;
    if (l.box.empty() || l.box.within(clip)) {
      if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) return true;
      left = face->glyph->bitmap_left;
      top = face->glyph->bitmap_top;
    } else {
      // Only what lies inside the box is rasterised.
      const PixelBox inside = l.box.cut(clip);
      part.width = static_cast<unsigned>(inside.width());
      part.rows = static_cast<unsigned>(inside.height());
      part.pitch = static_cast<int>(part.width);
      part.num_grays = 256;
      part.pixel_mode = FT_PIXEL_MODE_GRAY;
      scratch.layer.assign(std::size_t{part.width} * part.rows, 0);
      part.buffer = scratch.layer.data();
      FT_Outline_Translate(&face->glyph->outline, -inside.x0 * 64, -inside.y0 * 64);
      if (FT_Outline_Get_Bitmap(face->glyph->library, &face->glyph->outline, &part) != 0) return true;
      bm = &part;
      left = inside.x0;
      top = inside.y1;
    }
    text_colour = text_colour || !l.rgba;
    own_colour = own_colour || l.rgba;
    const std::int64_t dy = all.y1 - top;
    const std::int64_t dx = left - all.x0;
    for (std::uint32_t r = 0; r < bm->rows; ++r) {
      const std::int64_t y = dy + r;
      if (y < 0 || y >= out.h) continue;
      const unsigned char* row = bm->buffer + static_cast<std::ptrdiff_t>(r) * bm->pitch;
      for (std::uint32_t c = 0; c < bm->width; ++c) {
        const std::int64_t x = dx + c;
        if (x < 0 || x >= out.w) continue;
        const std::uint8_t value =
            bm->pixel_mode == FT_PIXEL_MODE_MONO ? (((row[c / 8] >> (7 - c % 8)) & 1U) != 0 ? 255 : 0) : row[c];
        const std::size_t at = static_cast<std::size_t>(y) * out.w + static_cast<std::size_t>(x);
        const float cover = static_cast<float>(value) / 255.0F;
        const float a = l.rgba ? cover * (*l.rgba)[3] : cover;
        auto& below = out.rgba[at];
        for (auto& channel : below) channel *= 1.0F - a;
        out.coverage[at] *= 1.0F - a;
        if (l.rgba) {
          for (std::size_t k = 0; k < 3; ++k) below[k] += (*l.rgba)[k] * a;
          below[3] += a;
        } else {
          out.coverage[at] += a;
        }
      }
    }
    return true;
  });
  // Drawn under the colour, the coverage shows through what the colour leaves uncovered.
  for (std::size_t i = 0; i < out.coverage.size(); ++i) {
    const float open = 1.0F - out.rgba[i][3];
    out.coverage[i] = open > 1e-4F ? std::clamp(out.coverage[i] / open, 0.0F, 1.0F) : 0.0F;
  }
  if (!text_colour) out.coverage.clear();
  if (!own_colour) out.rgba.clear();
  return true;
}

}  // namespace raster_detail

using namespace raster_detail;

FaceWork::FaceWork(const FontBytes& bytes, std::uint32_t index, bool apart)
    : source_(cost::memory_source({reinterpret_cast<const char*>(bytes.data()), bytes.size()}, index)), apart_(apart) {
  if (source_) measure_ = std::make_unique<cost::Measure>(*source_);
  if (!measure_ || !measure_->has_outlines()) {
    measure_.reset();
    return;
  }
  if (measure_->hints_from_other_glyphs()) {
    hinted_ = measure_->face_within();
    per_glyph_ = !hinted_;
    // The walk's costs of every glyph are let go: a face kept for its cards keeps a verdict alone.
    measure_->set_coordinates({});
  } else {
    per_glyph_ = true;
  }
  if (per_glyph_) verdicts_.assign(measure_->glyph_count(), 0);
}

FaceWork::~FaceWork() = default;

std::optional<bool> FaceWork::allows(std::uint32_t gid) {
  if (!measure_ || !per_glyph_) return true;
  // FreeType refuses it itself, unless the measure could not tell the face's glyphs.
  if (gid >= verdicts_.size()) return measure_->readable();
  std::uint8_t& v = verdicts_[gid];
  if (v == 0 && !apart_) v = measure_->glyph_within(gid) ? 1 : 2;
  if (v == 0) {
    v = 3;
    asked_.push_back(gid);
  }
  if (v == 3) return std::nullopt;
  return v == 1;
}

bool FaceWork::within(std::uint32_t gid) { return !measure_ || measure_->glyph_within(gid); }

void FaceWork::keep(std::uint32_t gid, bool within) {
  if (gid < verdicts_.size()) verdicts_[gid] = within ? 1 : 2;
}

void FaceWork::measure_ahead() {
  if (!measure_ || !per_glyph_) return;
  const std::uint64_t until = measure_->steps_taken() + cost::FACE_WALK_STEPS;
  for (std::uint32_t g = 0; g < verdicts_.size() && measure_->steps_taken() < until; ++g) {
    verdicts_[g] = measure_->glyph_within(g) ? 1 : 2;
  }
}

std::optional<std::uint32_t> FaceWork::first_load_glyph(FT_Face face) {
  const auto fits = [&](std::uint32_t gid) {
    return gid < static_cast<std::uint32_t>(face->num_glyphs) && (!per_glyph_ || within(gid));
  };
  for (const char32_t c : {U'o', U'a', U'H'}) {
    if (const FT_UInt gid = FT_Get_Char_Index(face, c); gid != 0 && fits(gid)) return gid;
  }
  // Of the first few glyphs, the first within the budget: a face of no letters still loads one.
  for (std::uint32_t gid = 1; gid < 8; ++gid) {
    if (fits(gid)) return gid;
  }
  return std::nullopt;
}

bool FaceWork::allows_instance(std::span<const FT_Fixed> coords) {
  // A CFF2 glyph runs the same operators at every instance.
  if (!measure_ || !measure_->hints_from_other_glyphs()) return true;
  if (!hinted_) return false;
  std::vector<float> design;
  design.reserve(coords.size());
  for (const FT_Fixed c : coords) design.push_back(static_cast<float>(static_cast<double>(c) / 65536.0));
  measure_->set_coordinates(design);
  const bool within = measure_->face_within();
  measure_->set_coordinates({});
  return within;
}

void first_load(FT_Face face, FaceWork& work) {
  const auto gid = work.first_load_glyph(face);
  if (!gid || FT_Set_Char_Size(face, 0, 16 * 64, 72, 72) != 0) return;
  (void)FT_Load_Glyph(face, *gid, load_flags(work.hinted()));
}

void Scratch::release_large() {
  if (raster.coverage.capacity() + raster.rgba.capacity() > RASTER_KEPT_TEXELS) {
    std::vector<float>().swap(raster.coverage);
    std::vector<std::array<float, 4>>().swap(raster.rgba);
  }
  if (layer.capacity() > RASTER_KEPT_TEXELS) std::vector<std::uint8_t>().swap(layer);
}

std::optional<AtlasGlyph> rasterise(text_detail::FaceInstance& inst, const font_atlas::GlyphKey& key, Atlas& atlas,
                                    Scratch& scratch, bool& waiting) {
  const std::uint32_t gid = key.gid;
  FT_Face face = inst.ft;
  if (face == nullptr) return std::nullopt;
  // A load past the work budget would hold the window for seconds: the glyph is missing instead.
  const bool hinted = inst.work == nullptr || inst.work->hinted();
  const Load load{inst.work.get(), load_flags(hinted)};
  if (!load.allows(gid)) {
    waiting = load.waiting;
    if (waiting) return std::nullopt;
    return atlas.keep_empty(key);
  }
  if (!inst.coords.empty() && *inst.ft_coords != inst.coords) {
    if (FT_Set_Var_Design_Coordinates(face, static_cast<FT_UInt>(inst.coords.size()),
                                      const_cast<FT_Fixed*>(inst.coords.data())) != 0) {
      return std::nullopt;
    }
    *inst.ft_coords = inst.coords;
  }
  const float px = static_cast<float>(key.size_64) / 64.0F;
  // Colour bitmap strikes (and a face of strikes alone, whatever their colours) are drawn from the
  // strike nearest the size, scaled to it; a scalable face falls back to its outline.
  if (FT_HAS_FIXED_SIZES(face) && (FT_HAS_COLOR(face) || !FT_IS_SCALABLE(face))) {
    if (strike(face, gid, px, atlas, scratch.raster) || !FT_IS_SCALABLE(face))
      return atlas.put_raster(key, scratch.raster);
  }
  if (FT_Set_Char_Size(face, 0, key.size_64, 72, 72) != 0) return std::nullopt;
  const bool layered = FT_HAS_COLOR(face) && layers(face, gid, px, load, atlas, scratch, scratch.raster);
  waiting = load.waiting;
  if (waiting) return std::nullopt;
  if (layered) return atlas.put_raster(key, scratch.raster);
  if (FT_Load_Glyph(face, gid, load.flags) != 0) return std::nullopt;
  FT_GlyphSlot slot = face->glyph;
  if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
    const PixelBox box = pixel_box(slot->outline);
    if (!box.empty() && !atlas.placeable(box.width(), box.height())) return atlas.keep_empty(key);
  }
  if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return std::nullopt;
  const FT_Bitmap& bm = slot->bitmap;
  using Kind = font_atlas::Coverage::Kind;
  const Kind kind = bm.pixel_mode == FT_PIXEL_MODE_GRAY   ? Kind::Gray
                    : bm.pixel_mode == FT_PIXEL_MODE_MONO ? Kind::Mono
                                                          : Kind::Other;
  return atlas.put_coverage(key, {bm.buffer, bm.width, bm.rows, bm.pitch, kind}, slot->bitmap_left, slot->bitmap_top);
}

}  // namespace gui::font_raster
