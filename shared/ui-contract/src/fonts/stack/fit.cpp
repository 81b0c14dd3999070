#include "tovrin_ui_contract/fonts/stack/fit.hpp"

#include <algorithm>

namespace tovrin_ui_contract::fonts::stack::fit {

Extent sample_extent(const reader::Face& face) {
  Extent e;
  for (const char32_t c : SAMPLE) {
    if (const auto glyph = face.glyph_of(c); glyph != 0) (void)face.outline(glyph, e);
  }
  return e;
}

std::optional<Settings> fitted(FaceRef base, const Settings& base_settings, FaceRef fitted) {
  const auto base_face = reader::Face::open(base.bytes, base.index);
  if (!base_face) return std::nullopt;
  const auto bm = base_face->metrics();
  if (bm.units_per_em == 0) return std::nullopt;
  const float ub = bm.units_per_em;
  const float a_b = bm.ascent / ub;
  const float h_b = (bm.ascent - bm.descent + bm.line_gap) / ub;

  const auto face = reader::Face::open(fitted.bytes, fitted.index);
  if (!face) return std::nullopt;
  const auto fm = face->metrics();
  if (fm.units_per_em == 0) return std::nullopt;
  const float uf = fm.units_per_em;
  const float a_f = fm.ascent / uf;
  const float h_f = (fm.ascent - fm.descent + fm.line_gap) / uf;

  const Extent sample = sample_extent(*face);
  const float t = sample.top / uf;
  const float d = -sample.bottom / uf;

  const float a = a_b * base_settings.scale;
  const float h = h_b * base_settings.scale;

  float s = 1.0F;
  if (a < t) s = std::min(a / t, 1.0F);
  // The depth fits in the room the base row leaves below its baseline; a base face with no such
  // room (or a sample with no depth) leaves the scale to the height alone.
  if (h - a > 0.0F && d > 0.0F && h - a < d) s = std::min((h - a) / d, s);
  if (!std::isfinite(s) || s <= 0.0F) return std::nullopt;

  Settings out;
  out.on_baseline = false;
  out.scale = s;
  out.y_offset_factor = (base_settings.scale * base_settings.y_offset_factor + a - (a_f * s + (h - h_f * s) * 0.5F)) / s;
  out.y_offset = base_settings.y_offset;
  if (!std::isfinite(out.y_offset_factor)) return std::nullopt;
  return out;
}

}  // namespace tovrin_ui_contract::fonts::stack::fit
