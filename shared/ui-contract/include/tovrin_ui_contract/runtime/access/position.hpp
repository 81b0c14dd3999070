#pragma once
// A node's place in its set, kept apart so the run's erased seams can name it without the whole
// accessibility record.

#include <cstddef>
#include <optional>

namespace tovrin_ui_contract::runtime::access {

struct SetPosition {
  std::optional<std::size_t> size{};
  std::optional<std::size_t> index{};  // from 0
  std::optional<std::size_t> level{};
  std::optional<std::size_t> columns{};  // the number of columns
  friend bool operator==(const SetPosition&, const SetPosition&) = default;
};

}  // namespace tovrin_ui_contract::runtime::access
