#pragma once

#include <gui/headless.hpp>

#include <benchmark/benchmark.h>

#include <optional>

namespace tovrin_font_manager::bench {

// What the last frame sent to GL: Mesa's software driver spends its main-thread time per triangle.
inline void report_draws(benchmark::State& state, std::optional<gui::headless::Surface>& surface) {
  if (!surface) return;
  const auto drawn = surface->renderer().last_frame();
  state.counters["draws"] = static_cast<double>(drawn.draws);
  state.counters["vertices"] = static_cast<double>(drawn.vertices);
  state.counters["triangles"] = static_cast<double>(drawn.indices / 3);
}

}  // namespace tovrin_font_manager::bench
