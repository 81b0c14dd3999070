#pragma once
// How an app's state is summed up for the user.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "palevo_launcher_core/version.hpp"

namespace palevo_launcher_core::status {

// One installed copy of an app.
struct Installed {
  std::string location;
  // Filled only by other platforms' package detection.
  std::optional<std::string> package_name;
  std::optional<std::string> package_source;
  std::optional<std::string> package_id;
  std::optional<version::Version> version;
  bool updates_held = false;
  // 0: a record the launcher keeps itself; 1: a macOS bundle read from disk; 2 and up: other
  // platforms' detection (2 allows the roll-back fallback).
  std::uint8_t origin = 0;

  bool operator==(const Installed&) const = default;
};

inline constexpr std::uint8_t ORIGIN_LAUNCHER_RECORD = 0;
inline constexpr std::uint8_t ORIGIN_APP_BUNDLE = 1;
inline constexpr std::uint8_t ORIGIN_SYSTEM_PACKAGE = 2;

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
