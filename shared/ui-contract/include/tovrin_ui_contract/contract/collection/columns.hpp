#pragma once
// The columns a collection declares, and the layout of them the user adjusts (order, widths,
// hidden columns), which an application may bind to keep it.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <tovrin_behavior/columns.hpp>
#include <tovrin_keymap/chord.hpp>

#include "tovrin_ui_contract/contract/props.hpp"
#include "tovrin_ui_contract/runtime/env/values.hpp"

namespace tovrin_ui_contract::contract::collection::columns {

using tovrin_behavior::columns::ColumnKey;
using ::tovrin_ui_contract::contract::props::Label;
using runtime::env::values::ColumnAlign;

// The numbers are the ones accessibility reports and tests read.
enum class SortDirection : std::uint8_t { Ascending = 0, Descending = 1 };

struct ColumnLayout {
  std::vector<ColumnKey> order{};
  std::vector<std::pair<ColumnKey, float>> widths{};  // points
  std::vector<ColumnKey> hidden{};

  // Widths compare as floats: a NaN entry never equals.
  friend bool operator==(const ColumnLayout&, const ColumnLayout&) = default;
};

// A column that holds a check cell in each row.
struct ToggleColumn {
  bool exclusive = false;  // at most one row of the column is on
  bool sweep = false;      // a press dragged across rows sets them all
  friend bool operator==(ToggleColumn, ToggleColumn) = default;
};

struct ColumnSpec {
  static constexpr std::uint32_t AUTO = 0;
  static constexpr std::uint32_t FIXED = 1;
  static constexpr std::uint32_t UNITS = 2;
  static constexpr std::uint32_t STANDARD = 3;
  static constexpr std::uint32_t FILL = 4;

  Label title{};
  std::optional<Label> note{};
  std::optional<Label> remove_label{};
  bool removable = false;  // the remove part is active (shown only with a `remove_label`)
  ColumnKey key{};
  std::optional<std::string> spoken{};
  bool capped = false;
  float cap_share = 0.0F;
  std::uint32_t width_kind = AUTO;
  float width_value = 0.0F;  // points, unit multiple or weight, by kind
  float least_content = 0.0F;
  bool resizable = false;
  bool sortable = false;
  bool movable = false;
  ColumnAlign align = ColumnAlign::Start;
  bool align_flag = false;
  bool descending_first = false;
  bool hideable = false;
  std::optional<ToggleColumn> toggle{};
  std::optional<tovrin_keymap::chord::Chord> toggle_chord{};
};

}  // namespace tovrin_ui_contract::contract::collection::columns
