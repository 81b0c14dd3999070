#include "palevo_launcher_core/platform.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "palevo_launcher_core/version.hpp"

namespace palevo_launcher_core::platform {
namespace {

struct Ending {
  std::string_view suffix;
  PackageKind kind;
};
// Tried in this order: "-portable.zip" before anything that could end the same way.
constexpr Ending ENDINGS[] = {
    {"-portable.zip", PackageKind::PortableZip}, {".tar.gz", PackageKind::TarGz},     {".msi", PackageKind::Msi},
    {".dmg", PackageKind::Dmg},                  {".AppImage", PackageKind::AppImage}, {".deb", PackageKind::Deb},
    {".rpm", PackageKind::Rpm},                  {".pkg.tar.zst", PackageKind::ArchPkg}, {".flatpak", PackageKind::Flatpak},
};

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool version_piece(std::string_view v) {
  return !v.empty() && v[0] >= '0' && v[0] <= '9' && version::parse(v).has_value();
}

std::optional<std::string_view> underscore_platform(PackageKind kind, std::string_view token) {
  const bool windows = kind == PackageKind::Msi || kind == PackageKind::PortableZip;
  if (windows) {
    if (token == "x64" || token == "x86_64") return "windows-x64";
    if (token == "x86") return "windows-x86";
    if (token == "arm64" || token == "aarch64") return "windows-arm64";
  } else if (kind == PackageKind::Dmg) {
    if (token == "x64" || token == "x86_64") return "macos-x86_64";
    if (token == "arm64" || token == "aarch64") return "macos-aarch64";
    if (token == "universal") return "macos-universal";
  }
  return std::nullopt;
}

}  // namespace

std::string Platform::label() const {
  return tovrin_platform_names::platform_label(os, arch);
}

Platform build_platform() {
#if defined(__aarch64__) || defined(_M_ARM64)
  return {Os::MacOs, Arch::Arm64};
#elif defined(__x86_64__) || defined(_M_X64)
  return {Os::MacOs, Arch::X64};
#elif defined(__i386__)
  return {Os::MacOs, Arch::X86};
#elif defined(__riscv) && __riscv_xlen == 64
  return {Os::MacOs, Arch::Riscv64};
#else
#error "unsupported build architecture"
#endif
}

std::optional<PackageKind> package_kind_from_name(std::string_view text) {
  for (const PackageKind k : ALL_PACKAGE_KINDS) {
    if (name(k) == text) return k;
  }
  return std::nullopt;
}

nlohmann::json to_json(PackageKind kind) { return std::string(name(kind)); }

std::optional<PackageKind> package_kind_from_json(const nlohmann::json& value) {
  if (value.is_string()) return package_kind_from_name(value.get_ref<const std::string&>());
  if (value.is_object() && value.size() == 1 && value.begin().value().is_null()) {
    return package_kind_from_name(value.begin().key());
  }
  return std::nullopt;
}

tovrin_notation::Value to_notation(PackageKind kind) { return tovrin_notation::Ident{std::string(name(kind))}; }

std::optional<PackageKind> package_kind_from_notation(const tovrin_notation::Value& value) {
  const auto* ident = value.get<tovrin_notation::Ident>();
  return ident ? package_kind_from_name(ident->name) : std::nullopt;
}

std::optional<Arch> AssetName::arch() const {
  const auto dash = platform.rfind('-');
  const std::string_view piece = dash == std::string::npos ? std::string_view(platform)
                                                           : std::string_view(platform).substr(dash + 1);
  if (piece == "x64" || piece == "x86_64") return Arch::X64;
  if (piece == "x86") return Arch::X86;
  if (piece == "arm64" || piece == "aarch64") return Arch::Arm64;
  if (piece == "riscv64") return Arch::Riscv64;
  return std::nullopt;
}

std::optional<std::string_view> strip_stem_prefix(std::string_view text, std::string_view stem, char separator) {
  if (text.size() <= stem.size() || text[stem.size()] != separator) return std::nullopt;
  for (std::size_t i = 0; i < stem.size(); ++i) {
    if (lower(text[i]) != lower(stem[i])) return std::nullopt;
  }
  return text.substr(stem.size() + 1);
}

namespace {

// An asset name's pieces as views into the file name (the stem into the caller's stem), so that
// picking among a release's assets, which the apps page does for every app every frame, copies nothing.
struct AssetNameView {
  std::string_view stem;
  std::string_view version;
  std::string_view platform;
  PackageKind kind;
};

std::optional<AssetNameView> parse_asset_view(std::string_view file_name, std::span<const std::string_view> stems) {
  if (file_name.size() < 4) return std::nullopt;
  const auto ending = std::find_if(std::begin(ENDINGS), std::end(ENDINGS),
                                   [&](const Ending& e) { return file_name.ends_with(e.suffix); });
  if (ending == std::end(ENDINGS)) return std::nullopt;
  const PackageKind kind = ending->kind;
  const std::string_view base = file_name.substr(0, file_name.size() - ending->suffix.size());

  for (const std::string_view stem : stems) {
    if (const auto rest = strip_stem_prefix(base, stem, '-')) {
      const auto arch_dash = rest->rfind('-');
      if (arch_dash == std::string_view::npos || arch_dash == 0) continue;
      const auto os_dash = rest->rfind('-', arch_dash - 1);
      if (os_dash == std::string_view::npos) continue;
      const auto version = rest->substr(0, os_dash);
      if (!version_piece(version)) continue;
      return AssetNameView{stem, version, rest->substr(os_dash + 1), kind};
    }
    if (const auto rest = strip_stem_prefix(base, stem, '_')) {
      const auto underscore = rest->find('_');
      if (underscore == std::string_view::npos) continue;
      const auto version = rest->substr(0, underscore);
      if (!version_piece(version)) continue;
      const auto remainder = rest->substr(underscore + 1);
      std::string_view token;
      if (remainder == "x86_64" || remainder.starts_with("x86_64_")) {
        token = "x86_64";
      } else {
        token = remainder.substr(0, remainder.find('_'));
      }
      const auto platform = underscore_platform(kind, token);
      if (!platform) continue;
      return AssetNameView{stem, version, *platform, kind};
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<AssetName> parse_asset_name(std::string_view file_name, std::span<const std::string_view> stems) {
  const auto view = parse_asset_view(file_name, stems);
  if (!view) return std::nullopt;
  return AssetName{std::string(view->stem), std::string(view->version), std::string(view->platform), view->kind};
}

// The first preferred kind wins, then the first platform candidate, then the first asset listed.
std::optional<Picked> pick_asset(const release::Release& release, std::span<const std::string_view> stems, Os os,
                                 Arch arch, std::span<const PackageKind> preferred) {
  const auto wanted = tovrin_platform_names::asset_platforms(os, arch);
  std::optional<Picked> best;
  std::pair<std::size_t, std::size_t> best_rank{preferred.size(), wanted.size()};
  for (const release::Asset& asset : release.assets) {
    const auto parsed = parse_asset_view(asset.name, stems);
    if (!parsed) continue;
    const auto kind = std::find(preferred.begin(), preferred.end(), parsed->kind);
    const auto platform = std::find(wanted.begin(), wanted.end(), parsed->platform);
    if (kind == preferred.end() || platform == wanted.end()) continue;
    const std::pair<std::size_t, std::size_t> rank{static_cast<std::size_t>(kind - preferred.begin()),
                                                   static_cast<std::size_t>(platform - wanted.begin())};
    if (rank < best_rank) {
      best_rank = rank;
      best = Picked{&asset, parsed->kind};
    }
  }
  return best;
}

}  // namespace palevo_launcher_core::platform
