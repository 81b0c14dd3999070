#pragma once
// The version line an app follows: stable releases, the nightly builds, or one pinned release.
// The launcher's settings, its back end and the version pins file shared with the suite apps all
// speak of it.

#include <optional>
#include <string>
#include <utility>
#include <variant>

#include <nlohmann/json_fwd.hpp>

namespace tovrin_version {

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

// The JSON form: "Stable", "Nightly" or {"Pinned": "1.4.2"}; the reader also takes {"Stable": null}
// and {"Nightly": null}. None for any other value.
nlohmann::json to_json(const VersionTrack& track);
std::optional<VersionTrack> track_from_json(const nlohmann::json& value);

}  // namespace tovrin_version
