#include "palevo_launcher_native/install_plan.hpp"

#include <algorithm>

namespace palevo_launcher_native::install {

std::vector<PackageKind> choose_kinds_on(const palevo_launcher_core::catalog::TovrinApp& app,
                                         const std::optional<palevo_launcher_core::status::Installed>& current,
                                         const std::optional<manifest::Record>& entry,
                                         std::span<const PackageKind> preferred, std::span<const PackageKind> platform,
                                         bool admits_arch) {
  std::vector<PackageKind> candidates;
  for (PackageKind kind : platform) {
    if (kind == PackageKind::Dmg && !app.mac_team) continue;
    candidates.push_back(kind);
  }
  auto is_candidate = [&](PackageKind kind) { return std::ranges::find(candidates, kind) != candidates.end(); };

  if (current) {
    std::optional<PackageKind> keep;
    switch (current->origin) {
      case 0:
        if (entry) keep = entry->kind;
        break;
      case 1: keep = PackageKind::Dmg; break;
      case 2: keep = PackageKind::Msi; break;
      case 3: keep = PackageKind::Deb; break;
      case 4: keep = PackageKind::Rpm; break;
      case 5:
        if (current->package_name != app.bundle_id()) return {};
        keep = PackageKind::ArchPkg;
        break;
      case 6:
        if (current->updates_held) return {};
        keep = PackageKind::Flatpak;
        break;
      case 7: keep = PackageKind::AppImage; break;
      case 8: keep = PackageKind::TarGz; break;
      default: break;
    }
    if (keep && (is_candidate(*keep) || (*keep == PackageKind::ArchPkg && admits_arch))) return {*keep};
  }

  std::vector<PackageKind> out;
  auto first = std::ranges::find_if(preferred, is_candidate);
  if (first == preferred.end()) return candidates;
  for (auto it = first; it != preferred.end(); ++it) {
    if (is_candidate(*it) && std::ranges::find(out, *it) == out.end()) out.push_back(*it);
  }
  for (PackageKind kind : candidates) {
    if (std::ranges::find(out, kind) == out.end()) out.push_back(kind);
  }
  return out;
}

}  // namespace palevo_launcher_native::install
