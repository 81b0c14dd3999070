// An app's status, its offer and the build an install would take, as the channel's view says them.

#include "developer_channel/view.hpp"

#include <algorithm>

#include <palevo_launcher_core/version.hpp>
#include <tovrin_platform_names/formats.hpp>

#include "backend/plan.hpp"
#include "developer_channel/times.hpp"
#include "palevo_launcher_native/nightly/nightly_profile.hpp"

namespace palevo_launcher_native::backend::developer_channel {

namespace {

// How long, in seconds, a listing and a verified lookup count as fresh.
constexpr std::int64_t LISTING_FRESH = 7200;
constexpr std::int64_t RECORD_FRESH = 21600;
// How long a status counts as recent: after a lookup that found nothing, and after one that verified a build.
constexpr std::int64_t EMPTY_WINDOW = 7200;
constexpr std::int64_t TAGGED_WINDOW = 21600;
constexpr std::string_view SWITCHED_OFF = "Developer build installs and updates are off. Retained copies and data are kept.";
constexpr std::string_view STALE =
    "The Developer Builds catalog selection is stale or unavailable. Refresh before installing.";
constexpr std::string_view NO_LISTING = "No current signed catalog build is available. Refresh before installing.";
constexpr std::string_view TAG_DIFFERS =
    "The cached Developer Build does not match the last catalog check. Refresh before installing.";
constexpr std::string_view RETRY_PENDING =
    "Verification of this Developer Build is waiting for the server\u2019s retry deadline. Refreshing the catalog "
    "does not bypass that wait.";
constexpr std::string_view NO_KIND =
    "The catalog has no compatible separate-profile package for this system. Refresh before installing.";
constexpr std::string_view NO_PACKAGE = "The selected catalog package is unavailable. Refresh before installing.";

// Ages from 0 through 7200 seconds count, both ends included. A listing dated after `now` has a
// negative age and isn't current, so a clock set back doesn't stretch its life.
bool listing_current(const nightly_lookup::Listing& listing, std::int64_t now) {
  const std::int64_t age = saturating_sub(now, listing.listed_at);
  return age >= 0 && age <= LISTING_FRESH;
}

// The upper bound is exclusive here: a build verified 21599 seconds ago is current, one verified
// 21600 seconds ago isn't. A true result also means that `tag` is set, which the callers rely on
// when they dereference it.
bool record_current(const nightly_lookup::Record& record, std::int64_t now) {
  if (!record.complete || !record.tag || !record.verified_at) return false;
  const std::int64_t age = saturating_sub(now, *record.verified_at);
  return age >= 0 && age < RECORD_FRESH;
}

// The key's own record; a key the state never saw has none.
const nightly_lookup::Record* stored_record(const nightly_lookup::State& state, const std::string& key) {
  const auto it = state.records.find(key);
  return it == state.records.end() ? nullptr : &it->second;
}

// A clock reading before the epoch counts as 0, so the age tests fed from here don't start from a
// negative `now`.
std::int64_t clock_now(const AppServices& services) { return std::max<std::int64_t>(services.now(), 0); }

std::unexpected<SelectionError> refused(SelectionErrorKind kind, std::string_view sentence) {
  return std::unexpected(SelectionError(kind, std::string(sentence)));
}

// The status of an app with this record and listing.
protocol::NightlyStatus status_of(const nightly_lookup::Record& record,
                                  const std::optional<nightly_lookup::Listing>& listing, bool enabled,
                                  std::int64_t now) {
  // Freshness asks whether the record still agrees with the catalog. With a listing, the tags must
  // match and the listing must be within its time; without one, the record must be a completed
  // lookup with no tag, message or retry deadline.
  bool fresh = false;
  if (listing) {
    const std::int64_t age = saturating_sub(now, listing->listed_at);
    fresh = record.tag && *record.tag == listing->release.tag && age >= 0 && age <= LISTING_FRESH;
  } else {
    // The last complete lookup found nothing.
    fresh = record.complete && !record.retry_at && !record.tag && !record.message;
  }
  const std::int64_t window = record.tag ? TAGGED_WINDOW : EMPTY_WINDOW;
  // This measures the record's own age, apart from the listing's. A record verified 10000 seconds
  // ago is recent if it has a tag (window 21600) and not if it has none (window 7200); a
  // verification time later than `now` doesn't count.
  const bool recent = record.complete && record.verified_at && now >= *record.verified_at &&
                      saturating_sub(now, *record.verified_at) < window;

  protocol::NightlyStatus status;
  status.last_attempt = record.attempted_at;
  status.last_verified = record.verified_at;
  status.retry_at = record.retry_at;
  // A failure deadline is reported when it belongs to the tag the record names now; one left from
  // another tag says nothing about this build.
  if (record.verification && record.tag && record.verification->tag == *record.tag)
    status.failed_until = record.verification->until;
  if (listing) status.outdated_before = listing->listed_at;
  std::optional<std::int64_t> verified_until;
  // The window excludes its end, so the last second that counts is one less: a tagged build
  // verified at 1000 holds until 1000 + 21600 - 1 = 22599. The saturating sums keep an extreme
  // stored time from wrapping.
  if (record.verified_at) verified_until = saturating_add(saturating_add(*record.verified_at, window), -1);
  if (listing) {
    // A listing's window includes its end, so nothing is subtracted: listed at 1000, it holds
    // until 8200. Beside a verification that holds until 22599, the earlier 8200 is what the
    // window is told.
    const std::int64_t listed_until = saturating_add(listing->listed_at, LISTING_FRESH);
    status.outdated_after = verified_until ? std::min(listed_until, *verified_until) : listed_until;
  } else {
    status.outdated_after = verified_until;
  }
  status.problem = record.message;
  // All three must hold, so with the channel switched off the status is outdated whatever the
  // times say.
  status.outdated = !(enabled && fresh && recent);
  return status;
}

// Whether the key's own record (none for a key the state never saw) and the app's listing offer its
// build.
bool offer_ready_of(const nightly_lookup::Record* stored, const std::optional<nightly_lookup::Listing>& listing,
                    std::int64_t now) {
  // This test has to come first: it rejects a missing record and ensures the tag that the
  // comparison below dereferences.
  if (!stored || !record_current(*stored, now)) return false;
  return listing && listing_current(*listing, now) && listing->release.tag == *stored->tag;
}

}  // namespace

protocol::NightlyStatus nightly_status_with_state(const TovrinApp& app, Os os, Arch arch, const NightlyView& view,
                                                  bool enabled, std::int64_t now) {
  return status_of(view.lookup.record(nightly_lookup::key(app, os, arch)), view.listing(app.id), enabled, now);
}

// Narrows the release step by step: the app needs a profile for this system, the assets need a
// size and a hash, and the profile must bind them to package kinds. `select_kind` then picks among
// those kinds, given the preferences, the detected copy, the install record and the system's
// kinds.
std::expected<std::pair<const Asset*, PackageKind>, SelectionError> listed_nightly_package(
    const TovrinApp& app, const Release& release, Os os, Arch arch, const std::vector<PackageKind>& preferred,
    const std::optional<Installed>& copy, const std::optional<manifest::Record>& record, const SystemKinds& kinds) {
  const auto adapter = nightly_profile::for_app(app, os, arch);
  if (!adapter) return refused(SelectionErrorKind::NoProfile, nightly_profile::NO_PROFILE);
  // On macOS the team is read from the app registered under the profile's id, not from `app`. An
  // unknown id or an app without a team is refused just like a different team.
  if (adapter->os == Os::MacOs) {
    const TovrinApp* known = TovrinApp::by_id(adapter->id);
    if (!known || !known->mac_team || *known->mac_team != nightly_profile::MAKER_TEAM)
      return refused(SelectionErrorKind::NotTheMakers, nightly_profile::TEAM_DIFFERS);
  }
  std::vector<const Asset*> candidates;
  // An asset without a size or a SHA-256 is dropped before any kind is considered, so it can't
  // make its kind look available.
  for (const Asset& asset : release.assets)
    if (asset.size != 0 && asset.sha256) candidates.push_back(&asset);
  auto binds = [&](PackageKind kind, const Asset& asset) {
    return adapter->bind_release_for_kind(kind, release, asset).has_value();
  };
  std::vector<PackageKind> listed;
  // Walking the preference list rather than the assets puts the kinds in preference order, and
  // several assets that bind to one kind don't repeat it.
  for (PackageKind kind : tovrin_platform_names::NIGHTLY_PREFERENCE)
    if (std::any_of(candidates.begin(), candidates.end(), [&](const Asset* a) { return binds(kind, *a); }))
      listed.push_back(kind);
  const auto chosen = nightly::select_kind(listed, os, preferred, copy, record, {kinds.kinds, kinds.arch_packages});
  if (!chosen) return refused(SelectionErrorKind::NoPackage, NO_KIND);
  // When several candidates bind to the chosen kind, the first in the release's own order is
  // taken.
  for (const Asset* asset : candidates)
    if (binds(*chosen, *asset)) return std::pair{asset, *chosen};
  // Covers a chosen kind that no candidate binds to: the caller gets a refusal rather than a null
  // asset.
  return refused(SelectionErrorKind::NoPackage, NO_PACKAGE);
}

// The checks run from the switch to the record, the listing, the tags, the retry deadline and last
// the package, and the first that fails names the reason. If both the record and the listing are
// too old, the caller therefore hears `Stale`, not `NoListing`.
std::expected<NightlySelection, SelectionError> nightly_selection_impl(const TovrinApp& app,
                                                                       const AppServices& services, Os os, Arch arch,
                                                                       const NightlyView& view, bool retry_check) {
  if (!view.enabled) return refused(SelectionErrorKind::SwitchedOff, SWITCHED_OFF);
  const nightly_lookup::State& state = view.lookup;
  const std::int64_t now = clock_now(services);
  const nightly_lookup::Record* record = stored_record(state, nightly_lookup::key(app, os, arch));
  if (!record || !record_current(*record, now)) return refused(SelectionErrorKind::Stale, STALE);
  const auto listing = view.listing(app.id);
  if (!listing || !listing_current(*listing, now)) return refused(SelectionErrorKind::NoListing, NO_LISTING);
  const Release& release = listing->release;
  // The tag can be dereferenced because `record_current` has already held for this record.
  if (*record->tag != release.tag) return refused(SelectionErrorKind::TagDiffers, TAG_DIFFERS);
  // The deadline itself no longer blocks: with `until` at 500, a selection at 499 is refused and
  // one at 500 goes on. A deadline for another tag is ignored, and callers that pass false for
  // `retry_check` skip the wait altogether.
  if (retry_check && record->verification && record->verification->tag == release.tag &&
      record->verification->until > now)
    return refused(SelectionErrorKind::RetryPending, RETRY_PENDING);
  const auto copy = services.detected.copy_of(app.id);
  const auto stored = services.records.record(app.id);
  const SystemKinds kinds = services.kinds.last();
  auto package = listed_nightly_package(app, release, os, arch, view.preferred_kinds, copy, stored, kinds);
  if (!package) return std::unexpected(std::move(package.error()));
  // The package's asset pointer leads into the local `listing`, so it is dereferenced here, while
  // that is still alive. The invalidation count comes from the same view as the release, so the
  // two describe one state.
  return NightlySelection{release, *package->first, state.invalidations, package->second};
}

std::expected<NightlySelection, SelectionError> selected_nightly(const TovrinApp& app, const NightlyLookup& lookup,
                                                                 const AppServices& services, Os os, Arch arch) {
  return lookup.read(
      [&](const NightlyView& view) { return nightly_selection_impl(app, services, os, arch, view, true); });
}

bool nightly_offer_ready(const TovrinApp& app, Os os, Arch arch, const NightlyView& view, std::int64_t now) {
  return offer_ready_of(stored_record(view.lookup, nightly_lookup::key(app, os, arch)), view.listing(app.id), now);
}

bool nightly_installable(const TovrinApp& app, const AppServices& services, std::optional<Os> os, Arch arch,
                         const NightlyView& view, const SystemKinds& kinds, bool offer_ready) {
  if (!os) return false;
  const auto listing = view.listing(app.id);
  const auto stored = services.records.record(app.id);
  const auto copy = services.detected.copy_of(app.id);
  // `offer_ready` was worked out by the caller, perhaps at a slightly earlier time, so the
  // listing's age is tested again against the services' clock.
  if (!offer_ready || !listing || !listing_current(*listing, clock_now(services))) return false;
  if (!listed_nightly_package(app, listing->release, *os, arch, view.preferred_kinds, copy, stored, kinds))
    return false;
  const auto& version = listing->release.version;
  if (!version) return false;
  // Without an install record any listed version can be installed, even if a copy was detected.
  if (!stored) return true;
  // With a record, the build has to be an update over the detected copy. A recorded app whose copy
  // is missing or has no known version is not installable through this path.
  return copy && copy->version && palevo_launcher_core::version::is_update(*version, *copy->version);
}

AppView nightly_app_view(const TovrinApp& app, Platform platform, const NightlyView& view, std::int64_t now,
                         const InstallContext* install, bool complete) {
  AppView seen{&app, nightly_lookup::key(app, platform.os, platform.arch)};
  seen.record = view.lookup.record(seen.key);
  const std::optional<nightly_lookup::Listing> listing = view.listing(app.id);
  seen.status = status_of(seen.record, listing, view.enabled, now);
  if (!complete) seen.status.outdated = true;
  // `installable` below is given this result, so an incomplete lookup or a switched-off channel
  // rules out both the offer and the install.
  seen.offered = complete && view.enabled && offer_ready_of(stored_record(view.lookup, seen.key), listing, now);
  if (install)
    seen.installable =
        nightly_installable(app, install->services, platform.os, platform.arch, view, install->kinds, seen.offered);
  return seen;
}

std::vector<AppView> nightly_app_views(const std::vector<TovrinApp>& apps, Platform platform, const NightlyView& view,
                                       std::int64_t now, const InstallContext* install) {
  std::vector<AppView> views;
  views.reserve(apps.size());
  // Each view keeps the address of its element in `apps`, so the caller's vector must outlive the
  // views and must not reallocate meanwhile.
  for (const TovrinApp& app : apps) views.push_back(nightly_app_view(app, platform, view, now, install));
  return views;
}

// Keeps a reference, so the lookup must outlive the plans; `NightlyState` ensures this by
// declaring its lookup first.
NightlyPlans::NightlyPlans(const NightlyLookup& lookup) : lookup_(lookup) {
  kinds_for_every_app = true;
  kinds_on_detection = false;
  job_key_prefix = NIGHTLY_KEY_PREFIX;
  counts_job_revisions = true;
  nightly_channel = true;
}

// The channel downloads exactly the build its selection names.
std::optional<PlannedDownload> NightlyPlans::planned_download(const TovrinApp& app, const AppServices& services,
                                                              const BackendOptions&) const {
  const Platform platform = services.settings.platform;
  // Takes the lookup's lock itself. Passing false for `retry_check` means that a pending retry
  // deadline doesn't hide the download.
  const std::expected<NightlySelection, SelectionError> selection = lookup_.read([&](const NightlyView& view) {
    return nightly_selection_impl(app, services, platform.os, platform.arch, view, false);
  });
  const paths::Paths& folders = services.settings.paths;
  // The asset must pass validation before its name is turned into a path in the download folder; a
  // refused selection and a rejected asset both give no plan.
  if (!selection || !nightly_profile::validate_download(folders, selection->asset)) return std::nullopt;
  return PlannedDownload{folders.download(selection->asset.name), selection->kind, selection->asset.size};
}

std::optional<Event> NightlyPlans::installable_event(const TovrinApp& app, const AppServices& services,
                                                     const std::optional<SystemKinds>& kinds) const {
  const Platform platform = services.settings.platform;
  // Without kinds from the caller, the last ones known to the services are used.
  const SystemKinds k = kinds ? *kinds : services.kinds.last();
  // Readiness and installability are judged within one read, so both rest on the same lookup
  // state. A negative answer is still returned as an event, which lets the window withdraw an
  // earlier offer.
  const bool installable = lookup_.read([&](const NightlyView& view) {
    const bool ready = view.enabled && nightly_offer_ready(app, platform.os, platform.arch, view, services.now());
    return nightly_installable(app, services, platform.os, platform.arch, view, k, ready);
  });
  return protocol::events::Installable{std::string(app.id), installable};
}

}  // namespace palevo_launcher_native::backend::developer_channel
