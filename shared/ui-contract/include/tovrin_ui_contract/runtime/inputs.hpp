#pragma once
// Input generations: per viewport, one counter per kind of input that goes up each time that input
// changes. A kind's last value is kept boxed and compared by its own type's `==`, so a value that
// never equals itself (a NaN position) counts a change every time.

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "tovrin_ui_contract/runtime/any_box.hpp"

namespace gui {
class Context;
}  // namespace gui

namespace tovrin_ui_contract::runtime::inputs {

// The kinds this system observes or bumps; the store has room for 14 (0 to 13).
enum class Kind : std::uint8_t {
  Modifiers = 0,  // tovrin_keymap::chord::Mods
  Pointer = 1,    // position, held buttons, press origin, pressed flag
  Presses = 2,
  Shell = 4,      // window shell facts with the safe rectangle
  Layout = 5,     // keyboard layout
  Commands = 6,   // the command board's states and queues
  Escapes = 9,    // the Escape presses an overlay's dismissal reads
  Overlays = 10,  // the previous pass's list of overlays
  Rename = 12,    // list rename requests
};
inline constexpr std::size_t KIND_COUNT = 14;

struct Generation {
  AnyBox last{};
  std::uint64_t count = 0;
};

// The element of a per-viewport store kept in a per-context service.
struct Generations {
  std::array<Generation, KIND_COUNT> kinds{};

  Generation& operator[](Kind kind) { return kinds.at(static_cast<std::size_t>(kind)); }
};

namespace detail {
// The new value of an observation, offered to the kind's slot without boxing it first.
struct Offer {
  void* value;
  bool (*equals_last)(const AnyBox& last, const void* value);
  void (*store)(AnyBox& last, void* value);
};
void observe(const gui::Context& ctx, Kind kind, const Offer& offer);
}  // namespace detail

// Records the kind's current value in the current viewport: a value equal to the last one changes
// nothing, a different one (or one of another type) counts a change, the first one counts none.
template <std::equality_comparable T>
void observe(const gui::Context& ctx, Kind kind, T value) {
  const detail::Offer offer{
      &value,
      [](const AnyBox& last, const void* v) {
        const T* held = last.get<T>();
        return held != nullptr && *held == *static_cast<const T*>(v);
      },
      [](AnyBox& last, void* v) { last.set(std::move(*static_cast<T*>(v))); },
  };
  detail::observe(ctx, kind, offer);
}

// Counts a change of the kind in the current viewport, without a value.
void bump(const gui::Context& ctx, Kind kind);

}  // namespace tovrin_ui_contract::runtime::inputs
