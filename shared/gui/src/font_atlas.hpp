#pragma once
// The glyph atlas: shelves, each a band of rows that glyphs of about its height fill left to right.
// Past its working size it takes the room of shelves no recent layout drew from before it grows; when
// it is full at its largest size, shelves no glyph of this pass used are let go, oldest first; only
// when this pass alone fills it does it start over. Colour glyphs keep their colours at
// the same place in a companion atlas of the same size. Used under the fonts' lock.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

#include "gui/fonts.hpp"
#include "gui/texture.hpp"

namespace gui::font_atlas {

struct GlyphKey {
  std::uint64_t face;  // the instance's serial
  std::uint32_t gid;
  std::int32_t size_64;
  bool operator==(const GlyphKey&) const = default;
};
struct GlyphKeyHash {
  std::size_t operator()(const GlyphKey& k) const noexcept {
    return std::hash<std::uint64_t>{}(k.face * 0x9E3779B97F4A7C15ULL) ^ (std::size_t{k.gid} * 0xC2B2AE3D27D4EB4FULL) ^
           (static_cast<std::size_t>(k.size_64) << 20U);
  }
};

// What a colour or strike glyph is made of before it is placed.
struct Raster {
  std::uint32_t w = 0;
  std::uint32_t h = 0;
  int left = 0;
  int top = 0;
  std::vector<float> coverage;             // w × h in 0..1, or empty
  std::vector<std::array<float, 4>> rgba;  // w × h premultiplied in 0..1, or empty
  // Empty again, its storage kept for the next glyph.
  void clear();
};

// Rows of coverage as a rasteriser leaves them: a gray level a texel, or one bit; other kinds
// cover nothing.
struct Coverage {
  enum class Kind : std::uint8_t { Gray, Mono, Other };
  const unsigned char* buffer = nullptr;
  std::uint32_t width = 0;
  std::uint32_t rows = 0;
  int pitch = 0;
  Kind kind = Kind::Gray;
};

struct Atlas {
  Atlas(std::shared_ptr<SharedTextures> textures, std::atomic<std::uint64_t>& generation);

  // The texture, made once the sides are laid out.
  void make_texture();
  void free_textures();

  // Starts over: every glyph is dropped and the whole atlas goes up again.
  void reset();
  // The renderer's largest texture side: the atlas is laid out again only when its width or the
  // rows it already has no longer fit.
  void set_max_side(std::size_t side);
  // How coverage becomes alpha; false when the curve maps it as before, and nothing changed.
  bool set_curve(AlphaFromCoverage curve);
  static std::array<std::uint8_t, 256> alpha_table(AlphaFromCoverage curve);

  // The glyph placed under the key, its shelf stamped as used by this pass.
  std::optional<AtlasGlyph> find(const GlyphKey& key);
  // Lets go of the glyphs of the instances of these serials.
  void forget(const std::set<std::uint64_t>& serials);
  // Whether a `w` by `h` glyph fits in the atlas at its largest once emptied.
  bool placeable(std::uint64_t w, std::uint64_t h) const;
  // Whether a colour or strike glyph of `w` by `h` texels at `px` pixels per em is drawn as it is.
  bool color_glyph_fits(double w, double h, float px) const;

  // Places coverage at `left`, `top` (physical pixels from the pen, y down from the baseline); a
  // glyph that cannot be placed even in an emptied atlas is kept as empty: asking for it again would
  // only start the atlas over.
  AtlasGlyph put_coverage(const GlyphKey& key, const Coverage& bitmap, int left, int top);
  std::optional<AtlasGlyph> put_raster(const GlyphKey& key, const Raster& r);
  // Kept on the white block's shelf, which is never let go: only a start over asks for it again.
  AtlasGlyph keep_empty(const GlyphKey& key);

  // The changes since the last upload go to the textures.
  void upload();

