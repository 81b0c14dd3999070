#pragma once
// Between the fonts and the layout: faces as the shaper and rasteriser see them, reached under
// the fonts' lock.

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gui/fonts.hpp"
#include "gui/shape.hpp"

namespace gui::text_detail {

// One face at one set of variation coordinates. Instances of a face share its parsed tables: the
// shaper's face, and one rasteriser face set to an instance's coordinates when it draws a glyph.
struct FaceInstance {
  std::shared_ptr<const FontData> data;
  FontTweak tweak{};
  std::uint64_t serial = 0;  // never reused, unlike the address
  FT_Face ft = nullptr;      // the face's rasteriser, borrowed
  std::vector<FT_Fixed> coords{};  // design coordinates on every axis; empty for a face without axes
  std::vector<FT_Fixed>* ft_coords = nullptr;  // what the rasteriser is set to now
  std::uint64_t last_used = 0;  // the fonts' count of passes that laid text out
  hb_font_t* hb = nullptr;  // scaled to font units
  unsigned upem = 1000;
  float ascent = 0.8F;  // per unit of font size
  float descent = 0.2F;
  float line_gap = 0.0F;
  FaceInstance() = default;
  FaceInstance(const FaceInstance&) = delete;
  FaceInstance& operator=(const FaceInstance&) = delete;
  ~FaceInstance();
};

// Invalid sequences decode to U+FFFD, one per bad byte. `offsets` receives each character's byte
// offset, then the text's length.
std::vector<char32_t> decode_utf8(std::string_view s, std::vector<std::size_t>* offsets = nullptr);

struct Access {
  explicit Access(Fonts& fonts);
  std::optional<std::string> face_for(const FontFamily& family, char32_t c);
  const std::vector<std::string>& family_faces(const FontFamily& family);
  FaceInstance* instance(const std::string& name, const std::vector<FontVariation>& vars);
  void note_missing(const FontFamily& family, char32_t c);
  std::optional<AtlasGlyph> glyph(FaceInstance* face, std::uint32_t gid, float size_px);
  std::array<std::size_t, 2> atlas_size() const;
  TextureId atlas_id() const;
  void upload();
  std::uint64_t generation() const;

  Fonts::Impl& impl;
};

struct RowMetrics {
  float ascent = 0.0F;  // points
  float descent = 0.0F;
  float line_gap = 0.0F;
  float row_height = 0.0F;
};
RowMetrics row_metrics(const Fonts& fonts, const FontId& font, const std::vector<FontVariation>& vars, float ppp);

std::shared_ptr<const Galley> layout_galley(Fonts& fonts, Access& access, const LayoutJob& job, float ppp);

}  // namespace gui::text_detail
