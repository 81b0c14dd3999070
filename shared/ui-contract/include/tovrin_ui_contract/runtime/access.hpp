#pragma once
// Accessibility facts other runtime modules report: a node's position in its set.
// Initial answer: only what focus and key routing need; the accessibility runtime will own this
// header and grow it.

#include <cstddef>
#include <optional>

namespace tovrin_ui_contract::runtime::access {

struct SetPosition {
  std::optional<std::size_t> size{};
  std::optional<std::size_t> index{};  // from 0
  std::optional<std::size_t> level{};
  std::optional<std::size_t> column{};
  friend bool operator==(const SetPosition&, const SetPosition&) = default;
};

}  // namespace tovrin_ui_contract::runtime::access
