#pragma once
// The text state of a component that edits text, as other steps ask about it.

#include <gui/id.hpp>

namespace tovrin_ui_contract::runtime::memory {
class MemoryStage;
}  // namespace tovrin_ui_contract::runtime::memory

namespace tovrin_ui_contract::contract::text {

// Whether the component has a typing run open: typed text that its next commit or cancel ends.
bool run_open(runtime::memory::MemoryStage& stage, gui::Id id);

}  // namespace tovrin_ui_contract::contract::text
