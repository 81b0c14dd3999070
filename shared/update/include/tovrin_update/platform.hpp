#pragma once
// Release file names: reading them into parts and choosing the file for an operating system and
// processor.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tovrin_update/release.hpp"

namespace tovrin_update::platform {

enum class PackageKind { Msi, Portable, Dmg, AppImage, Deb, Rpm, ArchPkg, Flatpak, TarGz };
enum class Os { Windows, MacOs, Linux, FreeBsd };
enum class Arch { X86_64, X86, Aarch64, Riscv64 };

std::string_view display(PackageKind kind);
std::string_view display(Os os);
std::string_view display(Arch arch);
// "macOS", or "{os} {arch}".
std::string display_platform(Os os, Arch arch);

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
