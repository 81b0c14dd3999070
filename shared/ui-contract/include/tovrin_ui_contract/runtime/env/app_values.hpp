#pragma once
// The application's own values in an environment, one per type, answered by type.

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "tovrin_ui_contract/runtime/type_id.hpp"

namespace tovrin_ui_contract::runtime::env::app_values {

// Copies share the values; `with` makes a new set.
class AppValues {
 public:
  template <class T>
  const T* get() const {
    if (!values_) return nullptr;
    constexpr auto id = type_id::of<T>();
    for (const auto& [type, value] : *values_) {
      if (type == id.value) return static_cast<const T*>(value.get());
    }
    return nullptr;
  }

  // A set with the value in place of any earlier one of its type.
  template <class T>
  AppValues with(T value) const {
    auto next = values_ ? std::make_shared<Values>(*values_) : std::make_shared<Values>();
    constexpr auto id = type_id::of<T>();
    std::shared_ptr<const void> boxed = std::make_shared<const T>(std::move(value));
    bool replaced = false;
    for (auto& [type, v] : *next) {
      if (type == id.value) {
        v = boxed;
        replaced = true;
      }
    }
    if (!replaced) next->emplace_back(id.value, std::move(boxed));
    AppValues out;
    out.values_ = std::move(next);
    return out;
  }

 private:
  using Values = std::vector<std::pair<std::uint64_t, std::shared_ptr<const void>>>;
  std::shared_ptr<const Values> values_{};
};

}  // namespace tovrin_ui_contract::runtime::env::app_values
