#pragma once
// What a suite app asks of the non-colour tokens: text-size factors and size overrides.

#include <array>
#include <map>
#include <string>

namespace tovrin_theme::app_sizes {

// A length in logical points.
using SizeValue = float;

struct AppSizes {
  // Indexed by the request's text step.
  std::array<float, 4> text_factors{5.0f / 6.0f, 1.0f, 7.0f / 6.0f, 4.0f / 3.0f};
  // Keyed by the size-set path without "base.", such as "size.control.md".
  std::map<std::string, SizeValue> general;
  std::map<std::string, SizeValue> compact;
  std::map<std::string, SizeValue> comfortable;

  friend bool operator==(const AppSizes&, const AppSizes&) = default;
};

}  // namespace tovrin_theme::app_sizes
