// The initial answer of the update and state steps: enough for a leaf to be clicked. Their own
// work replaces each body here.

#include "tovrin_ui_contract/contract/steps/least.hpp"

#include <gui/ui.hpp>

#include "tovrin_ui_contract/contract/run.hpp"
#include "tovrin_ui_contract/runtime/inspect.hpp"

namespace tovrin_ui_contract::contract::steps {

namespace {
void note_step(const run::RunRecord& run, run::Step s) { run::record(run.ctx, run.id, run.inspecting, run.shape, s); }
}  // namespace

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

}  // namespace tovrin_ui_contract::contract::steps
