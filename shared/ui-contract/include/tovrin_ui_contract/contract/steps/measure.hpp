#pragma once
// The measure step: a component's size at the room its parent offers, from its content measure, the
// shape's extent, the style's paddings and sizes and the room's cap; the reports a shrinking or
// flowing parent needs; and the check of a kept layout. Its size rules also serve child measures.

#include <gui/ui.hpp>

#include <cmath>
#include <optional>

#include <absl/functional/function_ref.h>

#include "tovrin_ui_contract/contract/internal/driver.hpp"
#include "tovrin_ui_contract/style/look.hpp"

namespace tovrin_ui_contract::contract::steps::measure {

// Maximum and minimum that ignore a NaN operand: a NaN bound leaves the other value, a NaN value
// gives the bound.
inline float nan_max(float a, float b) {
  if (std::isnan(a)) return b;
  if (std::isnan(b)) return a;
  return a < b ? b : a;
}
inline float nan_min(float a, float b) {
  if (std::isnan(a)) return b;
  if (std::isnan(b)) return a;
  return b < a ? b : a;
}

// A size is sane when both components are finite, not negative and at most 32768 points.
bool sane(gui::Vec2 size);

// Content plus extent, paddings and inset, raised to the style's minimum size.
gui::Vec2 size_formula(gui::Vec2 content, gui::Vec2 extent, const style::look::StyleMetrics& m, float inset);
// The least measure's size: no extent, and the least-width override as the width's lower bound.
gui::Vec2 least_formula(gui::Vec2 content, const style::look::StyleMetrics& m, float inset);
// The preferred width applied: at most the offered width when there is one.
float preferred(float width, const style::look::StyleMetrics& m, std::optional<float> limit);

// The width left for content inside the insets and paddings; never below 0.
float content_width(float offered, const style::look::StyleMetrics& m, float inset);

// Runs a component's measure: directly outside measuring runs, else inside a layout-memory measure
// record whose reads it answers.
run::Content bracket(const gui::Context& ctx, absl::FunctionRef<gui::Vec2()> measure);

run::MeasureOutcome measure_step(Erased& holder, gui::Ui& ui, Placement placement, const run::Begun& begun,
                                 const run::Look& look, const run::MeasureRoom& room, gui::Vec2 extent,
                                 runtime::memory::MemoryStage& stage);

}  // namespace tovrin_ui_contract::contract::steps::measure

namespace tovrin_ui_contract::contract::run {

// A child measured for an offered room without running its steps. An id of 0 is derived from the
// child's props without being claimed or counted. With `inside` the child's environment carries
// that inside label in place of the parent's, and its look carries the record's flags.
gui::Vec2 measure_shape(Erased& holder, gui::Ui& ui, gui::Id id, CallRoom room, const std::optional<InsideRecord>& inside,
                        bool skip);

namespace typed {
// The measuring run of a holder's shape: a blank context, a run marker, the occurrence counts kept
// and a measuring block open around the shape's answer.
gui::Vec2 measured_extent(ShapeHooks& hooks, const MeasuringInputs& inputs, runtime::memory::MemoryStage& stage);
}  // namespace typed

}  // namespace tovrin_ui_contract::contract::run
