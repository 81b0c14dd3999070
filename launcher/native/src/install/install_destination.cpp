/*
 * Decides which package kinds to try for an app, which folder an install goes to and whether
 * something is already in the way there, and carries out an uninstall. The package_formats object
 * for a kind or origin supplies the format's own behaviour, while the code here fixes the order of
 * the questions. `occupied` builds on `destination` for a first install. Host carries the sandbox
 * state and the home folder as values, so `destination` doesn't look them up itself. `to_trash`
 * removes a copy by way of the macOS Trash.
 */
#include "palevo_launcher_native/install/install_destination.hpp"

#include <algorithm>
#include <system_error>

#include <fmt/format.h>

#include "install/format_code.hpp"
#include "palevo_launcher_native/host/process.hpp"
#include "palevo_launcher_native/install/install.hpp"
#include <tovrin_i18n/utf8.hpp>

namespace palevo_launcher_native::install {

using palevo_launcher_core::status::Origin;

// Returns the kinds to try, best first. The list is empty when the copy is held elsewhere or when
// no kind of the platform offers the app and none is kept.
std::vector<PackageKind> choose_kinds_on(const palevo_launcher_core::catalog::TovrinApp& app,
                                         const std::optional<palevo_launcher_core::status::Installed>& current,
                                         const std::optional<manifest::Record>& entry,
                                         std::span<const PackageKind> preferred, std::span<const PackageKind> platform,
                                         bool admits_arch) {
  std::vector<PackageKind> candidates;
  for (PackageKind kind : platform) {
    if (package_formats::of(kind).offers(app)) candidates.push_back(kind);
  }
  auto is_candidate = [&](PackageKind kind) { return std::ranges::find(candidates, kind) != candidates.end(); };

  if (current) {
    const package_formats::Format found = package_formats::of_origin(current->origin);
    if (found.held_elsewhere(app, *current)) return {};
    // A copy keeps its format: the one its install record names, or the one it was found in.
    std::optional<PackageKind> keep;
    // This origin doesn't tell the format, so the kind has to come from the record. Without a
    // record `keep` stays empty and the general order below applies.
    if (current->origin == Origin::LauncherRecord) {
      if (entry) keep = entry->kind;
    } else if (found.facts() != nullptr) {
      keep = found.facts()->kind;
    }
    // An Arch package may stay one even if the platform's list lacks that kind, provided the
    // caller admits it. Other formats that are no longer a candidate fall through to the general
    // order.
    if (keep && (is_candidate(*keep) || (tovrin_platform_names::format_of(*keep).arch_package && admits_arch)))
      return {*keep};
  }

  std::vector<PackageKind> out;
  // With candidates {A, B, C} and preferences {X, C, A, C}, X is skipped, C and A are taken once,
  // and B is added at the end: {C, A, B}. If no preference is a candidate, the platform's order
  // stands.
  auto first = std::ranges::find_if(preferred, is_candidate);
  if (first == preferred.end()) return candidates;
  for (auto it = first; it != preferred.end(); ++it) {
    if (is_candidate(*it) && std::ranges::find(out, *it) == out.end()) out.push_back(*it);
  }
  // Preferences reorder the candidates and drop none; those not mentioned follow in platform
  // order.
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
  // The running check is made just for origins that must quit first; for the rest it isn't called
  // at all.
  if (tovrin_platform_names::must_quit_first(current.origin) && is_running(current.location))
    return std::unexpected(Error(ErrorKind::Running, fmt::format("{} is running. Quit it, then try again.", app.name)));
  return package_formats::of_origin(current.origin).remove(app, current, home);
}

namespace {

// No C0 or C1 control characters, nor DEL.
bool printable(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x20 || byte == 0x7F) return false;
    // UTF-8 writes U+0080 to U+009F as C2 80 to C2 9F, so the byte after C2 decides. C2 A0, the
    // no-break space, passes, and so does C3 9F, where 9F is part of a letter.
    if (byte == 0xC2 && i + 1 < text.size()) {
      auto next = static_cast<unsigned char>(text[i + 1]);
      if (next >= 0x80 && next <= 0x9F) return false;
    }
  }
  return true;
}

}  // namespace

