#pragma once
// The outer edit of a modal dialog: one bracket around everything changed while it is open, so the
// host can take the dialog's edits as one unit. A begin note when the dialog's overlay opens, and
// exactly one closing note: accepted, withdrawn, or the removed-gesture note when it vanished.

#include <gui/context.hpp>
#include <gui/id.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include "tovrin_ui_contract/widget.hpp"

namespace tovrin_ui_contract::runtime::edit {
class RemovalWatch;
}  // namespace tovrin_ui_contract::runtime::edit

namespace tovrin_ui_contract::runtime::memory {
class MemoryStage;
}  // namespace tovrin_ui_contract::runtime::memory

namespace tovrin_ui_widgets::edit::outer {

using namespace tovrin_ui_contract::widget;

// The dialog's kind-0 slot. The watch is armed while the bracket is open, so dropping the slot
// with the dialog reports the bracket's end.
struct Outer {
  bool open = false;
  std::uint64_t gesture = 0;
  std::shared_ptr<tovrin_ui_contract::runtime::edit::RemovalWatch> watch{};
};

// What the dialog hands the bracket: its id (also its overlay's), its edit source and its label.
struct Dialog {
  gui::Id id{};
  std::pair<std::uint64_t, std::uint64_t> source{};
  std::string_view label{};
};

// The slot's id: under the dialog's header, itself under the dialog.
gui::Id slot_id(gui::Id dialog);

// From the dialog's header step, every run: opens the bracket in the pass its overlay opens.
void keep(const gui::Context& ctx, MemoryStage& stage, const Dialog& dialog);

// From the dialog's finish step, every run. `shown`: its header ran this run. `outcome`: none while
// open, false when accepted, true when closed any other way. A stage that keeps nothing (null or
// read-only) settles nothing.
void settle(const gui::Context& ctx, MemoryStage* stage, gui::Id dialog, bool shown, std::optional<bool> outcome);

}  // namespace tovrin_ui_widgets::edit::outer
