#pragma once
// Property lists as bundles and the disk-image tool write them: the top level of a dictionary.

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace tovrin_update::plist {

// A bundle's Info.plist takes kilobytes; one past this is read as no property list at all.
inline constexpr std::uint64_t MAX_INFO_PLIST_BYTES = 1'048'576;

// Each key of the top-level dictionary with its text, or none when the value is not a string.
using TopLevel = std::map<std::string, std::optional<std::string>>;

enum class Unread {
  Unparsable,     // the bytes are no property list
  NotDictionary,  // the root is something else
};

// Binary, XML or the older ASCII form, told apart by the first bytes.
std::expected<TopLevel, Unread> read_dictionary(std::string_view bytes);

}  // namespace tovrin_update::plist
