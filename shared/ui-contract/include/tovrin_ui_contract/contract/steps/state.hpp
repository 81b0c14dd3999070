#pragma once
// The state step's records: the hover and animation channels a component keeps between passes.

#include <array>
#include <cstdint>

#include <tovrin_keymap/chord.hpp>

namespace tovrin_ui_contract::contract {
struct CxCore;
}  // namespace tovrin_ui_contract::contract

namespace tovrin_ui_contract::contract::steps::state {

// One animated amount: where it started, from and toward what, and where it is now.
struct Channel {
  double start = 0.0;
  float from = 0.0F;
  float target = 0.0F;
  float current = 0.0F;
  friend bool operator==(const Channel&, const Channel&) = default;
};

// What the state step keeps of a shown component (hover, press and on channels, in this order).
struct ShownState {
  bool animating = false;
  std::array<Channel, 3> channels{};
  bool hovered = false;
  bool focus_visible = false;
  bool clicked_hovered = false;
  friend bool operator==(const ShownState&, const ShownState&) = default;
};

// Asks for a key claim of the component in this pass (kind, chord); the state step registers the
// claims in the order asked.
void claim_key(CxCore& core, std::uint8_t kind, tovrin_keymap::chord::Chord chord);

// Moves one channel toward its target at `now`; `duration` in seconds, 0 jumps.
template <class Ease>
void advance(Channel& c, float target, double now, double duration, Ease ease) {
  if (target != c.target) {
    c.start = now;
    c.from = c.current;
    c.target = target;
  }
  const double t = duration <= 0.0 ? 1.0 : (now - c.start) / duration;
  c.current = t >= 1.0 ? c.target : c.from + (c.target - c.from) * static_cast<float>(ease(t < 0.0 ? 0.0 : t));
}

}  // namespace tovrin_ui_contract::contract::steps::state
