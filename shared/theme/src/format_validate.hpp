#pragma once
// Checks that need the finished theme: references that run in a circle, and references that keep
// changing their own targets through derivation.

#include <string>
#include <vector>

#include "tovrin_theme/format.hpp"
#include "tovrin_theme/theme.hpp"

namespace tovrin_theme::format::validate {

struct Check {
  FormatErrors errors;            // in the order found
  std::vector<std::string> path;  // prefixed to every error's path

  // Cycle errors first; the settling check runs only when no circle was found.
  void references(const theme::ThemeDef& theme);
};

}  // namespace tovrin_theme::format::validate
