#include "tovrin_ui_widgets/edit/outer.hpp"

#include <string>

#include "tovrin_ui_contract/runtime/edit.hpp"
#include "tovrin_ui_contract/runtime/frame/records.hpp"
#include "tovrin_ui_contract/runtime/frame/services.hpp"
#include "tovrin_ui_contract/widget.hpp"
#include "tovrin_ui_contract/runtime/overlay_books.hpp"

namespace tovrin_ui_widgets::edit::outer {

using namespace tovrin_ui_contract::widget;

namespace outer_local {
namespace frame = tovrin_ui_contract::runtime::frame;
using frame::OuterEditKind;
}  // namespace outer_local

gui::Id slot_id(gui::Id dialog) { return dialog.with("header").with("outer"); }

void keep(const gui::Context& ctx, MemoryStage& stage, const Dialog& dialog) {
  using namespace outer_local;
  if (stage.read_only() || !tovrin_ui_contract::runtime::overlay::opening(ctx, dialog.id)) return;
  Outer& slot = stage.shown<Outer>(slot_id(dialog.id));
  if (slot.open) return;
  const std::uint64_t gesture = tovrin_ui_contract::runtime::edit::next_gesture_id(ctx);
  slot.open = true;
  slot.gesture = gesture;
  slot.watch = std::make_shared<tovrin_ui_contract::runtime::edit::RemovalWatch>(slot_id(dialog.id));
  slot.watch->arm(ctx);
  tovrin_ui_contract::runtime::edit::outer_began(ctx, slot_id(dialog.id));
  // A copy: the dialog's label may change while the bracket is open.
  frame::note_outer_edit(ctx, frame::OuterEdit{OuterEditKind::Begin, gesture, dialog.source,
                                               std::make_shared<const std::string>(dialog.label)});
}

void settle(const gui::Context& ctx, MemoryStage* stage, gui::Id dialog, bool shown, std::optional<bool> outcome) {
  using namespace outer_local;
  if (!outcome && shown) return;
  const OuterEditKind kind = outcome && !*outcome ? OuterEditKind::Accepted : OuterEditKind::Withdrawn;
  if (stage == nullptr || stage->read_only()) return;
  if (!stage->recall<Outer>(slot_id(dialog)).open) return;
  Outer& slot = stage->shown<Outer>(slot_id(dialog));
  const std::uint64_t gesture = slot.gesture;
  slot.open = false;
  if (slot.watch) slot.watch->disarm();
  slot.watch.reset();
  tovrin_ui_contract::runtime::edit::outer_ended(ctx, slot_id(dialog));
  frame::note_outer_edit(ctx, frame::OuterEdit{kind, gesture, {}, {}});
}

}  // namespace tovrin_ui_widgets::edit::outer
