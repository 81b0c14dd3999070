#include "palevo_launcher_native/install_destination.hpp"

#include <algorithm>
#include <system_error>

#include <fmt/format.h>

#include "palevo_launcher_native/install.hpp"
#include "palevo_launcher_native/package_formats.hpp"
#include "palevo_launcher_native/process.hpp"
#include <tovrin_i18n/utf8.hpp>

namespace palevo_launcher_native::install {

using palevo_launcher_core::status::Origin;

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
    if (current->origin == Origin::ArchPackage && current->package_name != app.bundle_id()) return {};
    if (current->origin == Origin::Flatpak && current->updates_held) return {};
    // A copy keeps its format: the one its install record names, or the one it was found in.
    std::optional<PackageKind> keep;
    if (current->origin == Origin::LauncherRecord) {
      if (entry) keep = entry->kind;
    } else if (const package_formats::PackageFormat* format = package_formats::of_origin(current->origin)) {
      keep = format->kind;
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

std::expected<void, Error> uninstall(const palevo_launcher_core::catalog::TovrinApp& app,
                                     const palevo_launcher_core::status::Installed& current) {
  return uninstall(app, current, [](std::string_view location) { return process::is_running(location); },
                   detect::Roots::current().home);
}

std::expected<void, Error> uninstall(const palevo_launcher_core::catalog::TovrinApp& app,
                                     const palevo_launcher_core::status::Installed& current,
                                     const RunningCheck& is_running, const std::optional<std::filesystem::path>& home) {
  auto elsewhere = [&](Origin origin) {
    const package_formats::PackageFormat* format = package_formats::of_origin(origin);
    return std::unexpected(Error(ErrorKind::ManagedElsewhere,
                                 fmt::format("{} can't be removed from here", format ? format->origin_label : "")));
  };
  auto running = [&] {
    return std::unexpected(Error(ErrorKind::Running, fmt::format("{} is running. Quit it, then try again.", app.name)));
  };
  switch (current.origin) {
    case Origin::LauncherRecord:
    case Origin::AppBundle:
      if (is_running(current.location)) return running();
      if (auto moved = macos::move_to_trash(current.location, home); !moved)
        return std::unexpected(Error(ErrorKind::Trash, std::move(moved.error().text)));
      return {};
    case Origin::WindowsInstaller:
    case Origin::AppImage:
      if (is_running(current.location)) return running();
      return elsewhere(current.origin);
    case Origin::DebianPackage:
    case Origin::RpmPackage:
    case Origin::ArchPackage:
    case Origin::Flatpak: return elsewhere(current.origin);
    case Origin::Outside: break;
  }
  return std::unexpected(
      Error(ErrorKind::Outside,
            fmt::format("{} was installed outside the launcher. Update or remove it the way it was installed.",
                        app.name)));
}

namespace {

// No C0 or C1 control characters, nor DEL.
bool printable(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x20 || byte == 0x7F) return false;
    if (byte == 0xC2 && i + 1 < text.size()) {
      auto next = static_cast<unsigned char>(text[i + 1]);
      if (next >= 0x80 && next <= 0x9F) return false;
    }
  }
  return true;
}

}  // namespace

Host Host::current() { return Host{process::in_sandbox(), detect::Roots::current().home}; }

std::expected<std::optional<std::filesystem::path>, Error> destination(
    const palevo_launcher_core::catalog::TovrinApp& app, PackageKind kind,
    const std::optional<palevo_launcher_core::status::Installed>& current, const std::optional<manifest::Record>& entry,
    const palevo_launcher_core::protocol::InstallLocations& locations, const Host& host) {
  namespace fs = std::filesystem;
  if (kind == PackageKind::PortableZip && entry && entry->kind == PackageKind::PortableZip) return std::nullopt;
  if (current) {
    fs::path location = current->location;
    if (kind == PackageKind::Msi && location.is_absolute()) return location.parent_path();
    if (kind == PackageKind::AppImage && entry && entry->kind == PackageKind::AppImage) return entry->path.parent_path();
    return std::nullopt;
  }
  auto text = locations.folder(app.id);
  if (!text) return std::nullopt;
  if (!package_formats::of(kind).chosen_folder || host.sandboxed)
    return std::unexpected(Error(ErrorKind::Unsupported, "custom install folders aren't supported on this system"));

  fs::path folder;
  if (*text == "~" || text->starts_with("~/")) {
    if (!host.home) return std::unexpected(Error(ErrorKind::NoHome, "no home folder"));
    folder = *text == "~" ? *host.home : *host.home / text->substr(2);
  } else {
    folder = fs::path(std::string(*text));
  }
  auto fail = [&](std::string_view reason) {
    return std::unexpected(
        Error(ErrorKind::FolderUnusable,
              fmt::format("couldn't use install folder {}: {}", tovrin_i18n::utf8::lossy(folder.native()), reason)));
  };
  if (!printable(*text)) return fail("the path contains invalid characters");
  if (!folder.is_absolute()) return fail("choose an absolute path");
  std::error_code ec;
  if (!fs::is_directory(fs::status(folder, ec)))
    return fail("the folder is unavailable. Create it or reconnect its drive first");
  if (kind == PackageKind::Msi) return folder / std::string(app.name);
  if (auto probe = write_probe(folder); !probe) return fail(probe.error().text);
  return folder;
}

std::expected<std::optional<std::filesystem::path>, Error> occupied(
    const palevo_launcher_core::catalog::TovrinApp& app, PackageKind kind,
    const std::optional<palevo_launcher_core::status::Installed>& current, const std::optional<manifest::Record>& entry,
    const palevo_launcher_core::protocol::InstallLocations& locations, const paths::Paths& paths, const Host& host) {
  namespace fs = std::filesystem;
  if (current || entry) return std::nullopt;
  auto chosen = destination(app, kind, std::nullopt, std::nullopt, locations, host);
  if (!chosen) return std::unexpected(std::move(chosen.error()));
  std::vector<fs::path> candidates;
  switch (kind) {
    case PackageKind::Msi:
      if (*chosen) candidates.push_back(**chosen);
      break;
    case PackageKind::Dmg:
      if (*chosen)
        for (std::string_view name : detect::name_list(app)) candidates.push_back(**chosen / fmt::format("{}.app", name));
      break;
    case PackageKind::PortableZip:
      candidates.push_back(chosen->value_or(paths.data / "apps") / std::string(app.id));
      break;
    default: break;
  }
  for (const fs::path& candidate : candidates) {
    std::error_code ec;
    if (fs::exists(fs::symlink_status(candidate, ec))) return candidate;
  }
  return std::nullopt;
}

}  // namespace palevo_launcher_native::install
