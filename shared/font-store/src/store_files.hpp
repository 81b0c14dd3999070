#pragma once
// Small file and text helpers shared by the store's modules.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <tovrin_atomic/io.hpp>
#include <tovrin_i18n/utf8.hpp>

namespace tovrin_font_store::store {

struct Manifest;

// The manifest in a file's text with unsafe entries dropped; none when unparsable.
std::optional<Manifest> usable_manifest(std::string_view text);

// The whole file, or none when it cannot be read, is no regular file (a FIFO is never waited on),
// holds more than `limit` bytes, or is a link that `links` refuses. The store makes its own files,
// never links; the settings are the user's to keep where they like.
std::optional<std::string> read_small_file(const std::filesystem::path& path, std::uint64_t limit,
                                           tovrin_atomic::Links links = tovrin_atomic::Links::Refuse);
// Surrounding Unicode white space removed.
std::string trim_white_space(std::string_view s);
// Whether anything is at `path`, without following a final link.
bool exists_here(const std::filesystem::path& path);
// Equal component by component.
bool same_path(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace tovrin_font_store::store
