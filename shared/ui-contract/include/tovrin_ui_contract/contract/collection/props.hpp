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

#include "tovrin_ui_contract/contract/collection/columns.hpp"
#include "tovrin_ui_contract/runtime/env/values.hpp"

namespace tovrin_ui_contract::contract::collection::props {

using columns::ColumnKey;
using columns::ColumnSpec;

// A kind of data the rows offer to drag and accept on drop; shared between copies.
struct DragPayload {
  std::shared_ptr<const std::string> kind{};
};

// Plain value: copying copies the lists and texts, shared callbacks and payloads gain a holder.
// The fields named `engine_*` are the collection engine's.
struct CollectionProps {
  std::array<std::uint64_t, 2> engine_words{};
  std::optional<columns::Label> empty_text{};
  std::vector<ColumnSpec> columns{};
  std::vector<DragPayload> drag_payloads{};
  std::optional<ColumnKey> engine_column{};
  std::optional<ColumnKey> sort_column{};
  std::uint8_t sort_direction = 0;  // 0 ascending, 1 descending
  std::array<std::uint32_t, 2> engine_numbers{};
  std::optional<std::array<std::uint64_t, 7>> engine_block{};
  std::shared_ptr<const std::function<void()>> engine_callback{};
  std::uint64_t engine_word = 0;
  bool show_header = false;
  std::array<std::uint8_t, 8> engine_switches{};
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
