/*
 * Packs a set of input flags into one 32-bit word and treats it as a set: | joins, & intersects
 * and - removes. The flag constants are declared inside the struct and get their values after it,
 * where the type is complete, so they still work in constant expressions. The formatter wraps
 * to_text for fmt output.
 */
#pragma once
// What a part senses from the pointer and the keyboard.

#include <cstdint>
#include <string>

#include <fmt/format.h>

namespace tovrin_behavior::sense {

struct Sense {
  std::uint32_t bits = 0;

  static const Sense HOVER;
  static const Sense CLICK;
  static const Sense DRAG;
  static const Sense FOCUS;
  static const Sense WHEEL;
  static const Sense KEEP_FOCUS;
  static const Sense TAKE_FOCUS;
  static const Sense WHEEL_X;
  static const Sense MIDDLE_CLICK;
  static const Sense WHEEL_Y;
  static const Sense WHEEL_ZOOM;
  static const Sense CONTEXT_CLICK;
  static const Sense SURFACE;
  static const Sense PICKS_ITEM;
  static const Sense SETS_ON_PRESS;
  static const Sense WHEEL_ZOOMS_VIEW;
  static const Sense FOLLOWS_IN_SLOP;
  static const Sense PASSES_DRAG;

  constexpr bool empty() const { return bits == 0; }
  // Needs every bit of `other`: CLICK | DRAG (0x6) does not contain CLICK | FOCUS (0xA), though
  // the two intersect in 0x2. An empty `other` is contained in any set but intersects none.
  constexpr bool contains(Sense other) const { return (bits & other.bits) == other.bits; }
  constexpr bool intersects(Sense other) const { return (bits & other.bits) != 0; }

  friend constexpr Sense operator|(Sense a, Sense b) { return {a.bits | b.bits}; }
  friend constexpr Sense operator&(Sense a, Sense b) { return {a.bits & b.bits}; }
  // Bits of `b` that `a` lacks are ignored: 0x6 - 0xA leaves 0x4.
  friend constexpr Sense operator-(Sense a, Sense b) { return {a.bits & ~b.bits}; }
  constexpr Sense& operator|=(Sense o) { bits |= o.bits; return *this; }
  friend constexpr bool operator==(Sense, Sense) = default;

  // Set flag names joined by " | ", unnamed bits as one "0x…" remainder; no bits give "".
  std::string to_text() const;
};

// Each flag owns one distinct bit, so a new one needs an unused bit. WHEEL_X and WHEEL_Y do not
// include WHEEL; a test for one says nothing about the others.
inline constexpr Sense Sense::HOVER{0x1};
inline constexpr Sense Sense::CLICK{0x2};
inline constexpr Sense Sense::DRAG{0x4};
inline constexpr Sense Sense::FOCUS{0x8};
inline constexpr Sense Sense::WHEEL{0x10};
inline constexpr Sense Sense::KEEP_FOCUS{0x20};
inline constexpr Sense Sense::TAKE_FOCUS{0x40};
inline constexpr Sense Sense::WHEEL_X{0x80};
inline constexpr Sense Sense::MIDDLE_CLICK{0x100};
inline constexpr Sense Sense::WHEEL_Y{0x200};
inline constexpr Sense Sense::WHEEL_ZOOM{0x400};
inline constexpr Sense Sense::CONTEXT_CLICK{0x800};
inline constexpr Sense Sense::SURFACE{0x1000};
inline constexpr Sense Sense::PICKS_ITEM{0x2000};
inline constexpr Sense Sense::SETS_ON_PRESS{0x4000};
inline constexpr Sense Sense::WHEEL_ZOOMS_VIEW{0x8000};
inline constexpr Sense Sense::FOLLOWS_IN_SLOP{0x10000};
inline constexpr Sense Sense::PASSES_DRAG{0x20000};

}  // namespace tovrin_behavior::sense

template <>
struct fmt::formatter<tovrin_behavior::sense::Sense> : fmt::formatter<std::string_view> {
  auto format(tovrin_behavior::sense::Sense s, format_context& ctx) const {
    // to_text gives "" for no bits, so the empty set is written as 0x0 here.
    return fmt::format_to(ctx.out(), "Sense({})", s.empty() ? std::string("0x0") : s.to_text());
  }
};
