#pragma once
// The door of a command set's author: the names a set's declaration and its table spell, in the
// namespace widget.hpp fills. A set is a type with a `TYPE_NAME` and a static `defs()` answering
// `CommandDefs`; `from_ref` lets a component take the set's commands from the board. A component
// that reads the command its run resolved includes this door too.
//
//   struct MyCommands {
//     static constexpr std::string_view TYPE_NAME = "my::MyCommands";
//     static tovrin_ui_contract::widget::CommandDefs defs();  // build_defs({{id, label, scope}})
//   };
//   tovrin_ui_contract::widget::enter_command_set<my::MyCommands>();  // once, before a registry loads

#include <vector>

#include "tovrin_ui_contract/runtime/commands/records.hpp"
#include "tovrin_ui_contract/runtime/commands/registry.hpp"

namespace tovrin_ui_contract::widget {

using runtime::commands::registry::build_defs;
using runtime::commands::registry::CommandDef;
using runtime::commands::registry::CommandRef;
using runtime::commands::registry::DefKind;
using runtime::commands::registry::DefSpec;
using runtime::commands::registry::Routing;
// A command as a component's run resolved it (`RunCx::command()`): its state, label and shortcut.
using runtime::commands::ResolvedCommand;
// A set's definitions in order, or the error of the first that failed.
using CommandDefs = runtime::commands::registry::Result<std::vector<CommandDef>>;

// Enters the set into the process-wide table the registries load from.
template <runtime::commands::registry::CommandSet S>
void enter_command_set() {
  runtime::commands::registry::enter<S>();
}

}  // namespace tovrin_ui_contract::widget
