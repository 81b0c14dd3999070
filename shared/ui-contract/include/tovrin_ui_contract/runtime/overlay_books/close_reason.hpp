#pragma once
// Why an overlay closed, on its own so that what only carries a reason need not include the books.

#include <cstdint>

namespace tovrin_ui_contract::runtime::overlay {

// Why an overlay closed; an absent reason is none. 5 is not produced.
enum class CloseReason : std::uint8_t {
  FocusMoved = 0,
  FocusLeft = 1,
  Cascade = 2,
  Escape = 3,
  PressOutside = 4,
  Activated = 6,
  IntentTaken = 7,
  TimedOut = 8,
  Requested = 9,
};

}  // namespace tovrin_ui_contract::runtime::overlay
