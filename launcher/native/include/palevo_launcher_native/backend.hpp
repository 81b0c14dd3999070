#pragma once
// The launcher's back end on the host: `NativeBackend` answers the window through `Backend`,
// runs every job, check and detection on threads of its own and reports back with events.
// Workers append their events, release every lock of the back end, then call the wake callback,
// so the window may take its own locks there; the lock order is written beside the shared state.

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <palevo_launcher_core/catalog.hpp>
#include <palevo_launcher_core/feed.hpp>
#include <palevo_launcher_core/hosted_catalog.hpp>
#include <palevo_launcher_core/platform.hpp>
#include <palevo_launcher_core/protocol.hpp>
#include <palevo_launcher_core/release.hpp>
#include <palevo_launcher_core/status.hpp>
#include <tovrin_error/error.hpp>
#include <tovrin_update/self_update/detect.hpp>
#include <tovrin_update/self_update/prepare.hpp>
#include <tovrin_update/stop.hpp>

#include "palevo_launcher_native/host/paths.hpp"
#include "palevo_launcher_native/host/process.hpp"
#include "palevo_launcher_native/install/downloads.hpp"
#include "palevo_launcher_native/install/install_error.hpp"
#include "palevo_launcher_native/install/install_request.hpp"
#include "palevo_launcher_native/manifest/manifest.hpp"
#include "palevo_launcher_native/net/http.hpp"
#include "palevo_launcher_native/nightly/nightly_error.hpp"
#include "palevo_launcher_native/source/github_api.hpp"
#include "palevo_launcher_native/source/source.hpp"

// The self-update's failure kinds, defined with the self-update; named here without its headers.
namespace palevo_launcher_native::self_update {
enum class ErrorKind;
}  // namespace palevo_launcher_native::self_update

namespace palevo_launcher_native::backend {

namespace protocol = palevo_launcher_core::protocol;
using palevo_launcher_core::catalog::TovrinApp;
using palevo_launcher_core::platform::Arch;
using palevo_launcher_core::platform::Os;
using palevo_launcher_core::platform::PackageKind;
using palevo_launcher_core::platform::Platform;
using palevo_launcher_core::release::Asset;
using palevo_launcher_core::release::Release;
using palevo_launcher_core::release::ReleaseQuery;
using palevo_launcher_core::release::RequestPriority;
using palevo_launcher_core::status::Installed;
using protocol::BackendOptions;
using protocol::Command;
using protocol::Event;
using protocol::LatestRelease;
using protocol::VersionTrack;
using Stop = tovrin_update::http::Stop;

inline constexpr std::string_view LOG_TARGET = "palevo_launcher_native::backend";
// Why nothing was asked: without an HTTP client there is no secure transport. A check reports the
// short form per app; a job or a version list, which the user started, the form naming the system.
inline constexpr std::string_view NO_SECURE_CONNECTIONS = "secure connections aren't available";
inline constexpr std::string_view NO_SECURE_CONNECTIONS_HERE = "secure connections aren't available on this system";
inline constexpr std::string_view NIGHTLY_KEY_PREFIX = "nightly:";

// The code-host release source; its answers' origin is the status byte a check folds into its
// worst outcome.
using ReleaseSource = source::ReleaseSource;

struct InstallResult {
  // The install's own failure: its kind, and the sentence the window shows.
  std::expected<std::optional<manifest::Record>, install::JobError> result;
  // Set when a failed downgrade put the earlier copy back.
  std::optional<std::filesystem::path> put_back_path;
};

// The steps that change the system: installing, removal, launching and showing a file.
struct SystemActions {
  // One install, update or downgrade, as the job asks it of the install road.
  std::function<InstallResult(install::Request, install::Job&)> install;
  std::function<std::expected<void, install::Error>(const TovrinApp&, const Installed&)> uninstall;
  std::function<std::expected<void, install::Error>(const TovrinApp&, const Installed&, const std::vector<std::string>&)>
      launch;
  std::function<std::expected<void, process::Error>(const std::filesystem::path&)> reveal;
  // Starts a nightly build's program and watches its first moments.
  std::function<std::expected<void, process::Error>(const std::filesystem::path&, const std::vector<std::string>&)>
      launch_binary;
  // Whether a program whose command line names the path runs.
  std::function<bool(std::string_view)> is_running;
  // What a fresh install of the kind would overwrite.
  std::function<std::expected<std::optional<std::filesystem::path>, install::Error>(
      const TovrinApp&, PackageKind, const std::optional<Installed>&, const std::optional<manifest::Record>&,
      const protocol::InstallLocations&, const paths::Paths&)>
      occupied;

