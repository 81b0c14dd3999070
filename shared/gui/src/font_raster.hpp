#pragma once
// Rasterising a glyph into the atlas: an outline, a colour bitmap strike scaled to the size, or
// colour layers composed in their order; each outline load measured first, so that no font makes
// FreeType work for seconds on one glyph. Used under the fonts' lock.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <utility>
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
//
// A face measured apart (one nothing vouches for) is made, walked and measured by the fonts'
// checks (font_checks.hpp), off the frame: the thread that draws only reads the verdicts, under the
// fonts' lock, and asks for those it lacks.
class FaceWork {
 public:
  FaceWork(const FontBytes& bytes, std::uint32_t index, bool apart = false);
  ~FaceWork();
  FaceWork(const FaceWork&) = delete;
  FaceWork& operator=(const FaceWork&) = delete;

  bool hinted() const { return hinted_; }
  bool apart() const { return apart_; }
  // Whether a load of the glyph, at the face's default, stays within the budget. Measured here for
  // a face measured in place; apart, none while its checks have not measured it, and the glyph is
  // asked for (`take_asked`).
  std::optional<bool> allows(std::uint32_t gid);
  // Whether every glyph stays within the budget at these design coordinates (16.16, one per axis);
  // an instance past it is drawn from the default outlines. On the thread that measures the face.
  bool allows_instance(std::span<const FT_Fixed> coords);

  // Apart, under the fonts' lock: the glyphs asked for since the last call.
  bool has_asked() const { return !asked_.empty(); }
  std::vector<std::uint32_t> take_asked() { return std::exchange(asked_, {}); }
  // Apart, in a check: whether the glyph stays within the budget, kept with `keep` under the
  // fonts' lock.
  bool within(std::uint32_t gid);
  void keep(std::uint32_t gid, bool within);
  // Apart, in its check before the face is handed over: the glyphs in order, as many as a face walk
  // reads, so that the common ones of most faces are known before they are first drawn.
  void measure_ahead();
  // A glyph to load first: one of the face's letters within the budget, or any glyph within it; on
  // the thread that measures.
  std::optional<std::uint32_t> first_load_glyph(FT_Face face);

 private:
  std::unique_ptr<tovrin_glyph_work::cost::Source> source_;
  std::unique_ptr<tovrin_glyph_work::cost::Measure> measure_;
  bool hinted_ = true;
  bool per_glyph_ = false;
  bool apart_ = false;
  std::vector<std::uint8_t> verdicts_;  // by glyph: 0 not measured yet, 1 within, 2 past, 3 asked
  std::vector<std::uint32_t> asked_;
};

// Loads one glyph as `rasterise` loads the face's glyphs, so that what FreeType works out on a
// face's first load (the auto-hinter's view of it at its coordinates) is done on this thread.
void first_load(FT_Face face, FaceWork& work);

// Storage a rasteriser keeps from one glyph to the next.
struct Scratch {
  font_atlas::Raster raster;
  // A layer that reaches out of its glyph's box, rasterised where it is inside.
  std::vector<std::uint8_t> layer;
  // What a large glyph took goes with it: the next glyphs are text-sized again.
  void release_large();
};

// Draws a glyph not in the atlas yet and puts it there; none when it cannot be drawn, or not yet:
// `waiting` when its checks have yet to measure it (it is asked for, see FaceWork::take_asked).
std::optional<AtlasGlyph> rasterise(text_detail::FaceInstance& inst, const font_atlas::GlyphKey& key,
                                    font_atlas::Atlas& atlas, Scratch& scratch, bool& waiting);

}  // namespace gui::font_raster
