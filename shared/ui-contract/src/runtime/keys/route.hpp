#pragma once
// Small answers about keys for the routing pass, the command board, the frame hooks and the text
// fields: where an intent is appended, who owns the keys at the focus, which canvas takes keys when
// nothing is focused, and what was pasted, activated or left for the board this pass.
// UI thread only, inside a pass; the stage and focus state are the current viewport's.

#include <gui/id.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>

#include "tovrin_ui_contract/runtime/focus/state.hpp"
#include "tovrin_ui_contract/runtime/keys/stage.hpp"

namespace gui {
class Context;
}  // namespace gui

namespace tovrin_ui_contract::runtime::keys::route {

using focus::registration::KeyOwner;

// What the routing pass tells the begin-pass hook about Escape.
struct BeginResult {
  std::size_t escapes_taken = 0;   // fresh Escapes that went through the Escape rules
  bool escape_while_busy = false;  // the first fresh Escape belongs to the captured press or drag
  friend bool operator==(const BeginResult&, const BeginResult&) = default;
};

// The routing pass of the current viewport: turns the pass's key batch into bundles per node, claimed
// presses and the command board's shortcuts, and takes withheld events out of the toolkit's input.
// `pointer_busy`: a pointer press is captured or a drag runs.
BeginResult begin(const gui::Context& ctx, bool pointer_busy);

// Appends the intent (no press) to the node's bundle, making the bundle when it has none.
void push(RoutedMap& routed, const NodeKey& node, Intent intent, bool mirrors);
// Who takes the keys at the focus.
KeyOwner owner_at(const gui::Context& ctx, const std::optional<focus::StopRec>& focused,
                  std::span<const gui::Id> chain, std::optional<gui::Id> beneath);
// The first canvas stop of the previous pass, unless a modal overlay is open.
std::optional<focus::StopRec> unfocused_canvas(const gui::Context& ctx);
// Inside a modal dialog, fields leave Escape to the dialog.
bool focus_in_modal_dialog(const gui::Context& ctx);
// A page key on a canvas that is no text entry falls to a command that would run now.
bool page_key_runs(const gui::Context& ctx, KeyOwner key_kind, bool canvas, Mods mods, Key key);
std::optional<gui::Id> activated_member(const gui::Context& ctx, gui::Id widget);
std::optional<ClipContent> pasted(const gui::Context& ctx, gui::Id widget);
Layout layout_of(const gui::Context& ctx);
// What routing left for the command board; an empty record in its place.
Shortcuts take_shortcuts(const gui::Context& ctx);
// True when the edit waits for the next pass: components already have their intents.
bool queue_edit(const gui::Context& ctx, const NodeKey& node, EditCommand command);
// The keys of taken presses, whose later events the next walk drops.
void withdraw_taken(Stage& stage, std::span<const bool> taken, std::span<const Press> presses);
// (the field, (the list it drives, its part)) when the field's scope anchors a list.
std::optional<std::pair<gui::Id, focus::Target>> list_of_field(const gui::Context& ctx, gui::Id field);

}  // namespace tovrin_ui_contract::runtime::keys::route
