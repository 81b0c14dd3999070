#pragma once
// Cursor choice: each party that wants a cursor in a pass pushes it with a priority; the end of the
// pass chooses one per viewport.

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include <tovrin_behavior/cursor.hpp>

#include "tovrin_ui_contract/runtime/pass_state.hpp"

namespace gui {
class Context;
}  // namespace gui

namespace tovrin_ui_contract::runtime::cursor {

using tovrin_behavior::cursor::Cursor;
using tovrin_behavior::cursor::CursorIcon;

// No caller gives a region yet.
struct CursorRegion {
  friend bool operator==(const CursorRegion&, const CursorRegion&) = default;
};

struct State {
  static constexpr pass_state::Slot PASS_SLOT = pass_state::Slot::CursorStates;

  std::vector<std::pair<Cursor, std::uint8_t>> requests{};  // this pass's, in push order
  std::vector<std::optional<CursorRegion>> request_regions{};
  std::optional<Cursor> chosen{};
  std::optional<CursorRegion> chosen_region{};
};

// Adds a request for the current viewport's pass.
void push(const gui::Context& ctx, Cursor cursor, std::uint8_t priority, std::optional<CursorRegion> region = {});
// The cursor chosen at the last end of pass.
std::optional<Cursor> current(const gui::Context& ctx);
// Chooses the pass's cursor: a blocking native modal forbids, the window's top edge band keeps the
// default, else the highest priority wins, the later push among equals; the requests are emptied.
std::optional<Cursor> end_pass(const gui::Context& ctx, bool modal_blocks, bool top_band);

}  // namespace tovrin_ui_contract::runtime::cursor