  static SystemActions platform_default();
};

// The launcher's own update: how this copy was installed and the update itself.
struct SelfUpdate {
  using Install = tovrin_update::self_update::Install;
  std::function<std::optional<Install>()> current;
  std::function<bool()> is_self_updating;
  std::function<std::optional<palevo_launcher_core::version::Version>()> current_version;
  std::function<bool(const paths::Paths&, const Release&)> just_updated_to;
  std::function<bool(const Install&, const Release&, Platform)> installs_from;
  // Downloads, verifies and puts the new launcher in place, opening its disk image and starting it
  // again with the back end's macOS tools; `ready` runs once, after the download was verified and
  // before anything is replaced, and its failure ends the update.
  std::function<std::expected<void, tovrin_error::Error<self_update::ErrorKind>>(
      const Install&, const Release&, std::string_view repo, Platform, const paths::Paths&,
      const tovrin_tool_paths::ToolPaths&, const std::shared_ptr<Stop>&,
      const std::function<void(const protocol::JobPhase&)>&, const tovrin_update::self_update::Ready&)>
      update;

  static SelfUpdate platform_default();
};

// Everything a back end is built from; defaults are the system's own.
struct Settings {
  paths::Paths paths;
  std::optional<std::filesystem::path> pins;
  std::optional<http::Http> client;
  // The code host's API through the client, with its token and request budget; none: the code
  // host's own origin with a private budget. The nightly channel spends from a budget of its own.
  std::optional<github_api::Api> code_host;
  std::shared_ptr<ReleaseSource> source;
  Platform platform = palevo_launcher_core::platform::build_platform();
  // Makes the window run a frame.
  std::function<void()> wake = [] {};
  // Runs one task on a new detached thread.
  std::function<void(std::function<void()>)> spawn;
  std::function<std::int64_t()> clock;  // wall-clock Unix seconds
  std::function<std::int64_t()> monotonic_seconds;
  // The signed release catalog's address; its signature lies at the same address + ".sig".
  std::string catalog_url = std::string(palevo_launcher_core::hosted_catalog::SITE_ORIGIN) + "/launcher-catalog.toml";
  // The maker's site: the nightly check fetches catalog resources under this prefix only.
  std::string catalog_site = std::string(palevo_launcher_core::hosted_catalog::SITE_ORIGIN) + "/";
  // None: the pinned key.
  std::optional<palevo_launcher_core::hosted_catalog::PublicKey> catalog_key;
  // Where the apps' pictures are fetched: the maker's site, then the code host's raw files. Empty
  // takes the build's addresses.
  std::string screenshot_primary;
  std::string screenshot_fallback;
  // Loads the hosted app catalog once per process.
  std::function<void(const paths::Paths&, const http::Http*)> load_hosted_catalog;
  // Announcements and alerts; none when there is nothing usable.
  std::function<std::optional<palevo_launcher_core::notices::Notices>(const http::Http*, const paths::Paths&,
                                                                      std::int64_t)>
      load_notices;
  // Where installed apps are found.
  std::function<std::optional<Installed>(const TovrinApp&, const manifest::Manifest&)> detect;
  SystemActions actions = SystemActions::platform_default();
  // Where the macOS tools are run from.
  tovrin_tool_paths::ToolPaths tools = tovrin_tool_paths::ToolPaths::platform_default();
  SelfUpdate self_update = SelfUpdate::platform_default();
};

// The verified release catalog as downloaded: "feed.json" in the cache folder.
struct SignedFeedCache {
  std::string catalog;
  std::string signature;
};
std::string encode(const SignedFeedCache& cache);
// The object form (other keys ignored) or a two-string array.
std::optional<SignedFeedCache> decode_signed_feed_cache(std::string_view text);

// The cached catalog, verified again; anything but the signed form reads as no cache.
std::optional<palevo_launcher_core::feed::Feed> load_feed(
    const std::filesystem::path& folder,
    const std::optional<palevo_launcher_core::hosted_catalog::PublicKey>& key = std::nullopt);

struct Shared;
class Channel;
// The back end's own tests reach its services through this probe; nothing else does.
struct TestProbe;

class NativeBackend final : public protocol::Backend {
 public:
  explicit NativeBackend(Settings settings, bool nightly_channel = false);
  // On a channel made already: the nightly context opens its channel before the back end starts.
  explicit NativeBackend(std::unique_ptr<Channel> channel);
  ~NativeBackend() override;

