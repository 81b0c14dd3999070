#pragma once
// The steps of a run after the measure step: sense (its own module), update, state, paint, report.

#include <optional>

#include "tovrin_ui_contract/contract/internal/driver.hpp"

namespace tovrin_ui_contract::contract::steps {

// "place", "parts", "sense": none in a sizing pass.
std::optional<run::HostStep> sense_steps(run::RunRecord& run, gui::Ui& ui, const std::optional<gui::Rect>& show_at,
                                         const runtime::env::Env& env);
// "update".
void update_steps(run::RunRecord& run, const runtime::env::Env& env, run::HostStep& host);
// "apply", "state".
void state_steps(run::RunRecord& run, gui::Ui& ui, const runtime::env::Env& env, run::HostStep& host);
// "paint", with the content step inside it.
void paint_phase(run::RunRecord& run, gui::Ui& ui, run::HostStep& host);
// "settle", "report".
void report_steps(run::RunRecord& run, gui::Ui& ui, const runtime::env::Env& env, run::HostStep& host);

}  // namespace tovrin_ui_contract::contract::steps
