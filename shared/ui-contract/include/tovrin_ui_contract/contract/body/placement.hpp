#pragma once
// Where a movable or resizable body was put.

#include <optional>
#include <utility>

namespace tovrin_ui_contract::contract::body::placement {

struct Placement {
  std::optional<std::pair<float, float>> pos{};   // top-left corner (x, y)
  std::optional<std::pair<float, float>> size{};  // width, height

  friend bool operator==(const Placement&, const Placement&) = default;
};

}  // namespace tovrin_ui_contract::contract::body::placement
