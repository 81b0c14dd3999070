// What the back end would install for an app, the download that implies, and the reports that
// keep the window's view of installability and kept downloads current.

#include <fmt/format.h>

#include <system_error>

#include <palevo_launcher_core/release.hpp>
#include <palevo_launcher_core/version.hpp>

#include "backend/plan.hpp"
#include "install/format.hpp"
#include "install/hints.hpp"
#include "palevo_launcher_native/install/install_destination.hpp"

namespace palevo_launcher_native::backend {

namespace release = palevo_launcher_core::release;
namespace core_platform = palevo_launcher_core::platform;

namespace {

// The first rule that applies decides. A pin asks only for an equal tag, so it also takes a
// nightly or a prerelease with that tag; the nightly track takes nightlies alone, and no other
// track takes one.
bool fits_track(const Release& r, const VersionTrack& track, bool prereleases) {
  if (const auto* pin = track.pinned()) return r.tag == pin->version;
  if (track.is_nightly()) return release::is_nightly(r);
  if (release::is_nightly(r)) return false;
  // A release without a version passes here but not the stable rule below. Version 1.4.0-beta.1
  // passes too, unless nightly_version claims it, and fails below because its pre part isn't
  // empty, even if the release isn't flagged as a prerelease.
  if (prereleases) return !r.version || !release::nightly_version(*r.version);
  return r.version && r.version->pre.empty() && !r.prerelease;
}

}  // namespace

std::optional<std::string> managed_elsewhere(const TovrinApp& app, const std::optional<Installed>& copy) {
  if (!copy) return std::nullopt;
  return install::managed_elsewhere(app, *copy, false);
}

// Settles which package kinds are acceptable, then lets pick_asset choose among the release's
// files. It looks neither at the version track nor at who manages the copy; install_plan checks
// those before calling.
std::optional<std::pair<Asset, PackageKind>> planned_asset_on(const TovrinApp& app, const Release& rel,
                                                              Platform platform, const BackendOptions& options,
                                                              const std::optional<Installed>& copy,
                                                              const std::optional<manifest::Record>& record,
                                                              const std::optional<SystemKinds>& kinds) {
  std::vector<std::string_view> names{app.id};
  names.insert(names.end(), app.former_ids.begin(), app.former_ids.end());
  std::vector<PackageKind> accept;
  // A chosen folder decides the kind only for a first install outside a sandbox; once a copy or a
  // record exists, the other branches decide.
  if (platform.os == Os::Linux && !record && !copy && !install::Host::current().sandboxed &&
      (options.install_locations.folder(app.id))) {
    accept = {PackageKind::AppImage};
  } else if (!copy && record && tovrin_platform_names::format_of(record->kind).kept_by_record) {
    // No copy is detected, but its record remains and has a format that is kept by record, so a
    // reinstall stays with that kind whatever the preferred kinds say.
    accept = {record->kind};
  } else {
    const SystemKinds system = kinds ? *kinds : SystemKinds{package_formats::installable_kinds(), false};
    accept = install::choose_kinds_on(app, copy, record, options.preferred_kinds, system.kinds, system.arch_packages);
  }
  // The accepted kinds become the whole preference; kinds outside them are never picked.
  const auto picked = core_platform::pick_asset(rel, names, platform.os, platform.arch, accept);
  if (!picked) return std::nullopt;
  if (std::find(accept.begin(), accept.end(), picked->kind) == accept.end()) return std::nullopt;
  return std::pair{*picked->asset, picked->kind};
}

// Reports the first refusal that applies, in this order: copy managed elsewhere, no release,
// nightly channel, track, then file. A copy managed elsewhere therefore gets that answer even when
// no release has been found.
std::expected<InstallPlan, PlanError> install_plan(const TovrinApp& app, const std::optional<Release>& rel,
                                                     Platform platform, const BackendOptions& options,
                                                     const std::optional<Installed>& copy,
                                                     const std::optional<manifest::Record>& record,
                                                     const std::optional<SystemKinds>& kinds) {
  const auto refuse = [](PlanErrorKind kind, std::string sentence) { return std::unexpected(PlanError(kind, std::move(sentence))); };
  if (copy) {
    // Given kinds, only a yes or no is asked for and the sentence stays empty;
    // main_installable_event calls it this way and reads only whether a plan exists. Without kinds
    // the refusal carries the full sentence.
    if (kinds) {
      if (install::is_managed_elsewhere(app, *copy)) return refuse(PlanErrorKind::ManagedElsewhere, {});
    } else if (auto sentence = managed_elsewhere(app, copy)) {
      return refuse(PlanErrorKind::ManagedElsewhere, *sentence);
    }
  }
  if (!rel) return refuse(PlanErrorKind::NoRelease, "the selected release hasn't been found yet. Check for updates first.");
  const VersionTrack track = track_of(options, app.id);
  // One of three signs is enough: the release is a nightly, its version reads as one, or the app's
  // track is nightly. This has to come before fits_track, which would accept a nightly on the
  // nightly track. Community apps and the launcher skip it and are judged by fits_track alone.
  if (!app.community && app.id != palevo_launcher_core::catalog::LAUNCHER_APP_ID &&
      (release::is_nightly(*rel) || (rel->version && release::nightly_version(*rel->version)) ||
       release::is_nightly_track(track)))
    return refuse(PlanErrorKind::NightlyChannel,
                  "Nightly builds use the separate developer channel; the stable copy was left unchanged.");
  if (!fits_track(*rel, track, options.prereleases))
    return refuse(PlanErrorKind::NotOnTrack, "the selected version isn't available yet. Check for updates before installing.");
  if (auto asset = planned_asset_on(app, *rel, platform, options, copy, record, kinds)) {
    // What the download would refuse is refused here, so the window never offers it.
    if (!release::valid_file_name(asset->first.name))
      return refuse(PlanErrorKind::Unverifiable, "the release has an unexpected file name");
    if (!release::checkable_download(*rel, asset->first))
      return refuse(PlanErrorKind::Unverifiable,
                    fmt::format("the release publishes no checksum for {}, so it can't be verified and "
                                "wasn't installed. Try again later, or report it on GitHub.",
                                asset->first.name));
    return InstallPlan{*rel, std::move(asset->first), platform, asset->second};
  }
  if (platform.os == Os::Linux && !copy && !record && options.install_locations.folder(app.id))
    return refuse(PlanErrorKind::NoDownload, "this release has no AppImage for a custom install folder");
  return refuse(PlanErrorKind::NoDownload,
                fmt::format("{} {} has no download for {}", app.name, rel->version_label(), platform.label()));
}

namespace {

std::optional<PlannedDownload> planned_main_download(const TovrinApp& app, const AppServices& services,
                                                     const BackendOptions& options) {
  const auto latest = services.releases.latest(app.id);
  if (!latest) return std::nullopt;
  const auto copy = services.detected.copy_of(app.id);
  const std::optional<manifest::Record> record = services.records.record(app.id);
  const auto asset = planned_asset_on(app, *latest, services.settings.platform, options, copy, record, std::nullopt);
  // The name comes from the release and becomes part of a local path below, so it has to pass the
  // check first.
  if (!asset || !release::valid_file_name(asset->first.name)) return std::nullopt;
  return PlannedDownload{services.settings.paths.download(asset->first.name), asset->second,
                         asset->first.size};
}

std::optional<Event> main_installable_event(const TovrinApp& app, const AppServices& services,
                                            const std::optional<SystemKinds>& kinds) {
  const auto copy = services.detected.copy_of(app.id);
  if (!copy) return std::nullopt;
  const auto latest = services.releases.latest(app.id);
  if (!latest) return std::nullopt;
  const std::optional<manifest::Record> record = services.records.record(app.id);
  const BackendOptions options = services.options.copy();
  // With the last known kinds as fallback, install_plan always gets a value here, so it takes its
  // short path for managed copies and builds no sentence for them.
  const SystemKinds k = kinds ? *kinds : services.kinds.last();
  const bool installable = install_plan(app, latest, services.settings.platform, options, copy, record, k).has_value();
  return protocol::events::Installable{std::string(app.id), installable};
}

struct MainPlans final : ChannelPlans {
  MainPlans() { kinds_on_detection = true; }
  std::optional<PlannedDownload> planned_download(const TovrinApp& app, const AppServices& services,
                                                  const BackendOptions& options) const override {
    return planned_main_download(app, services, options);
  }
  std::optional<Event> installable_event(const TovrinApp& app, const AppServices& services,
                                         const std::optional<SystemKinds>& kinds) const override {
    return main_installable_event(app, services, kinds);
  }
};

}  // namespace

const ChannelPlans& main_plans() {
  static const MainPlans plans;
  return plans;
}

std::vector<const TovrinApp*> checked_apps(Os os) {
  std::vector<const TovrinApp*> out;
  for (const TovrinApp& app : TovrinApp::all()) {
    if (!app.offered_on(os)) continue;
    out.push_back(&app);
  }
  return out;
}

std::optional<PlannedDownload> planned_download(const TovrinApp& app, const AppServices& services,
                                                const BackendOptions& options) {
  return services.plans.planned_download(app, services, options);
}

std::optional<Event> installable_event(const TovrinApp& app, const AppServices& services,
                                       const std::optional<SystemKinds>& kinds) {
  return services.plans.installable_event(app, services, kinds);
}

namespace {

// Queues the app's installable state; the caller wakes the window once its own locks are released.
void queue_installable(const TovrinApp& app, const AppServices& services, RunningJobs& jobs, EventQueue& events) {
  std::optional<SystemKinds> kinds;
  // Asked for before the publication lock is taken. An undetected app goes without kinds unless
  // the channel's plans want them for every app; the main plans return no event for such an app
  // anyway.
  if (services.plans.kinds_for_every_app || services.detected.has(app.id)) kinds = services.system_kinds();
  // The event is worked out inside the publication lock, not just queued there, so a job being
  // reserved or released comes wholly before or after it.
  jobs.publishing([&] { events.append(installable_event(app, services, kinds)); });
}

}  // namespace

void report_installable(const TovrinApp& app, const AppServices& services, RunningJobs& jobs, EventQueue& events) {
  queue_installable(app, services, jobs, events);
  wake_window(services.settings);
}

// Works out the kept download without holding the release cache's lock while the disk is read,
// then offers it to settle_size, which refuses it if an invalidation came in between; a refusal
// starts another pass.
void report_partial(const TovrinApp& app, const AppServices& services, RunningJobs& jobs, EventQueue& events) {
  jobs.with_partials([&] {
    // A plan that keeps changing under us is published after the last pass rather than chased forever.
    constexpr int MAX_PASSES = 8;
    for (int pass = 1;; ++pass) {
      // Has to be read before the options and the latest release. If 4 is read here and a new
      // release raises it to 5 during the pass, settle_size refuses the result and the next pass
      // starts from 5. Read later, it could stamp an old plan with the new number.
      const std::uint64_t generation = services.releases.size_generation(app.id);
      const BackendOptions options = services.options.copy();
      queue_installable(app, services, jobs, events);
      const auto planned = planned_download(app, services, options);
      std::optional<std::pair<std::uint64_t, std::uint64_t>> kept;
      bool ready = false;
      if (planned) {
        if (auto bytes = http::partial_bytes(planned->file, planned->size)) kept = std::pair{*bytes, planned->size};
        // The error code keeps a file that vanishes between the two calls from throwing; it then
        // counts as not ready.
        std::error_code ec;
        ready = std::filesystem::is_regular_file(planned->file, ec) &&
                std::filesystem::file_size(planned->file, ec) == planned->size && !ec;
      }
      std::optional<PlannedFile> file;
      if (planned) file = PlannedFile{planned->file, planned->size, planned->kind};
      std::vector<Event> batch;
      batch.emplace_back(protocol::events::PartialDownload{std::string(app.id), kept});
      // Both events are built even without a plan, then saying no partial and not ready, so an
      // earlier report doesn't stand.
      batch.emplace_back(protocol::events::DownloadKept{std::string(app.id), ready});
      // A refused batch is dropped with its events, and the next pass builds its own. Pass 8 is
      // accepted whatever the generation, which bounds the loop.
      const bool settled =
          services.releases.settle_size(app.id, generation, pass >= MAX_PASSES, file, events, std::move(batch));
      if (settled) break;
    }
  });
  wake_window(services.settings);
}

}  // namespace palevo_launcher_native::backend
