#pragma once
// Layout memory: what measuring found, kept per viewport, and the discards it asks for.

#include <cstdint>
#include <optional>

#include "tovrin_ui_contract/runtime/pass_state.hpp"

namespace tovrin_ui_contract::runtime::layout_memory {

struct Entries {
  static constexpr pass_state::Slot PASS_SLOT = pass_state::Slot::LayoutMemoryEntries;
  // The frame in which a discard asked through layout memory was last passed on to the toolkit.
  std::optional<std::uint64_t> honoured{};
  // A discard was asked since the last end of pass.
  bool asked = false;
};

// Whether the viewport's layout memory wants the pass of `frame` discarded.
bool discard_pending(const gui::Context& ctx, gui::ViewportId viewport, std::uint64_t frame);

}  // namespace tovrin_ui_contract::runtime::layout_memory
