#pragma once
// How a tab strip fits its tabs and what its tabs show: one byte shared by the strip and its tabs.

#include <cstdint>

namespace tovrin_ui_widgets::tabs::strip {

enum class StripMode : std::uint8_t {
  Closable = 0,     // whole tabs with close parts, the rest in the overflow menu
  Overflow = 1,     // the chosen tab kept, the others squeezed, the rest in the menu
  Whole = 2,        // whole tabs without close parts
  WholeFading = 3,  // as Whole, with closing tabs fading out
};

// How an overflow strip's tabs show the chosen one: on the panel colour, as a pill, or filled.
enum class TabLook : std::uint8_t { Plain = 0, Pill = 1, Filled = 2 };

}  // namespace tovrin_ui_widgets::tabs::strip
