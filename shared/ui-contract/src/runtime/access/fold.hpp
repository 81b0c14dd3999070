#pragma once
// The owner node a toolkit widget's own node was folded into, kept for later passes.

#include <gui/id.hpp>

namespace gui {
class Context;
}  // namespace gui

namespace tovrin_ui_contract::runtime::access::fold {

struct Owner {
  gui::Id node{};
};

void request(const gui::Context& ctx, gui::Id folded, gui::Id owner);
// The owner remembered for the node; the zero id when none.
gui::Id owner_of(const gui::Context& ctx, gui::Id node);

}  // namespace tovrin_ui_contract::runtime::access::fold
