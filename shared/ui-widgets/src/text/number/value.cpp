#include "tovrin_ui_widgets/text/number/value.hpp"

#include <cmath>

#include "tovrin_ui_widgets/text/number/rule.hpp"

namespace tovrin_ui_widgets::text::number::value {

bool same_shown(std::optional<double> a, std::optional<double> b, double scale, std::size_t greatest) {
  if (!a || !b) return a.has_value() == b.has_value();
  if (*a == *b) return true;
  // Two NaNs are one value, as the framework's text holds them: else a gesture on a field bound to
  // NaN would end every pass.
  if (std::isnan(*a) && std::isnan(*b)) return true;
  return rule::round_to_decimals(*a * scale, greatest) == rule::round_to_decimals(*b * scale, greatest);
}

}  // namespace tovrin_ui_widgets::text::number::value
