#pragma once
// Between the fonts and the layout: faces as the shaper and rasteriser see them, reached under
// the fonts' lock.

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tovrin_utf8/decode.hpp>

#include "gui/fonts.hpp"
#include "gui/shape.hpp"

namespace gui::font_raster {
class FaceWork;
}

namespace gui::text_detail {

// One face at one set of variation coordinates. Instances of a face share its parsed tables: the
// shaper's face, and one rasteriser face set to an instance's coordinates when it draws a glyph.
//
// An instance of a face measured apart has a rasteriser of its own, made and first loaded at its
// coordinates by the fonts' checks.
struct FaceInstance {
  std::shared_ptr<const FontData> data;
  FontTweak tweak{};
  std::uint64_t serial = 0;  // never reused, unlike the address
  FT_Face ft = nullptr;      // the face's rasteriser, borrowed unless `own_ft`
  std::vector<FT_Fixed> coords{};  // design coordinates on every axis; empty for a face without axes
  std::vector<FT_Fixed>* ft_coords = nullptr;  // what the rasteriser is set to now
  std::shared_ptr<font_raster::FaceWork> work;  // what the face's glyph loads may cost
  // A rasteriser of its own, done under the lock its library makes and does faces under.
  bool own_ft = false;
  std::mutex* library = nullptr;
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

// Invalid sequences decode to U+FFFD, one per maximal ill-formed part. `offsets` receives each
// character's byte offset, then the text's length. Written over `out` and `offsets`, keeping their room.
template <class Chars, class Offsets>
void decode_utf8_into(std::string_view s, Chars& out, Offsets* offsets) {
  out.clear();
  out.reserve(s.size());
  if (offsets != nullptr) {
    offsets->clear();
    offsets->reserve(s.size() + 1);
  }
  for (std::size_t i = 0; i < s.size();) {
    const tovrin_utf8::Decoded d = tovrin_utf8::decode(s, i);
    if (offsets != nullptr) offsets->push_back(i);
    out.push_back(d.value);
    i += d.length;
  }
  if (offsets != nullptr) offsets->push_back(s.size());
}
std::vector<char32_t> decode_utf8(std::string_view s, std::vector<std::size_t>* offsets = nullptr);

// The instance a character is drawn with, if any; `waiting` when a face that covers it is still
// being checked (the character is not missing then).
struct Drawing {
  FaceInstance* face = nullptr;
  bool waiting = false;
};

struct Access {
  explicit Access(Fonts& fonts);
  std::optional<std::string> face_for(const FontFamily& family, char32_t c);
  Drawing instance_for(const FontFamily& family, char32_t c, const std::vector<FontVariation>& vars);
  const std::vector<std::string>& family_faces(const FontFamily& family);
  FaceInstance* instance(const std::string& name, const std::vector<FontVariation>& vars);
  void note_missing(const FontFamily& family, char32_t c);
  std::optional<AtlasGlyph> glyph(FaceInstance* face, std::uint32_t gid, float size_px);
  std::array<std::size_t, 2> atlas_size() const;
  TextureId atlas_id() const;
  // None until a colour glyph was drawn.
  std::optional<TextureId> color_atlas_id() const;
  void upload();
  // Changes whenever faces, family lists or the atlas layout change: laid-out rows are stale.
  std::uint64_t generation() const;
  // What layouts found still being checked, and the checks answered (see Galley::waiting).
  std::uint64_t waits() const;
  std::uint64_t answers() const;

  Fonts::Impl& impl;
};

struct RowMetrics {
  float ascent = 0.0F;  // points
  float descent = 0.0F;
  float line_gap = 0.0F;
  float row_height = 0.0F;
};
RowMetrics row_metrics(const Fonts& fonts, const FontId& font, const std::vector<FontVariation>& vars, float ppp);

// A layout that can stop after a paragraph and go on in a later call, under the fonts' lock each time:
// a long text laid out a piece at a time. The rows laid out before a call hold texture coordinates of
// the atlas as it was: when its generation changes, the builder starts over.
class GalleyBuilder {
 public:
  GalleyBuilder(std::shared_ptr<const LayoutJob> job, float ppp);
  ~GalleyBuilder();
  GalleyBuilder(const GalleyBuilder&) = delete;
  GalleyBuilder& operator=(const GalleyBuilder&) = delete;

  // Lays paragraphs out until the text ends or, after a paragraph, the clock reaches `until`; true
  // once the text is laid out whole. A text whose rows a later one can still move (a row cap, an
  // alignment to the widest row) is laid out whole in one call.
  bool run(Fonts& fonts, Access& access, std::optional<std::chrono::steady_clock::time_point> until);
  bool whole() const;
  const LayoutJob& job() const;
  void restart();
  // The rows placed so far, as a galley of the text they hold (no job).
  std::shared_ptr<const Galley> so_far() const;
  // The galley of the whole text, once `run` answered true; the builder is spent.
  std::shared_ptr<const Galley> finish();

  std::uint64_t generation = 0;  // the fonts' generation its rows were laid out under
  bool waited = false;           // a row found a face still being checked
  std::uint64_t answered = 0;    // the fonts' checks answered when its first row was laid out

 private:
  struct State;
  std::unique_ptr<State> state_;
};

std::shared_ptr<const Galley> layout_galley(Fonts& fonts, Access& access, const LayoutJob& job, float ppp);

}  // namespace gui::text_detail
