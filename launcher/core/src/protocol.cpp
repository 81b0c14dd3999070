#include "palevo_launcher_core/protocol.hpp"

#include <algorithm>

namespace palevo_launcher_core::protocol {

namespace nt = tovrin_notation;

std::optional<std::string_view> InstallLocations::folder(std::string_view app) const {
  if (const auto it = per_app.find(std::string(app)); it != per_app.end()) return std::string_view(it->second);
  if (root) return std::string_view(*root);
  return std::nullopt;
}

std::optional<std::uint8_t> BackendOptions::download_limit() const {
  if (simultaneous_downloads == 0) return std::nullopt;
  return std::min(simultaneous_downloads, MAX_SIMULTANEOUS_DOWNLOADS);
}

nt::Value to_notation(const VersionTrack& track) {
  if (track.is_stable()) return nt::Ident{"Stable"};
  if (track.is_nightly()) return nt::Ident{"Nightly"};
  return nt::Tuple{"Pinned", {nt::Value(track.pinned()->version)}};
}

std::optional<VersionTrack> track_from_notation(const nt::Value& value) {
  if (const auto* ident = value.get<nt::Ident>()) {
    if (ident->name == "Stable") return VersionTrack(Stable{});
    if (ident->name == "Nightly") return VersionTrack(Nightly{});
    return std::nullopt;
  }
  if (const auto* tuple = value.get<nt::Tuple>()) {
    if (tuple->name == "Pinned" && tuple->items.size() == 1) {
      if (const std::string* text = tuple->items[0].string()) return VersionTrack(Pinned{*text});
    }
  }
  return std::nullopt;
}

nt::Value to_notation(const std::map<std::string, VersionTrack>& versions) {
  nt::Map map;
  for (const auto& [app, track] : versions) map.entries.emplace_back(nt::Value(app), to_notation(track));
  return map;
}

std::optional<std::map<std::string, VersionTrack>> versions_from_notation(const nt::Value& value) {
  const auto* map = value.get<nt::Map>();
  if (!map) return std::nullopt;
  std::map<std::string, VersionTrack> out;
  for (const auto& [key, track_value] : map->entries) {
    const std::string* app = key.string();
    auto track = track_from_notation(track_value);
    if (!app || !track) return std::nullopt;
    out.insert_or_assign(*app, std::move(*track));
  }
  return out;
}

nt::Value to_notation(const InstallLocations& locations) {
  nt::Map per_app;
  for (const auto& [app, path] : locations.per_app) per_app.entries.emplace_back(nt::Value(app), nt::Value(path));
  nt::Struct s{"InstallLocations", {}};
  s.fields.emplace_back("root", locations.root ? nt::some(nt::Value(*locations.root)) : nt::none());
  s.fields.emplace_back("per_app", std::move(per_app));
  return s;
}

std::optional<InstallLocations> install_locations_from_notation(const nt::Value& value) {
  const auto* s = value.get<nt::Struct>();
  if (!s || (!s->name.empty() && s->name != "InstallLocations")) return std::nullopt;
  const nt::Value* root = value.field("root");
  const nt::Value* per_app = value.field("per_app");
  if (!root || !per_app) return std::nullopt;
  InstallLocations out;
  const auto* option = root->get<nt::Option>();
  if (!option) return std::nullopt;
  if (option->value) {
    const std::string* path = option->value->string();
    if (!path) return std::nullopt;
    out.root = *path;
  }
  const auto* map = per_app->get<nt::Map>();
  if (!map) return std::nullopt;
  for (const auto& [key, path] : map->entries) {
    if (!key.string() || !path.string()) return std::nullopt;
    out.per_app.insert_or_assign(*key.string(), *path.string());
  }
  return out;
}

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

}  // namespace palevo_launcher_core::protocol
