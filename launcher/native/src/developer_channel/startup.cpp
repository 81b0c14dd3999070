// The developer back end's start: the replay of its cached signed catalog, and its install records
// read and its owned copies detected, at start and after jobs.

#include "developer_channel/startup.hpp"

#include <system_error>

#include <tovrin_log/log.hpp>

#include "backend/jobs.hpp"
#include "backend/plan.hpp"
#include "developer_channel/apps.hpp"
#include "developer_channel/fetch.hpp"
#include "developer_channel/view.hpp"
#include "nightly/nightly.hpp"
#include "nightly/transaction.hpp"
#include "nightly/unix.hpp"
#include "palevo_launcher_native/net/http.hpp"
#include "palevo_launcher_native/nightly/nightly_profile.hpp"

namespace palevo_launcher_native::backend::developer_channel {

namespace ev = protocol::events;

namespace {

constexpr std::int64_t NIGHTLY_PARTIAL_AGE = 2'592'000;
constexpr std::int64_t NIGHTLY_OTHER_AGE = 604'800;
constexpr std::string_view HOUSEKEEPING_SKIPPED = "Nightly download-cache housekeeping was left unchanged: {}";

// Links are not followed, so a link with a missing target still counts as existing; a path whose
// status can't be read counts as absent.
bool exists_unfollowed(const std::filesystem::path& path) {
  std::error_code ec;
  const auto status = std::filesystem::symlink_status(path, ec);
  return !ec && std::filesystem::exists(status);
}

// Old nightly downloads go only when every entry is a plain file: a link in there means
// something else owns the folder.
void housekeeping(const paths::Paths& channel) {
  if (!nightly_profile::validate_paths(channel)) return;
  if (auto again = nightly_profile::validate_paths(channel); !again) {
    tovrin_log::warn(LOG_TARGET, HOUSEKEEPING_SKIPPED, again.error().text);
    return;
  }
  const std::filesystem::path folder = channel.downloads();
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec);
  if (ec) {
    // A missing downloads folder is normal before the first download and passes without a warning.
    if (ec != std::errc::no_such_file_or_directory) tovrin_log::warn(LOG_TARGET, HOUSEKEEPING_SKIPPED, ec.message());
    return;
  }
  for (const auto end = std::filesystem::directory_iterator(); it != end; it.increment(ec)) {
    if (auto valid = nightly_profile::validate_file(it->path()); !valid) {
      tovrin_log::warn(LOG_TARGET, HOUSEKEEPING_SKIPPED, valid.error().text);
      return;
    }
  }
  // An error while stepping turns the iterator into the end one, so the loop stops as if the
  // folder were done. Without this test, a folder seen in part would be cleaned as if every entry
  // had been checked.
  if (ec) {
    tovrin_log::warn(LOG_TARGET, HOUSEKEEPING_SKIPPED, ec.message());
    return;
  }
  http::clean_downloads(folder, NIGHTLY_PARTIAL_AGE, NIGHTLY_OTHER_AGE);
}

// Gives one of three answers: an error's text, an empty value when the app has no record, or the
// owned copy that was found. Having no record is a plain "not installed" and raises no error. It
// runs outside the job lock, which is why its callers take a snapshot first and have it compared
// again on publishing.
NightlyDetection decide(const Settings& settings, const TovrinApp& app, const NightlyDetectionSnapshot& snapshot) {
  const paths::Paths& channel = settings.paths;
  if (auto valid = nightly_profile::validate_paths(channel); !valid) return std::unexpected(valid.error().text);
  if (!snapshot.record) return std::optional<Installed>{};
  const Platform p = settings.platform;
  auto owned = nightly::owned_installation(app, *snapshot.record, channel, p.os, p.arch, nightly_unix::home_folder());
  if (!owned) return std::unexpected(std::move(owned.error().text));
  return std::optional<Installed>{std::move(*owned)};
}

}  // namespace

