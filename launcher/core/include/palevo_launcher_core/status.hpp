#pragma once
// How an app's state is summed up for the user.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include <tovrin_platform_names/formats.hpp>

#include "palevo_launcher_core/version.hpp"

namespace palevo_launcher_core::status {

// Where an installed copy was found; the package formats' table says which format each origin is.
using Origin = tovrin_platform_names::Origin;

// One installed copy of an app.
struct Installed {
  std::string location;
  // Filled only by other platforms' package detection.
  std::optional<std::string> package_name;
  std::optional<std::string> package_source;
  std::optional<std::string> package_id;
  std::optional<version::Version> version;
  bool updates_held = false;
  Origin origin = Origin::LauncherRecord;

  bool operator==(const Installed&) const = default;
};

// What is known of an app's newest release.
struct Pending {};
struct Failed {};
struct NoRelease {};
struct Found {
  bool downloadable = false;
  const version::Version* version = nullptr;  // the release's version, when it has one
};
using Listing = std::variant<Pending, Failed, NoRelease, Found>;

enum class Status : std::uint8_t { Checking, Available, UpToDate, UpdateAvailable, InstalledOnly, NotAvailable, ComingSoon };

Status status(const Installed* installed, const Listing& listing);
inline Status status(const std::optional<Installed>& installed, const Listing& listing) {
  return status(installed ? &*installed : nullptr, listing);
}

// The values from UpToDate to InstalledOnly.
bool is_installed(Status s);

}  // namespace palevo_launcher_core::status
