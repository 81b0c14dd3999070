/*
 * Compares column keys that hold an index or a name: an index key never equals a name key, not
 * even an empty-named one.
 */
#include "tovrin_behavior/columns.hpp"

namespace tovrin_behavior::columns {

std::string_view ColumnKey::name() const {
  if (const auto* s = std::get_if<std::string_view>(&value_)) return *s;
  if (const auto* s = std::get_if<std::string>(&value_)) return *s;
  return {};
}

bool operator==(const ColumnKey& a, const ColumnKey& b) {
  if (a.is_index() || b.is_index()) return a.is_index() && b.is_index() && a.as_index() == b.as_index();
  return a.name() == b.name();
}

}  // namespace tovrin_behavior::columns
