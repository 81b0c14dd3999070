#include "tovrin_version/track.hpp"

#include <string_view>

#include <nlohmann/json.hpp>

namespace tovrin_version {

nlohmann::json to_json(const VersionTrack& track) {
  if (track.is_stable()) return "Stable";
  if (track.is_nightly()) return "Nightly";
  return nlohmann::json{{"Pinned", track.pinned()->version}};
}

std::optional<VersionTrack> track_from_json(const nlohmann::json& value) {
  const auto unit = [](std::string_view name) -> std::optional<VersionTrack> {
    if (name == "Stable") return VersionTrack(Stable{});
    if (name == "Nightly") return VersionTrack(Nightly{});
    return std::nullopt;
  };
  if (value.is_string()) return unit(value.get_ref<const std::string&>());
  if (!value.is_object() || value.size() != 1) return std::nullopt;
  const std::string& key = value.begin().key();
  const nlohmann::json& inner = value.begin().value();
  if (key == "Pinned") {
    if (!inner.is_string()) return std::nullopt;
    return VersionTrack(Pinned{inner.get<std::string>()});
  }
  if (inner.is_null()) return unit(key);
  return std::nullopt;
}

}  // namespace tovrin_version
