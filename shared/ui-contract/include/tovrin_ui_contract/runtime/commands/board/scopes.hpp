#pragma once
// Command scopes as a pass registers them: the scope each component opens, the chain of the
// component that holds focus in each viewport, and the open modal root of each viewport.

#include <gui/id.hpp>

#include <optional>
#include <string_view>

#include "tovrin_ui_contract/runtime/commands/records.hpp"

namespace gui {
class Context;
}  // namespace gui

namespace tovrin_ui_contract::runtime::commands::board {

// The widget opens the scope in this pass. Registering the same scope and parent pass after pass
// changes nothing; anything else bumps the board's generation.
void register_in(const gui::Context& ctx, CommandScope scope, gui::Id id, std::optional<gui::Id> parent);
// The widget's scope stands for the current viewport while nothing there has focus: chords then
// search it. Named again each pass it is shown; it lapses with the widget's registration.
void stand_for_viewport(const gui::Context& ctx, gui::Id id);
// The chain of the component that holds focus in the current viewport.
void note_focus(const gui::Context& ctx, gui::Id id, CommandChain chain);
// Whether the widget is on a focus chain of the board's vantage.
bool focus_within(const gui::Context& ctx, gui::Id id);
// The innermost widget of the chain whose scope lies within `scope`.
std::optional<gui::Id> innermost(const gui::Context& ctx, const CommandChain& chain, std::string_view scope);
std::optional<gui::Id> modal_root(const gui::Context& ctx, gui::ViewportId viewport);
// Records the viewport's open modal root and whether something covers the reader.
void set_modal_open(const gui::Context& ctx, gui::ViewportId viewport, std::optional<gui::Id> root, bool covered);

}  // namespace tovrin_ui_contract::runtime::commands::board
