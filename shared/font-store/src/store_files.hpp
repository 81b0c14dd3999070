#pragma once
// Small file and text helpers shared by the store's modules.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tovrin_font_store::store {

// The whole file, or none when it cannot be read or holds more than `limit` bytes.
std::optional<std::string> read_small_file(const std::filesystem::path& path, std::uint64_t limit);
// Surrounding Unicode white space removed.
std::string trim_white_space(std::string_view s);
bool valid_utf8(std::string_view s);
// Invalid UTF-8 sequences replaced by U+FFFD.
std::string lossy_utf8(std::string_view s);

}  // namespace tovrin_font_store::store
