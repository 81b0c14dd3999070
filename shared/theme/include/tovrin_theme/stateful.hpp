#pragma once
// The state bits by which stateful style values are keyed.

#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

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

// A style value with overrides keyed by flag masks; the style layer picks among them.
template <class T>
struct Stateful {
  T base;
  std::vector<std::pair<Flags, T>> overrides;
};

}  // namespace tovrin_theme::stateful
