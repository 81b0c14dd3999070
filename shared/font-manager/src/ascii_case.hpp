#pragma once
// Family names that the font manager compares ignoring ASCII case only, as the store's records do.

#include <algorithm>
#include <string_view>

namespace tovrin_font_manager::detail {

inline bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

}  // namespace tovrin_font_manager::detail
