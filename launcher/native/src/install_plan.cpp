/*
 * Decides which package kinds to try for an app, and in what order, and removes an installed copy
 * where the launcher can. Both parts switch on the copy's numeric origin: choosing maps it to the
 * kind to stay with, and removal uses it to pick between the trash and a refusal.
 */
#include "palevo_launcher_native/install_plan.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "palevo_launcher_native/install.hpp"
#include "palevo_launcher_native/process.hpp"

namespace palevo_launcher_native::install {

// An empty result means no kind may be installed. A usable kind matching the current copy is
// returned alone, so an update doesn't switch formats; otherwise the preferences decide.
std::vector<PackageKind> choose_kinds_on(const palevo_launcher_core::catalog::TovrinApp& app,
                                         const std::optional<palevo_launcher_core::status::Installed>& current,
                                         const std::optional<manifest::Record>& entry,
                                         std::span<const PackageKind> preferred, std::span<const PackageKind> platform,
                                         bool admits_arch) {
  std::vector<PackageKind> candidates;
  for (PackageKind kind : platform) {
    // A disk image is only a candidate when the app names its Mac team.
    if (kind == PackageKind::Dmg && !app.mac_team) continue;
    candidates.push_back(kind);
  }
  auto is_candidate = [&](PackageKind kind) { return std::ranges::find(candidates, kind) != candidates.end(); };

  if (current) {
    std::optional<PackageKind> keep;
    switch (current->origin) {
      case 0:
        // Without a manifest entry the kind is unknown, so the choice falls through to the
        // preferences.
        if (entry) keep = entry->kind;
        break;
      case 1: keep = PackageKind::Dmg; break;
      case 2: keep = PackageKind::Msi; break;
      case 3: keep = PackageKind::Deb; break;
      case 4: keep = PackageKind::Rpm; break;
      case 5:
        // A package under another name isn't replaced: the empty list ends the choice instead of
        // falling back to another kind.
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
    // An Arch package can be kept even when the platform list lacks it, provided admits_arch is
    // set.
    if (keep && (is_candidate(*keep) || (*keep == PackageKind::ArchPkg && admits_arch))) return {*keep};
  }

  // Preferred candidates come first without repeats, then the rest in platform order. With
  // candidates Deb, Rpm, AppImage and preferences Flatpak, AppImage, AppImage, the result is
  // AppImage, Deb, Rpm.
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

// Supplies the real process check and the current home folder; the longer overload takes both from
// its caller.
std::expected<void, std::string> uninstall(const palevo_launcher_core::catalog::TovrinApp& app,
                                           const palevo_launcher_core::status::Installed& current) {
  return uninstall(app, current, [](std::string_view location) { return process::is_running(location); },
                   detect::Roots::current().home);
}

std::expected<void, std::string> uninstall(const palevo_launcher_core::catalog::TovrinApp& app,
                                           const palevo_launcher_core::status::Installed& current,
                                           const RunningCheck& is_running,
                                           const std::optional<std::filesystem::path>& home) {
  static constexpr std::string_view ORIGIN_LABELS[] = {"Windows Installer", "Debian package", "RPM package",
                                                       "Arch package",      "Flatpak",        "AppImage"};
  // Labels start at origin 2, so origin 6 reads index 4, "Flatpak". Only origins 2 to 7 may be
  // passed, as others would index outside the array.
  auto elsewhere = [&](std::uint8_t origin) {
    return std::unexpected(fmt::format("{} can't be removed from here", ORIGIN_LABELS[origin - 2]));
  };
  auto running = [&] { return std::unexpected(fmt::format("{} is running. Quit it, then try again.", app.name)); };
  switch (current.origin) {
    case 0:
    case 1:
      // The running check comes before the move, so an open app is never put in the trash.
      if (is_running(current.location)) return running();
      return macos::move_to_trash(current.location, home);
    case 2:
    case 7:
      // These copies are refused either way, but a running app is reported first.
      if (is_running(current.location)) return running();
      return elsewhere(current.origin);
    case 3:
    case 4:
    case 5:
    case 6: return elsewhere(current.origin);
    default:
      return std::unexpected(fmt::format(
          "{} was installed outside the launcher. Update or remove it the way it was installed.", app.name));
  }
}

}  // namespace palevo_launcher_native::install