NightlyDetectionSnapshot nightly_detection_snapshot(RunningJobs& jobs, const InstallRecords& records,
                                                    const TovrinApp& app) {
  // Revision, record and busy flag are read within one publishing call, so they describe the same
  // moment; a detection made from them can later be recognised as out of date.
  return jobs.publishing([&] {
    const RunningJobs::Snapshot running = jobs.snapshot(app.id);
    NightlyDetectionSnapshot snapshot;
    snapshot.revision = running.revision;
    snapshot.record = records.record(app.id);
    snapshot.busy = running.busy;
    return snapshot;
  });
}

// Stores a detection and tells the window, unless a job was busy at the snapshot or the app has
// changed since. False means nothing was stored and the caller may try again with a new snapshot;
// a failed detection that was still current gives true, because it has been reported.
bool publish_nightly_detection_result(const TovrinApp& app, const NightlyDetectionSnapshot& snapshot,
                                      NightlyDetection result, const AppServices& services, RunningJobs& jobs,
                                      EventQueue& events) {
  if (snapshot.busy) return false;
  {
    bool current = false;
    jobs.publishing([&] {
      jobs.while_idle(app.id, snapshot.revision, [&] {
        // The record is compared as well as the revision, so a detection made from a replaced
        // manifest entry is dropped.
        if (services.records.record(app.id) != snapshot.record) return;
        current = true;
        // A failed detection is stored as no installed copy; the reason goes out separately as an
        // error notice below.
        std::optional<Installed> installed = result ? *result : std::nullopt;
        services.detected.store(app.id, installed, services.releases);
        // Made after the store, so it is worked out from services that already hold the new
        // detection.
        std::optional<Event> installable = installable_event(app, services, std::nullopt);
        events.append(std::move(installable), ev::Detected{std::string(app.id), std::move(installed)});
      });
    });
    if (!current) return false;
    // The window is woken once the jobs' locks are released.
    wake_window(services.settings);
  }
  if (!result) {
    events.append(ev::Notify{protocol::Tone::Error, result.error(), std::string(app.id)});
    wake_window(services.settings);
  }
  return true;
}

// Reads the manifest, recovering interrupted transactions on the way, then puts it in the back
// end's records, tidies the downloads and detects each app's copy from those records. The order
// matters: detection before the replacement would judge the owned copies by old records.
void detect_nightly_records(const JobServices& s) {
  const AppServices& services = s.apps;
  const Settings& settings = services.settings;
  const paths::Paths& channel = settings.paths;
  const Platform platform = settings.platform;
  // Kept as the base for the replacement below, so that records changed while the files were being
  // read are not overwritten.
  const manifest::Manifest starting = services.records.copy();
  const std::vector<TovrinApp> apps = nightly_apps_on(settings.platform.os);

  std::vector<nightly_profile::Adapter> adapters;
  for (const TovrinApp& app : apps)
    if (auto adapter = nightly_profile::for_app(app, platform.os, platform.arch)) adapters.push_back(*adapter);
  if (adapters.empty()) return;

  std::optional<manifest::Manifest> stored;
  bool failed = false;
  for (const auto& adapter : adapters) {
    nightly_profile::Result<manifest::Manifest> read;
    if (auto valid = adapter.validate_profile(channel, nightly_unix::home_folder()); !valid) {
      read = std::unexpected(valid.error());
    } else if (exists_unfollowed(channel.data / nightly_transaction::journal_name(adapter.id)) ||
               exists_unfollowed(channel.data / "apps" / nightly_transaction::preparation_name(adapter.id))) {
      // A crash left a transaction behind: the lease finishes or undoes it before anything is read.
      auto lease = nightly_transaction::Lease::acquire(channel, adapter);
      if (!lease)
        read = std::unexpected(lease.error());
      else
        read = lease->manifest();
    } else {
      // With neither a journal nor a preparation left behind, the manifest is read directly and no
      // lease is taken.
      read = nightly_transaction::stored_manifest(channel.data);
    }
    if (read) {
      // Every read gives the whole manifest, so the latest good one replaces those before it and
      // includes what a lease has just recovered.
      stored = std::move(*read);
    } else {
      // One app's failure is told to the window and the loop goes on, so it doesn't keep the
      // others from being recovered.
      failed = true;
      s.emit(ev::Notify{protocol::Tone::Error, read.error().text, adapter.id});
    }
  }
  if (!stored && failed) {
    // Reached when no app gave a manifest. One direct read is tried, so that detection can still
    // report on each app; if that fails too, the records in memory stay as they were.
    auto again = nightly_transaction::stored_manifest(channel.data);
    if (!again) return;
    stored = std::move(*again);
  }
  if (stored) s.jobs.publishing([&] { services.records.replace_unless_changed(starting, std::move(*stored)); });
  housekeeping(channel);

  for (const TovrinApp& app : apps) {
    auto snapshot = nightly_detection_snapshot(s.jobs, services.records, app);
    if (!publish_nightly_detection_result(app, snapshot, decide(settings, app, snapshot), services, s.jobs,
                                          s.events)) {
      // The first try was refused because a job was busy or the app had changed in the meantime.
      // It is repeated once from a new snapshot, and a second refusal is let be.
      snapshot = nightly_detection_snapshot(s.jobs, services.records, app);
      publish_nightly_detection_result(app, snapshot, decide(settings, app, snapshot), services, s.jobs, s.events);
    }
    report_partial(app, services, s.jobs, s.events);
  }
}

