#pragma once
// The shrink decision a shrinking row keeps in layout memory for each child, and the one key both
// sides derive from the row id and the child id.

#include <gui/id.hpp>

#include <cstdint>
#include <optional>

namespace gui {
class Context;
}  // namespace gui

namespace tovrin_ui_contract::layout::body {

struct Decision;

// The layout-memory key of a child's decision in a row.
gui::Id decision_key(gui::Id row, gui::Id child);

// What a row decided for a child: the width, whether it was dropped, and a state byte (0 at its
// natural width, 1 shrunk; 2 counts as nothing kept).
struct KeptDecision {
  float width = 0.0F;
  bool dropped = false;
  std::uint8_t state = 0;
  friend bool operator==(const KeptDecision&, const KeptDecision&) = default;
};

void keep_decision(const gui::Context& ctx, gui::Id row, gui::Id child, const Decision& decision, float room);
std::optional<KeptDecision> kept_decision(const gui::Context& ctx, gui::Id row, gui::Id child);

}  // namespace tovrin_ui_contract::layout::body
