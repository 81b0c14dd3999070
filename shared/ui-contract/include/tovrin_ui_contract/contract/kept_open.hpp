#pragma once
// Outside its run, a container that keeps an open state (a dialog, a section) decides the open state
// kept under its id before the run and after; a popup's opener (a menu's) has its own.

#include <gui/id.hpp>

#include <optional>
#include <string>

#include <absl/functional/function_ref.h>

#include "tovrin_ui_contract/runtime/memory/open_state.hpp"

namespace gui {
class Context;
class Ui;
}  // namespace gui

namespace tovrin_ui_contract::contract::overlay::opener {
struct Opener;
}  // namespace tovrin_ui_contract::contract::overlay::opener

namespace tovrin_ui_contract::contract::container {

using runtime::memory::open_state::OpenState;

// Hands `f` the open state kept for the container `id`, remembered under `save_key` when it has
// one, and keeps what `f` left there.
void with_open_state(const gui::Ui& ui, gui::Id id, const std::optional<std::string>& save_key,
                     absl::FunctionRef<void(OpenState&)> f);

}  // namespace tovrin_ui_contract::contract::container

namespace tovrin_ui_contract::contract::overlay::container_open {

// The open state the opener keeps for its popup written back, so a popup closed otherwise also
// releases its opener.
void set_opener_open(runtime::memory::MemoryStage& stage, const opener::Opener& opener, bool open);
// Whether the opener with this id holds its popup open; stages nothing.
bool opened_from(const gui::Context& ctx, gui::Id id);

}  // namespace tovrin_ui_contract::contract::overlay::container_open
