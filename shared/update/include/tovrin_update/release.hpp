#pragma once
// Pure rules about published releases: acceptable file names, checksum lists, download addresses.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tovrin_update/version.hpp"

namespace tovrin_update::release {

// Where the code host serves release downloads.
inline constexpr std::string_view DOWNLOAD_ORIGIN = "https://github.com";

struct Asset {
  std::string name;
  std::string url;
  std::optional<std::string> sha256;
  std::uint64_t size = 0;
  bool operator==(const Asset&) const = default;
};

struct Release {
  std::string tag;
  std::optional<version::Version> version;
  std::vector<Asset> assets;
  std::string repo;

  // The version in canonical form, else the tag.
  std::string version_label() const;
};

bool valid_file_name(std::string_view name);

// (lower-case digest, file name) in the order listed.
using Checksums = std::vector<std::pair<std::string, std::string>>;
Checksums parse_sha256sums(std::string_view text);

std::optional<std::string> expected_download_url(std::string_view repo, std::string_view tag, std::string_view file);
bool same_download_url(std::string_view a, std::string_view b);

}  // namespace tovrin_update::release
