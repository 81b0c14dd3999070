/*
 * Splits a package's file name into stem, version, platform and kind, and ranks it against what a
 * system can take. The ending is read first and gives the kind; then the stems are tried in the
 * caller's order, each in the dash form before the underscore form, until one fits.
 * read_asset_name does this for both other readers: parse_asset_name copies its result into
 * strings, and asset_rank turns it into two list positions. A name that fits no form gives an
 * empty result.
 */
#include "tovrin_platform_names/asset_names.hpp"

#include <algorithm>

#include <tovrin_version/version.hpp>

namespace tovrin_platform_names {
namespace {

// The longest ending that matches: "-portable.zip" before any shorter ending that could end the same way.
const PackageFormat* format_ending(std::string_view file_name) {
  const PackageFormat* found = nullptr;
  // The comparison minds case, so a name ending in ".DMG" has no format.
  for (const PackageFormat& format : FORMATS)
    if (file_name.ends_with(format.ending) && (found == nullptr || format.ending.size() > found->ending.size()))
      found = &format;
  return found;
}

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// A leading "v" is refused here, though the version reader takes it.
bool version_piece(std::string_view v) {
  // The empty test must come first, as an empty view has no v[0]; "inkpad--macos-aarch64.dmg" gets
  // here with an empty version.
  return !v.empty() && v[0] >= '0' && v[0] <= '9' && tovrin_version::parse(v).has_value();
}

// This form names only the processor, so the system follows from the kind: "x64" is windows-x64
// for an Msi and macos-x86_64 for a Dmg. Kinds outside the two branches give none.
std::optional<std::string_view> underscore_platform(PackageKind kind, std::string_view token) {
  if (kind == PackageKind::Msi || kind == PackageKind::PortableZip) {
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

std::optional<Arch> AssetName::arch() const {
  const auto dash = platform.rfind('-');
  const std::string_view piece =
      dash == std::string::npos ? std::string_view(platform) : std::string_view(platform).substr(dash + 1);
  if (piece == "x64" || piece == "x86_64") return Arch::X64;
  if (piece == "x86") return Arch::X86;
  if (piece == "arm64" || piece == "aarch64") return Arch::Arm64;
  if (piece == "riscv64") return Arch::Riscv64;
  return std::nullopt;
}

std::optional<std::string_view> strip_stem_prefix(std::string_view text, std::string_view stem, char separator) {
  // The size test keeps text[stem.size()] inside the text. "inkpad-" passes for the stem "inkpad"
  // (7 against 6) and leaves an empty rest, which is a match.
  if (text.size() <= stem.size() || text[stem.size()] != separator) return std::nullopt;
  for (std::size_t i = 0; i < stem.size(); ++i) {
    if (ascii_lower(text[i]) != ascii_lower(stem[i])) return std::nullopt;
  }
  return text.substr(stem.size() + 1);
}

std::optional<AssetNameView> read_asset_name(std::string_view file_name, std::span<const std::string_view> stems) {
  if (file_name.size() < 4) return std::nullopt;
  const PackageFormat* ending = format_ending(file_name);
  if (ending == nullptr) return std::nullopt;
  const PackageKind kind = ending->kind;
  const std::string_view base = file_name.substr(0, file_name.size() - ending->ending.size());

  for (const std::string_view stem : stems) {
    if (const auto rest = strip_stem_prefix(base, stem, '-')) {
      // A version may hold dashes itself, so the platform is cut off from the right: in
      // "1.2.3-beta.1-macos-arm64" the dashes at 18 and 12 leave "1.2.3-beta.1" as the version.
      const auto arch_dash = rest->rfind('-');
      // With the dash at 0, arch_dash - 1 would wrap round and the next search would start from
      // the end again.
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
      // "x86_64" holds the separator itself, so it is looked for before the cut at the next
      // underscore; otherwise "x86_64_en-US" would shrink to "x86" and name the 32-bit platform.
      const auto remainder = rest->substr(underscore + 1);
      // What follows the processor (a language tag, a build note) says nothing of the platform.
      const std::string_view token = remainder == "x86_64" || remainder.starts_with("x86_64_")
                                         ? std::string_view("x86_64")
                                         : remainder.substr(0, remainder.find('_'));
      const auto platform = underscore_platform(kind, token);
      if (!platform) continue;
      return AssetNameView{stem, version, *platform, kind};
    }
  }
  return std::nullopt;
}

std::optional<AssetName> parse_asset_name(std::string_view file_name, std::span<const std::string_view> stems) {
  const auto view = read_asset_name(file_name, stems);
  if (!view) return std::nullopt;
  return AssetName{std::string(view->stem), std::string(view->version), std::string(view->platform), view->kind};
}

std::optional<AssetRank> asset_rank(std::string_view file_name, std::span<const std::string_view> stems, Os os,
                                    Arch arch, std::span<const PackageKind> preferred) {
  const auto read = read_asset_name(file_name, stems);
  if (!read) return std::nullopt;
  const auto kind = std::find(preferred.begin(), preferred.end(), read->kind);
  const auto wanted = asset_platforms(os, arch);
  const auto platform = std::find(wanted.begin(), wanted.end(), read->platform);
  // Both misses are ruled out before the subtractions, which would otherwise give a position one
  // past the list. An empty preference list therefore ranks nothing.
  if (kind == preferred.end() || platform == wanted.end()) return std::nullopt;
  return AssetRank{static_cast<std::size_t>(kind - preferred.begin()), static_cast<std::size_t>(platform - wanted.begin())};
}

}  // namespace tovrin_platform_names
