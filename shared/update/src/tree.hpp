#pragma once
// The fixed parts of unpacking a release archive into a staging tree: the order in which set-aside
// directory entries are made, and the failure messages.

#include <string>
#include <string_view>

namespace tovrin_update::install::tree {

inline constexpr std::string_view ESCAPES_STAGING = "destination escapes staging tree";

// True when directory `a` is unpacked before `b`: descending raw path bytes, so that every
// directory comes after the entries below it.
bool directory_before(std::string_view a, std::string_view b);

std::string invalid_entry(std::string_view error);
std::string entry_failed(std::string_view error);
std::string directory_failed(std::string_view error);

}  // namespace tovrin_update::install::tree

#include <cstdint>
#include <expected>
#include <filesystem>

#include "tovrin_error/error.hpp"

namespace tovrin_update::install::tree {

enum class ErrorKind {
  Unreadable,  // the archive couldn't be opened or decompressed
  Invalid,     // a header or entry that isn't valid tar
  TooLarge,    // over a size or count limit
  Unpack,      // an entry or folder couldn't be written inside the staging tree
};
using Error = tovrin_error::Error<ErrorKind>;

inline constexpr std::uint64_t MAX_DECOMPRESSED = 3'221'225'472;  // 3 GiB
inline constexpr std::uint64_t MAX_DECLARED = 2'147'483'648;      // 2 GiB
inline constexpr std::uint64_t MAX_ENTRIES = 50'000;
inline constexpr std::uint64_t MAX_METADATA = 1'048'576;

// The bounded header walk over a tar.gz, before anything is written.
std::expected<void, Error> prescan(const std::filesystem::path& archive);

// Unpacks a tar.gz into `staging`, never writing outside it or through a link.
std::expected<void, Error> unpack(const std::filesystem::path& archive, const std::filesystem::path& staging);

}  // namespace tovrin_update::install::tree
