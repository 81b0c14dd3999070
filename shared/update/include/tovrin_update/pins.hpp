#pragma once
// The version pins file "versions.json" that the launcher shares with the suite apps: per app,
// follow stable releases, the nightly channel, or one fixed version.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "tovrin_error/error.hpp"
#include "tovrin_version/track.hpp"

namespace tovrin_update::pins {

enum class ErrorKind {
  Encode,  // the choices couldn't be written as JSON
  Write,   // the file couldn't be replaced
};
using Error = tovrin_error::Error<ErrorKind>;

using tovrin_version::Nightly;
using tovrin_version::Pinned;
using tovrin_version::Stable;
using tovrin_version::VersionTrack;

// A choice read from one JSON value, or none when the value is no valid choice.
std::optional<VersionTrack> read_track(const nlohmann::json& value);

// Files larger than this are refused rather than read whole.
inline constexpr std::uintmax_t MAX_FILE_BYTES = 4 * 1024 * 1024;

class Pins {
 public:
  // The file's path: TOVRIN_VERSIONS_FILE when absolute, else "Palevo/versions/versions.json" in
  // the per-user data folder; none without a home folder. `flatpak_info` marks a sandbox.
  static std::optional<std::filesystem::path> default_path(
      const std::filesystem::path& flatpak_info = "/.flatpak-info");

  // Never fails: a missing, unreadable, damaged or oversized file loads as no choices.
  static Pins load(const std::filesystem::path& path);

  // Changes memory only.
  void set(const std::string& app_id, const VersionTrack& track);

  // Writes the whole file atomically. Under a lock on the file's folder it re-reads the file and
  // applies this value's changes since it was loaded, so concurrent writers keep each other's
  // changes; afterwards this value holds what was written.
  std::expected<void, Error> save(const std::filesystem::path& path);

  // (id, track) for every entry that reads as Nightly or Pinned, in identifier order.
  std::vector<std::pair<std::string, VersionTrack>> tracks() const;

  const std::map<std::string, nlohmann::json>& entries() const { return apps_; }

 private:
  std::map<std::string, nlohmann::json> apps_;
  // Changes since the load; none means the entry was removed.
  std::map<std::string, std::optional<nlohmann::json>> changes_;
};

// The bytes `save` writes for these entries.
std::expected<std::string, Error> encode(const std::map<std::string, nlohmann::json>& apps);

}  // namespace tovrin_update::pins
