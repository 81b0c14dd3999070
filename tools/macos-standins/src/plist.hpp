#pragma once

#include <plist/plist.h>

#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tovrin_macos_standins::plist {

struct Free {
  void operator()(plist_t p) const { plist_free(p); }
};
using Owned = std::unique_ptr<std::remove_pointer_t<plist_t>, Free>;

// Parses an XML or binary property list.
std::expected<Owned, std::string> parse(std::string_view bytes);
std::expected<Owned, std::string> read(const std::filesystem::path& file);
std::string to_xml(plist_t p);

// The string under `key` of a dictionary, or nothing.
std::optional<std::string> string_at(plist_t dict, const char* key);
// The data under `key` of a dictionary, or nothing.
std::optional<std::string> data_at(plist_t dict, const char* key);

plist_t new_data(std::string_view bytes);

}  // namespace tovrin_macos_standins::plist
