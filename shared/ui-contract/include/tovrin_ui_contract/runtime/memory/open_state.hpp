#pragma once
// The open state of a collapsible body.

#include <gui/id.hpp>

#include <cstdint>

namespace tovrin_ui_contract::runtime::memory {
class MemoryStage;
class SaveKey;
}  // namespace tovrin_ui_contract::runtime::memory

namespace tovrin_ui_contract::runtime::memory::open_state {

// One byte: 0 closed, 1 open, 2 not yet decided. A new slot holds `Undecided`; the body replaces it
// by its own default the first time it is shown.
struct OpenState {
  enum class Value : std::uint8_t { Closed = 0, Open = 1, Undecided = 2 };

  Value value = Value::Undecided;

  static constexpr OpenState closed() { return {Value::Closed}; }
  static constexpr OpenState open() { return {Value::Open}; }
  static constexpr OpenState undecided() { return {Value::Undecided}; }

  friend constexpr bool operator==(OpenState, OpenState) = default;
};

// The open state's slot: remembered under the save key when there is one, else kept across passes
// of the component.
OpenState& open_slot(runtime::memory::MemoryStage& stage, gui::Id id, const runtime::memory::SaveKey* save_key);

}  // namespace tovrin_ui_contract::runtime::memory::open_state
