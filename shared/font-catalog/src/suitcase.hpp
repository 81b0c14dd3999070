#pragma once
// Classic Mac font suitcases: files whose data fork is empty and whose fonts are "sfnt"
// resources of the resource fork.
//
// On macOS the fork is the named fork "<path>/..namedfork/rsrc". Elsewhere it is the resource
// fork entry of the AppleDouble companion "._<name>" beside the file, the form in which macOS
// itself carries forks on file systems without them.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovrin_font_catalog::suitcase {

inline constexpr std::uint64_t MAX_FORK = 268'435'456;

// Length of the file's resource fork; 0 when it has none or its information cannot be read.
std::uint64_t fork_len(const std::filesystem::path& path);

// The first `max` bytes of the resource fork, or none when it cannot be opened or read.
std::optional<std::string> read_fork(const std::filesystem::path& path, std::uint64_t max = MAX_FORK);

// The "sfnt" resources of a resource fork's bytes, in type-list then reference-list order.
std::vector<std::string> fonts_of_fork(std::string_view fork);

std::vector<std::string> read_fonts(const std::filesystem::path& path);

// Where the fork of `path` lives on this platform: a file and the fork's range inside it.
struct ForkPlace {
  std::filesystem::path file;
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
};
std::optional<ForkPlace> fork_place(const std::filesystem::path& path);

// The AppleDouble companion of `path`: "._" and its name, in the same folder.
std::filesystem::path apple_double_path(const std::filesystem::path& path);

}  // namespace tovrin_font_catalog::suitcase
