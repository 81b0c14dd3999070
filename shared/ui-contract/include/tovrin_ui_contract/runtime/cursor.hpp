#pragma once
// Cursor choice: each party that wants a cursor in a pass pushes it with a priority; the end of the
// pass chooses one per viewport.

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include <tovrin_behavior/cursor.hpp>

#include "tovrin_ui_contract/primitives/pointer_art.hpp"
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
  // The last art shown as a custom cursor image, so showing it again draws nothing.
  struct Image {
    std::vector<primitives::pointer_art::Mark> marks{};
    float scale = 0.0F;
    primitives::pointer_art::Bitmap bitmap{};
  };
  std::optional<Image> image_cache{};
};

// Adds a request for the current viewport's pass.
void push(const gui::Context& ctx, Cursor cursor, std::uint8_t priority, std::optional<CursorRegion> region = {});
// The cursor chosen at the last end of pass.
std::optional<Cursor> current(const gui::Context& ctx);
std::optional<CursorRegion> current_region(const gui::Context& ctx);
// Chooses the pass's cursor: a blocking native modal forbids, the window's top edge band keeps the
// default, else the highest priority wins, the later push among equals; the requests are emptied.
std::optional<Cursor> end_pass(const gui::Context& ctx, bool modal_blocks, bool top_band);
// The end-pass hook's hand-over: chooses the cursor and gives an icon choice to the toolkit.
void hand_over(const gui::Context& ctx, bool modal_blocks, bool top_band);
// Shows the art as the viewport's custom cursor image for this pass; false when it cannot be drawn.
bool show_image(const gui::Context& ctx, const primitives::pointer_art::Art& art, std::uint16_t size, float scale);

}  // namespace tovrin_ui_contract::runtime::cursor
