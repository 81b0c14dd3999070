#pragma once
// What a collection component declares about itself, and the facts of one of its rows that the
// collection engine hands to the row each pass.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <tovrin_behavior/cursor.hpp>
#include <tovrin_i18n/words.hpp>
#include <tovrin_keymap/chord.hpp>

#include "tovrin_ui_contract/contract/collection/columns.hpp"
#include "tovrin_ui_contract/runtime/any_box.hpp"
#include "tovrin_ui_contract/runtime/env/values.hpp"
#include "tovrin_ui_contract/runtime/focus/key_role.hpp"

namespace tovrin_ui_contract::contract::collection::props {

using columns::ColumnKey;
using columns::ColumnSpec;
using columns::SortDirection;

// A kind of data the rows offer to drag and accept on drop; shared between copies.
struct DragPayload {
  std::shared_ptr<const std::string> kind{};
};

// Who a press on the edge between two rows is for: the modifiers that must be held exactly, and a
// predicate over the item words of the rows above and below (none at either end) that answers the
// cursor to show, none when the edge is not pressable there.
struct EdgePress {
  tovrin_keymap::chord::Mods mods{};
  std::shared_ptr<const std::function<std::optional<tovrin_behavior::cursor::Cursor>(
      std::optional<std::uint64_t>, std::optional<std::uint64_t>)>>
      cursor{};
};

// How far one wheel notch scrolls the rows: lines of the body text or points.
struct WheelStep {
  enum class Kind : std::uint8_t { Lines, Points };
  Kind kind = Kind::Lines;
  float amount = 0.0F;
  friend bool operator==(WheelStep, WheelStep) = default;
};

// A predicate over item words (`items::item_word` of a key).
using ItemTest = std::shared_ptr<const std::function<bool(std::uint64_t)>>;

// How many items a collection selects at once.
enum class Selection : std::uint8_t { None, Single, Multiple, Cells };
// How wide a collection is: both fills fill the offered width, the bounded one also keeps to the
// offered height; `Content` takes the content's width.
enum class WidthMode : std::uint8_t { Fill, FillBounded, Content };
// What the pointer's hover moves: nothing, the lead, or the lead and the selection.
enum class HoverLead : std::uint8_t { Off, Lead, Selection };
// What Space does on the lead.
enum class SpaceAction : std::uint8_t { Choose, FlipToggles, Report, Nothing };

// Plain value: copying copies the lists and texts, shared callbacks and payloads gain a holder.
struct CollectionProps {
  static constexpr Selection SELECT_NONE = Selection::None;
  static constexpr Selection SELECT_SINGLE = Selection::Single;
  static constexpr Selection SELECT_MULTIPLE = Selection::Multiple;
  static constexpr Selection SELECT_CELLS = Selection::Cells;

  std::optional<std::uint64_t> reset_key{};  // a new key forgets the lead (and an unbound selection)
  std::optional<columns::Label> empty_text{};
  std::vector<ColumnSpec> columns{};
  std::vector<DragPayload> drag_payloads{};
  std::optional<ColumnKey> rename_column{};
  std::optional<ColumnKey> sort_column{};
  SortDirection sort_direction = SortDirection::Ascending;
  std::optional<std::uint32_t> max_rows{};  // visible rows at most; such a collection scrolls itself
  std::uint32_t min_rows = 0;
  std::optional<WheelStep> wheel_step{};
  std::optional<EdgePress> edge_press{};
  Selection selection_mode = SELECT_SINGLE;
  runtime::focus::registration::KeyRole key_role_kind = runtime::focus::registration::KeyRole::None;
  std::uint8_t padding = 0;        // 0 none, 1 to 5 the theme's pads in order, 6 the fifth × 2.5
  WidthMode width_mode = WidthMode::Fill;
  bool fixed_rows = false;  // every row is the theme's fixed row height
  bool vertical = true;
  bool no_own_scroll = false;  // leave scrolling to an enclosing scroll area
  bool renamable = false;
  bool tab_cycles = false;
  bool delete_keys = false;
  bool plain_click_clears = false;
  bool activate_on_click = false;
  bool rename_by_double_click = false;
  bool focus_on_secondary_press = false;
  bool right_to_left = false;
  bool show_header = false;

  // The caller's current item and the lead it asks for: each counts only when it holds a value of
  // the collection's key type.
  std::shared_ptr<const runtime::AnyBox> current{};
  std::shared_ptr<const runtime::AnyBox> requested_lead{};
  ItemTest rename_permission{};  // when present, must accept an item before it is renamed
  // The start text of a rename, when it is not the item's own text.
  std::shared_ptr<const std::function<std::optional<std::string>(std::uint64_t)>> rename_text{};
  HoverLead hover_lead = HoverLead::Off;
  SpaceAction activation_kind = SpaceAction::Choose;
  bool hover_delete = false;  // delete keys act on the chosen items (or the current one)
  bool middle_scroll = false;
  bool middle_scroll_inverted = false;
  bool middle_click_only = false;  // a middle press picks nothing: the component acts on the middle click
  bool auto_lead = false;
  bool empty_press_clears = false;
  bool marquee = false;
  bool modified_click = false;
  bool click_opens_menu = false;
  bool secondary_keeps_selection = false;
  bool slow_click_renames = false;
  bool enter_keeps_selection = false;
  bool access_click_activates = false;

  // Dragging rows. With `reorder` the rows drag as the collection's own payload (it must accept
  // the grabbed item); `row_drag` 2 drags them only with the component's own payloads.
  ItemTest reorder{};
  std::uint8_t row_drag = 0;
  std::uint8_t drag_label = 0;  // 0 and 1: the drag names its rows; 2: no label
  std::optional<tovrin_i18n::words::CountedWord> drag_words{};  // the label counted, for many rows
  bool drag_rest = false;  // a drag resting 0.6 s on a row chooses it
};

struct RowState {
  // Byte positions in `flags`.
  static constexpr std::size_t SELECTED = 0;
  static constexpr std::size_t FIRST_MARK = 1;
  static constexpr std::size_t SECOND_MARK = 4;
  static constexpr std::size_t THIRD_MARK = 6;
  static constexpr std::size_t ENGINE_FLAG = 7;
  static constexpr std::size_t ROW_CHECK = 8;
  static constexpr std::size_t NEXT_HAS_VALUE = 12;
  static constexpr std::size_t LAST_ROW = 13;

  std::optional<std::uint64_t> row_value{};
  std::optional<runtime::env::values::RowPressed> pressed{};
  std::array<std::uint8_t, 16> flags{};
  std::uint16_t summary = 0;  // bit 0 selected, bit 3 row check, bit 15 third mark; not compared

  friend bool operator==(const RowState& a, const RowState& b) {
    return a.flags == b.flags && a.pressed == b.pressed && a.row_value == b.row_value;
  }
};

}  // namespace tovrin_ui_contract::contract::collection::props
