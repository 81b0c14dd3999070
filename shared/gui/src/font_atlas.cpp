#include "font_atlas.hpp"

#include <algorithm>
#include <cmath>
#include <new>

namespace gui::font_atlas {
namespace atlas_detail {

// The atlas is as wide as the renderer allows up to this, and grows in height to the renderer's
// largest side; its texels stay within ATLAS_MAX_TEXELS.
constexpr std::uint32_t ATLAS_MAX_WIDTH = 2048;
constexpr std::uint32_t ATLAS_MIN_SIDE = 256;
constexpr std::uint32_t ATLAS_START_HEIGHT = 256;
constexpr std::size_t ATLAS_MAX_TEXELS = std::size_t{2048} * 16384;
// Past this many rows the atlas grows only for the text of its last layouts. Glyphs of text long gone
// make room first: a list scrolled past thousands of faces took it to its largest, and its colour
// companion, the renderer's textures and their copies to 600 MB.
constexpr std::uint32_t ATLAS_WORKING_ROWS = 2048;
constexpr std::uint64_t RECENT_LAYOUTS = 2;
// Room taken at once there, so that each letting go (which has every galley laid out again) serves
// many glyphs.
constexpr std::uint32_t ATLAS_ROOM_ROWS = 256;
constexpr std::uint32_t PAD = 1;
// A white block in the corner, so that backgrounds and lines share the glyphs' texture.
constexpr std::uint32_t WHITE_SIDE = 3;
// A colour or strike glyph takes at most this many texels, and at most this many square ems at its
// size (an emoji takes about one and a half): past either it is drawn from its outline, or as nothing.
constexpr std::size_t COLOR_GLYPH_MAX_TEXELS = std::size_t{1} << 20;
constexpr double COLOR_GLYPH_MAX_EMS = 16.0;

}  // namespace atlas_detail

using namespace atlas_detail;

void Raster::clear() {
  w = 0;
  h = 0;
  left = 0;
  top = 0;
  coverage.clear();  // the storage is kept for the next glyph
  rgba.clear();
}

Atlas::Atlas(std::shared_ptr<SharedTextures> t, std::atomic<std::uint64_t>& g)
    : textures(std::move(t)), generation(g) {}

void Atlas::make_texture() {
  id = textures->write([&](TextureManager& m) {
    return m.alloc_alpha("font atlas", std::make_shared<const AlphaImage>(image), TextureOptions{});
  });
}

void Atlas::free_textures() {
  textures->write([&](TextureManager& m) {
    m.free(id);
    if (color_id) m.free(*color_id);
  });
}

bool Atlas::set_curve(AlphaFromCoverage c) {
  curve = c;
  auto table = alpha_table(c);
  if (table == alpha_of) return false;
  alpha_of = table;
  // Glyphs rasterised under the old curve must not be drawn again.
  reset();
  return true;
}

std::optional<AtlasGlyph> Atlas::find(const GlyphKey& key) {
  const auto it = glyphs.find(key);
  if (it == glyphs.end()) return std::nullopt;
  shelves[it->second.shelf].stamp = pass;
  shelves[it->second.shelf].laid = layouts;
  return it->second.glyph;
}

void Atlas::forget(const std::set<std::uint64_t>& serials) {
  if (serials.empty()) return;
  std::erase_if(glyphs, [&](const auto& g) { return serials.contains(g.first.face); });
}

AtlasGlyph Atlas::put_coverage(const GlyphKey& key, const Coverage& bm, int left, int top) {
  AtlasGlyph g;
  g.left = left;
  g.top = top;
  g.size = {bm.width, bm.rows};
  std::uint32_t shelf = 0;
  if (bm.width > 0 && bm.rows > 0) {
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    const auto placed = place_or_start_over(bm.width, bm.rows, x, y);
    if (!placed) return keep_empty(key);
    shelf = *placed;
    g.min = {x, y};
    for (unsigned r = 0; r < bm.rows; ++r) {
      const unsigned char* src = bm.buffer + static_cast<std::ptrdiff_t>(r) * bm.pitch;
      for (unsigned col = 0; col < bm.width; ++col) {
        std::uint8_t a = 0;
        if (bm.kind == Coverage::Kind::Gray) a = alpha_of[src[col]];
        else if (bm.kind == Coverage::Kind::Mono) a = ((src[col / 8] >> (7 - col % 8)) & 1U) != 0 ? alpha_of[255] : 0;
        image.texels[std::size_t{y + r} * width + x + col] = a;
      }
    }
    mark_dirty(x, y, x + bm.width, y + bm.rows);
  }
  keep(key, g, shelf);
  return g;
}

void Atlas::reset() {
  glyphs.clear();
  shelves.clear();
  image.size = {width, ATLAS_START_HEIGHT};
  image.texels.assign(std::size_t{width} * ATLAS_START_HEIGHT, 0);
  for (std::uint32_t y = 0; y < WHITE_SIDE; ++y)
    for (std::uint32_t x = 0; x < WHITE_SIDE; ++x) image.texels[y * width + x] = 255;
  shelves.push_back({0, WHITE_SIDE + PAD, WHITE_SIDE + PAD, 0, 0, true, {}});
  bottom = WHITE_SIDE + PAD;
  dirty_rows.clear();
  atlas_resized = true;
  if (color_id) {
    color.size = image.size;
    color.pixels.assign(std::size_t{width} * ATLAS_START_HEIGHT, Color32{0, 0, 0, 0});
    color_dirty.clear();
    color_resized = true;
  }
  ++stats.clears;
  ++generation;
}

// The renderer's largest texture side: the atlas is laid out again only when its width or the
// rows it already has no longer fit.
void Atlas::set_max_side(std::size_t side) {
  max_side = std::max<std::size_t>(side, ATLAS_MIN_SIDE);
  const auto w = static_cast<std::uint32_t>(std::min<std::size_t>(max_side, ATLAS_MAX_WIDTH));
  height_limit = static_cast<std::uint32_t>(std::min(max_side, ATLAS_MAX_TEXELS / w));
  if (w != width || image.size[1] > height_limit) {
    width = w;
    reset();
  }
}

void Atlas::mark_dirty(std::uint32_t x0, std::uint32_t y0, std::uint32_t x1, std::uint32_t y1) {
  mark_dirty(dirty_rows, x0, y0, x1, y1);
}

void Atlas::mark_dirty(std::vector<Dirty>& dirty, std::uint32_t x0, std::uint32_t y0, std::uint32_t x1,
                       std::uint32_t y1) {
  for (auto& d : dirty) {
    // Rows in common: one rectangle around both (glyphs of one shelf end up in one).
    if (y0 < d.y1 && d.y0 < y1) {
      d = {std::min(d.x0, x0), std::min(d.y0, y0), std::max(d.x1, x1), std::max(d.y1, y1)};
      return;
    }
  }
  dirty.push_back({x0, y0, x1, y1});
}

bool Atlas::grow_to(std::uint32_t rows) {
  if (rows > height_limit) return false;
  while (rows > image.size[1]) {
    const std::size_t grown = std::min<std::size_t>(image.size[1] * 2, height_limit);
    // Both or neither: a glyph is written to both at the same place.
    try {
      if (color_id) color.pixels.resize(std::size_t{width} * grown, Color32{0, 0, 0, 0});
      image.texels.resize(std::size_t{width} * grown, 0);
    } catch (const std::bad_alloc&) {
      if (color_id) color.pixels.resize(std::size_t{width} * image.size[1]);
      return false;
    }
    image.size[1] = grown;
    atlas_grown = true;
    if (color_id) {
      color.size = image.size;
      color_grown = true;
    }
    ++generation;  // texture coordinates of earlier glyphs no longer hold
  }
  return true;
}

std::uint32_t Atlas::new_shelf(std::uint32_t y, std::uint32_t h) {
  for (std::uint32_t i = 0; i < shelves.size(); ++i) {
    if (shelves[i].h == 0) {
      shelves[i] = {y, h, 0, pass, layouts, false, {}};
      return i;
    }
  }
  shelves.push_back({y, h, 0, pass, layouts, false, {}});
  return static_cast<std::uint32_t>(shelves.size() - 1);
}

// A shelf glyphs `h` rows tall may share without wasting much of it.
bool Atlas::suits(const Shelf& s, std::uint32_t band) { return s.h >= band && s.h <= band + band / 2 + 8; }

// Lets go of the shelves in [from, to) of `order` (by rows), which become one empty band.
std::uint32_t Atlas::evict(const std::vector<std::uint32_t>& order, std::size_t from, std::size_t to) {
  const std::uint32_t y0 = shelves[order[from]].y;
  const std::uint32_t y1 = shelves[order[to - 1]].y + shelves[order[to - 1]].h;
  for (std::size_t k = from; k < to; ++k) {
    auto& s = shelves[order[k]];
    for (const auto& key : s.keys) glyphs.erase(key);
    s = Shelf{};
  }
  std::fill(image.texels.begin() + static_cast<std::ptrdiff_t>(std::size_t{y0} * width),
            image.texels.begin() + static_cast<std::ptrdiff_t>(std::size_t{y1} * width), 0);
  mark_dirty(0, y0, width, y1);
  if (color_id) {
    std::fill(color.pixels.begin() + static_cast<std::ptrdiff_t>(std::size_t{y0} * width),
              color.pixels.begin() + static_cast<std::ptrdiff_t>(std::size_t{y1} * width), Color32{0, 0, 0, 0});
    mark_dirty(color_dirty, 0, y0, width, y1);
  }
  ++stats.evicted_bands;
  ++generation;  // galleys drawn from those rows must be laid out again
  return new_shelf(y0, y1 - y0);
}

// The shelf a `w` by `h` glyph goes on, and where on it; none when even letting go of every
// shelf this pass did not use leaves no room.
std::optional<std::uint32_t> Atlas::place(std::uint32_t w, std::uint32_t h, std::uint32_t& x, std::uint32_t& y) {
  if (w + PAD > width) return std::nullopt;
  const std::uint32_t band = h + PAD;
  auto put = [&](std::uint32_t i) {
    auto& s = shelves[i];
    if (s.keys.empty() && !s.pinned && s.h > band + band / 2 + 8) {
      // A freed band much taller than the glyph: the rest stays free below it.
      const std::uint32_t rest = s.h - band;
      s.h = band;
      const std::uint32_t y_rest = s.y + band;
      new_shelf(y_rest, rest);
    }
    auto& t = shelves[i];
    x = t.x;
    y = t.y;
    t.x += w + PAD;
    return i;
  };
  std::optional<std::uint32_t> best;
  for (std::uint32_t i = 0; i < shelves.size(); ++i) {
    const auto& s = shelves[i];
    if (s.h == 0 || s.x + w + PAD > width) continue;
    const bool fits = s.keys.empty() && !s.pinned ? s.h >= band : suits(s, band);
    if (fits && (!best || s.h < shelves[*best].h)) best = i;
  }
  if (best) return put(*best);
  // A new shelf below the others, a little taller than the glyph so that its neighbours in size fit.
  const std::uint32_t tall = std::min<std::uint32_t>((band + 7) / 8 * 8, height_limit);
  // Past its working size the atlas takes the room of glyphs no recent layout drew before it grows.
  if (image.size[1] >= ATLAS_WORKING_ROWS && bottom + tall > image.size[1]) {
    if (const auto room = take_room(std::max(band, ATLAS_ROOM_ROWS), true)) return put(*room);
    if (const auto room = take_room(band, true)) return put(*room);
  }
  if (bottom + tall <= height_limit && grow_to(bottom + tall)) {
    const std::uint32_t i = new_shelf(bottom, tall);
    bottom += tall;
    return put(i);
  }
  if (bottom + band <= height_limit && grow_to(bottom + band)) {
    const std::uint32_t i = new_shelf(bottom, band);
    bottom += band;
    return put(i);
  }
  // Full: the room of glyphs no glyph of this pass is on.
  if (const auto room = take_room(band, false)) return put(*room);
  return std::nullopt;
}

std::optional<std::uint32_t> Atlas::take_room(std::uint32_t band, bool recent) {
  // The run of adjacent shelves none of whose glyphs may stay, tall enough, whose most recent use is
  // oldest.
  const auto stays = [&](const Shelf& s) {
    return s.pinned || (!s.keys.empty() && (s.stamp >= pass || (recent && s.laid + RECENT_LAYOUTS > layouts)));
  };
  std::vector<std::uint32_t> order;
  for (std::uint32_t i = 0; i < shelves.size(); ++i) {
    if (shelves[i].h != 0) order.push_back(i);
  }
  std::sort(order.begin(), order.end(), [&](auto a, auto b) { return shelves[a].y < shelves[b].y; });
  std::optional<std::pair<std::size_t, std::size_t>> run;
  std::uint64_t run_stamp = 0;
  for (std::size_t from = 0; from < order.size(); ++from) {
    std::uint32_t rows = 0;
    std::uint64_t newest = 0;
    for (std::size_t to = from; to < order.size(); ++to) {
      const auto& s = shelves[order[to]];
      if (stays(s)) break;
      if (to > from && shelves[order[to - 1]].y + shelves[order[to - 1]].h != s.y) break;
      rows += s.h;
      newest = std::max(newest, s.keys.empty() ? 0 : s.stamp);
      if (rows >= band) {
        if (!run || newest < run_stamp) {
          run = std::pair{from, to + 1};
          run_stamp = newest;
        }
        break;
      }
    }
  }
  if (!run) return std::nullopt;
  return evict(order, run->first, run->second);
}

void Atlas::keep(const GlyphKey& key, const AtlasGlyph& g, std::uint32_t shelf) {
  shelves[shelf].keys.push_back(key);
  shelves[shelf].stamp = pass;
  shelves[shelf].laid = layouts;
  glyphs.emplace(key, Placed{g, shelf});
}

// Kept on the white block's shelf, which is never let go: only a start over asks for it again.
AtlasGlyph Atlas::keep_empty(const GlyphKey& key) {
  AtlasGlyph g;
  g.coverage = false;
  keep(key, g, 0);
  return g;
}

// Whether a `w` by `h` glyph fits in the atlas at its largest once emptied.
bool Atlas::placeable(std::uint64_t w, std::uint64_t h) const {
  return w + PAD <= width && h + PAD + WHITE_SIDE + PAD <= height_limit;
}

// Whether a colour or strike glyph of `w` by `h` texels at `px` pixels per em is drawn as it is.
bool Atlas::color_glyph_fits(double w, double h, float px) const {
  const double area = w * h;
  const double em = px;
  return w >= 0.0 && h >= 0.0 && w + PAD <= width && h + PAD + WHITE_SIDE + PAD <= height_limit &&
         area <= static_cast<double>(COLOR_GLYPH_MAX_TEXELS) && area <= COLOR_GLYPH_MAX_EMS * em * em;
}

std::optional<std::uint32_t> Atlas::place_or_start_over(std::uint32_t w, std::uint32_t h, std::uint32_t& x,
                                                        std::uint32_t& y) {
  if (!placeable(w, h)) return std::nullopt;
  if (auto placed = place(w, h, x, y)) return placed;
  // This pass alone fills the atlas at its largest: start over; the next pass lays everything
  // out again.
  reset();
  return place(w, h, x, y);
}

void Atlas::make_color_atlas() {
  if (color_id) return;
  color.size = image.size;
  color.pixels.assign(image.texels.size(), Color32{0, 0, 0, 0});
  color_id = textures->write([&](TextureManager& m) {
    return m.alloc("font colour atlas", std::make_shared<const ColorImage>(color), TextureOptions{});
  });
}

std::optional<AtlasGlyph> Atlas::put_raster(const GlyphKey& key, const Raster& r) {
  AtlasGlyph g;
  g.left = r.left;
  g.top = r.top;
  g.size = {r.w, r.h};
  g.coverage = !r.coverage.empty();
  g.color = !r.rgba.empty();
  std::uint32_t shelf = 0;
  if (r.w > 0 && r.h > 0 && (g.coverage || g.color)) {
    if (g.color) make_color_atlas();
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    const auto placed = place_or_start_over(r.w, r.h, x, y);
    if (!placed) return keep_empty(key);
    shelf = *placed;
    g.min = {x, y};
    const auto byte = [](float v) {
      return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0F, 1.0F) * 255.0F));
    };
    for (std::uint32_t row = 0; row < r.h; ++row) {
      for (std::uint32_t col = 0; col < r.w; ++col) {
        const std::size_t from = std::size_t{row} * r.w + col;
        const std::size_t to = std::size_t{y + row} * width + x + col;
        if (g.coverage) image.texels[to] = alpha_of[byte(r.coverage[from])];
        if (g.color) {
          const auto& c = r.rgba[from];
          color.pixels[to] = Color32{byte(c[0]), byte(c[1]), byte(c[2]), byte(c[3])};
        }
      }
    }
    if (g.coverage) mark_dirty(x, y, x + r.w, y + r.h);
    if (g.color) mark_dirty(color_dirty, x, y, x + r.w, y + r.h);
  }
  keep(key, g, shelf);
  return g;
}

