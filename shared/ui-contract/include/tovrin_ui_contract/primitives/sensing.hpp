#pragma once
// Part sensing, as the pointer runtime meets it: the open-press test it registers as the press
// probe, and what its outcome reads of the pass's hover answer for one root.

#include <gui/id.hpp>

#include <cstdint>
#include <optional>

#include <tovrin_behavior/part.hpp>
#include <tovrin_behavior/sense.hpp>

namespace gui {
class Context;
}  // namespace gui

namespace tovrin_ui_contract::primitives::sensing {

// One winning part under the pointer.
struct HoverPart {
  std::optional<tovrin_behavior::part::PartRef> part{};
  std::uint64_t owner = 0;
  tovrin_behavior::sense::Sense sense{};
  std::uint8_t local = 0;
  friend bool operator==(const HoverPart&, const HoverPart&) = default;
};

struct Hovered {
  std::optional<HoverPart> press_or_drag{};  // the press winner first, else the drag winner
  std::optional<HoverPart> passive{};
  bool under = false;     // the root has a shape under the pointer
  bool captured = false;  // a press is captured: hover answers hold back
  friend bool operator==(const Hovered&, const Hovered&) = default;
};

// Some component sensed in the viewport still has an open press. No arena is kept yet: none has.
bool any_press_open(const gui::Context& ctx, gui::ViewportId viewport);

}  // namespace tovrin_ui_contract::primitives::sensing
