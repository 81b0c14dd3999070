#pragma once
// The pieces of the report step that stand on their own.

#include <gui/id.hpp>

#include <optional>

#include "tovrin_ui_contract/contract/erased.hpp"

namespace tovrin_ui_contract::contract::steps::report {

// Runs the parts step again into a fresh record and moves each sensed part's rectangle to its new
// shape's bounds, so the access report and the cursor see where a value change put it.
void refresh_parts(ErasedPass& pass, gui::Ui& ui, const run::RunFacts& facts, const run::HostStep& host);
// Only an enabled component counts as activated, by its own report or a pending source.
bool counts_activated(bool reported, bool pending, bool enabled);
// The overlay the component is drawn in, other than its own.
std::optional<gui::Id> drawn_in_overlay(const gui::Context& ctx, gui::Id component);

}  // namespace tovrin_ui_contract::contract::steps::report
