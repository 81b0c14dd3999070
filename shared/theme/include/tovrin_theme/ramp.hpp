#pragma once
// The 12-step tone ramps that colour derivation draws from, and their step tables.

#include <array>
#include <ostream>

#include "tovrin_theme/color.hpp"

namespace tovrin_theme::ramp {

// OKLab lightness per slot: row 0 light mode, row 1 dark mode.
inline constexpr double STEP_LIGHTNESS[2][12] = {
    {0.992, 0.975, 0.95, 0.925, 0.895, 0.86, 0.81, 0.74, 0.62, 0.57, 0.48, 0.27},
    {0.16, 0.19, 0.24, 0.28, 0.32, 0.37, 0.44, 0.54, 0.62, 0.68, 0.8, 0.94},
};
// Chroma factors per slot.
inline constexpr double STEP_CHROMA[12] = {0.06, 0.15, 0.3, 0.42, 0.54, 0.66, 0.8, 0.92, 1.0, 0.98, 0.85, 0.45};

// Slot of a 1-based step, clamped into 1..12 (a step of 0 reads as 1).
constexpr std::size_t slot_of(unsigned step) { return step < 1 ? 0 : step > 12 ? 11 : step - 1; }
constexpr double step_lightness(bool dark, unsigned step) { return STEP_LIGHTNESS[dark ? 1 : 0][slot_of(step)]; }
constexpr double step_chroma(unsigned step) { return STEP_CHROMA[slot_of(step)]; }

// Slot 0 is nearest the mode's page background, slot 11 furthest; slot 8 is the seed's own tone.
struct Ramp {
  std::array<color::Rgba, 12> slots;

  // Chromatic ramps (accent and status seeds) keep the seed at slot 8 and stay at least 0.01
  // lightness per step from it; neutral ramps take the table's lightness with a faint chroma.
  static Ramp from_seed(color::Rgba seed, bool dark, bool chromatic);

  color::Rgba step(unsigned n) const { return slots[slot_of(n)]; }

  friend bool operator==(const Ramp&, const Ramp&) = default;
};
std::ostream& operator<<(std::ostream& os, const Ramp& r);

}  // namespace tovrin_theme::ramp
