// The initial answer of the sense, update, state, paint and report steps: enough for a leaf
// to be measured, placed, clicked, painted and finished. Their own work replaces each body here.

#include "tovrin_ui_contract/contract/steps/least.hpp"

#include <gui/ui.hpp>

#include "tovrin_ui_contract/contract/run.hpp"
#include "tovrin_ui_contract/contract/tooltip.hpp"

namespace tovrin_ui_contract::contract::steps {

namespace {
void note_step(const run::RunRecord& run, run::Step s) { run::record(run.ctx, run.id, run.inspecting, run.shape, s); }
}  // namespace

std::optional<run::HostStep> sense_steps(run::RunRecord& run, gui::Ui& ui, const std::optional<gui::Rect>& show_at,
                                         const runtime::env::Env&) {
  if (run.sizing || ui.is_sizing_pass()) return std::nullopt;
  note_step(run, run::Step::Place);
  gui::Rect rect;
  if (show_at) {
    rect = *show_at;
  } else if (run.placement.is_at()) {
    rect = run.placement.rect;
  } else {
    rect = ui.allocate_space(run.outcome.sized).second;
  }
  note_step(run, run::Step::Parts);
  note_step(run, run::Step::Sense);
  CxCore& core = run.pass->core();
  const gui::Sense sense = run.run_facts->command ? gui::Sense::click() : gui::Sense::hover();
  core.response.emplace(ui.interact(rect, run.id, sense));
  core.clicked = core.response->clicked();
  run.passes_ran = true;
  return run::HostStep{rect, std::nullopt, &ui};
}

void update_steps(run::RunRecord& run, const runtime::env::Env&, run::HostStep& host) {
  note_step(run, run::Step::Update);
  CxCore& core = run.pass->core();
  if (core.clicked && core.activation.kind == Activation::Kind::None) core.activation.kind = Activation::Kind::Click;
  run.pass->update(*host.ui);
  if (run.pass->activated()) {
    run.activated = true;
    if (!run.activation_source) run.activation_source = core.activation_source;
  }
}

void state_steps(run::RunRecord& run, gui::Ui&, const runtime::env::Env&, run::HostStep&) {
  note_step(run, run::Step::Apply);
  run.pass->apply();
  note_step(run, run::Step::State);
}

void paint_phase(run::RunRecord& run, gui::Ui& ui, run::HostStep&) {
  note_step(run, run::Step::Paint);
  run.pass->paint(ui);
}

void report_steps(run::RunRecord& run, gui::Ui& ui, const runtime::env::Env& env, run::HostStep&) {
  note_step(run, run::Step::Settle);
  run.pass->settle();
  note_step(run, run::Step::Report);
  tooltip::report(run, ui, env);
}

}  // namespace tovrin_ui_contract::contract::steps
