#pragma once
// What the launcher's window and its back ends say to each other: the settings handed to a back
// end, the commands it is sent, the events it reports, and the `Backend` interface itself.

#include <chrono>
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>
#include <tovrin_error/error.hpp>
#include <tovrin_notation/notation.hpp>
#include <tovrin_version/track.hpp>

#include "palevo_launcher_core/catalog.hpp"
#include "palevo_launcher_core/notices.hpp"
#include "palevo_launcher_core/platform.hpp"
#include "palevo_launcher_core/release.hpp"
#include "palevo_launcher_core/status.hpp"

namespace palevo_launcher_core::protocol {

// --- version tracks and back-end options ---

using tovrin_version::Nightly;
using tovrin_version::Pinned;
using tovrin_version::Stable;
using tovrin_version::VersionTrack;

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
using tovrin_version::to_json;
using tovrin_version::track_from_json;

// The main back end drops nightly tracks of the maker's own apps; the nightly back end
// follows nightly builds of every official app and installs nowhere of the user's choosing.
BackendOptions normalise_main_options(BackendOptions options, std::span<const catalog::TovrinApp> apps);
BackendOptions normalise_nightly_options(BackendOptions options, std::span<const catalog::TovrinApp> apps);
// After a configure: a new check is due unless what decides releases stayed the same.
bool recheck_due(const BackendOptions& before, const BackendOptions& after);

// --- records that travel inside events ---

// The AI clients the gateway can be registered with, in the order of the settings page.
enum class McpClient : std::uint8_t { ClaudeDesktop, ClaudeCode, Cursor, LmStudio };
inline constexpr McpClient ALL_MCP_CLIENTS[] = {McpClient::ClaudeDesktop, McpClient::ClaudeCode, McpClient::Cursor,
                                                McpClient::LmStudio};
std::string_view display_name(McpClient client);

struct McpClientState {
  std::string name;
  bool present = false;
  bool registered = false;
  bool restartable = false;  // only the first client
  McpClient client = McpClient::ClaudeDesktop;
  bool operator==(const McpClientState&) const = default;
};

struct McpAgents {
  std::vector<McpClientState> clients;  // one per client, in the enumeration's order
  std::optional<std::string> gateway;
  std::uint64_t apps = 0;  // suite apps offering an MCP server with an absolute command path
  bool feature_on = false;  // the AI-MCP feature flag is on
  bool gateway_found = false;
  bool enabled = false;
  bool operator==(const McpAgents&) const = default;
};

struct LatestRelease {
  struct Found {
    release::Release release;
    bool operator==(const Found&) const = default;
  };
  struct NoRelease {
    bool operator==(const NoRelease&) const = default;
  };
  struct Failed {
    std::string reason;
    bool operator==(const Failed&) const = default;
  };
  std::variant<Found, NoRelease, Failed> value;
  bool operator==(const LatestRelease&) const = default;
};

// Which service answered a Latest event.
enum class Source : std::uint8_t { MakerApi, CodeHost, Other };

struct JobPhase {
  struct Downloading {
    std::uint64_t done = 0;
    std::uint64_t total = 0;
    bool operator==(const Downloading&) const = default;
  };
  struct Reconnecting {
    std::uint64_t done = 0;
    std::uint64_t total = 0;
    bool operator==(const Reconnecting&) const = default;
  };
  struct Verifying {
    bool operator==(const Verifying&) const = default;
  };
  struct WaitingForDownload {
    bool operator==(const WaitingForDownload&) const = default;
  };
  struct WaitingForInstall {
    bool operator==(const WaitingForInstall&) const = default;
  };
  struct Installing {
    bool operator==(const Installing&) const = default;
  };
  struct Removing {
    bool operator==(const Removing&) const = default;
  };
  std::variant<Downloading, Reconnecting, Verifying, WaitingForDownload, WaitingForInstall, Installing, Removing> value;
  bool operator==(const JobPhase&) const = default;
};

struct Capabilities {
  std::string_view reveal_label;
  bool installs = false;
  bool launcher_updates = false;
  bool desktop_shortcuts = false;
  bool operator==(const Capabilities&) const = default;
};

// "Show in Explorer", "Show in Finder" or "Show in Files"; the refusing back end says "Show".
std::string_view reveal_label(platform::Os os);
inline constexpr std::string_view REFUSED_REVEAL_LABEL = "Show";

// The nightly status of one app, as the nightly back end last determined it.
struct NightlyStatus {
  std::optional<std::int64_t> last_attempt;
  std::optional<std::int64_t> last_verified;
  std::optional<std::int64_t> retry_at;
  std::optional<std::int64_t> failed_until;
  std::optional<std::int64_t> outdated_before;
  std::optional<std::int64_t> outdated_after;
  std::optional<std::string> problem;
  bool outdated = false;
  bool operator==(const NightlyStatus&) const = default;

