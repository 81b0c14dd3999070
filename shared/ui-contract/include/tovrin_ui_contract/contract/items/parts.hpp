#pragma once
// Where a collection's hit regions lie in a pass: its header cells with their grips and remove
// buttons and the header's empty room, the band on the edge between two rows, the scroll bar's
// thumb and the wheel step. Pure functions of the record's numbers; the engine's parts hook
// declares what they answer.

#include <gui/geometry.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include <tovrin_behavior/item_layout.hpp>

#include "tovrin_ui_contract/contract/collection/props.hpp"

namespace tovrin_ui_contract::contract::items::parts {

// A header column as the layout needs it: its width and whether it has a grip and a remove button.
struct ColumnFacts {
  float width = 0.0F;
  bool resizable = false;
  bool removable = false;
};

struct CellPlace {
  gui::Rect cell{};  // unclipped, the band's full height
  gui::Rect hit{};   // the cell clamped into the band
  std::optional<gui::Rect> grip{};
  std::optional<gui::Rect> remove{};
};

struct HeaderPlace {
  std::vector<CellPlace> cells{};
  std::optional<gui::Rect> room{};
  float content_width = 0.0F;
};

// The header's cells across `band`, scrolled by `scroll_x`: left to right from the band's left,
// right to left from its right; the room is what the cells leave of the content's width.
HeaderPlace lay_out_header(gui::Rect band, std::span<const ColumnFacts> columns, float grip, double scroll_x,
                           bool right_to_left);

// A row's rectangle on screen in a view at `view`.
gui::Rect screen(const tovrin_behavior::item_layout::ItemLayout& layout, gui::Rect view, std::size_t index,
                 bool right_to_left, double scroll_x, double scroll_y);

// The edge between two rows that a pointer lies on: the rows above and below, the row under the
// pointer, and the band that senses it, 4 points either side of the edge across the row.
struct EdgeSpot {
  std::size_t row = 0;
  std::size_t above = 0;
  std::size_t below = 0;
  gui::Rect band{};
  friend bool operator==(const EdgeSpot&, const EdgeSpot&) = default;
};
inline constexpr float EDGE_REACH = 4.0F;
// `pointer` is in screen space after the collection's pointer transform; `body` is the rows' area.
std::optional<EdgeSpot> edge_at(const tovrin_behavior::item_layout::ItemLayout& layout, std::size_t len, gui::Rect body,
                                gui::Pos2 pointer, double scroll_x, double scroll_y, bool right_to_left);

// The scroll bar of the rows: its track along the body's trailing side, its thumb, and the range.
struct ScrollPlace {
  gui::Rect track{};
  gui::Rect thumb{};
  double total = 0.0;
  double offset = 0.0;  // clamped
  float min_thumb = 0.0F;
  bool covers_middle = false;
};
ScrollPlace scroll_place(gui::Rect body, float thickness, float content_height, double scroll_y, float medium_handle,
                         bool right_to_left);

// The wheel step registered for the rows: (kind, amount); lines count in the body text's line height.
std::pair<std::uint32_t, float> wheel_step_of(const std::optional<collection::props::WheelStep>& step,
                                              float body_line_height);

}  // namespace tovrin_ui_contract::contract::items::parts
