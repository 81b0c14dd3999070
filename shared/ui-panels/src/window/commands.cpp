/*
 * Connects a window's panels to the command board of the gui context: a panel can stand for its
 * viewport, take fired commands that match a predicate, and publish the commands it has handled.
 * Publishing depends on the command chain found in the inherited environment, while firing passes
 * the environment on to the widget layer.
 */
#include "tovrin_ui_panels/window/commands.hpp"

#include <gui/ui.hpp>

#include <tovrin_ui_contract/contract/steps/env.hpp>
#include <tovrin_ui_contract/runtime/commands/board/publish.hpp>
#include <tovrin_ui_contract/runtime/commands/board/queue.hpp>
#include <tovrin_ui_contract/runtime/commands/board/scopes.hpp>
#include <tovrin_ui_widgets/controls/part_command.hpp>

namespace tovrin_ui_panels::window::commands {

namespace commands_board = tovrin_ui_contract::runtime::commands::board;
using tovrin_ui_contract::widget::Env;
using tovrin_ui_contract::widget::PartActivation;

namespace {

const tovrin_ui_contract::runtime::commands::CommandChain* chain_of(const Env& env) {
  // An empty environment and one without a Commands entry both give null; otherwise the pointer
  // refers into that entry and is not owned by the caller.
  if (!env) return nullptr;
  const auto* scopes = env.inherited().values.find<tovrin_ui_contract::contract::steps::env::Commands>();
  return scopes != nullptr ? &scopes->chain : nullptr;
}

}  // namespace

void stand_for_window(const gui::Ui& ui, gui::Id panel) { commands_board::stand_for_viewport(ui.ctx(), panel); }

std::optional<CommandRef> take_where(const gui::Ui& ui, gui::Id panel, absl::FunctionRef<bool(const CommandRef&)> belongs) {
  auto fired = commands_board::take_where(ui.ctx(), panel, belongs);
  if (!fired) return std::nullopt;
  return std::move(fired->command);
}

void publish_handled(const gui::Ui& ui, const CommandRef& command) {
  // Without a chain nothing is published, and the caller gets no sign of it.
  if (const auto* chain = chain_of(Env::of(ui))) commands_board::publish(ui.ctx(), *chain, command, {});
}

bool fire(const gui::Ui& ui, const Env& env, const CommandRef& command, PartActivation how, std::uint32_t mods) {
  return tovrin_ui_contract::widget::fire_command(ui.ctx(), env, command,
                                                 tovrin_ui_widgets::controls::part_command::via_of(how), mods);
}

}  // namespace tovrin_ui_panels::window::commands
