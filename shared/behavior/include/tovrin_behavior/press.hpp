#pragma once
// The pointer events of a pass and the button state they carry.

#include <cstdint>
#include <optional>
#include <variant>

#include "tovrin_behavior/geom.hpp"
#include "tovrin_keymap/chord.hpp"

namespace tovrin_behavior::press {

enum class PointerButton : std::uint8_t { Primary, Secondary, Middle, Extra1, Extra2 };

// Bit n stands for PointerButton n.
struct Buttons {
  std::uint8_t bits = 0;

  static constexpr Buttons of(PointerButton b) { return {static_cast<std::uint8_t>(1U << static_cast<unsigned>(b))}; }
  constexpr bool contains(PointerButton b) const { return (bits & of(b).bits) != 0; }
  constexpr bool empty() const { return bits == 0; }
  constexpr void insert(PointerButton b) { bits = static_cast<std::uint8_t>(bits | of(b).bits); }
  constexpr void remove(PointerButton b) { bits = static_cast<std::uint8_t>(bits & ~of(b).bits); }
  friend constexpr bool operator==(Buttons, Buttons) = default;
};

// The newest pen sample of a pass.
struct PointerSample {
  float pressure = 0.0F;
  geom::Vec2 tilt;
  float twist = 0.0F;
  friend bool operator==(const PointerSample&, const PointerSample&) = default;
};

struct PressStart {
  geom::Pos2 pos;
  double time = 0.0;  // seconds
  std::uint32_t clicks = 1;
  PointerButton button = PointerButton::Primary;
  friend bool operator==(const PressStart&, const PressStart&) = default;
};

// Why a held press was cancelled.
struct PressCancel {
  static constexpr std::uint8_t KEY_ROUTING = 0;  // the key routing cancelled the held press (Escape)
  static constexpr std::uint8_t DRAG_OR_PLATFORM = 1;
  static constexpr std::uint8_t SOURCE_CANCELLED = 3;
  static constexpr std::uint8_t SECOND_TOUCH = 5;
  std::uint8_t reason = KEY_ROUTING;
  friend bool operator==(PressCancel, PressCancel) = default;
};

struct PointerEvent {
  // Samples carry a position and optional pen data.
  struct Moved {
    geom::Pos2 pos;
    std::optional<PointerSample> pen;
    friend bool operator==(const Moved&, const Moved&) = default;
  };
  struct Hovered {
    geom::Pos2 pos;
    std::optional<PointerSample> pen;
    friend bool operator==(const Hovered&, const Hovered&) = default;
  };
  struct Dragged {
    geom::Pos2 pos;
    std::optional<PointerSample> pen;
    friend bool operator==(const Dragged&, const Dragged&) = default;
  };
  struct Pressed {
    geom::Pos2 pos;
    double time = 0.0;  // seconds
    std::uint32_t clicks = 1;
    PointerButton button = PointerButton::Primary;
    tovrin_keymap::chord::Mods mods;
    friend bool operator==(const Pressed&, const Pressed&) = default;
  };
  struct Released {
    geom::Pos2 pos;
    PointerButton button = PointerButton::Primary;
    friend bool operator==(const Released&, const Released&) = default;
  };
  // The pointer left.
  struct Gone { friend bool operator==(Gone, Gone) = default; };

  std::variant<Moved, Hovered, Dragged, Pressed, Released, Gone> kind;
  friend bool operator==(const PointerEvent&, const PointerEvent&) = default;
};

}  // namespace tovrin_behavior::press
