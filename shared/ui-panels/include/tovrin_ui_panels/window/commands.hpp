#pragma once
// The commands a panel serves and fires beyond its own run: its scope standing for the window, the
// commands of its set queued for it, that it handles a command of its chain, and a command fired
// from a button part of its own.

#include <absl/functional/function_ref.h>
#include <gui/id.hpp>

#include <cstdint>
#include <optional>

#include <tovrin_ui_contract/command_set.hpp>
#include <tovrin_ui_contract/widget.hpp>

namespace tovrin_ui_panels::window::commands {

using tovrin_ui_contract::widget::CommandRef;

// The panel's scope stands for the window while nothing in it has focus, so its chords work from a
// fresh window too. Named again each shown pass; it lapses with the panel.
void stand_for_window(const gui::Ui& ui, gui::Id panel);

// The oldest command queued for the panel that `belongs` accepts, taken once; none while measuring.
std::optional<CommandRef> take_where(const gui::Ui& ui, gui::Id panel, absl::FunctionRef<bool(const CommandRef&)> belongs);

// The oldest queued command of set T for the panel.
template <class T>
std::optional<T> take(const gui::Ui& ui, gui::Id panel) {
  const auto taken = take_where(ui, panel, [](const CommandRef& c) { return T::from_ref(c).has_value(); });
  if (!taken) return std::nullopt;
  return T::from_ref(*taken);
}

// The owner of the scope the ui's environment opens handles `command`, enabled; nothing outside a
// command scope.
void publish_handled(const gui::Ui& ui, const CommandRef& command);

// Fires `command` as the chain of `env` resolves it, for a button part activated `how` with the
// modifiers `mods`; whether it was queued (not when nothing on the chain or the host runs it).
bool fire(const gui::Ui& ui, const tovrin_ui_contract::widget::Env& env, const CommandRef& command,
          tovrin_ui_contract::widget::PartActivation how, std::uint32_t mods);

}  // namespace tovrin_ui_panels::window::commands
