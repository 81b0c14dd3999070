#pragma once
// The run driver: the one place that knows the order of a component run's steps.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "tovrin_ui_contract/contract/internal/driver.hpp"

namespace tovrin_ui_contract::contract::run {

enum class Step : std::uint8_t {
  Env, Style, Id, Value, Measure, Place, Parts, Sense, Update, Overlay, Apply, State, Paint, Content, Settle,
  Report, Finish,
};

struct StepRow {
  Step step = Step::Env;
  std::string_view name{};
  bool leaf = true;
  bool body = true;
  bool collection = true;
};

namespace detail {
// In the order of `Step`.
inline constexpr std::array<std::string_view, 17> STEP_NAMES{
    "env",     "style", "id",    "value", "measure", "place",  "parts",  "sense", "update",
    "overlay", "apply", "state", "paint", "content", "settle", "report", "finish"};
constexpr std::array<StepRow, 17> make_steps() {
  std::array<StepRow, 17> rows{};
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const auto step = static_cast<Step>(i);
    rows[i] = {step, STEP_NAMES[i], step != Step::Content, true, true};
  }
  return rows;
}
}  // namespace detail

// Every step applies to every shape except "content" to leaves.
inline constexpr std::array<StepRow, 17> STEPS = detail::make_steps();

constexpr std::string_view step_name(Step s) { return STEPS[static_cast<std::size_t>(s)].name; }
constexpr bool applies(Step s, Shape shape) {
  const StepRow& r = STEPS[static_cast<std::size_t>(s)];
  return shape == Shape::Leaf ? r.leaf : shape == Shape::Body ? r.body : r.collection;
}
// Records the step with the inspector when the run inspects and the step applies to its shape.
void record(const gui::Context& ctx, gui::Id id, bool inspecting, Shape shape, Step s);

// Runs one component, bound to its context's held pass state when one is held.
void run(Erased& holder, gui::Ui& ui, Placement placement, std::optional<TooltipContent> tooltip) noexcept;
// `run` without the pass-state binding.
void run_in_context(Erased& holder, gui::Ui& ui, Placement placement, std::optional<TooltipContent>& tooltip) noexcept;
// One component's steps.
void run_steps(Erased& holder, gui::Ui& ui, Placement placement, std::optional<TooltipContent>& tooltip) noexcept;
// The passes of a run under its mount host; answers whether they ran.
bool run_passes(Erased& holder, gui::Ui& ui, Placement placement, std::optional<TooltipContent>& tooltip,
                const Begun& begun, const RunFacts& facts, const MeasureOutcome& outcome,
                runtime::memory::MemoryStage& stage) noexcept;

// The content step, for the shapes "content" applies to; the paint phase runs it. Outside a
// measuring run layout memory brackets the content, so a body whose regions moved asks for another
// pass.
void content_step(RunRecord& run, gui::Ui& ui, bool in_flow);

// The pass core of the run at `depth`, cleared; the pool keeps what it held before.
CxCore& blank_core(const gui::Context& ctx, std::size_t depth);

// The begin step: env, style and id.
Begun begin(Erased& holder, gui::Ui& ui);

// The scope of a component with a theme scope of its own; the parent when it has none.
runtime::env::Env scoped_env(const gui::Context& ctx, const runtime::env::Env& parent,
                             const runtime::env::overrides::ThemeScope* theme);

// The range of shapes a step painted into a layer in one pass.
struct ShapeRange {
  std::size_t first = 0;
  std::size_t end = 0;
  std::uint64_t pass = 0;
  gui::LayerId layer{};
};

// Blanks the shapes of the ranges painted in the current pass, keeping each entry's clip; ranges of
// older passes and shapes past the end of the layer's list are skipped.
void take_back(const gui::Context& ctx, std::span<const ShapeRange> ranges);

}  // namespace tovrin_ui_contract::contract::run
