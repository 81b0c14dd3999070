#pragma once
// The editor step: a component that applies editor inputs to its text itself gets a toolkit widget
// that can hold keyboard focus, and this pass's inputs from the input method, assistive
// technology and the keys, merged in the order the user produced them.

#include <gui/geometry.hpp>
#include <gui/id.hpp>

#include <array>
#include <cstdint>
#include <span>

#include <absl/functional/function_ref.h>

#include "tovrin_ui_contract/contract/internal/driver.hpp"
#include "tovrin_ui_contract/contract/steps/holders.hpp"

namespace gui {
class Ui;
}  // namespace gui

namespace tovrin_ui_contract::contract::steps::editor {

using tovrin_behavior::editor::EditorInput;

using cx::EditorParams;
using cx::EditorRequest;

// Source ranks of the order key.
inline constexpr std::uint8_t FROM_INPUT_METHOD = 0;
inline constexpr std::uint8_t FROM_ASSISTIVE = 1;
inline constexpr std::uint8_t FROM_KEYS = 2;

// The editor's focus-lock flags: bit 0 for mode 1, bit 8 for modes 2 and 3, bit 16 for mode 3.
std::uint32_t focus_locks(runtime::focus::registration::KeptKeys mode);
// One stable sort on the order key, so equal keys keep the order they were collected in.
void merge(std::vector<EditorRecord::Ordered>& inputs);
// Whether a read-only editor keeps the input: nothing that changes the text.
bool keeps_read_only(const EditorInput& input);
gui::Id editor_id(gui::Id component, const std::array<std::uint64_t, 2>& key);

// Registers the editor, collects and filters its inputs and leaves the record in the pass core;
// a request that asks for it commits the component's pending edit (`commit`) first.
void run(CxCore& core, gui::Ui& ui, EditorRequest& request, runtime::focus::registration::KeptKeys mode, const run::RunFacts& facts,
         absl::FunctionRef<void()> commit);

}  // namespace tovrin_ui_contract::contract::steps::editor
