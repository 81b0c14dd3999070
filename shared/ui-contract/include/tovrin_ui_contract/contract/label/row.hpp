#pragma once
// A labelled row: a control with its label beside it, the label naming the control for assistive
// technology and a press on it reaching the control, the label's width told to the label column
// the row lines up with. A control shows its label through one of these instead of the label step.

#include <gui/geometry.hpp>
#include <gui/id.hpp>

#include <absl/functional/function_ref.h>

#include "tovrin_ui_contract/runtime/env/env.hpp"
#include "tovrin_ui_contract/runtime/env/label.hpp"

namespace gui {
class Ui;
}  // namespace gui

namespace tovrin_ui_contract::contract::label::row {

using runtime::env::label::Label;

// The control a row labels.
struct LabelledRow {
  gui::Id id{};  // the control's; the label names it
  const Label* label = nullptr;
  bool enabled = true;
};

// The control's natural size, and the control run at the rectangle the row leaves it.
using MeasureFn = absl::FunctionRef<gui::Vec2()>;
using RunFn = absl::FunctionRef<void(gui::Ui&, gui::Rect)>;

// Whether a control with this label shows it in a row: it has one and runs in no enclosing
// label's scope.
bool wants_row(const gui::Ui& ui, const Label& label);

// A small choice control (a check box, a radio) at the current place of the parent's flow: the
// control first and its label after it, the row one item of the flow that hugs the two; in a grid
// cell the label lines up with the same column of the grid's other rows.
void show_in_flow(gui::Ui& ui, const LabelledRow& row, MeasureFn measure, RunFn run);

// A field in a rectangle its owner laid out: the label placed as the scheme of `env` places a
// field's (beside, above or inside it), the field given what is left, no taller than `natural.y`;
// `natural.x` is the least width the field keeps beside its label.
void show_in(gui::Ui& ui, const runtime::env::Env& env, const LabelledRow& row, gui::Rect rect, gui::Vec2 natural,
             RunFn run);

// Tells the enclosing label column the width of a field's label while the column settles, as a
// container's side label does; for a field that shows its label through `show_in`.
void report_label_width(const gui::Ui& ui, const runtime::env::Env& env, const Label& label);

}  // namespace tovrin_ui_contract::contract::label::row