// Shows the window what the cached signed catalog says before any new lookup has been made.
// Without a cached feed nothing changes. Each app is handled under the job lock and the lookup's
// lock together, so its listing, release cache and events change as one.
void replay_nightly(const NightlyServices& s) {
  const AppServices& services = s.apps;
  const Settings& settings = services.settings;
  const auto signed_feed = load_signed_nightly_feed(settings.paths, settings.catalog_key);
  if (!signed_feed) return;
  const std::vector<TovrinApp> apps = nightly_apps_on(settings.platform.os);
  const Platform platform = settings.platform;
  for (const TovrinApp& app : apps) {
    auto report = [&](NightlyView& view) {
      const std::int64_t now = s.now();
      const std::string id(app.id);
      const nightly_lookup::Record record = view.lookup.record(nightly_lookup::key(app, platform.os, platform.arch));
      LatestRelease latest{LatestRelease::NoRelease{}};
      if (auto listing = nightly_lookup::catalog_listing(*signed_feed, app, record.tag)) {
        // Copied out before the listing is moved into the view; the release cache and the event
        // both need it afterwards.
        Release release = listing->release;
        view.listings.listings.insert_or_assign(id, std::move(*listing));
        services.releases.store_latest(id, release);
        latest = LatestRelease{LatestRelease::Found{std::move(release)}};
      } else if (nightly_lookup::catalog_omission_time(*signed_feed, app, now)) {
        view.listings.listings.erase(id);
        view.listings.verified.erase(id);
        services.releases.forget_latest(id);
      } else {
        // The catalog neither lists the app nor gives a valid omission, so its state is left alone
        // and no event is sent.
        return false;
      }
      const InstallContext install{services, services.kinds.last()};
      // Built after the listings and the release cache have changed, so the status and the
      // installable flag sent below match them.
      AppView seen = nightly_app_view(app, platform, view, now, &install);
      s.events.append(ev::Installable{id, seen.installable},
                      ev::Latest{std::move(latest), id, protocol::Source::MakerApi},
                      ev::DeveloperBuildStatus{std::move(seen.status), id});
      return true;
    };
    const bool reported = s.jobs.publishing([&] { return s.lookup.write(report); });
    // The window is woken once every lock is released.
    if (reported) s.wake();
  }
}

}  // namespace palevo_launcher_native::backend::developer_channel
