#pragma once
// Reads and publication of command states, the host's command input before a frame, and the tidy
// up after every pass.

#include <gui/id.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <tovrin_host/os.hpp>

#include "tovrin_ui_contract/runtime/commands/board/records.hpp"
#include "tovrin_ui_contract/runtime/commands/records.hpp"

namespace gui {
class Context;
}  // namespace gui

namespace tovrin_keymap::keymap {
struct Overrides;
}  // namespace tovrin_keymap::keymap

namespace tovrin_ui_contract::runtime::commands::board {

class CommandGate;

// The command part of the host's frame input.
struct CommandInput {
  using States = std::vector<std::pair<CommandRef, CommandState>>;

  std::shared_ptr<const States> states{};
  std::shared_ptr<const CommandGate> gate{};
  GateKey gate_key{};
  std::optional<AppCatalog> catalog{};
  std::optional<double> hold_delay{};  // seconds
  bool holds = false;                  // the key map's hold switch
  bool paste_on_request = false;
  tovrin_host::target::Os os = tovrin_host::target::Os::MacOs;
  std::optional<std::array<std::uint64_t, 2>> key_word{};
  std::shared_ptr<const tovrin_keymap::keymap::Overrides> overrides{};
};

// The states of a window with no panels to hide: both chrome toggles off, so Tab moves the focus
// and never asks the host to show or hide panels.
std::shared_ptr<const CommandInput::States> no_panel_toggles();

// The command as seen from the reader, cached until something it depended on changes.
std::shared_ptr<const ResolvedCommand> read(const gui::Context& ctx, const Reader& reader, const CommandRef& command);
// From a component's own chain; none when neither the chain nor the host can handle it.
std::shared_ptr<const ResolvedCommand> resolve_scoped(const gui::Context& ctx, const CommandChain& chain,
                                                      const CommandRef& command);
// The state of a command that the chain's owner handles.
void publish(const gui::Context& ctx, const CommandChain& chain, const CommandRef& command, CommandState state);
// Takes the host's command input before the frame's passes; answers the ids it warned about as
// defined by both the app catalog and a linked command set.
std::vector<std::string> set_input(const gui::Context& ctx, const CommandInput& input);
// Drops what belongs to widgets and viewports that are gone.
void end(const gui::Context& ctx);

}  // namespace tovrin_ui_contract::runtime::commands::board
