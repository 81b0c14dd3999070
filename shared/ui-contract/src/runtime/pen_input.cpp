/*
 * Stores the context's pen source and hands out copies of it, and turns pen samples into bounded
 * values or into the pointer sample used for presses.
 */
#include "tovrin_ui_contract/runtime/pen_input.hpp"

#include <cmath>
#include <utility>

namespace tovrin_ui_contract::runtime::pen {

void install(const gui::Context& ctx, std::optional<PenSource> source) {
  // The old handle leaves the part here and is dropped after the borrow.
  std::optional<PenSource> old = pass_state::with<InstalledPen>(ctx, [&](InstalledPen& p) noexcept {
    return std::exchange(p.source, std::move(source));
  });
}

std::optional<PenSource> source(const gui::Context& ctx) {
  return pass_state::with<InstalledPen>(ctx, [](InstalledPen& p) noexcept { return p.source; });
}

}  // namespace tovrin_ui_contract::runtime::pen

namespace tovrin_ui_contract::runtime::pen {

namespace {

// NaN fails both comparisons and would pass through, so clamped tests for it first.
float clamp_unit(float v) { return v < 0.0F ? 0.0F : (v > 1.0F ? 1.0F : v); }
float clamp_tilt(float v) {
  if (!std::isfinite(v)) return 0.0F;
  return v < -HALF_PI ? -HALF_PI : (v > HALF_PI ? HALF_PI : v);
}

}  // namespace

// Unreadable values get neutral ones: a NaN level becomes 0, but a NaN pressure becomes 1, full
// pressure. Infinite levels and pressures go to the nearer bound. A finite rotation is kept
// without wrapping.
PenSample PenSample::clamped() const {
  PenSample out = *this;
  out.level = std::isnan(level) ? 0.0F : clamp_unit(level);
  out.pressure = std::isnan(pressure) ? 1.0F : clamp_unit(pressure);
  out.tilt = {clamp_tilt(tilt.x), clamp_tilt(tilt.y)};
  out.rotation = std::isfinite(rotation) ? rotation : 0.0F;
  return out;
}

// Copies the values as they are; clamping is a separate step.
tovrin_behavior::press::PointerSample PenSample::pointer_sample() const {
  return {.pressure = pressure, .tilt = tilt, .twist = rotation};
}

}  // namespace tovrin_ui_contract::runtime::pen
