#pragma once
// Release file names: reading them into parts and choosing the file for an operating system and
// processor.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <tovrin_platform_names/platform_names.hpp>

#include "tovrin_update/release.hpp"

namespace tovrin_update::platform {

using PackageKind = tovrin_platform_names::PackageKind;
using Os = tovrin_platform_names::Os;
using Arch = tovrin_platform_names::Arch;

// The words the library shows: "Installer (.msi)", "macOS", "ARM64".
constexpr std::string_view display(PackageKind kind) { return tovrin_platform_names::label(kind); }
constexpr std::string_view display(Os os) { return tovrin_platform_names::label(os); }
constexpr std::string_view display(Arch arch) { return tovrin_platform_names::label(arch); }
// "macOS", or "{os} {arch}".
inline std::string display_platform(Os os, Arch arch) { return tovrin_platform_names::platform_label(os, arch); }

// Acceptable platform tokens in a file name, best first.
std::span<const std::string_view> tokens(Os os, Arch arch);

struct AssetName {
  std::string app;
  std::string version;
  std::string platform;
  PackageKind kind;
  bool operator==(const AssetName&) const = default;
};

std::optional<AssetName> parse_asset_name(std::string_view name, std::span<const std::string> app_ids);

std::optional<std::pair<const release::Asset*, PackageKind>> pick_asset(const release::Release& release,
                                                                        std::span<const std::string> app_ids, Os os,
                                                                        Arch arch,
                                                                        std::span<const PackageKind> kinds);

}  // namespace tovrin_update::platform
