/*
 * Writes two floats as an unnamed tuple of doubles, which hold every float exactly, and reads them
 * back, giving nullopt for a named tuple, another length or a non-number.
 */
#include "gui/persist.hpp"

namespace gui::detail {

tovrin_notation::Value float_pair(float a, float b) {
  return tovrin_notation::Tuple{"", {static_cast<double>(a), static_cast<double>(b)}};
}

std::optional<std::pair<float, float>> float_pair(const tovrin_notation::Value& v) {
  const auto* t = v.get<tovrin_notation::Tuple>();
  if (t == nullptr || !t->name.empty() || t->items.size() != 2) return std::nullopt;
  auto a = t->items[0].number();
  auto b = t->items[1].number();
  if (!a || !b) return std::nullopt;
  return std::pair{static_cast<float>(*a), static_cast<float>(*b)};
}

}  // namespace gui::detail
