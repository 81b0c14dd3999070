#pragma once
// What the launcher's window and its back ends say to each other: the settings handed to a back
// end, the commands it is sent, the events it reports, and the `Backend` interface itself.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>
#include <tovrin_notation/notation.hpp>

#include "palevo_launcher_core/platform.hpp"
#include "palevo_launcher_core/release.hpp"

namespace palevo_launcher_core::protocol {

// --- version tracks and back-end options ---

struct Stable {
  bool operator==(const Stable&) const = default;
};
struct Nightly {
  bool operator==(const Nightly&) const = default;
};
// Holds a release's tag as published; compared with tags byte for byte.
struct Pinned {
  std::string version;
  bool operator==(const Pinned&) const = default;
};

struct VersionTrack {
  std::variant<Stable, Nightly, Pinned> value;

  VersionTrack() : value(Stable{}) {}
  VersionTrack(Stable s) : value(s) {}    // NOLINT: a track is naturally written as its variant
  VersionTrack(Nightly n) : value(n) {}   // NOLINT
  VersionTrack(Pinned p) : value(std::move(p)) {}  // NOLINT

  bool operator==(const VersionTrack&) const = default;

  const Pinned* pinned() const { return std::get_if<Pinned>(&value); }
  bool is_stable() const { return std::holds_alternative<Stable>(value); }
  bool is_nightly() const { return std::holds_alternative<Nightly>(value); }
};

struct InstallLocations {
  std::optional<std::string> root;
  std::map<std::string, std::string> per_app;  // app id → folder; byte order of the ids

  bool operator==(const InstallLocations&) const = default;

  // The app's own folder, else the root, else none (the installer's default place).
  std::optional<std::string_view> folder(std::string_view app) const;
};

struct BackendOptions {
  InstallLocations install_locations;
  std::vector<platform::PackageKind> preferred_kinds;
  std::map<std::string, VersionTrack> versions;  // an app without an entry follows Stable
  VersionTrack launcher_version;
  bool prereleases = false;
  bool nightly_enabled = false;
  std::uint8_t simultaneous_downloads = 0;  // 0: no limit

  bool operator==(const BackendOptions&) const = default;

  // How many downloads may run at once; none means no limit. The download queue honours at most 4.
  std::optional<std::uint8_t> download_limit() const;
};

inline constexpr std::uint8_t MAX_SIMULTANEOUS_DOWNLOADS = 4;

// Settings-file forms: Stable, Nightly, Pinned("v1.4.0"); the versions map; the
// InstallLocations(root: Some("/x"), per_app: {"id": "/y"}) structure.
tovrin_notation::Value to_notation(const VersionTrack& track);
std::optional<VersionTrack> track_from_notation(const tovrin_notation::Value& value);
tovrin_notation::Value to_notation(const std::map<std::string, VersionTrack>& versions);
std::optional<std::map<std::string, VersionTrack>> versions_from_notation(const tovrin_notation::Value& value);
tovrin_notation::Value to_notation(const InstallLocations& locations);
std::optional<InstallLocations> install_locations_from_notation(const tovrin_notation::Value& value);

// The version pins file: "Stable", "Nightly" or {"Pinned": "v1.4.0"}; {"Stable": null} is read too.
nlohmann::json to_json(const VersionTrack& track);
std::optional<VersionTrack> track_from_json(const nlohmann::json& value);

}  // namespace palevo_launcher_core::protocol
