#pragma once
// Release file names: the one grammar that reads a file name into app stem, version, platform and
// package kind, and the choice of the file to download on a platform.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "tovrin_platform_names/formats.hpp"
#include "tovrin_platform_names/platform_names.hpp"

namespace tovrin_platform_names {

// A file name's pieces as views: the stem into the caller's list, the rest into the file name, so
// that picking among a release's files (the apps page does it for every app every frame) copies nothing.
struct AssetNameView {
  std::string_view stem;      // as the caller wrote it
  std::string_view version;   // as written in the file name
  std::string_view platform;  // such as "macos-aarch64"
  PackageKind kind;
};

struct AssetName {
  std::string stem;
  std::string version;
  std::string platform;
  PackageKind kind;

  bool operator==(const AssetName&) const = default;

  // The processor named by the platform's last "-" piece; none for "universal" or an unknown one.
  std::optional<Arch> arch() const;
};

// The rest after stem + separator, the stem compared without regard to ASCII case.
std::optional<std::string_view> strip_stem_prefix(std::string_view text, std::string_view stem, char separator);

// Dash form "{stem}-{version}-{os}-{arch}{ending}" for every kind, the ending its format's row gives; underscore form
// "{stem}_{version}_{arch}[_…]{ending}" for Windows installers and disk images. Stems are tried in
// list order, each in the dash form and, when its dash prefix did not match, the underscore form.
std::optional<AssetNameView> read_asset_name(std::string_view file_name, std::span<const std::string_view> stems);
std::optional<AssetName> parse_asset_name(std::string_view file_name, std::span<const std::string_view> stems);

// Where a file stands among the candidates for a platform: its kind's place in the preferred list,
// then its platform's place in `asset_platforms`. Lower is better.
struct AssetRank {
  std::size_t kind;
  std::size_t platform;
  auto operator<=>(const AssetRank&) const = default;
};
// None when the name doesn't read, or its kind or platform isn't a candidate.
std::optional<AssetRank> asset_rank(std::string_view file_name, std::span<const std::string_view> stems, Os os,
                                    Arch arch, std::span<const PackageKind> preferred);

template <class Asset>
struct Picked {
  const Asset* asset;
  PackageKind kind;  // the preferred kind it was found under
};

// The file to download on os/arch among records with a `name`: the preferred kind outranks the
// platform order, which outranks the order of the list.
template <class Asset>
std::optional<Picked<Asset>> pick_asset(std::span<const Asset> assets, std::span<const std::string_view> stems, Os os,
                                        Arch arch, std::span<const PackageKind> preferred) {
  std::optional<Picked<Asset>> best;
  std::optional<AssetRank> best_rank;
  for (const Asset& asset : assets) {
    const auto rank = asset_rank(asset.name, stems, os, arch, preferred);
    if (!rank || (best_rank && !(*rank < *best_rank))) continue;
    best_rank = rank;
    best = Picked<Asset>{&asset, preferred[rank->kind]};
  }
  return best;
}

}  // namespace tovrin_platform_names
