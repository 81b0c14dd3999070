#pragma once
// The label row of a small choice leaf (a check box, a radio): the leaf first, its label after it,
// placed as one row of the parent's flow, the label naming the leaf and a press on it reaching
// the leaf. Leaves without a label, or inside another label's scope, run bare.

#include <gui/geometry.hpp>
#include <gui/id.hpp>
#include <gui/ui.hpp>

#include <optional>
#include <utility>

#include <absl/functional/function_ref.h>

#include "tovrin_ui_contract/widget.hpp"
#include "tovrin_ui_contract/contract/label/props.hpp"

namespace tovrin_ui_widgets::choice {

using namespace tovrin_ui_contract::widget;

namespace contract = tovrin_ui_contract::contract;
using contract::label::props::SideLabel;

// What the row needs besides the leaf: the leaf's id, its label and side-label props, and
// whether it stands in a grid cell.
struct RowArgs {
  gui::Id id{};
  const Label* label = nullptr;
  const SideLabel* side = nullptr;
  bool in_cell = false;
  bool enabled = true;
};

// The side label a flow leaf carries: after the leaf.
const SideLabel& leaf_side_label();

namespace row_detail {
using MeasureFn = absl::FunctionRef<gui::Vec2()>;
using RunFn = absl::FunctionRef<void(gui::Ui&, gui::Rect)>;
// Lays the row out, shows the label and runs the leaf at its rectangle through `run`.
void run_row(gui::Ui& ui, const RowArgs& args, MeasureFn measure, RunFn run);
// Whether a leaf with this label shows it in a row: it has one and no enclosing label scope.
bool wants_row(const gui::Ui& ui, const Label& label);
// Runs `f` inside the column group of the grid cell the ui stands in, when it stands in one.
void in_cell_group(gui::Ui& ui, absl::FunctionRef<void(bool in_cell)> f);
gui::Vec2 measure_leaf(gui::Ui& ui, contract::Erased& holder, gui::Id id);
}  // namespace row_detail

// Shows the leaf in `slot` with its label in one row; answers the leaf's output.
template <contract::LeafComponent W>
OutputOf<W> flow_leaf_row(std::optional<W>& slot, gui::Ui& ui, const RowArgs& args) {
  std::optional<OutputOf<W>> out;
  const auto measure = [&]() -> gui::Vec2 {
    return contract::measure_with(W(*slot), [&](contract::Erased& holder) { return row_detail::measure_leaf(ui, holder, args.id); });
  };
  const auto run = [&](gui::Ui& in, gui::Rect rect) { out.emplace(show_leaf(slot, in, Placement::at(rect))); };
  row_detail::run_row(ui, args, measure, run);
  return std::move(*out);
}

// The entry a caller shows a labelled choice leaf by: the label row, or the bare leaf.
template <contract::LeafComponent W>
OutputOf<W> show_leaf_in_flow(std::optional<W>& slot, gui::Ui& ui) {
  if (!row_detail::wants_row(ui, slot->common().label)) return show_leaf(slot, ui);
  Label label = std::exchange(slot->common_mut().label, Label{});
  const gui::Id id = id_of(ui, slot->common().id, W::FACTS, true);
  slot->common_mut().id = id;
  std::optional<OutputOf<W>> out;
  row_detail::in_cell_group(ui, [&](bool in_cell) {
    const RowArgs args{id, &label, &leaf_side_label(), in_cell, ui.is_enabled()};
    out.emplace(flow_leaf_row(slot, ui, args));
  });
  return std::move(*out);
}

}  // namespace tovrin_ui_widgets::choice
