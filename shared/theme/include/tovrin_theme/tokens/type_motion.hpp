#pragma once
// Text styles and animation timings of a resolved theme.

#include <cstdint>
#include <ostream>

#include "tovrin_theme/detail/record.hpp"
#include "tovrin_theme/scale.hpp"

namespace tovrin_theme::tokens::type_motion {

using scale::Easing;

// Written "ui", "ui_semibold" and "mono" in size-set files.
enum class FontSlot : std::uint8_t { Ui, UiSemibold, Mono };
std::ostream& operator<<(std::ostream& os, FontSlot f);

struct TypeStyle {
  float size = 0;
  float line_height = 0;
  FontSlot font = FontSlot::Ui;

  friend bool operator==(const TypeStyle&, const TypeStyle&) = default;
};
TOVRIN_THEME_PRINTABLE(TypeStyle, size, line_height, font)

struct TypeTokens {
  TypeStyle caption;
  TypeStyle label;
  TypeStyle body;
  TypeStyle body_strong;
  TypeStyle title;
  TypeStyle heading;
  TypeStyle body_large;
  TypeStyle mono;
  TypeStyle display;

  friend bool operator==(const TypeTokens&, const TypeTokens&) = default;
};
TOVRIN_THEME_PRINTABLE(TypeTokens, caption, label, body, body_strong, title, heading, body_large, mono, display)

// Each style's size and line height times the app's size factor, to the nearest half point.
TypeTokens scaled(const TypeTokens& base, double factor);

struct Motion {
  std::uint32_t millis = 0;
  Easing easing = Easing::Standard;

  friend bool operator==(const Motion&, const Motion&) = default;
};
TOVRIN_THEME_PRINTABLE(Motion, millis, easing)

struct MotionTokens {
  Motion hover;
  Motion open;
  Motion move;
  Motion caret;
  Motion outline;
  std::uint32_t slide = 0;
  bool reduced = false;

  friend bool operator==(const MotionTokens&, const MotionTokens&) = default;
};
TOVRIN_THEME_PRINTABLE(MotionTokens, hover, open, move, caret, outline, slide, reduced)

// The fixed timings; with `reduced` every duration is 0 and the easings stay.
MotionTokens motion(bool reduced);

}  // namespace tovrin_theme::tokens::type_motion
