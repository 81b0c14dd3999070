#include "fonts/stack/fit.hpp"

#include <algorithm>

namespace tovrin_ui_contract::fonts::stack::fit {

Extent sample_extent(const reader::Face& face) {
  Extent e;
  for (const char32_t c : SAMPLE) {
    if (const auto glyph = face.glyph_of(c); glyph != 0) (void)face.outline(glyph, e);
  }
  return e;
}

namespace {

// Ascent and row height per unit of size; none for a face without units per em.
struct UnitRow {
  float ascent;
  float height;
};

std::optional<UnitRow> unit_row(const reader::Face& face) {
  const auto m = face.metrics();
  if (m.units_per_em == 0) return std::nullopt;
  const float u = m.units_per_em;
  return UnitRow{m.ascent / u, (m.ascent - m.descent + m.line_gap) / u};
}

}  // namespace

std::optional<Settings> fitted(FaceRef base, const Settings& base_settings, FaceRef fitted) {
  const auto base_face = reader::Face::open(base.bytes, base.index);
  const auto b = base_face ? unit_row(*base_face) : std::nullopt;
  if (!b) return std::nullopt;
  const auto face = reader::Face::open(fitted.bytes, fitted.index);
  const auto f = face ? unit_row(*face) : std::nullopt;
  if (!f) return std::nullopt;
  const float a_b = b->ascent;
  const float h_b = b->height;
  const float a_f = f->ascent;
  const float h_f = f->height;
  const float uf = face->metrics().units_per_em;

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
