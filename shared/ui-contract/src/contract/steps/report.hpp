#pragma once
// The pieces of the report step that stand on their own.

#include <gui/id.hpp>

#include <optional>
#include <string>
#include <string_view>

#include "tovrin_ui_contract/contract/internal/driver.hpp"

namespace tovrin_ui_contract::runtime::commands {
struct ShownFact;
}  // namespace tovrin_ui_contract::runtime::commands

namespace tovrin_ui_contract::contract::steps::report {

// Runs the parts step again into a fresh record and moves each sensed part's rectangle to its new
// shape's bounds, so the access report and the cursor see where a value change put it.
void refresh_parts(ErasedPass& pass, gui::Ui& ui, const run::RunFacts& facts, const run::HostStep& host);
// Only an enabled component counts as activated, by its own report or a pending source.
bool counts_activated(bool reported, bool pending, bool enabled);
// The command the component showed this pass, when it showed it over its own rectangle.
std::optional<runtime::commands::ShownFact> shown_fact(const CxCore& core, std::string_view label);
// The validity message, translated and registered with the accessibility scope.
std::optional<std::string> validity_message(const ErasedPass& pass, const gui::Context& ctx,
                                            const runtime::env::Env& env);
// Each member of a roving group gets its place in the group on its node.
void write_positions(const gui::Context& ctx, gui::Id group);
// The overlay the component is drawn in, other than its own.
std::optional<gui::Id> drawn_in_overlay(const gui::Context& ctx, gui::Id component);

}  // namespace tovrin_ui_contract::contract::steps::report
