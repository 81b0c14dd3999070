/*
 * Decides which package kinds apply to an operating system: those to look for in a release, the
 * one an installed app came as, and those to offer for a fresh install. target_kinds holds the
 * common choice, and its callers differ only in the Linux list they pass. The spans they return
 * view constants, so they can be kept. AssetNames gathers an app's current and former ids into one
 * list.
 */
#include "palevo_launcher_ui/install_target.hpp"

#include <algorithm>

namespace palevo_launcher_ui::install_target {

namespace {

constexpr PackageKind TARGET_WINDOWS[] = {PackageKind::Msi, PackageKind::PortableZip};
constexpr PackageKind TARGET_MAC[] = {PackageKind::Dmg};
constexpr PackageKind TARGET_LINUX_ASSETS[] = {PackageKind::AppImage, PackageKind::Deb,     PackageKind::Rpm,
                                               PackageKind::ArchPkg,  PackageKind::Flatpak, PackageKind::TarGz};
constexpr PackageKind TARGET_LINUX_LAUNCHER[] = {PackageKind::AppImage, PackageKind::Deb};
constexpr PackageKind TARGET_LINUX_FACTS[] = {PackageKind::AppImage, PackageKind::TarGz};
constexpr PackageKind TARGET_FREEBSD[] = {PackageKind::TarGz};

std::span<const PackageKind> target_kinds(Os os, std::span<const PackageKind> linux) {
  switch (os) {
    case Os::Windows: return TARGET_WINDOWS;
    case Os::MacOs: return TARGET_MAC;
    case Os::Linux: return linux;
    case Os::FreeBsd: return TARGET_FREEBSD;
  }
  return {};
}

}  // namespace

std::span<const PackageKind> asset_kinds(Os os) { return target_kinds(os, TARGET_LINUX_ASSETS); }
std::span<const PackageKind> launcher_kinds(Os os) { return target_kinds(os, TARGET_LINUX_LAUNCHER); }
std::span<const PackageKind> facts_kinds(Os os) { return target_kinds(os, TARGET_LINUX_FACTS); }
// Passes no Linux kinds, so fresh_kinds comes back empty there whatever is preferred.
std::span<const PackageKind> fresh_base_kinds(Os os) { return target_kinds(os, {}); }

std::optional<PackageKind> installed_kind(palevo_launcher_core::status::Origin origin, Os os, const TovrinApp& app) {
  using palevo_launcher_core::status::Origin;
  switch (os) {
    case Os::Windows:
      if (origin == Origin::LauncherRecord) return PackageKind::PortableZip;
      if (origin == Origin::WindowsInstaller) return PackageKind::Msi;
      return std::nullopt;
    case Os::MacOs:
      // Without a mac_team no kind is reported, in line with fresh_kinds, which leaves Dmg out in
      // that case.
      if ((origin == Origin::LauncherRecord || origin == Origin::AppBundle) && app.mac_team) {
        return PackageKind::Dmg;
      }
      return std::nullopt;
    case Os::Linux:
      if (origin == Origin::AppImage) return PackageKind::AppImage;
      return std::nullopt;
    case Os::FreeBsd: return std::nullopt;
  }
  return std::nullopt;
}

std::vector<PackageKind> fresh_kinds(std::optional<std::string_view> mac_team, Os os,
                                     std::span<const PackageKind> preferred) {
  const std::span<const PackageKind> base = fresh_base_kinds(os);
  // Without a signing team a disk image couldn't pass the signature check.
  const auto offered = [&](PackageKind kind) {
    return (mac_team || kind != PackageKind::Dmg) && std::ranges::find(base, kind) != base.end();
  };
  std::vector<PackageKind> out;
  out.reserve(preferred.size() + base.size());
  // Preferred kinds come first, in the order given, and the rest of the base list follows: on
  // Windows a preference for PortableZip gives PortableZip, then Msi. A preferred kind the system
  // doesn't list is dropped.
  for (const PackageKind kind : preferred) {
    if (offered(kind)) out.push_back(kind);
  }
  for (const PackageKind kind : base) {
    if (offered(kind) && std::ranges::find(out, kind) == out.end()) out.push_back(kind);
  }
  return out;
}

AssetNames::AssetNames(const TovrinApp& app) {
  // The strict comparison keeps a place for app.id: if few_ holds four names, up to three former
  // ids fit. names_ views this object's own storage, so a memberwise copy would still look into
  // the first object.
  if (app.former_ids.size() < few_.size()) {
    few_[0] = app.id;
    std::ranges::copy(app.former_ids, few_.begin() + 1);
    names_ = std::span(few_.data(), 1 + app.former_ids.size());
  } else {
    many_.reserve(1 + app.former_ids.size());
    many_.push_back(app.id);
    many_.insert(many_.end(), app.former_ids.begin(), app.former_ids.end());
    // Set only once many_ is complete, since growing it could move the elements away from under
    // the span.
    names_ = many_;
  }
}

}  // namespace palevo_launcher_ui::install_target
