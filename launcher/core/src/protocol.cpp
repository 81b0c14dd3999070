/*
 * Turns launcher options into notation values and back, adjusts them for ordinary or nightly use,
 * and supplies the wording shown for errors and build checks. Writers build a tree from a struct
 * or map; the matching readers answer with nothing at all when a part has the wrong shape, so
 * half-read options never reach a caller. The two normalising functions take the options by value
 * and hand back the adjusted copy. The NightlyStatus methods work from stored times and a `now`
 * passed in, so questions asked with the same `now` get answers that agree.
 */
#include "palevo_launcher_core/protocol.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace palevo_launcher_core::protocol {

namespace nt = tovrin_notation;

// A folder set for the app wins over the shared root, and nullopt means neither is set. The views
// point into this object, so they must not outlive it or a change to its strings.
std::optional<std::string_view> InstallLocations::folder(std::string_view app) const {
  if (const auto it = per_app.find(std::string(app)); it != per_app.end()) return std::string_view(it->second);
  if (root) return std::string_view(*root);
  return std::nullopt;
}

std::optional<std::uint8_t> BackendOptions::download_limit() const {
  // Zero means no limit, so it has to be caught before the cap is applied; min would otherwise
  // return it as a limit of 0.
  if (simultaneous_downloads == 0) return std::nullopt;
  return std::min(simultaneous_downloads, MAX_SIMULTANEOUS_DOWNLOADS);
}

nt::Value to_notation(const VersionTrack& track) {
  if (track.is_stable()) return nt::Ident{"Stable"};
  if (track.is_nightly()) return nt::Ident{"Nightly"};
  // Counts on a track that is neither stable nor nightly being pinned; a further kind of track
  // would need its own branch above.
  return nt::Tuple{"Pinned", {nt::Value(track.pinned()->version)}};
}

std::optional<VersionTrack> track_from_notation(const nt::Value& value) {
  if (const auto* ident = value.get<nt::Ident>()) {
    if (ident->name == "Stable") return VersionTrack(Stable{});
    if (ident->name == "Nightly") return VersionTrack(Nightly{});
    return std::nullopt;
  }
  if (const auto* tuple = value.get<nt::Tuple>()) {
    // The item count is checked before items[0] is read. The version is kept as text and not
    // parsed here.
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
    // Entries are a sequence, so a key can come twice; the last one wins.
    out.insert_or_assign(*app, std::move(*track));
  }
  return out;
}

nt::Value to_notation(const InstallLocations& locations) {
  nt::Map per_app;
  for (const auto& [app, path] : locations.per_app) per_app.entries.emplace_back(nt::Value(app), nt::Value(path));
  nt::Struct s{"InstallLocations", {}};
  // An unset root is still written, as none, because the reader refuses a struct that lacks the
  // field.
  s.fields.emplace_back("root", locations.root ? nt::some(nt::Value(*locations.root)) : nt::none());
  s.fields.emplace_back("per_app", std::move(per_app));
  return s;
}

std::optional<InstallLocations> install_locations_from_notation(const nt::Value& value) {
  const auto* s = value.get<nt::Struct>();
  // A struct without a name is accepted as well; a different name is refused.
  if (!s || (!s->name.empty() && s->name != "InstallLocations")) return std::nullopt;
  const nt::Value* root = value.field("root");
  const nt::Value* per_app = value.field("per_app");
  if (!root || !per_app) return std::nullopt;
  InstallLocations out;
  const auto* option = root->get<nt::Option>();
  if (!option) return std::nullopt;
  // An empty option is a valid answer and leaves root unset. A bare string that isn't wrapped in
  // an option has already been refused.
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

}  // namespace palevo_launcher_core::protocol

