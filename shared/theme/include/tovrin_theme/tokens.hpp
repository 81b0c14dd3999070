/*
 * Collects the separate token groups into Tokens, one plain value that can be copied, compared and
 * printed as a whole. Colours, sizes, text styles and timings come from the headers under tokens/,
 * while the shape and shadow records are defined here. The groups are independent except for
 * shadows: elevation() takes the shadow colour and the edge, so its result has to be worked out
 * again when either of them changes.
 */
#pragma once
// The complete resolved token set: colours, shapes, spacing, sizes, strokes, type, shadows, motion.

#include <array>
#include <cstdint>
#include <ostream>
#include <variant>

#include "tovrin_theme/color.hpp"
#include "tovrin_theme/detail/record.hpp"
#include "tovrin_theme/tokens/color.hpp"
#include "tovrin_theme/tokens/size.hpp"
#include "tovrin_theme/tokens/type_motion.hpp"

namespace tovrin_theme::tokens {

using tovrin_theme::color::Rgba;

// A radius of 999 or more is fully rounded ("full" in files).
inline constexpr float FULL_RADIUS = 999.0f;

struct RadiusSet {
  float sm = 0;
  float control = 0;
  float surface = 0;
  float window = 0;
  float panel = 0;
  float button = 0;
  float pill = 0;

  friend bool operator==(const RadiusSet&, const RadiusSet&) = default;
};
// The field list is written out by hand. A new radius missing here would still take part in the
// defaulted comparison but would not show in printed output.
TOVRIN_THEME_PRINTABLE(RadiusSet, sm, control, surface, window, panel, button, pill)

struct Edge {
  struct Flat {
    friend bool operator==(const Flat&, const Flat&) = default;
  };
  struct Bevel {
    Rgba light;
    Rgba dark;
    float width = 0;
    friend bool operator==(const Bevel&, const Bevel&) = default;
  };
  // Flat comes first, so a default-built Edge is flat. A Bevel of width 0 still counts as a bevel,
  // both for is_flat() and in comparison.
  std::variant<Flat, Bevel> kind;

  bool is_flat() const { return std::holds_alternative<Flat>(kind); }
  friend bool operator==(const Edge&, const Edge&) = default;
};
std::ostream& operator<<(std::ostream& os, const Edge& e);

enum class KnobShape : std::uint8_t { Round, Tab };
enum class WellShape : std::uint8_t { Square, Round };
enum class GripMark : std::uint8_t { Ticks, Dots, Bar };
// A scoped enum does not convert to a number by itself, so each needs its own stream operator to
// be printable inside a record.
std::ostream& operator<<(std::ostream& os, KnobShape v);
std::ostream& operator<<(std::ostream& os, WellShape v);
std::ostream& operator<<(std::ostream& os, GripMark v);

struct GripShape {
  GripMark mark = GripMark::Ticks;
  std::uint16_t count = 0;
  float length = 0;
  float width = 0;
  float gap = 0;

  friend bool operator==(const GripShape&, const GripShape&) = default;
};
TOVRIN_THEME_PRINTABLE(GripShape, mark, count, length, width, gap)

struct LocatorShape {
  float cell = 0;
  float square = 0;

  friend bool operator==(const LocatorShape&, const LocatorShape&) = default;
};
TOVRIN_THEME_PRINTABLE(LocatorShape, cell, square)

struct ShapeTokens {
  RadiusSet radius;
  Edge edge;
  KnobShape knob = KnobShape::Round;
  WellShape wells = WellShape::Square;
  GripShape grip;
  LocatorShape locator;

  friend bool operator==(const ShapeTokens&, const ShapeTokens&) = default;
};
TOVRIN_THEME_PRINTABLE(ShapeTokens, radius, edge, knob, wells, grip, locator)

struct Elevation {
  std::array<float, 2> offset{0, 0};
  float blur = 0;
  float spread = 0;
  float alpha = 0;  // the shadow's opacity, 0 to 1

  friend bool operator==(const Elevation&, const Elevation&) = default;
};
TOVRIN_THEME_PRINTABLE(Elevation, offset, blur, spread, alpha)

struct ElevationTokens {
  Elevation popup;
  Elevation floating;
  Elevation knob;

  friend bool operator==(const ElevationTokens&, const ElevationTokens&) = default;
};
TOVRIN_THEME_PRINTABLE(ElevationTokens, popup, floating, knob)

// The shadows: popup and floating take their opacity from the "surface.shadow" colour; a bevelled
// edge draws its own relief, so knobs then cast no shadow.
ElevationTokens elevation(Rgba shadow, const Edge& edge);

struct Tokens {
  // Within this namespace color:: means tokens::color, not tovrin_theme::color, which is why Rgba
  // is brought in above by its full name.
  color::ColorTokens color;
  ShapeTokens shape;
  size::SpaceTokens space;
  // From here on the class has a member called size, yet size:: still names the namespace, because
  // lookup before :: ignores data members.
  size::SizeTokens size;
  size::StrokeTokens stroke;
  type_motion::TypeTokens typography;
  ElevationTokens elevation;
  type_motion::MotionTokens motion;

  friend bool operator==(const Tokens&, const Tokens&) = default;
};
TOVRIN_THEME_PRINTABLE(Tokens, color, shape, space, size, stroke, typography, elevation, motion)

}  // namespace tovrin_theme::tokens
