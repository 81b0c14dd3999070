// The initial answer of the text state: no component keeps a typing run yet. The text steps'
// own work replaces this file.

#include "tovrin_ui_contract/contract/text/state.hpp"

namespace tovrin_ui_contract::contract::text {

bool run_open(runtime::memory::MemoryStage&, gui::Id) { return false; }

}  // namespace tovrin_ui_contract::contract::text
