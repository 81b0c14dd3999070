/*
 * Keeps an edit bracket open around a dialog, with its state in a memory slot derived from the
 * dialog's id. `keep` opens the bracket once and `settle` closes it; the `open` flag lets both be
 * called repeatedly.
 */
#include "tovrin_ui_widgets/edit/outer.hpp"

#include <memory>
#include <string>

#include "tovrin_ui_contract/widget.hpp"

namespace tovrin_ui_widgets::edit::outer {

using namespace tovrin_ui_contract::widget;

gui::Id slot_id(gui::Id dialog) { return dialog.with("header").with("outer"); }

void keep(const gui::Context& ctx, MemoryStage& stage, const Dialog& dialog) {
  if (stage.read_only() || !overlay_opening(ctx, dialog.id)) return;
  Outer& slot = stage.shown<Outer>(slot_id(dialog.id));
  if (slot.open) return;
  slot.open = true;
  // A copy: the dialog's label may change while the bracket is open.
  slot.gesture = open_outer_edit(ctx, slot_id(dialog.id), dialog.source, std::make_shared<const std::string>(dialog.label),
                                 slot.watch);
}

void settle(const gui::Context& ctx, MemoryStage* stage, gui::Id dialog, bool shown, std::optional<bool> outcome) {
  if (!outcome && shown) return;
  // An outcome of false means accepted. An outcome of true, or a dialog that vanished without one,
  // closes the bracket as not accepted.
  const bool accepted = outcome && !*outcome;
  if (stage == nullptr || stage->read_only()) return;
  // Looks before asking for the writable slot, so a dialog without an open bracket changes
  // nothing.
  if (!stage->recall<Outer>(slot_id(dialog)).open) return;
  Outer& slot = stage->shown<Outer>(slot_id(dialog));
  slot.open = false;
  close_outer_edit(ctx, slot_id(dialog), slot.gesture, accepted, slot.watch);
}

}  // namespace tovrin_ui_widgets::edit::outer
