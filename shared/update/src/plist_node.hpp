#pragma once
// Strings of libplist's tree, for the readers that walk deeper than the top level.

#include <plist/plist.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace tovrin_update::plist {

// The text of a string node; none for any other node, or for no node at all.
inline std::optional<std::string> string_of(plist_t node) {
  if (node == nullptr || plist_get_node_type(node) != PLIST_STRING) return std::nullopt;
  char* value = nullptr;
  plist_get_string_val(node, &value);
  std::optional<std::string> out = value ? std::string(value) : std::string();
  std::free(value);
  return out;
}

inline std::optional<std::string> string_item(plist_t dict, const char* key) {
  return string_of(plist_dict_get_item(dict, key));
}

}  // namespace tovrin_update::plist
