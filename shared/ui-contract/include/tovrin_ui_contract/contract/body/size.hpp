#pragma once
// Small geometry of container bodies: token steps, 1/32-point rounding, the measuring facts of the
// environment, and the limits that moving and resizing a window-like body obey.

#include <gui/geometry.hpp>

#include <array>
#include <cstdint>
#include <optional>

#include "tovrin_ui_contract/runtime/env/values.hpp"

namespace tovrin_theme::tokens {
struct Tokens;
}  // namespace tovrin_theme::tokens

namespace tovrin_ui_contract::contract::body::size {

using Tokens = tovrin_theme::tokens::Tokens;

// Each coordinate to the nearest 1/32 point, halves away from zero.
float round32(float v);
gui::Rect round32(gui::Rect r);

// A value of the 0..14 gap scale; 0 for steps beyond it.
float gap_token(const Tokens& tokens, std::uint8_t step);
// A padding step: 0 none, 2..5 the pad tokens, 6 2.5 x roomy, any other the tight gap.
float pad_token(const Tokens& tokens, std::uint8_t step);
// A gutter choice: 0 none, 2..5 size tokens, 6 2.5 x choice 5, 1 and above 6 the base gap.
float gutter_token(const Tokens& tokens, std::uint8_t choice);

// The environment facts a body's measure depends on.
struct EnvFacts {
  std::array<std::optional<float>, 4> floats{};
  std::optional<runtime::env::values::RowLine> row_line{};
  std::array<std::uint64_t, 3> values{};
  std::array<std::uint8_t, 9> bytes{};

  // Optional floats compare as numbers: a NaN on either side never equals.
  friend bool operator==(const EnvFacts&, const EnvFacts&) = default;
};

// What moving and resizing obey. A NaN bound or size is ignored.
struct Limits {
  std::optional<gui::Rect> bounds{};
  gui::Vec2 least{};
  gui::Vec2 most{INFINITY, INFINITY};

  // Moved by the offset, kept inside the bounds with the start edges winning.
  static gui::Rect moved(const Limits& limits, gui::Rect rect, gui::Vec2 offset);
  // The edges named by (dx, dy) (-1 start, 1 end, 0 stays) moved by the offset, within the sizes
  // and the bounds; the least size wins over both.
  static gui::Rect resized(const Limits& limits, gui::Rect rect, int dx, int dy, gui::Vec2 offset);
};

}  // namespace tovrin_ui_contract::contract::body::size