  bool has_active_jobs() override;
  // A new nightly back end on the channel's own folders. The window keeps at most one
  // per process: two would share the same state files.
  std::unique_ptr<protocol::Backend> nightly_context() override;
  bool nightly_available() override;
  void send(Command command) override;
  std::vector<Event> poll() override;
  std::optional<PackageKind> launcher_kind() override;
  protocol::Capabilities capabilities() override;
  std::optional<Platform> platform() override;
  std::optional<std::pair<PackageKind, std::uint64_t>> download_size(std::string_view app) override;
  std::int64_t now() override;

  // Start-up: cached answers and the installed apps, without a request; both return at once.
  void replay_cache();
  void detect_all();
  void check(bool manual);

  BackendOptions options() const;
  std::optional<Installed> installed(std::string_view app) const;
  // Whether every task this back end handed its spawner ended (or was dropped unrun) within
  // `limit`: what tests wait on before they look at the state the tasks leave.
  bool wait_idle(std::chrono::milliseconds limit);

 private:
  friend struct TestProbe;
  std::unique_ptr<Channel> channel_;
  // The state the channel owns, which the window's calls read.
  std::shared_ptr<Shared> shared_;
};

// Stands in for the nightly back end when its folders cannot be used: it only says so.
class RefusedNightlyBackend final : public protocol::Backend {
 public:
  RefusedNightlyBackend(std::string message, std::function<void()> wake, Platform platform,
                        std::function<std::int64_t()> clock = {});

  // Queues the refusal for every nightly app (the warning only the first time) and wakes.
  void report(std::optional<std::int64_t> at);

  bool has_active_jobs() override { return false; }
  std::unique_ptr<protocol::Backend> nightly_context() override { return nullptr; }
  bool nightly_available() override;
  void send(Command command) override;
  std::vector<Event> poll() override;
  std::optional<PackageKind> launcher_kind() override { return std::nullopt; }
  protocol::Capabilities capabilities() override;
  std::optional<Platform> platform() override { return platform_; }
  std::optional<std::pair<PackageKind, std::uint64_t>> download_size(std::string_view) override { return std::nullopt; }
  std::int64_t now() override;

  const std::string& message() const { return message_; }

 private:
  std::string message_;
  std::vector<std::string> apps_;
  std::vector<Event> events_;
  std::function<void()> wake_;
  Platform platform_;
  std::function<std::int64_t()> clock_;
  bool reported_ = false;
};

// The nightly apps: the table's own apps, without the launcher.
std::vector<std::string> nightly_app_ids(Os os);

}  // namespace palevo_launcher_native::backend
