#pragma once
// Release file names: reading them into parts and choosing the file for an operating system and
// processor, by the one grammar of tovrin_platform_names.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <tovrin_platform_names/asset_names.hpp>
#include <tovrin_platform_names/formats.hpp>
#include <tovrin_platform_names/platform_names.hpp>

#include "tovrin_update/release.hpp"

namespace tovrin_update::platform {

using PackageKind = tovrin_platform_names::PackageKind;
using Os = tovrin_platform_names::Os;
using Arch = tovrin_platform_names::Arch;

// The words the library shows: "macOS", "ARM64"; a kind's are its format's label.
using tovrin_platform_names::label;
constexpr std::string_view display(Os os) { return tovrin_platform_names::label(os); }
constexpr std::string_view display(Arch arch) { return tovrin_platform_names::label(arch); }
// "macOS", or "{os} {arch}".
inline std::string display_platform(Os os, Arch arch) { return tovrin_platform_names::platform_label(os, arch); }

using tovrin_platform_names::AssetName;
using tovrin_platform_names::parse_asset_name;

using Picked = tovrin_platform_names::Picked<release::Asset>;

inline std::optional<Picked> pick_asset(const release::Release& release, std::span<const std::string_view> app_ids,
                                        Os os, Arch arch, std::span<const PackageKind> kinds) {
  return tovrin_platform_names::pick_asset(std::span<const release::Asset>(release.assets), app_ids, os, arch, kinds);
}

}  // namespace tovrin_update::platform