namespace palevo_launcher_core::protocol {

BackendOptions normalise_main_options(BackendOptions options, std::span<const catalog::TovrinApp> apps) {
  // Drops nightly tracks of catalogue apps that are neither community apps nor the launcher.
  // Entries whose id isn't in `apps` stay as they are.
  std::erase_if(options.versions, [&](const auto& entry) {
    const auto app = std::find_if(apps.begin(), apps.end(), [&](const auto& a) { return a.id == entry.first; });
    return app != apps.end() && !app->community && app->id != catalog::LAUNCHER_APP_ID &&
           release::is_nightly_track(entry.second);
  });
  // The launcher's own track is tested against an app value that holds only its id, so the result
  // doesn't depend on whether `apps` lists the launcher.
  catalog::TovrinApp launcher{};
  launcher.id = catalog::LAUNCHER_APP_ID;
  if (!release::ordinary_track_allowed(launcher, options.launcher_version)) options.launcher_version = Stable{};
  return options;
}

BackendOptions normalise_nightly_options(BackendOptions options, std::span<const catalog::TovrinApp> apps) {
  options.prereleases = true;
  options.launcher_version = Nightly{};
  // Cleared first so that earlier pins and entries for community apps don't survive the loop,
  // which only puts non-community apps back.
  options.versions.clear();
  for (const auto& app : apps) {
    if (!app.community) options.versions.insert_or_assign(std::string(app.id), Nightly{});
  }
  options.install_locations = InstallLocations{};
  return options;
}

// Changes elsewhere, such as in install_locations or simultaneous_downloads, don't call for a new
// check.
bool recheck_due(const BackendOptions& before, const BackendOptions& after) {
  return before.prereleases != after.prereleases || before.versions != after.versions ||
         before.launcher_version != after.launcher_version || before.nightly_enabled != after.nightly_enabled;
}

std::string_view display_name(McpClient client) {
  switch (client) {
    case McpClient::ClaudeDesktop: return "Claude Desktop";
    case McpClient::ClaudeCode: return "Claude Code";
    case McpClient::Cursor: return "Cursor";
    case McpClient::LmStudio: return "LM Studio";
  }
  // Catches a value with no case above. Leaving out a default lets the compiler warn when a new
  // client has no name yet.
  return "";
}

std::string_view reveal_label(platform::Os os) {
  switch (os) {
    case platform::Os::Windows: return "Show in Explorer";
    case platform::Os::MacOs: return "Show in Finder";
    default: return "Show in Files";
  }
}

namespace {
// Time values are checked against "now" as the back end's clock tells it.
bool in_future(const std::optional<std::int64_t>& t, std::int64_t now) { return t && *t > now; }
// The age is compared with `>`, so 21599 seconds still counts as fresh and 21600, six hours,
// doesn't.
constexpr std::int64_t VERIFIED_FRESH_SECONDS = 21599;
}  // namespace

// A recorded problem counts as a failure whatever the time. failed_until counts only while it lies
// ahead, so at failed_until == now it no longer does.
bool NightlyStatus::check_failed(std::int64_t now) const { return problem.has_value() || in_future(failed_until, now); }

bool NightlyStatus::verified_outdated(std::int64_t now) const {
  if (outdated || in_future(outdated_before, now)) return true;
  if (outdated_after && *outdated_after <= now) return true;
  // A verification time ahead of `now` means the clock has moved back, so its age can't be relied
  // on and it counts as outdated. Without any verification this clause is false; verdict() deals
  // with that case before it asks.
  return last_verified && (*last_verified > now || now - *last_verified > VERIFIED_FRESH_SECONDS);
}

std::optional<std::int64_t> NightlyStatus::retry_minutes(std::int64_t now) const {
  std::optional<std::int64_t> latest;
  // The later of the two times decides, since both must have passed before a retry is due.
  for (const auto& t : {retry_at, failed_until}) {
    if (t && (!latest || *t > *latest)) latest = t;
  }
  if (!latest || *latest <= now) return std::nullopt;
  const std::int64_t seconds = *latest - now;
  // Rounds up so the wait is never understated: 60 seconds give 1, 61 give 2. As seconds is above
  // zero here, the result is at least 1.
  return seconds / 60 + (seconds % 60 != 0 ? 1 : 0);
}

// The order sets which message wins: a failed check hides the other two, and a missing
// verification is reported only after an attempt. nullopt therefore covers both a fresh build
// check and one never tried.
std::optional<std::string_view> NightlyStatus::verdict(std::int64_t now) const {
  if (check_failed(now)) return "Couldn\u2019t verify the latest build.";
  if (!last_verified) {
    if (last_attempt) return "No verified build information.";
    return std::nullopt;
  }
  if (verified_outdated(now)) return "Build info is outdated.";
  return std::nullopt;
}

std::string not_installed(std::string_view app_name) { return std::string(app_name) + " isn't installed"; }
std::string couldnt_show(std::string_view reason) { return "Couldn't show it: " + std::string(reason); }
std::string couldnt_create_shortcut(std::string_view reason) {
  return "Couldn't create the desktop shortcut: " + std::string(reason);
}
std::string cannot_restart_client(std::string_view client_name) {
  return "the launcher can't restart " + std::string(client_name) + " here; restart it yourself";
}
std::string nightly_storage_unavailable(std::string_view error) {
  return "Developer build storage is unavailable: " + std::string(error);
}
std::string already_exists(std::string_view path) { return std::string(path) + " already exists"; }
std::string go_back_waits(std::string_view app_name, std::string_view installed) {
  return std::string(app_name) + " " + std::string(installed) +
         " isn't published, so going back waits for your answer. Nothing was changed.";
}
std::string install_record_damaged(std::string_view path) {
  return "The install record " + std::string(path) +
         " is damaged and couldn't be kept aside, so nothing is installed or removed until it can be. Remove older "
         "damaged copies beside it to make room.";
}
std::string install_record_too_large(std::string_view path) {
  return "The install record " + std::string(path) +
         " is damaged, and what still reads of it is too large to save, so nothing is installed or removed while "
         "it stays as it is.";
}

std::int64_t unix_now(std::chrono::system_clock::time_point now) {
  // A time before the epoch gives a negative count, which is returned as 0.
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
  return seconds < 0 ? 0 : static_cast<std::int64_t>(seconds);
}

}  // namespace palevo_launcher_core::protocol
