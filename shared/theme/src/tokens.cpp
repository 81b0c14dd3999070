/*
 * Prints edges, shapes and font slots by name and builds the elevation, type and motion tokens
 * from a few inputs. The builders keep no state: elevation() depends on the shadow's alpha and the
 * edge, scaled() on a base set and a factor, and motion() on the reduced flag.
 */
#include "tovrin_theme/tokens.hpp"

#include <cmath>

namespace tovrin_theme::tokens {

std::ostream& operator<<(std::ostream& os, const Edge& e) {
  if (e.is_flat()) return os << "Flat";
  const auto& b = std::get<Edge::Bevel>(e.kind);
  return detail::RecordPrinter(os, "Bevel").field("light", b.light).field("dark", b.dark).field("width", b.width).finish();
}

std::ostream& operator<<(std::ostream& os, KnobShape v) { return os << (v == KnobShape::Round ? "Round" : "Tab"); }

std::ostream& operator<<(std::ostream& os, WellShape v) { return os << (v == WellShape::Square ? "Square" : "Round"); }

std::ostream& operator<<(std::ostream& os, GripMark v) {
  switch (v) {
    case GripMark::Ticks:
      return os << "Ticks";
    case GripMark::Dots:
      return os << "Dots";
    case GripMark::Bar:
      return os << "Bar";
  }
  return os << "GripMark(" << static_cast<int>(v) << ')';
}

// Only the alpha of shadow is used, turned from a byte into 0 to 1. The knob ignores it: a flat
// edge gets a fixed alpha of 90/255, and a bevel gets an all-zero elevation.
ElevationTokens elevation(Rgba shadow, const Edge& edge) {
  float alpha = static_cast<float>(shadow.a()) / 255.0f;
  ElevationTokens out;
  out.popup = Elevation{{0, 6}, 20, 0, alpha};
  out.floating = Elevation{{0, 10}, 32, 0, alpha};
  out.knob = edge.is_flat() ? Elevation{{0, 1}, 0, 0.5f, 90.0f / 255.0f} : Elevation{{0, 0}, 0, 0, 0};
  return out;
}

namespace type_motion {

std::ostream& operator<<(std::ostream& os, FontSlot f) {
  switch (f) {
    case FontSlot::Ui:
      return os << "Ui";
    case FontSlot::UiSemibold:
      return os << "UiSemibold";
    case FontSlot::Mono:
      return os << "Mono";
  }
  return os << "FontSlot(" << static_cast<int>(f) << ')';
}

namespace {

float half_points(float value, double factor) {
  // Rounds to the nearest half point: 13 at a factor of 1.1 gives 28.6, which rounds to 29 and
  // halves to 14.5.
  return static_cast<float>(std::round(2.0 * static_cast<double>(value) * factor) / 2.0);
}

TypeStyle scaled_style(TypeStyle s, double factor) {
  return TypeStyle{half_points(s.size, factor), half_points(s.line_height, factor), s.font};
}

}  // namespace

// The styles are passed by position and share one type, so a swapped pair would still compile.
TypeTokens scaled(const TypeTokens& b, double factor) {
  return TypeTokens{
      scaled_style(b.caption, factor), scaled_style(b.label, factor),      scaled_style(b.body, factor),
      scaled_style(b.body_strong, factor), scaled_style(b.title, factor),  scaled_style(b.heading, factor),
      scaled_style(b.body_large, factor), scaled_style(b.mono, factor),    scaled_style(b.display, factor),
  };
}

MotionTokens motion(bool reduced) {
  // Reduced motion zeroes the durations only; the easings and the 14 stay as they are.
  auto ms = [&](std::uint32_t v) { return reduced ? 0u : v; };
  return MotionTokens{
      Motion{ms(80), Easing::Standard}, Motion{ms(150), Easing::Standard}, Motion{ms(150), Easing::Standard},
      Motion{ms(100), Easing::Enter},   Motion{ms(120), Easing::Standard}, 14,
      reduced,
  };
}

}  // namespace type_motion

}  // namespace tovrin_theme::tokens
