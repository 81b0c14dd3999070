#pragma once
// The label row of a small choice leaf (a check box, a radio): the leaf first, its label after it,
// placed as one row of the parent's flow, the label naming the leaf and a press on it reaching
// the leaf. Leaves without a label, or inside another label's scope, run bare.

#include <gui/geometry.hpp>
#include <gui/id.hpp>
#include <gui/ui.hpp>

#include <optional>
#include <utility>

#include "tovrin_ui_contract/widget.hpp"
#include "tovrin_ui_contract/contract/label/row.hpp"

namespace tovrin_ui_widgets::choice {

using namespace tovrin_ui_contract::widget;

namespace contract = tovrin_ui_contract::contract;
namespace label_row = tovrin_ui_contract::contract::label::row;

// The entry a caller shows a labelled choice leaf by: the label row, or the bare leaf.
template <contract::LeafComponent W>
OutputOf<W> show_leaf_in_flow(std::optional<W>& slot, gui::Ui& ui) {
  if (!label_row::wants_row(ui, slot->common().label)) return show_leaf(slot, ui);
  const Label label = std::exchange(slot->common_mut().label, Label{});
  const gui::Id id = id_of(ui, slot->common().id, W::FACTS, true);
  slot->common_mut().id = id;
  std::optional<OutputOf<W>> out;
  const auto measure = [&]() -> gui::Vec2 {
    return contract::measure_with(W(*slot), [&](contract::Erased& holder) { return measure_held(holder, ui, id); });
  };
  const auto run = [&](gui::Ui& in, gui::Rect rect) { out.emplace(show_leaf(slot, in, Placement::at(rect))); };
  label_row::show_in_flow(ui, {id, &label, ui.is_enabled()}, measure, run);
  return std::move(*out);
}

}  // namespace tovrin_ui_widgets::choice
