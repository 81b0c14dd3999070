/*
 * Reads app id, version, platform and package kind out of release file names, and picks the file
 * that suits a machine. A name is first cut at a known ending, then the remaining stem is tried
 * against two naming styles for each given app id. Picking parses every asset of the release once
 * and then searches the parsed list in the caller's order of preference. Names that fit neither
 * style are passed over without an error.
 */
#include "tovrin_update/platform.hpp"

#include <array>

#include "text.hpp"

namespace tovrin_update::platform {
namespace {

using std::string_view_literals::operator""sv;

struct Ending {
  std::string_view suffix;
  PackageKind kind;
};
// No suffix here is the end of another, so at most one entry fits a name and the order doesn't
// matter.
constexpr std::array ENDINGS{
    Ending{"-portable.zip", PackageKind::PortableZip}, Ending{".tar.gz", PackageKind::TarGz},
    Ending{".msi", PackageKind::Msi},               Ending{".dmg", PackageKind::Dmg},
    Ending{".AppImage", PackageKind::AppImage},     Ending{".deb", PackageKind::Deb},
    Ending{".rpm", PackageKind::Rpm},               Ending{".pkg.tar.zst", PackageKind::ArchPkg},
    Ending{".flatpak", PackageKind::Flatpak},
};

// The leading digit is demanded apart from the parser, so a stem with other text before the number
// is turned down.
bool version_ok(std::string_view v) {
  return !v.empty() && v[0] >= '0' && v[0] <= '9' && version::parse(v).has_value();
}

// Accepts tags such as "en-US": ASCII letters in pieces joined by dashes, no empty piece, 16
// characters at most.
bool language_ok(std::string_view lang) {
  if (lang.size() > 16) return false;
  for (auto piece : text::split(lang, '-')) {
    if (piece.empty()) return false;
    for (char c : piece)
      if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
  }
  return true;
}

// Reads id-version-os-arch, taking arch and os from the right because a version may contain dashes
// itself. With id "foo", "foo-1.2.0-beta.1-linux-x86_64" gives arch "x86_64", os "linux", version
// "1.2.0-beta.1" and platform "linux-x86_64".
std::optional<AssetName> dash_style(std::string_view stem, PackageKind kind, const std::string& id) {
  // The length check comes first; it makes the index of the dash valid and leaves at least one
  // character after it.
  if (stem.size() <= id.size() + 1 || !stem.starts_with(id) || stem[id.size()] != '-') return std::nullopt;
  auto rest = stem.substr(id.size() + 1);
  auto last = rest.rfind('-');
  if (last == std::string_view::npos) return std::nullopt;
  auto arch = rest.substr(last + 1);
  auto before = rest.substr(0, last);
  auto prev = before.rfind('-');
  if (prev == std::string_view::npos) return std::nullopt;
  auto os = before.substr(prev + 1);
  auto ver = before.substr(0, prev);
  if (arch.empty() || os.empty() || !version_ok(ver)) return std::nullopt;
  return AssetName{id, std::string(ver), std::string(os) + "-" + std::string(arch), kind};
}

// Reads id_version_cpu for a disk image and id_version_cpu_language for an installer, ignoring the
// id's case. "Foo_1.2.0_x64_en-US" with id "foo" gives version "1.2.0" and platform "windows-x64".
// The result carries the id as the caller spelled it.
std::optional<AssetName> underscore_style(std::string_view stem, PackageKind kind, const std::string& id) {
  if (stem.size() <= id.size() || !text::iequals_ascii(stem.substr(0, id.size()), id) || stem[id.size()] != '_')
    return std::nullopt;
  auto rest = stem.substr(id.size() + 1);
  auto sep = rest.find('_');
  if (sep == std::string_view::npos) return std::nullopt;
  auto ver = rest.substr(0, sep);
  auto tail = rest.substr(sep + 1);
  if (!version_ok(ver)) return std::nullopt;
  std::string_view token;
  // The whole tail is compared, since "x86_64" has an underscore of its own and would break if cut
  // there.
  if (kind == PackageKind::Dmg) {
    if (tail == "x64" || tail == "x86_64")
      token = "macos-x86_64";
    else if (tail == "arm64" || tail == "aarch64")
      token = "macos-arm64";
    else if (tail == "universal")
      token = "macos-universal";
    else
      return std::nullopt;
  } else {
    auto cut = tail.find('_');
    if (cut == std::string_view::npos) return std::nullopt;
    auto cpu = tail.substr(0, cut);
    if (!language_ok(tail.substr(cut + 1))) return std::nullopt;
    if (cpu == "arm64")
      token = "windows-arm64";
    else if (cpu == "x64")
      token = "windows-x64";
    else if (cpu == "x86")
      token = "windows-x86";
    else
      return std::nullopt;
  }
  return AssetName{id, std::string(ver), std::string(token), kind};
}

}  // namespace

// The order matters: pick_asset tries the tokens from first to last.
std::span<const std::string_view> tokens(Os os, Arch arch) { return tovrin_platform_names::asset_platforms(os, arch); }

std::optional<AssetName> parse_asset_name(std::string_view name, std::span<const std::string> app_ids) {
  if (name.size() < 4) return std::nullopt;
  const Ending* ending = nullptr;
  for (const auto& e : ENDINGS) {
    if (name.ends_with(e.suffix)) {
      ending = &e;
      break;
    }
  }
  if (!ending) return std::nullopt;
  const auto stem = name.substr(0, name.size() - ending->suffix.size());
  // The dash style is tried for every id before the underscore style for any, and within a style
  // the first id that fits wins.
  for (const auto& id : app_ids) {
    if (auto r = dash_style(stem, ending->kind, id)) return r;
  }
  // The underscore reader knows platform words for these two kinds only.
  if (ending->kind == PackageKind::Msi || ending->kind == PackageKind::Dmg) {
    for (const auto& id : app_ids) {
      if (auto r = underscore_style(stem, ending->kind, id)) return r;
    }
  }
  return std::nullopt;
}

std::optional<std::pair<const release::Asset*, PackageKind>> pick_asset(const release::Release& release,
                                                                        std::span<const std::string> app_ids, Os os,
                                                                        Arch arch,
                                                                        std::span<const PackageKind> kinds) {
  // Holds pointers into release.assets, and the result is one of them, so the release must outlive
  // it.
  std::vector<std::pair<const release::Asset*, AssetName>> read;
  for (const auto& asset : release.assets) {
    if (auto n = parse_asset_name(asset.name, app_ids)) read.emplace_back(&asset, std::move(*n));
  }
  if (read.empty()) return std::nullopt;
  // Kind outranks platform, and platform outranks the order in the release. With kinds {Msi,
  // PortableZip}, an installer for the second token is taken before a zip for the first.
  for (auto kind : kinds) {
    for (auto token : tokens(os, arch)) {
      for (const auto& [asset, parsed] : read) {
        if (parsed.kind == kind && parsed.platform == token) return std::pair{asset, kind};
      }
    }
  }
  return std::nullopt;
}

}  // namespace tovrin_update::platform
