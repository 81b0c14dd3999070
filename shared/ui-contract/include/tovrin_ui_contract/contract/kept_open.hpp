#pragma once
// Outside its run, a container that keeps an open state (a dialog, a section) decides the open state
// kept under its id before the run and after.

#include <gui/id.hpp>

#include <optional>
#include <string>

#include <absl/functional/function_ref.h>

#include "tovrin_ui_contract/runtime/memory/open_state.hpp"

namespace gui {
class Ui;
}  // namespace gui

namespace tovrin_ui_contract::contract::container {

using runtime::memory::open_state::OpenState;

// Hands `f` the open state kept for the container `id`, remembered under `save_key` when it has
// one, and keeps what `f` left there.
void with_open_state(const gui::Ui& ui, gui::Id id, const std::optional<std::string>& save_key,
                     absl::FunctionRef<void(OpenState&)> f);

}  // namespace tovrin_ui_contract::contract::container
