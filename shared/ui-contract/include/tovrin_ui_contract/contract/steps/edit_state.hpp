#pragma once
// The edit state of one run and the phase of its gesture: what a component's context holds of
// its value's edits. The steps that change it are in steps/apply.hpp.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "tovrin_ui_contract/contract/values.hpp"

namespace tovrin_ui_contract::contract::steps::apply {

// The edit state of one run: the run's events in order, how many the apply step handled, and the
// value the component shows now.
template <class V>
struct EditState {
  std::vector<values::EditEvent<V>> events{};
  std::size_t applied = 0;
  std::shared_ptr<const V> current{};
  bool mixed = false;
};

// The phase of the gesture as this run sees it.
enum class GesturePhase : std::uint8_t { None, Began, Changing, Committed, Cancelled };

}  // namespace tovrin_ui_contract::contract::steps::apply
