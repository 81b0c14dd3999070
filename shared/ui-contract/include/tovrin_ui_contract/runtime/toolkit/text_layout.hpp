#pragma once
// Text layout through the toolkit's per-viewport cache of laid-out text.

#include <gui/context.hpp>
#include <gui/shape.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace tovrin_ui_contract::runtime::toolkit::text_layout {

enum class Family : std::uint8_t { Proportional, Monospace, Named };

// One section of text on one line that never wraps.
struct OneLine {
  std::string text{};
  float size = 0.0F;
  Family family = Family::Proportional;
  std::string name{};              // for Family::Named
  std::optional<float> opsz{};     // the optical-size variation
};

// Lays the request out at the context's pixels per point; the section gets its family's row
// height at its size, rounded up to a whole point.
std::shared_ptr<const gui::Galley> layout(const gui::Context& ctx, OneLine request);

}  // namespace tovrin_ui_contract::runtime::toolkit::text_layout
