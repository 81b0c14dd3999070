#pragma once
// Fitting East Asian fallback faces into the row of the proportional base face: scaled so that
// their tallest and deepest sample glyphs stay inside it, and centred in it. The computation holds
// no toolkit type, so fuzzing builds it on its own.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "fonts/reader.hpp"

namespace gui {
struct FontData;
}  // namespace gui

namespace tovrin_ui_contract::fonts::stack::fit {

// Han in simplified and traditional forms, Hangul, kana with and without voicing marks, a
// Bopomofo letter and the corner brackets, which reach highest and lowest in most East Asian faces.
inline constexpr std::u32string_view SAMPLE = U"漢中國體鬱한뷁あぎアギㄅ「」";

// The vertical extent of outlines' control polygons, in font units with y up; starts at 0.
class Extent final : public reader::Pen {
 public:
  float top = 0.0F;
  float bottom = 0.0F;

  void move_to(float x, float y) override { point(x, y); }
  void line_to(float x, float y) override { point(x, y); }
  void quad_to(float cx, float cy, float x, float y) override {
    point(cx, cy);
    point(x, y);
  }
  void cubic_to(float c1x, float c1y, float c2x, float c2y, float x, float y) override {
    point(c1x, c1y);
    point(c2x, c2y);
    point(x, y);
  }
  void close() override {}

 private:
  void point(float /*x*/, float y) {
    if (std::isnan(y)) return;
    top = std::max(top, y);
    bottom = std::min(bottom, y);
  }
};

// The face settings the fitting reads and writes.
struct Settings {
  float scale = 1.0F;
  float y_offset_factor = 0.0F;
  float y_offset = 0.0F;
  bool on_baseline = true;
  friend bool operator==(const Settings&, const Settings&) = default;
};

struct FaceRef {
  std::span<const std::uint8_t> bytes{};
  std::uint32_t index = 0;
};

// The sample's extent in the face's outlines; (0, 0) when the face cannot be read.
Extent sample_extent(const reader::Face& face);

// The settings that fit `fitted` into the row of `base` (whose settings are `base_settings`); none
// when a face cannot be read or gives no usable scale, which leaves the face as it is.
std::optional<Settings> fitted(FaceRef base, const Settings& base_settings, FaceRef fitted);

// Fits the face's data into the base face's row; unchanged when `fitted` gives none.
void into_row(const gui::FontData& base, gui::FontData& fitted);

}  // namespace tovrin_ui_contract::fonts::stack::fit
