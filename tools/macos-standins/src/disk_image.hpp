#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>

namespace tovrin_macos_standins::disk_image {

// Why an image could not be attached, worded as hdiutil words it.
enum class Failure { NotFound, NotRecognized, Corrupt, TooLarge, Unsafe };
std::string failure_text(Failure f);

struct Caps {
  std::uint64_t bytes;
  std::uint64_t entries;
};

// Writes the tree below `folder` as an image: ISO 9660 with Rock Ridge, which keeps modes and links.
std::expected<void, std::string> write(const std::filesystem::path& folder, const std::filesystem::path& image);

// Extracts the image into the empty folder `into`. Entries with an absolute path or "..", links that
// lead outside the folder, and images beyond the caps are refused; a refused or broken image leaves
// `into` empty.
std::expected<void, Failure> extract(const std::filesystem::path& image, const std::filesystem::path& into,
                                     Caps caps);

}  // namespace tovrin_macos_standins::disk_image