  bool check_failed(std::int64_t now) const;
  bool verified_outdated(std::int64_t now) const;
  // Whole minutes, rounded up, until a retry is available; none when it already is.
  std::optional<std::int64_t> retry_minutes(std::int64_t now) const;
  // "Couldn’t verify the latest build.", "No verified build information.", "Build info is outdated.", or none.
  std::optional<std::string_view> verdict(std::int64_t now) const;
};

// Why a job ended without its work done. The window words a stop itself and shows any other
// failure's sentence.
enum class FailureKind : std::uint8_t {
  Failed,            // the sentence says what went wrong
  Paused,            // paused by the user; Resume sends the request again
  Stalled,           // its download paused itself as the connection kept dropping; Resume continues it
  Cancelled,         // cancelled by the user
  InstallCancelled,  // cancelled at the install step, after its download
};
using Failure = tovrin_error::Error<FailureKind>;
// A job's end: the success text, or its failure.
using Outcome = std::expected<std::string, Failure>;

enum class Tone : std::uint8_t { Plain, Error };
// Where a release answer came from, from best to worst: no request at all (the catalog or a pinned
// version answered, or the nightly channel's listing was read), a fresh API answer, the release
// pages, a remembered answer.
enum class AnswerOrigin : std::uint8_t { NoRequest = 0, Api = 1, Pages = 2, Cache = 3 };
enum class NightlyJob : std::uint8_t { Launch, Install, Uninstall };

// --- commands: what the window asks of a back end ---

namespace commands {
struct Check {
  bool forced = false;
  bool operator==(const Check&) const = default;
};
struct DetectAll {
  bool operator==(const DetectAll&) const = default;
};
struct ListReleases {
  std::string app;
  bool operator==(const ListReleases&) const = default;
};
struct Install {
  std::string app;
  bool operator==(const Install&) const = default;
};
struct InstallDeveloperBuild {
  std::string app;
  release::Release release;
  bool operator==(const InstallDeveloperBuild&) const = default;
};
struct UpdateApps {
  std::vector<std::string> apps;
  bool operator==(const UpdateApps&) const = default;
};
struct InstallReplacing {
  std::string app;
  std::string path;
  bool operator==(const InstallReplacing&) const = default;
};
struct InstallVersion {
  std::string app;
  std::string tag;
  std::optional<std::string> fallback;
  bool operator==(const InstallVersion&) const = default;
};
struct Uninstall {
  std::string app;
  bool operator==(const Uninstall&) const = default;
};
struct Launch {
  std::string app;
  std::vector<std::string> args;
  bool operator==(const Launch&) const = default;
};
struct Reveal {
  std::string app;
  bool operator==(const Reveal&) const = default;
};
struct AddDesktopShortcut {
  std::string app;
  bool operator==(const AddDesktopShortcut&) const = default;
};
struct Pause {
  std::string app;
  bool operator==(const Pause&) const = default;
};
struct Cancel {
  std::string app;
  bool operator==(const Cancel&) const = default;
};
struct UpdateLauncher {
  bool operator==(const UpdateLauncher&) const = default;
};
struct FetchScreenshots {
  std::string app;
  bool operator==(const FetchScreenshots&) const = default;
};
struct Configure {
  BackendOptions options;
  bool operator==(const Configure&) const = default;
};
struct SetDownloadOrder {
  std::vector<std::string> apps;
  bool operator==(const SetDownloadOrder&) const = default;
};
struct RefreshAgents {
  bool operator==(const RefreshAgents&) const = default;
};
struct SetAgentsEnabled {
  bool enabled = false;
  bool operator==(const SetAgentsEnabled&) const = default;
};
struct SetAgentClient {
  McpClient client = McpClient::ClaudeDesktop;
  bool enabled = false;
  bool operator==(const SetAgentClient&) const = default;
};
struct RestartAgentClient {
  McpClient client = McpClient::ClaudeDesktop;
  bool operator==(const RestartAgentClient&) const = default;
};
}  // namespace commands

using Command = std::variant<commands::Check, commands::DetectAll, commands::ListReleases, commands::Install,
                             commands::InstallDeveloperBuild, commands::UpdateApps, commands::InstallReplacing,
                             commands::InstallVersion, commands::Uninstall, commands::Launch, commands::Reveal,
                             commands::AddDesktopShortcut, commands::Pause, commands::Cancel, commands::UpdateLauncher,
                             commands::FetchScreenshots, commands::Configure, commands::SetDownloadOrder,
                             commands::RefreshAgents, commands::SetAgentsEnabled, commands::SetAgentClient,
                             commands::RestartAgentClient>;

// --- events: what a back end reports ---

namespace events {
struct AppsChanged {
  bool operator==(const AppsChanged&) const = default;
};
struct Latest {
  LatestRelease latest;
  std::string app;
  Source source = Source::CodeHost;
  bool operator==(const Latest&) const = default;
};
struct Releases {
  std::string app;
  std::expected<std::vector<release::Release>, std::string> result;
  bool operator==(const Releases&) const = default;
};
struct LauncherUpdate {
  release::Release release;
  bool operator==(const LauncherUpdate&) const = default;
};
struct LauncherUpdated {
  bool operator==(const LauncherUpdated&) const = default;
};
struct Notices {
  notices::Notices notices;
  bool operator==(const Notices&) const = default;
};
struct Detected {
  std::string app;
  std::optional<status::Installed> installed;
  bool operator==(const Detected&) const = default;
};
struct Progress {
  JobPhase phase;
  std::string app;
  bool operator==(const Progress&) const = default;
};
struct PartialDownload {
  std::string app;
  std::optional<std::pair<std::uint64_t, std::uint64_t>> partial;  // bytes on disk, planned total
  bool operator==(const PartialDownload&) const = default;
};
struct DownloadKept {
  std::string app;
  bool kept = false;
  bool operator==(const DownloadKept&) const = default;
};
struct Installable {
  std::string app;
  bool installable = false;
  bool operator==(const Installable&) const = default;
};
struct ConfirmReplace {
  std::string app;
  std::string path;
  bool operator==(const ConfirmReplace&) const = default;
};
struct ConfirmGoBack {
  std::string app;
  std::string installed;  // the installed version's text form, empty when it has none
  std::string chosen;     // tag of the release to go back to
  std::string fallback;   // tag of the release put back if going back fails
  bool operator==(const ConfirmGoBack&) const = default;
};
struct Finished {
  Outcome outcome;
  std::string app;
  bool operator==(const Finished&) const = default;
};
struct DeveloperBuildFinished {
  Outcome outcome;
  std::string app;
  NightlyJob job = NightlyJob::Install;
  bool operator==(const DeveloperBuildFinished&) const = default;
};
struct DeveloperBuildRefused {
  std::string app;
  std::string reason;
  NightlyJob job = NightlyJob::Install;
  bool operator==(const DeveloperBuildRefused&) const = default;
};
struct Notify {
  Tone tone = Tone::Plain;
  std::string text;
  std::string app;
  bool operator==(const Notify&) const = default;
};
struct DeveloperBuildRevealFailed {
  std::string app;
  std::string reason;
  bool operator==(const DeveloperBuildRevealFailed&) const = default;
};
struct Screenshot {
  std::expected<std::vector<std::uint8_t>, std::string> result;
  std::string app;
  std::string key;
  bool operator==(const Screenshot&) const = default;
};
struct DeveloperBuildStatus {
  NightlyStatus status;
  std::string app;
  bool operator==(const DeveloperBuildStatus&) const = default;
};
struct DeveloperBuildProblem {
  std::string app;
  std::optional<std::string> problem;
  bool operator==(const DeveloperBuildProblem&) const = default;
};
struct CheckStarted {
  bool operator==(const CheckStarted&) const = default;
};
struct CheckFinished {
  std::optional<std::int64_t> retry_at;
  std::int64_t at = 0;
  AnswerOrigin outcome = AnswerOrigin::NoRequest;  // the worst answer of the check
  bool operator==(const CheckFinished&) const = default;
};
struct Agents {
  McpAgents agents;
  bool operator==(const Agents&) const = default;
};
struct AgentsFailed {
  std::string message;
  bool operator==(const AgentsFailed&) const = default;
};
// The install record can't take changes (its sentence), or can again (none).
struct InstallRecordProblem {
  std::optional<std::string> problem;
  bool operator==(const InstallRecordProblem&) const = default;
};
}  // namespace events

using Event =
    std::variant<events::AppsChanged, events::Latest, events::Releases, events::LauncherUpdate, events::LauncherUpdated,
                 events::Notices, events::Detected, events::Progress, events::PartialDownload, events::DownloadKept,
                 events::Installable, events::ConfirmReplace, events::ConfirmGoBack, events::Finished,
                 events::DeveloperBuildFinished, events::DeveloperBuildRefused, events::Notify,
                 events::DeveloperBuildRevealFailed, events::Screenshot, events::DeveloperBuildStatus,
                 events::DeveloperBuildProblem, events::CheckStarted, events::CheckFinished, events::Agents,
                 events::AgentsFailed, events::InstallRecordProblem>;

// Texts the protocol fixes.
inline constexpr std::string_view NIGHTLY_ONLY_INSTALL =
    "This install request is only for Developer Builds; nothing was changed.";
inline constexpr std::string_view CANNOT_SELF_UPDATE =
    "this copy of Palevo Launcher can't update itself; download the new version instead";
inline constexpr std::string_view NOT_A_LOCAL_FILE = "it isn't a file on this computer";
inline constexpr std::string_view INSTALL_CANCELLED = "install cancelled";
// The nightly back end's words for an app that the signed build listing no longer offers.
inline constexpr std::string_view NO_CURRENT_CANDIDATE = "no current candidate";
inline constexpr std::string_view CONNECTION_KEEPS_DROPPING =
    "The download paused because the connection keeps dropping. Press Resume to continue where it stopped.";
std::string not_installed(std::string_view app_name);             // "{} isn't installed"
std::string couldnt_show(std::string_view reason);                // "Couldn't show it: {}"
std::string couldnt_create_shortcut(std::string_view reason);     // "Couldn't create the desktop shortcut: {}"
std::string cannot_restart_client(std::string_view client_name);  // "the launcher can't restart {} here; ..."
std::string nightly_storage_unavailable(std::string_view error);
std::string already_exists(std::string_view path);
std::string go_back_waits(std::string_view app_name, std::string_view installed);
// Why nothing is installed or removed while the install record at `path` is damaged in place: no name
// to keep it aside under is free, or what still reads of it is too large to save in its place.
std::string install_record_damaged(std::string_view path);
std::string install_record_too_large(std::string_view path);

// Seconds since the Unix epoch; a clock before the epoch reads as 0.
std::int64_t unix_now(std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

// The seam between the window and a back end. `send` only queues work; every result comes back as
// an event that the window collects with `poll` once per frame.
class Backend {
 public:
  virtual ~Backend() = default;

  virtual bool has_active_jobs() = 0;
  // The nightly back end (possibly one that refuses everything); none from that one.
  virtual std::unique_ptr<Backend> nightly_context() = 0;
  virtual bool nightly_available() = 0;
  virtual void send(Command command) = 0;
  // Every event queued since the last call, in order.
  virtual std::vector<Event> poll() = 0;
  virtual std::optional<platform::PackageKind> launcher_kind() = 0;
  virtual Capabilities capabilities() = 0;
  virtual std::optional<platform::Platform> platform() = 0;
  virtual std::optional<std::pair<platform::PackageKind, std::uint64_t>> download_size(std::string_view app) = 0;
  virtual std::int64_t now() = 0;
};

}  // namespace palevo_launcher_core::protocol
