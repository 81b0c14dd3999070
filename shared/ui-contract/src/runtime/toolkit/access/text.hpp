#pragma once
// Text-run nodes, and toolkit widgets whose own node folds into the runtime node that owns them.

#include <gui/access.hpp>
#include <gui/geometry.hpp>
#include <gui/id.hpp>

#include <cstdint>
#include <span>
#include <string_view>

namespace gui {
class Context;
}  // namespace gui

namespace tovrin_ui_contract::runtime::toolkit::access::text {

// Borrowed; the writer copies every list.
struct RunSpec {
  gui::Id node{};
  gui::Id parent{};
  std::string_view text{};
  std::span<const float> positions{};  // one per character
  std::span<const float> widths{};     // one per character
  gui::Rect bounds{};
  gui::access::TextDirection direction = gui::access::TextDirection::LeftToRight;
};

void write_run(const gui::Context& ctx, const RunSpec& run);
// Hides the widget's own node under `owner`; a password or multi-line editor gives a text-input
// owner its role. Keyboard focus on the widget moves to the owner at the end of the pass.
void fold_widget(const gui::Context& ctx, gui::Id widget, gui::Id owner);

}  // namespace tovrin_ui_contract::runtime::toolkit::access::text
