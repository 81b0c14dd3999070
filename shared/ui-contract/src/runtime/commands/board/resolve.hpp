#pragma once
// Command resolution: which registered widget handles a command, whether it can run now, and what
// the answer depended on, as seen from a reader's vantage.

#include <gui/id.hpp>

#include <optional>
#include <utility>

#include <tovrin_behavior/intent.hpp>

#include "tovrin_ui_contract/runtime/commands/board/records.hpp"
#include "tovrin_ui_contract/runtime/commands/records.hpp"
#include "tovrin_ui_contract/runtime/focus/state.hpp"

namespace gui {
class Context;
}  // namespace gui

namespace tovrin_ui_contract::runtime::commands::board {

using tovrin_behavior::intent::EditCommand;
using tovrin_behavior::intent::EditCommands;

// Whether a viewport has a focused stop, with the edit commands it performs and cannot perform now.
struct FocusedEdits {
  bool present = false;
  EditCommands edits{};
  EditCommands disabled{};
  friend bool operator==(const FocusedEdits&, const FocusedEdits&) = default;
};

// A resolution with what it depended on.
struct Resolution {
  ResolvedCommand resolved{};
  ResolveKey key{};
};

// The reader's own vantage; none for the focus and chain readers and when focus has no stop to
// return to from a menu.
std::optional<Vantage> vantage_of(const gui::Context& ctx, const Reader& reader);
// The vantage seen from a focus stop, for a reader widget.
Vantage vantage_under(const gui::Context& ctx, gui::Id reader, const std::optional<focus::StopRec>& stop);
// Of the current viewport's focus state; `viewport` names whose views the answer is for.
FocusedEdits focused_edits(const gui::Context& ctx, gui::ViewportId viewport);

Resolution resolve_as(const gui::Context& ctx, const Reader& reader, const CommandRef& command,
                      const std::optional<Vantage>& vantage);
Resolution resolve_in(const gui::Context& ctx, const CommandRef& command, std::optional<gui::Id> target,
                      const std::optional<CommandChain>& chain, const std::optional<Vantage>& vantage,
                      bool used_chain, bool used_focus);
// The handler found from a vantage's focus chains (the board's when none); none for the host.
std::optional<gui::Id> resolve_from(const gui::Context& ctx, const CommandRef& command,
                                    const std::optional<Vantage>& vantage, bool& used_chain);

// The edit command's id text.
std::string_view edit_id(EditCommand command);

}  // namespace tovrin_ui_contract::runtime::commands::board

namespace tovrin_ui_contract::runtime::commands {

// Hands an edit command that the focused editor cannot apply to its next handler.
void fall_through(const gui::Context& ctx, tovrin_behavior::intent::EditCommand command);

}  // namespace tovrin_ui_contract::runtime::commands
