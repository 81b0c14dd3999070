/*
 * Chooses the slot that holds an open state: the stage's kept slot for the id, or the remembered
 * slot of the save key.
 */
#include "tovrin_ui_contract/runtime/memory/open_state.hpp"

#include "tovrin_ui_contract/runtime/memory/remember.hpp"
#include "tovrin_ui_contract/runtime/memory/stage.hpp"

namespace tovrin_ui_contract::runtime::memory::open_state {

OpenState& open_slot(MemoryStage& stage, gui::Id id, const SaveKey* save_key) {
  if (save_key == nullptr) return stage.slot<KEPT, OpenState>(id);
  // The id is unused here.
  return remembered_slot<OpenState>(stage, *save_key);
}

}  // namespace tovrin_ui_contract::runtime::memory::open_state
