// The initial answer of the paint and report steps: enough for a leaf to be painted and
// finished. Their own work replaces each body here.

#include "tovrin_ui_contract/contract/steps/least.hpp"

#include <gui/ui.hpp>

#include "tovrin_ui_contract/contract/run.hpp"
#include "tovrin_ui_contract/contract/tooltip.hpp"
#include "tovrin_ui_contract/runtime/inspect.hpp"

namespace tovrin_ui_contract::contract::steps {

namespace {
void note_step(const run::RunRecord& run, run::Step s) { run::record(run.ctx, run.id, run.inspecting, run.shape, s); }
}  // namespace

void paint_phase(run::RunRecord& run, gui::Ui& ui, run::HostStep&) {
  note_step(run, run::Step::Paint);
  run.pass->paint(ui);
}

void report_steps(run::RunRecord& run, gui::Ui& ui, const runtime::env::Env& env, run::HostStep& host) {
  note_step(run, run::Step::Settle);
  run.pass->settle();
  note_step(run, run::Step::Report);
  tooltip::report(run, ui, env);
  if (host.element_open) runtime::inspect::close_element(run.ctx, run.id, host.widened);
}

}  // namespace tovrin_ui_contract::contract::steps