  std::shared_ptr<SharedTextures> textures;
  std::atomic<std::uint64_t>& generation;
  std::uint64_t pass = 0;  // the fonts' current pass, stamped on the shelves it draws from
  std::uint64_t layouts = 0;  // the passes that laid text out so far, stamped likewise
  TextureId id{};
  AlphaImage image;
  std::size_t max_side = 0;
  std::uint32_t width = 1024;
  std::uint32_t height_limit = 8192;
  AtlasStats stats{};
  AlphaFromCoverage curve{};
  std::array<std::uint8_t, 256> alpha_of = alpha_table(curve);
  std::optional<TextureId> color_id;
  bool atlas_resized = false;  // started over: the whole atlas goes up again

 private:
  struct Shelf {
    std::uint32_t y = 0;
    std::uint32_t h = 0;      // rows, the padding below included; 0 for a slot not in use
    std::uint32_t x = 0;      // where the next glyph goes
    std::uint64_t stamp = 0;  // the last pass that drew from it
    std::uint64_t laid = 0;   // the last of `layouts` that drew from it
    bool pinned = false;      // the white block's
    std::vector<GlyphKey> keys;
  };
  struct Placed {
    AtlasGlyph glyph;
    std::uint32_t shelf = 0;
  };
  // Rectangles written since the last upload, kept apart: glyphs go onto shelves all over the atlas,
  // and one band around them all would send the rows between again.
  struct Dirty {
    std::uint32_t x0, y0, x1, y1;
    auto operator<=>(const Dirty&) const = default;
  };

  void mark_dirty(std::uint32_t x0, std::uint32_t y0, std::uint32_t x1, std::uint32_t y1);
  static void mark_dirty(std::vector<Dirty>& dirty, std::uint32_t x0, std::uint32_t y0, std::uint32_t x1,
                         std::uint32_t y1);
  bool grow_to(std::uint32_t rows);
  std::uint32_t new_shelf(std::uint32_t y, std::uint32_t h);
  static bool suits(const Shelf& s, std::uint32_t band);
  std::uint32_t evict(const std::vector<std::uint32_t>& order, std::size_t from, std::size_t to);
  // The room of the oldest run of adjacent shelves tall enough for `band` rows that no glyph of this
  // pass is on (with `recent`, of the last RECENT_LAYOUTS layouts either), let go; none when there is none.
  std::optional<std::uint32_t> take_room(std::uint32_t band, bool recent);
  std::optional<std::uint32_t> place(std::uint32_t w, std::uint32_t h, std::uint32_t& x, std::uint32_t& y);
  std::optional<std::uint32_t> place_or_start_over(std::uint32_t w, std::uint32_t h, std::uint32_t& x,
                                                   std::uint32_t& y);
  void keep(const GlyphKey& key, const AtlasGlyph& g, std::uint32_t shelf);
  void make_color_atlas();
  template <class Image>
  void send(TextureId id, Image& image, std::shared_ptr<const Image> ImageDelta::*field, std::vector<Dirty>& dirty,
            bool& resized, bool& grown);
  static std::vector<std::uint8_t>& texels_of(AlphaImage& image) { return image.texels; }
  static std::vector<Color32>& texels_of(ColorImage& image) { return image.pixels; }

  std::vector<Shelf> shelves;
  std::uint32_t bottom = 0;  // rows below this hold no shelf
  std::unordered_map<GlyphKey, Placed, GlyphKeyHash> glyphs;
  std::vector<Dirty> dirty_rows;
  bool atlas_grown = false;  // taller, the rows already up kept
  // Colour glyphs take their place on the shelves as every glyph does (transparent in the glyph
  // atlas) and keep their colours at the same place in this companion of the same size, so that one
  // packing, one eviction and one set of texture coordinates serve both. Made with the first colour
  // glyph: text without any sends no colour texels.
  ColorImage color;
  std::vector<Dirty> color_dirty;
  bool color_resized = false;
  bool color_grown = false;
};

}  // namespace gui::font_atlas
