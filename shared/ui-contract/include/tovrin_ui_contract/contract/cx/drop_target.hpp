#pragma once
// A drop target whose owner reads the runtime's answers itself: it registers under the pass's next
// ordinal and later asks whether that target won the pass or took the drop.

#include <cstdint>
#include <typeindex>

#include "tovrin_ui_contract/contract/internal/driver.hpp"
#include "tovrin_ui_contract/runtime/drag.hpp"

namespace tovrin_ui_contract::contract::cx::pointer {

struct DropRegistration {
  gui::Id owner{};
  std::uint32_t ordinal = 0;
  bool registered = false;
  runtime::drag::DropOperation operation = runtime::drag::DropOperation::Move;
};

// Takes the next ordinal and registers the component with `mark` only while a drag of `kind` runs
// with its pointer inside the component's clip, over the component's own layer, moving no viewport.
DropRegistration register_drop(const CxCore& core, std::type_index kind, const runtime::drag::DropMark& mark);

}  // namespace tovrin_ui_contract::contract::cx::pointer
