#pragma once
// Rasterising a glyph into the atlas: an outline, a colour bitmap strike scaled to the size, or
// colour layers composed in their order; each outline load measured first, so that no font makes
// FreeType work for seconds on one glyph. Used under the fonts' lock.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "font_atlas.hpp"
#include "gui/fonts.hpp"

namespace tovrin_glyph_work::cost {
class Measure;
class Source;
}  // namespace tovrin_glyph_work::cost

namespace gui::text_detail {
struct FaceInstance;
}

namespace gui::font_raster {

// What one face's glyph loads may cost, told from its own tables before FreeType is asked (see
// tovrin_glyph_work::cost). FreeType's auto-hinter, which hints TrueType outlines, loads the face's
// standard characters the first time it hints any glyph: a face of which any glyph is past the
// budget is drawn unhinted, and its glyphs past it as missing. A CFF face's hinter loads nothing
// else: each glyph is measured as it is first drawn.
class FaceWork {
 public:
  FaceWork(const FontBytes& bytes, std::uint32_t index);
  ~FaceWork();
  FaceWork(const FaceWork&) = delete;
  FaceWork& operator=(const FaceWork&) = delete;

  bool hinted() const { return hinted_; }
  // Whether a load of the glyph, at the face's default, stays within the budget.
  bool allows(std::uint32_t gid);
  // Whether every glyph stays within the budget at these design coordinates (16.16, one per axis);
  // an instance past it is drawn from the default outlines.
  bool allows_instance(std::span<const FT_Fixed> coords);

 private:
  std::unique_ptr<tovrin_glyph_work::cost::Source> source_;
  std::unique_ptr<tovrin_glyph_work::cost::Measure> measure_;
  bool hinted_ = true;
  bool per_glyph_ = false;
  std::vector<std::uint8_t> verdicts_;  // by glyph: 0 not measured yet, 1 within, 2 past
};

// Storage a rasteriser keeps from one glyph to the next.
struct Scratch {
  font_atlas::Raster raster;
  // A layer that reaches out of its glyph's box, rasterised where it is inside.
  std::vector<std::uint8_t> layer;
  // What a large glyph took goes with it: the next glyphs are text-sized again.
  void release_large();
};

// Draws a glyph not in the atlas yet and puts it there; none when it cannot be drawn.
std::optional<AtlasGlyph> rasterise(text_detail::FaceInstance& inst, const font_atlas::GlyphKey& key,
                                    font_atlas::Atlas& atlas, Scratch& scratch);

}  // namespace gui::font_raster
