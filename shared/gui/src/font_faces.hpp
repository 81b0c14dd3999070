#pragma once
// A face of the fonts as it is loaded: what reads its coverage, draws it and shapes it, what its
// glyph loads may cost, how far its checks have come when nothing vouches for it, and its instances
// at variation coordinates. Kept by the fonts under their lock.

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MULTIPLE_MASTERS_H
#include <hb.h>

#include "gui/fonts.hpp"
#include "font_raster.hpp"
#include "text_internal.hpp"

namespace gui::font_faces {

struct Face {
  std::uint64_t id = 0;  // tells a check's face from a later one of the same name
  std::shared_ptr<const FontData> data;
  FT_Face coverage = nullptr;  // no variations: only asked which glyphs exist
  FT_Face raster = nullptr;    // draws every instance's glyphs, set to its coordinates
  std::vector<FT_Fixed> raster_coords;
  hb_face_t* hb_face = nullptr;
  FT_MM_Var* axes = nullptr;
  // What its glyph loads may cost, measured from its tables with the first instance.
  std::shared_ptr<font_raster::FaceWork> work;
  bool failed = false;
  // An untrusted face gets its rasteriser and measure from its checks, asked for once; each
  // instance at coordinates its own rasteriser, first loaded there. Until then it draws nothing.
  enum class Check : std::uint8_t { InPlace, Unasked, Asked, Ready, Refused };
  Check check = Check::InPlace;
  std::set<std::vector<FontVariation>> asked;  // instances being checked
  std::set<std::vector<FontVariation>> past;   // instances past the budget: default outlines
  std::map<std::vector<FontVariation>, std::unique_ptr<text_detail::FaceInstance>> instances;
  // The instance each asked set of variations came to, so that a layout's lookups neither read
  // the face's axes again nor allocate.
  std::map<std::vector<FontVariation>, text_detail::FaceInstance*> by_request;
};

}  // namespace gui::font_faces
