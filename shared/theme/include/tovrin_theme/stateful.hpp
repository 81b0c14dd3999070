#pragma once
// The state bits by which stateful style values are keyed.

#include <array>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <absl/container/inlined_vector.h>

#include "tovrin_theme/state.hpp"

namespace tovrin_theme::stateful {

struct Flags {
  std::uint32_t bits = 0;

  static constexpr std::uint32_t SELECTED = 0x1;
  static constexpr std::uint32_t CHECKED = 0x2;
  static constexpr std::uint32_t MIXED = 0x4;
  static constexpr std::uint32_t EXPANDED = 0x8;
  static constexpr std::uint32_t OPEN = 0x10;
  static constexpr std::uint32_t INVALID = 0x20;
  static constexpr std::uint32_t WARN = 0x40;
  static constexpr std::uint32_t BUSY = 0x80;
  static constexpr std::uint32_t READ_ONLY = 0x100;
  static constexpr std::uint32_t FOCUSED = 0x200;
  static constexpr std::uint32_t FOCUS_VISIBLE = 0x400;
  static constexpr std::uint32_t DRAGGING = 0x800;
  static constexpr std::uint32_t DROP_TARGET = 0x1000;
  static constexpr std::uint32_t EMPHASIZED = 0x2000;
  static constexpr std::uint32_t LEAD = 0x4000;
  static constexpr std::uint32_t CURRENT = 0x8000;

  constexpr bool contains(Flags other) const { return (bits & other.bits) == other.bits; }
  friend constexpr Flags operator|(Flags a, Flags b) { return Flags{a.bits | b.bits}; }
  friend constexpr bool operator==(Flags, Flags) = default;

  // The set names joined by " | ", unnamed bits after them as one "0x" number; "" when empty.
  std::string text() const;
};
// Flags(SELECTED | FOCUSED); an empty set prints Flags(0x0).
std::ostream& operator<<(std::ostream& os, Flags f);

// How a value of T is mixed between two states; specialised per value type (colour types live
// with their users).
template <class T>
struct Lerp;

template <>
struct Lerp<float> {
  static float mix(float p, float q, float t) { return p * (1.0F - t) + q * t; }
};

// How far a component is into hover, press and its "on" side, each 0 to 1 (animated by it).
struct Mix {
  float hover = 0.0F;
  float press = 0.0F;
  float on = 0.0F;
  friend bool operator==(const Mix&, const Mix&) = default;
};

inline constexpr State STATE_PRESSED = State::Pressed;
inline constexpr State STATE_DISABLED = State::Disabled;

// A style value per interaction state, with flag-mask overrides and an optional second set for the
// "on" side of a transition (selected, checked). Copies are deep.
template <class T>
struct Stateful {
  T rest{};
  T hover{};
  T pressed{};
  T disabled{};
  absl::InlinedVector<std::pair<Flags, T>, 2> overrides{};
  // rest, hover, pressed, disabled of the "on" side
  std::optional<std::array<T, 4>> on{};

  static Stateful all(T v) { return Stateful{v, v, v, v, {}, {}}; }

  // Disabled wins over everything; then the first override whose non-empty mask the flags hold;
  // then rest mixed towards hover, then towards pressed, and across to the on side.
  T resolve(State state, Flags flags, Mix mix) const {
    using L = Lerp<T>;
    if (state == STATE_DISABLED) return on ? L::mix(disabled, (*on)[3], mix.on) : disabled;
    for (const auto& [mask, value] : overrides) {
      if (mask.bits != 0 && flags.contains(mask)) return value;
    }
    const T off = L::mix(L::mix(rest, hover, mix.hover), pressed, mix.press);
    if (!on) return off;
    const T lit = L::mix(L::mix((*on)[0], (*on)[1], mix.hover), (*on)[2], mix.press);
    return L::mix(off, lit, mix.on);
  }

  friend bool operator==(const Stateful&, const Stateful&) = default;
};

}  // namespace tovrin_theme::stateful
