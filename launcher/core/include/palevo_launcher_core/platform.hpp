#pragma once
// Operating systems, architectures and package kinds, and the grammar by which release asset file
// names say which platform they are for.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>
#include <tovrin_notation/notation.hpp>
#include <tovrin_platform_names/asset_names.hpp>
#include <tovrin_platform_names/formats.hpp>
#include <tovrin_platform_names/platform_names.hpp>

#include "palevo_launcher_core/release.hpp"

namespace palevo_launcher_core::platform {

using Os = tovrin_platform_names::Os;
using Arch = tovrin_platform_names::Arch;
using PackageKind = tovrin_platform_names::PackageKind;
using tovrin_platform_names::ALL_PACKAGE_KINDS;

struct Platform {
  Os os;
  Arch arch;
  bool operator==(const Platform&) const = default;

  // "macOS" for any Mac; otherwise os label, a space and arch label.
  std::string label() const;
};

// The platform this build installs for: always the Mac, with the build's architecture.
Platform build_platform();

// Variant names, as written into stored forms and lookup keys, and the words people read.
using tovrin_platform_names::label;
using tovrin_platform_names::name;

// Stored kind names compare exactly; any other text is none.
std::optional<PackageKind> package_kind_from_name(std::string_view name);
// JSON form: the name as a string; the reader also takes {"Name": null}.
nlohmann::json to_json(PackageKind kind);
std::optional<PackageKind> package_kind_from_json(const nlohmann::json& value);
// Settings-text form: the bare name.
tovrin_notation::Value to_notation(PackageKind kind);
std::optional<PackageKind> package_kind_from_notation(const tovrin_notation::Value& value);

// The one grammar of release file names (see tovrin_platform_names).
using tovrin_platform_names::AssetName;
using tovrin_platform_names::parse_asset_name;
using tovrin_platform_names::strip_stem_prefix;

using Picked = tovrin_platform_names::Picked<release::Asset>;

// The asset to download for os/arch: the preferred kind outranks the platform candidate order.
std::optional<Picked> pick_asset(const release::Release& release, std::span<const std::string_view> stems, Os os,
                                 Arch arch, std::span<const PackageKind> preferred);

}  // namespace palevo_launcher_core::platform