Host Host::current() { return Host{process::in_sandbox(), detect::Roots::current().home}; }

// nullopt leaves the place to the package format. The order matters: a record of the same kind
// comes first, then an existing copy, then the folder the user chose.
std::expected<std::optional<std::filesystem::path>, Error> destination(
    const palevo_launcher_core::catalog::TovrinApp& app, PackageKind kind,
    const std::optional<palevo_launcher_core::status::Installed>& current, const std::optional<manifest::Record>& entry,
    const palevo_launcher_core::protocol::InstallLocations& locations, const Host& host) {
  namespace fs = std::filesystem;
  const package_formats::Format format = package_formats::of(kind);
  const tovrin_platform_names::PackageFormat& facts = tovrin_platform_names::format_of(kind);
  // For such a kind the matching record settles the place, so neither the copy's location nor the
  // chosen folder is looked at.
  if (facts.kept_by_record && entry && entry->kind == kind) return std::nullopt;
  if (current) return format.replacing(*current, entry);
  auto text = locations.folder(app.id);
  if (!text) return std::nullopt;
  // A chosen folder that can't be honoured is an error; ignoring it would put the app somewhere
  // the user didn't ask for.
  if (!facts.chosen_folder || host.sandboxed)
    return std::unexpected(Error(ErrorKind::Unsupported, "custom install folders aren't supported on this system"));

  fs::path folder;
  // Just "~" and "~/" are expanded: "~/Apps" becomes "Apps" in the home folder. "~other/Apps"
  // stays as written and fails the absolute path test below.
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
  // These tests come after `folder` is set because fail() quotes it in its message. The raw text
  // is tested, before any file system call.
  if (!printable(*text)) return fail("the path contains invalid characters");
  if (!folder.is_absolute()) return fail("choose an absolute path");
  std::error_code ec;
  // status follows links, so a link to a folder is accepted. A missing folder is not created, as
  // it may belong to a drive that isn't connected.
  if (!fs::is_directory(fs::status(folder, ec)))
    return fail("the folder is unavailable. Create it or reconnect its drive first");
  auto into = format.into_chosen(app, folder);
  if (!into) return fail(into.error().text);
  return *std::move(into);
}

std::expected<std::optional<std::filesystem::path>, Error> occupied(
    const palevo_launcher_core::catalog::TovrinApp& app, PackageKind kind,
    const std::optional<palevo_launcher_core::status::Installed>& current, const std::optional<manifest::Record>& entry,
    const palevo_launcher_core::protocol::InstallLocations& locations, const paths::Paths& paths, const Host& host) {
  namespace fs = std::filesystem;
  // With a copy or a record known, files at the place are to be expected, so the search is for
  // first installs.
  if (current || entry) return std::nullopt;
  auto chosen = destination(app, kind, std::nullopt, std::nullopt, locations, host);
  if (!chosen) return std::unexpected(std::move(chosen.error()));
  for (const fs::path& candidate : package_formats::of(kind).in_the_way(app, *chosen, paths)) {
    std::error_code ec;
    // symlink_status looks at the link itself, so a dangling link also counts as being in the way.
    // The first hit is returned.
    if (fs::exists(fs::symlink_status(candidate, ec))) return candidate;
  }
  return std::nullopt;
}

}  // namespace palevo_launcher_native::install

namespace palevo_launcher_native::package_formats {

// Every failure of the move, a missing home folder included, becomes a Trash error with its text
// kept, so callers meet one kind.
std::expected<void, install::Error> to_trash(const TovrinApp&, const Installed& copy,
                                             const std::optional<std::filesystem::path>& home) {
  if (auto moved = install::macos::move_to_trash(copy.location, home); !moved)
    return std::unexpected(install::Error(install::ErrorKind::Trash, std::move(moved.error().text)));
  return {};
}

}  // namespace palevo_launcher_native::package_formats
