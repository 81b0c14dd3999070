// `NativeBackend`: the window's calls, the command dispatch and the small tasks it starts.

#include <fmt/format.h>

#include <chrono>
#include <set>
#include <thread>

#include <palevo_launcher_core/details.hpp>
#include <tovrin_log/log.hpp>

#include "backend/jobs.hpp"
#include "palevo_launcher_native/downloads.hpp"
#include "palevo_launcher_native/nightly_profile.hpp"
#include "palevo_launcher_native/pins.hpp"
#include "palevo_launcher_native/screenshots.hpp"

namespace palevo_launcher_native::backend {

namespace cmd = protocol::commands;
namespace ev = protocol::events;

// Developer-channel pieces, with the developer-build code.
std::unique_ptr<protocol::Backend> make_nightly_context(const std::shared_ptr<Shared>& shared);
void discard_task(const std::shared_ptr<Shared>& shared, std::string app, std::filesystem::path planned,
                  std::uint64_t size, std::uint64_t revision);
void developer_reveal(const std::shared_ptr<Shared>& shared, std::string app);
void agents_worker(const std::shared_ptr<Shared>& shared, Command command);

namespace {

// The restart gate waits just under ten minutes for other installs (one may sit at a password
// prompt), then gives up and names the apps still installing.
constexpr std::chrono::seconds RESTART_GATE_WAIT{599};
// A version list up to a quarter hour old serves: opening the versions menu again costs no request.
constexpr std::int64_t VERSIONS_MAX_AGE = 900;

std::string_view reveal_label(Os os) {
  switch (os) {
    case Os::Windows: return "Show in Explorer";
    case Os::MacOs: return "Show in Finder";
    default: return "Show in Files";
  }
}

const TovrinApp* known(std::string_view id) { return TovrinApp::by_id(id); }

// Carries failures only: the event's result is always the unexpected side, with the sentence to
// show.
void finish(Shared& s, std::string_view app, std::string failure) {
  s.emit(ev::Finished{std::unexpected(std::move(failure)), std::string(app)});
}

// Own copies of what the update needs, so the worker keeps to the release chosen at the command
// even if another one is stored while it runs.
struct LauncherJob {
  Release release;
  std::string repo;
  SelfUpdate::Install install;
  Platform platform;
};

// Gives a job only when this launcher can update itself to the release that was found. Both the
// capability shown to the window and the UpdateLauncher command ask here, so they go by the same
// conditions. The ready flag is tested before launcher_install is looked at.
std::optional<LauncherJob> launcher_update_job(Shared& s) {
  if (!s.install_facts_ready.load() || !s.launcher_install) return std::nullopt;
  if (!s.self_updating) return std::nullopt;
  std::optional<std::pair<Release, std::string>> kept;
  {
    // The lock covers only the copy; installs_from is called on the copy afterwards, with the lock
    // released.
    std::lock_guard lock(s.launcher_release_mutex);
    kept = s.launcher_release;
  }
  if (!kept) return std::nullopt;
  if (!s.settings.self_update.installs_from ||
      !s.settings.self_update.installs_from(*s.launcher_install, kept->first, s.settings.platform))
    return std::nullopt;
  return LauncherJob{std::move(kept->first), std::move(kept->second), *s.launcher_install, s.settings.platform};
}

// Waits until no app but the launcher has a job, then marks the launcher as restarting. It looks
// at the table every 100 ms and ends in one of three ways: an empty table, the time limit, or a
// stop switch that no longer says RUN. The update calls it through the gate closure made in
// launcher_worker.
std::expected<void, std::string> restart_gate(Shared& s, const SharedStop& stop) {
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  bool first = true;
  while (stop->state() == Stop::RUN) {
    std::vector<std::string> names;
    {
      std::lock_guard lock(s.lifecycle->jobs_mutex);
      for (const auto& [key, token] : s.lifecycle->jobs) {
        std::string_view id = key;
        // The launcher's own update is reserved as a job before its worker starts, so counting it
        // would make the gate wait for itself until the time ran out.
        if (id == palevo_launcher_core::catalog::LAUNCHER_APP_ID) continue;
        // Developer builds stand in the same table under a prefixed key; without the prefix the id
        // finds the app's name in the catalog.
        if (id.starts_with(NIGHTLY_KEY_PREFIX)) id.remove_prefix(NIGHTLY_KEY_PREFIX.size());
        const TovrinApp* app = TovrinApp::by_id(id);
        names.emplace_back(app ? std::string(app->name) : std::string("another app"));
      }
      if (names.empty()) {
        // Set under the same lock that showed the table empty, so no job can be entered under that
        // lock between the look and the flag.
        s.lifecycle->restarting.store(true);
        return {};
      }
    }
    // Tested after the look at the table, so jobs that ended during the last sleep still let the
    // restart through.
    if (Clock::now() - start > RESTART_GATE_WAIT) {
      // One app can be listed twice, once per channel. Unique drops only neighbours, so the names
      // are sorted first, and the wording is chosen from what is left: two jobs of one app read
      // "was still installing", not "were".
      std::sort(names.begin(), names.end());
      names.erase(std::unique(names.begin(), names.end()), names.end());
      const bool one = names.size() == 1;
      return std::unexpected(fmt::format(
          "Palevo Launcher didn't restart to update: {} {} still installing. Answer or close any password prompt, let "
          "{} finish or cancel {}, then press Update and restart again.",
          fmt::join(names, ", "), one ? "was" : "were", one ? "it" : "them", one ? "it" : "them"));
    }
    // The waiting phase is shown once, and only if the first look found another install.
    if (first) {
      first = false;
      s.emit(ev::Progress{protocol::JobPhase{protocol::JobPhase::WaitingForInstall{}},
                          std::string(palevo_launcher_core::catalog::LAUNCHER_APP_ID)});
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  // Reached only when the switch left RUN; a state other than CANCELLED is told as a pause.
  return std::unexpected(std::string(stop->state() == Stop::CANCELLED ? protocol::CANCELLED : protocol::PAUSED));
}

// Runs the launcher's update while holding its job guard, then reports exactly one final event.
// The guard is given up before that event, so a window that answers it with a new command doesn't
// meet the finished job.
void launcher_worker(JobGuard guard, SharedStop stop, LauncherJob job) {
  // Taken from the guard before the guard is moved away below; this copy keeps the shared state
  // alive for the final event.
  const std::shared_ptr<Shared> shared = guard.shared();
  Shared& s = *shared;
  const std::string id(palevo_launcher_core::catalog::LAUNCHER_APP_ID);
  std::expected<void, std::string> result;
  if (!s.client()) {
    result = std::unexpected(std::string(NO_SECURE_CONNECTIONS_HERE));
    s.lifecycle->restarting.store(false);
  } else {
    auto progress = progress_throttle(shared, id);
    auto gate = [&s, &stop] { return restart_gate(s, stop); };
    result = s.settings.self_update.update(job.install, job.release, job.repo, job.platform, s.settings.paths, stop,
                                           progress, gate);
    // The gate may have set the flag before a later step failed. Left set, it would keep the
    // launcher marked as restarting although it goes on running. After a success it stays set.
    if (!result) s.lifecycle->restarting.store(false);
  }
  { JobGuard done = std::move(guard); }
  if (result)
    s.emit(ev::LauncherUpdated{});
  else
    s.emit(ev::Finished{std::unexpected(result.error()), id});
}

// Fetches an app's pictures one after another and emits one event for each, with the bytes or the
// reason they are missing. A failed picture doesn't end the loop, so the others still arrive.
void screenshot_task(std::shared_ptr<Shared> shared, const palevo_launcher_core::details::AppDetails* details) {
  Shared& s = *shared;
  const std::string app(details->id);
  // Takes the app out of the busy set however the task ends. FetchScreenshots put it there before
  // the task started, and while it stays there further requests for the app are dropped.
  struct PicturesBusy {
    Shared& s;
    std::string app;
    ~PicturesBusy() {
      std::lock_guard lock(s.screenshots_mutex);
      s.screenshots.erase(app);
    }
  } busy{s, app};
  for (const auto& shot : details->shots) {
    const std::filesystem::path path = s.settings.paths.screenshot(app, shot.key);
    std::expected<std::vector<std::uint8_t>, std::string> result;
    // The saved copy is tried before the client is even looked at, so pictures fetched earlier
    // still show without a connection.
    if (auto saved = screenshots::saved_copy(path)) {
      result = std::vector<std::uint8_t>(saved->begin(), saved->end());
    } else if (!s.client()) {
      result = std::unexpected(std::string("HTTPS isn't available"));
    } else {
      const std::string primary = fmt::format("{}/{}/{}/{}.jpg", s.settings.screenshot_primary, "v1", app, shot.key);
      const std::string fallback = fmt::format("{}/{}/{}/{}.jpg", s.settings.screenshot_fallback, "v1", app, shot.key);
      auto outcome = screenshots::download_with_fallback(*s.client(), primary, fallback, path);
      if (auto* ok = std::get_if<screenshots::Saved>(&outcome))
        result = std::vector<std::uint8_t>(ok->bytes.begin(), ok->bytes.end());
      else if (auto* refused = std::get_if<screenshots::Refused>(&outcome))
        result = std::unexpected(refused->message);
      else
        result = std::unexpected(std::get<screenshots::Failed>(outcome).message);
    }
    // Logged before the emit below, which moves the result away.
    if (!result)
      tovrin_log::warn("palevo_launcher_native::screenshots", "picture {}/{} unavailable: {}", app, shot.key,
                       result.error());
    s.emit(ev::Screenshot{std::move(result), app, std::string(shot.key)});
  }
}

void replan_task(const std::shared_ptr<Shared>& shared) {
  for (const TovrinApp* app : checked_apps(shared->settings.platform.os)) report_partial(*app, *shared);
}

// The feed may name another repository for the app than the catalog does; the catalog's own one
// serves only when no feed could be loaded.
ReleaseQuery release_query(const TovrinApp& app, const std::optional<palevo_launcher_core::feed::Feed>& feed) {
  const std::string repo = feed ? feed->repo_for(app) : std::string(app.repo);
  ReleaseQuery q = ReleaseQuery::for_app(app, repo);
  q.repo = repo;
  return q;
}

// Only these four options decide whether Configure starts a new check. A change to the download
// limit alone, for instance, is stored and applied without one.
bool options_changed(const BackendOptions& a, const BackendOptions& b) {
  return a.prereleases != b.prereleases || a.versions != b.versions || a.launcher_version != b.launcher_version ||
         a.nightly_enabled != b.nightly_enabled;
}

}  // namespace

NativeBackend::NativeBackend(Settings settings, bool developer)
    : NativeBackend(std::make_shared<Shared>(std::move(settings), developer, nullptr)) {}

NativeBackend::NativeBackend(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {
  Shared& s = *shared_;
  s.manifest = manifest::Manifest::load(s.manifest_path());
}

NativeBackend::~NativeBackend() = default;

// Asks this back end's own table only, not the lifecycle table that restart_gate reads, which
// holds the jobs of both channels.
bool NativeBackend::has_active_jobs() {
  std::lock_guard lock(shared_->jobs_mutex);
  return !shared_->jobs.empty();
}

// Only the main back end hands out a developer one, built on its own shared state; a developer
// back end gives null, so they don't nest.
std::unique_ptr<protocol::Backend> NativeBackend::nightly_context() {
  if (shared_->developer) return nullptr;
  return make_nightly_context(shared_);
}

bool NativeBackend::nightly_available() {
  if (!shared_->developer) return false;
  const Platform p = shared_->settings.platform;
  return nightly_profile::new_installs_available(p.os, p.arch);
}

// Hands over the waiting events in their order and leaves the queue empty, so each event is seen
// by one poll only. The swap keeps the lock short, as no event is copied under it.
std::vector<Event> NativeBackend::poll() {
  std::vector<Event> taken;
  std::lock_guard lock(shared_->events_mutex);
  taken.swap(shared_->events);
  return taken;
}

// Nothing is known until the install facts are ready. After that the kind follows from the type of
// the install; only a PackageInstall carries a kind of its own, which is translated case by case
// from the update library's enum to the protocol's.
std::optional<PackageKind> NativeBackend::launcher_kind() {
  Shared& s = *shared_;
  if (!s.install_facts_ready.load() || !s.launcher_install) return std::nullopt;
  using namespace tovrin_update::self_update;
  return std::visit(
      [](const auto& install) -> PackageKind {
        using T = std::decay_t<decltype(install)>;
        if constexpr (std::is_same_v<T, MacApp>) return PackageKind::Dmg;
        else if constexpr (std::is_same_v<T, MsiInstall>) return PackageKind::Msi;
        else if constexpr (std::is_same_v<T, PortableInstall>) return PackageKind::PortableZip;
        else if constexpr (std::is_same_v<T, AppImageInstall>) return PackageKind::AppImage;
        else if constexpr (std::is_same_v<T, PackageInstall>) {
          const auto name = tovrin_update::platform::display(install.kind);
          (void)name;
          switch (install.kind) {
            case tovrin_update::platform::PackageKind::Deb: return PackageKind::Deb;
            case tovrin_update::platform::PackageKind::Rpm: return PackageKind::Rpm;
            case tovrin_update::platform::PackageKind::ArchPkg: return PackageKind::ArchPkg;
            case tovrin_update::platform::PackageKind::Flatpak: return PackageKind::Flatpak;
            case tovrin_update::platform::PackageKind::TarGz: return PackageKind::TarGz;
            case tovrin_update::platform::PackageKind::Msi: return PackageKind::Msi;
            case tovrin_update::platform::PackageKind::Portable: return PackageKind::PortableZip;
            case tovrin_update::platform::PackageKind::Dmg: return PackageKind::Dmg;
            case tovrin_update::platform::PackageKind::AppImage: return PackageKind::AppImage;
          }
          return PackageKind::TarGz;
        } else if constexpr (std::is_same_v<T, FlatpakInstall>) return PackageKind::Flatpak;
        else return PackageKind::TarGz;
      },
      *s.launcher_install);
}

protocol::Capabilities NativeBackend::capabilities() {
  Shared& s = *shared_;
  protocol::Capabilities c;
  c.reveal_label = reveal_label(s.settings.platform.os);
  c.installs = true;
  // Worked out anew at each call, so the answer can turn true once a newer launcher release has
  // been stored.
  c.launcher_updates = !s.developer && launcher_update_job(s).has_value();
  c.desktop_shortcuts = s.settings.platform.os == Os::Windows && !s.developer;
  return c;
}

std::optional<Platform> NativeBackend::platform() { return shared_->settings.platform; }

std::optional<std::pair<PackageKind, std::uint64_t>> NativeBackend::download_size(std::string_view app) {
  std::lock_guard lock(shared_->sizes_mutex);
  const auto it = shared_->sizes.find(std::string(app));
  // An entry can exist without a kind, for instance while its size isn't known; it is answered
  // like a missing one.
  if (it == shared_->sizes.end() || !it->second.kind) return std::nullopt;
  return std::pair{*it->second.kind, it->second.size};
}

std::int64_t NativeBackend::now() { return shared_->now(); }

BackendOptions NativeBackend::options() const { return shared_->options_copy(); }

std::optional<Installed> NativeBackend::installed(std::string_view app) const { return shared_->detected_copy(app); }

void NativeBackend::check(bool manual) { start_check(shared_, manual); }
void NativeBackend::detect_all() { start_detection(shared_); }

// Shows what was saved earlier, app by app. The feed is asked first and the source's own cache
// only when the feed gave neither a release nor the word that there is no stable one. An app that
// neither knows gets no event here.
void NativeBackend::replay_cache() {
  Shared& s = *shared_;
  if (s.developer) {
    replay_nightly(shared_);
    return;
  }
  const BackendOptions options = s.options_copy();
  const auto feed = load_feed(s.settings.paths.cache, s.settings.catalog_key);
  const std::int64_t now = s.now();
  for (const TovrinApp* app : checked_apps(s.settings.platform.os)) {
    if (feed) {
      std::optional<Release> r;
      // Asked only when the user takes prereleases, and an empty answer isn't final: the app goes
      // on to the feed's ordinary answer below.
      if (options.prereleases) r = feed->answer_prerelease(*app, now);
      if (r) {
        publish_latest(*app, LatestRelease{LatestRelease::Found{std::move(*r)}}, false, s);
        continue;
      }
      const auto a = feed->answer(*app, now);
      if (a.kind == palevo_launcher_core::feed::FeedAnswer::Kind::Found) {
        publish_latest(*app, LatestRelease{LatestRelease::Found{*a.release}}, false, s);
        continue;
      }
      // This is an answer too: it is published as "no release", and the source's cache, which
      // might hold something older, isn't asked.
      if (a.kind == palevo_launcher_core::feed::FeedAnswer::Kind::NoStableRelease) {
        publish_latest(*app, LatestRelease{LatestRelease::NoRelease{}}, false, s);
        continue;
      }
    }
    if (!s.settings.source) continue;
    std::optional<LatestRelease> cached = s.settings.source->cached(release_query(*app, feed), options.prereleases);
    if (cached) publish_latest(*app, std::move(*cached), true, s);
  }
  if (s.settings.load_notices) {
    if (auto notices = s.settings.load_notices(nullptr, s.settings.paths, now))
      s.emit(ev::Notices{std::move(*notices)});
  }
}

// Carries out one command. Short steps run on the calling thread, while longer ones are spawned
// with their own copy of the shared pointer and of their arguments, because the command and this
// object may be gone before they end.
void NativeBackend::send(Command command) {
  const std::shared_ptr<Shared>& shared = shared_;
  Shared& s = *shared;
  const bool dev = s.developer;
  auto start = [&](std::string_view app, Work work) {
    // An empty result means there is nothing to run; otherwise the returned closure starts the
    // prepared job.
    if (auto job = prepare_job_expecting(shared, app, std::move(work))) (*job)();
  };
  std::visit(
      [&](auto&& c) {
        using T = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<T, cmd::Check>) {
          check(c.forced);
        } else if constexpr (std::is_same_v<T, cmd::DetectAll>) {
          detect_all();
        } else if constexpr (std::is_same_v<T, cmd::ListReleases>) {
          if (dev) return;
          // The launcher isn't looked up by id like the apps but has its own entry, so its
          // versions can be listed as well.
          const TovrinApp* app = c.app == palevo_launcher_core::catalog::LAUNCHER_APP_ID ? &launcher_app() : known(c.app);
          if (!app) return;
          auto source = s.settings.source;
          const auto feed = load_feed(s.settings.paths.cache, s.settings.catalog_key);
          ReleaseQuery query = release_query(*app, feed);
          s.spawn([shared, source, query, id = std::string(app->id)] {
            // Without a source the menu still gets its Releases event, with the error in place of
            // the list, and doesn't wait for an answer that never comes.
            std::expected<std::vector<Release>, std::string> result =
                source ? source->versions_within(query, VERSIONS_MAX_AGE)
                   : std::unexpected(std::string(NO_SECURE_CONNECTIONS_HERE));
            shared->emit(ev::Releases{id, std::move(result)});
          });
        } else if constexpr (std::is_same_v<T, cmd::Install>) {
          start(c.app, Work{work::Install{}});
        } else if constexpr (std::is_same_v<T, cmd::InstallDeveloperBuild>) {
          if (!dev) {
            finish(s, c.app, std::string(protocol::DEVELOPER_ONLY_INSTALL));
            return;
          }
          if (auto job = prepare_job_expecting(shared, c.app, Work{work::Install{}}, c.release)) (*job)();
        } else if constexpr (std::is_same_v<T, cmd::UpdateApps>) {
          // Filters first, then prepares every job, and runs the first only once all are prepared.
          // Asked for a, b, a and an unknown x while b is busy, the main channel keeps just a.
          std::vector<std::string> kept;
          {
            // Only the main channel locks and leaves out busy apps here. The block ends before the
            // jobs are prepared, so the lock isn't held while prepare_job_expecting runs.
            std::unique_lock lock(s.jobs_mutex, std::defer_lock);
            if (!dev) lock.lock();
            for (const std::string& id : c.apps) {
              if (!known(id) || std::find(kept.begin(), kept.end(), id) != kept.end()) continue;
              if (!dev && s.jobs.contains(id)) continue;
              kept.push_back(id);
            }
          }
          std::vector<std::function<void()>> jobs;
          for (const std::string& id : kept)
            if (auto job = prepare_job_expecting(shared, id, Work{work::Install{}})) jobs.push_back(std::move(*job));
          for (auto& job : jobs) job();
        } else if constexpr (std::is_same_v<T, cmd::InstallReplacing>) {
          start(c.app, Work{work::Replace{c.path}});
        } else if constexpr (std::is_same_v<T, cmd::InstallVersion>) {
          start(c.app, Work{work::Version{c.tag, c.fallback}});
        } else if constexpr (std::is_same_v<T, cmd::Uninstall>) {
          start(c.app, Work{work::Uninstall{}});
        } else if constexpr (std::is_same_v<T, cmd::Launch>) {
          // A developer build is opened as a job of its own. The main channel launches the
          // installed copy right here and emits an event only if that fails.
          if (dev) {
            start(c.app, Work{work::Open{c.args}});
            return;
          }
          const TovrinApp* app = known(c.app);
          if (!app) return;
          const auto copy = installed(c.app);
          if (!copy) {
            finish(s, c.app, protocol::not_installed(app->name));
            return;
          }
          if (auto failed = s.settings.installer.launch(*app, *copy, c.args)) finish(s, c.app, *failed);
        } else if constexpr (std::is_same_v<T, cmd::Reveal>) {
          if (dev) {
            developer_reveal(shared, c.app);
            return;
          }
          const auto copy = installed(c.app);
          if (!copy) return;
          std::optional<std::string> failure;
          std::error_code ec;
          // The link itself is examined, not its target: a link whose target is gone still counts
          // as present and is shown, while a missing or unreadable path ends in NOT_A_LOCAL_FILE.
          const auto status = std::filesystem::symlink_status(copy->location, ec);
          if (ec || !std::filesystem::exists(status))
            failure = std::string(protocol::NOT_A_LOCAL_FILE);
          else
            failure = s.settings.installer.reveal(copy->location);
          if (failure) finish(s, c.app, protocol::couldnt_show(*failure));
        } else if constexpr (std::is_same_v<T, cmd::AddDesktopShortcut>) {
          if (dev) return;
          const TovrinApp* app = known(c.app);
          if (!app) return;
          if (!installed(c.app)) {
            s.emit(ev::Notify{protocol::Tone::Error, protocol::not_installed(app->name), c.app});
            return;
          }
          s.spawn([shared, id = c.app] {
            shared->emit(ev::Notify{protocol::Tone::Error,
                                    protocol::couldnt_create_shortcut("desktop shortcuts are only supported on Windows"),
                                    id});
          });
        } else if constexpr (std::is_same_v<T, cmd::Pause>) {
          std::lock_guard lock(s.jobs_mutex);
          const auto it = s.jobs.find(c.app);
          // Only a running job is paused, so one already cancelled stays cancelled. A Cancel sent
          // to this back end takes the same lock and can't slip in between the test and the pause.
          if (it != s.jobs.end() && it->second->state() == Stop::RUN) it->second->pause();
        } else if constexpr (std::is_same_v<T, cmd::Cancel>) {
          bool found = false;
          std::uint64_t revision = 0;
          {
            // These three locks are taken in this order, outermost first, and code that needs
            // several of them must keep to it or two threads could wait for each other. Together
            // they make the search of both tables, the cancel and the revision one step, so the
            // revision belongs to the moment in which no job was found.
            std::lock_guard outer(s.job_lock);
            std::lock_guard life(s.lifecycle->jobs_mutex);
            std::lock_guard own(s.jobs_mutex);
            SharedStop token;
            // This back end's own job comes first; otherwise the lifecycle table is asked under
            // the channel's key, which also finds a job that isn't in the own table.
            if (const auto it = s.jobs.find(c.app); it != s.jobs.end()) token = it->second;
            else if (const auto jt = s.lifecycle->jobs.find(s.job_key(c.app)); jt != s.lifecycle->jobs.end())
              token = jt->second;
            if (token) {
              token->cancel();
              found = true;
            }
            revision = s.job_revision(c.app);
          }
          // A job that was found ends by its stop switch. What follows is for an app without a
          // job, where only a partial download may be left.
          if (found) return;
          if (!dev) {
            if (const TovrinApp* app = known(c.app)) {
              if (auto planned = planned_download(*app, s, s.options_copy()))
                http::discard(planned->file, planned->size);
            }
            // Sent even when no download was planned or the app is unknown, so the window stops
            // showing a kept download in every case.
            s.emit_all(ev::PartialDownload{c.app, std::nullopt}, ev::DownloadKept{c.app, false});
            return;
          }
          std::optional<std::pair<std::filesystem::path, std::uint64_t>> planned;
          {
            // The path and size are copied out under the lock, and the file is left to a spawned
            // task, which also gets the revision read above.
            std::lock_guard lock(s.sizes_mutex);
            if (const auto it = s.sizes.find(c.app); it != s.sizes.end()) planned = it->second.planned;
          }
          if (planned)
            s.spawn([shared, app = c.app, planned = *planned, revision] {
              discard_task(shared, app, planned.first, planned.second, revision);
            });
        } else if constexpr (std::is_same_v<T, cmd::UpdateLauncher>) {
          if (dev) return;
          const std::string id(palevo_launcher_core::catalog::LAUNCHER_APP_ID);
          auto refuse = [&] { finish(s, id, std::string(protocol::CANNOT_SELF_UPDATE)); };
          if (!s.install_facts_ready.load() || !s.launcher_install) return refuse();
          {
            std::lock_guard lock(s.launcher_release_mutex);
            // No release found yet is no failure, so the command ends without an event. A launcher
            // that can't update itself is answered with a refusal.
            if (!s.launcher_release) return;
          }
          auto job = launcher_update_job(s);
          if (!job) return refuse();
          auto token = std::make_shared<Stop>();
          // The guard is made only after the reservation succeeded; made earlier, it would release
          // a job that another call holds when this one is turned down.
          if (s.reserve_job(id, token) != Reservation::Reserved) return;
          auto task = std::make_shared<std::tuple<JobGuard, SharedStop, LauncherJob>>(JobGuard(shared, id), token,
                                                                                      std::move(*job));
          // The tuple is held through a shared pointer, so the lambda can be copied even if its
          // parts can't. The worker moves the guard and the job out, so the task may run only
          // once.
          s.spawn([task] {
            launcher_worker(std::move(std::get<0>(*task)), std::get<1>(*task), std::move(std::get<2>(*task)));
          });
        } else if constexpr (std::is_same_v<T, cmd::FetchScreenshots>) {
          const auto* details = palevo_launcher_core::details::AppDetails::by_id(c.app);
          if (!details) return;
          {
            std::lock_guard lock(s.screenshots_mutex);
            // Insert reports false when the app is already in the set, so a second request during
            // a fetch starts no second task.
            if (!s.screenshots.insert(std::string(details->id)).second) return;
          }
          s.spawn([shared, details] { screenshot_task(shared, details); });
        } else if constexpr (std::is_same_v<T, cmd::Configure>) {
          // The options are normalised for the channel before they are compared or stored, so a
          // choice that normalising takes back doesn't count as a change.
          BackendOptions adjusted = dev ? protocol::normalise_developer_options(c.options, TovrinApp::all())
                                        : protocol::normalise_main_options(c.options, TovrinApp::all());
          bool changed = false;
          {
            std::lock_guard lock(s.options_mutex);
            // Must come before the move below, which replaces the old options and empties the
            // adjusted ones.
            changed = options_changed(s.options, adjusted);
            if (!dev) {
              const auto limit = adjusted.download_limit();
              // No limit is passed on as 0. The queue serves the whole process, and only the main
              // channel sets its limit.
              install::DOWNLOADS.set_limit(limit ? *limit : 0);
            }
            // Compares with the options still in force, so it has to stand before they are
            // replaced.
            if (dev && s.options.nightly_enabled != adjusted.nightly_enabled) invalidate_lookup_state(s);
            s.options = std::move(adjusted);
            // Dropped under the same lock that stores the options, since the sizes were worked out
            // for the old ones.
            s.invalidate_all_download_sizes();
          }
          if (s.settings.pins) {
            // Works on a fresh copy after the lock is released. A failed write is only logged and
            // the new options stay in force; a result of true means the file was written.
            auto synced = pins::sync(*s.settings.pins, s.options_copy().versions);
            if (!synced)
              tovrin_log::warn(LOG_TARGET, "couldn't write the version choices: {}", synced.error());
            else if (*synced)
              tovrin_log::info(LOG_TARGET, "version choices written to {}", s.settings.pins->string());
          }
          // Runs after each Configure, changed or not, because the sizes were dropped above and
          // kept downloads have to be reported against the new options.
          s.spawn([shared] { replan_task(shared); });
          if (changed) check(!dev);
        } else if constexpr (std::is_same_v<T, cmd::SetDownloadOrder>) {
          if (dev) return;
          install::DOWNLOADS.set_order(c.apps);
        } else {
          // The four agents commands.
          if (dev) return;
          // Takes whatever command no branch above matched, so a new command type without its own
          // branch would end up with the agents worker.
          s.spawn([shared, command = Command(c)] { agents_worker(shared, command); });
        }
      },
      command);
}

}  // namespace palevo_launcher_native::backend
