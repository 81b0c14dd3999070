#pragma once
// The token group values of a theme: named groups of extra token values, by group name. Themes
// that name none give an empty record.

#include <map>
#include <ostream>
#include <string>

#include "tovrin_theme/detail/record.hpp"

namespace tovrin_theme::token_group {

struct GroupValues {
  // group name -> value text, in name order so that printing is deterministic
  std::map<std::string, std::string> values;

  friend bool operator==(const GroupValues&, const GroupValues&) = default;
};
TOVRIN_THEME_PRINTABLE(GroupValues, values)

}  // namespace tovrin_theme::token_group