// The changes of one atlas since its last upload: all of it after a start over, else the
// rectangles written (with the texture grown first when it got taller).
template <class Image>
void Atlas::send(TextureId id, Image& image, std::shared_ptr<const Image> ImageDelta::*field, std::vector<Dirty>& dirty,
                 bool& resized, bool& grown) {
  if (resized) {
    textures->write([&](TextureManager& m) {
      ImageDelta whole;
      whole.*field = std::make_shared<const Image>(image);
      m.set(id, std::move(whole));
    });
    ++stats.uploads;
    resized = false;
    grown = false;
    dirty.clear();
    return;
  }
  if (dirty.empty() && !grown) return;
  // Only the rows that changed go up, also when the atlas grew: the renderer keeps the rest.
  if (dirty.empty()) {
    const auto last = static_cast<std::uint32_t>(image.size[1] - 1);
    dirty.push_back({0, last, 1, last + 1});
  }
  std::sort(dirty.begin(), dirty.end());
  auto& texels = texels_of(image);
  textures->write([&](TextureManager& m) {
    for (const auto& d : dirty) {
      auto band = std::make_shared<Image>();
      band->size = {d.x1 - d.x0, d.y1 - d.y0};
      auto& to = texels_of(*band);
      to.resize(band->size[0] * band->size[1]);
      for (std::uint32_t y = d.y0; y < d.y1; ++y) {
        const auto from = texels.begin() + static_cast<std::ptrdiff_t>(std::size_t{y} * width + d.x0);
        std::copy(from, from + (d.x1 - d.x0), to.begin() + static_cast<std::ptrdiff_t>((y - d.y0) * band->size[0]));
      }
      ImageDelta delta{.pos = std::array<std::size_t, 2>{d.x0, d.y0}};
      delta.*field = std::move(band);
      if (grown) delta.grown_to = image.size;
      m.set(id, std::move(delta));
      ++stats.uploads;
    }
  });
  grown = false;
  dirty.clear();
}

void Atlas::upload() {
  send(id, image, &ImageDelta::alpha, dirty_rows, atlas_resized, atlas_grown);
  if (color_id) send(*color_id, color, &ImageDelta::image, color_dirty, color_resized, color_grown);
}

std::array<std::uint8_t, 256> Atlas::alpha_table(AlphaFromCoverage curve) {
  std::array<std::uint8_t, 256> t{};
  // Uncovered texels stay transparent whatever the curve (a gamma of 0 would fill the box).
  for (std::size_t i = 1; i < t.size(); ++i) {
    const float a = curve.alpha(static_cast<float>(i) / 255.0F);
    t[i] = static_cast<std::uint8_t>(std::lround(std::clamp(std::isfinite(a) ? a : 1.0F, 0.0F, 1.0F) * 255.0F));
  }
  return t;
}

}  // namespace gui::font_atlas
