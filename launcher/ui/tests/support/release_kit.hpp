/*
 * Builds release values in memory: `release_of` turns a tag and asset specs into a release, and
 * `latest_of` wraps that as the found answer to a latest-release query.
 */
#pragma once
// Releases as the apps page's rules meet them, written out field by field: tags, pre-release
// marks, and assets with or without a published digest.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <palevo_launcher_core/protocol.hpp>
#include <palevo_launcher_core/release.hpp>
#include <palevo_launcher_core/version.hpp>

namespace launcher_ui_support {

struct AssetSpec {
  std::string name;
  // 50 MiB (50 * 1024 * 1024).
  std::uint64_t size = 52'428'800;
  bool digest = true;
};

// Unix seconds at 10:12 UTC, not midnight: the same instant as the default of `latest_mac`.
inline constexpr std::int64_t MARCH_1_2025 = 1'740'823'920;

// Assets keep the order given; a `published` of nullopt leaves the release without a date.
inline palevo_launcher_core::release::Release release_of(const std::string& tag, const std::vector<AssetSpec>& assets,
                                                         bool prerelease = false,
                                                         std::optional<std::int64_t> published = MARCH_1_2025) {
  palevo_launcher_core::release::Release r;
  r.tag = tag;
  r.version = palevo_launcher_core::version::parse(tag);
  r.name = "Release " + tag;
  r.prerelease = prerelease;
  r.published_at = published;
  for (const AssetSpec& a : assets) {
    palevo_launcher_core::release::Asset asset;
    asset.name = a.name;
    asset.size = a.size;
    asset.url = "https://github.com/wendmoor/app/releases/download/" + tag + "/" + a.name;
    // 64 hex digits, the length of a SHA-256; assets with a digest all share this one.
    if (a.digest) asset.sha256 = std::string(64, 'a');
    r.assets.push_back(std::move(asset));
  }
  return r;
}

// "lumetto-1.5.0-macos-aarch64.dmg" for ("lumetto", "1.5.0").
inline std::string mac_dmg(std::string_view app, std::string_view version) {
  // The version is joined as given: a tag such as "v1.5.0" would keep its "v" in the name.
  return std::string(app) + "-" + std::string(version) + "-macos-aarch64.dmg";
}

inline palevo_launcher_core::protocol::LatestRelease latest_of(palevo_launcher_core::release::Release r) {
  return {palevo_launcher_core::protocol::LatestRelease::Found{std::move(r)}};
}

}  // namespace launcher_ui_support
