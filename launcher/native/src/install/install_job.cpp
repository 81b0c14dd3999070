/*
 * Takes an install or update from request to record, for ordinary releases and for nightly builds.
 * Both roads go through reach_download, which settles the folder, refuses a running copy, runs the
 * road's checks, waits for a turn in the queue and fetches the file; Road gives shared failures
 * the road's error type. install_at then passes the file to the package format, and
 * install_nightly_build to the channel's completion step. `finish` logs the outcome and removes
 * the downloads. The Job is changed on the way: its batch and queue places are moved out of it.
 */
#include "install/install_job.hpp"
#include "install/format.hpp"

#include <fmt/format.h>
#include <sys/stat.h>

#include <algorithm>
#include <system_error>

#include "palevo_launcher_core/version.hpp"
#include "install/hints.hpp"
#include "palevo_launcher_native/host/process.hpp"
#include "palevo_launcher_native/self_update/self_update.hpp"
#include "tovrin_log/log.hpp"

namespace fs = std::filesystem;

namespace palevo_launcher_native::install {
namespace {

using palevo_launcher_core::version::Version;

const tovrin_log::Logger LOG{"palevo_launcher_native::install"};

constexpr std::string_view NO_PRIVATE_CONTEXT =
    "The nightly install has no private portable context. No installed copy or data was changed.";

// std::unexpected converts to a Result of whatever value type, so functions with different results
// can all return this.
std::unexpected<JobError> fail(JobKind kind, std::string message) {
  return std::unexpected(JobError(kind, std::move(message)));
}

// The nightly channel's words for an install's failure.
nightly_profile::ErrorKind channel_kind(JobKind kind) {
  using Channel = nightly_profile::ErrorKind;
  // Several job kinds share one channel kind, so a bad destination and a failed installer both
  // read as Install. There is no default, which lets a compiler warn about a kind left out; the
  // return below covers values outside the enumeration.
  switch (kind) {
    case JobKind::Destination:
    case JobKind::Install: return Channel::Install;
    case JobKind::Busy: return Channel::Busy;
    case JobKind::Unavailable: return Channel::Unavailable;
    case JobKind::Mismatch: return Channel::Mismatch;
    case JobKind::Download: return Channel::Download;
    case JobKind::Paused: return Channel::Paused;
    case JobKind::Cancelled:
    case JobKind::InstallCancelled: return Channel::Cancelled;
  }
  return Channel::Install;
}

// How each road words its failures: an ordinary install in its own kinds, a nightly build in the
// channel's.
template <class E>
struct Road;
// The primary template has no body, so using reach_download with an error type that lacks a
// specialisation doesn't compile.
template <>
struct Road<JobError> {
  static JobError failure(JobKind kind, std::string text) { return JobError(kind, std::move(text)); }
};
template <>
struct Road<nightly_profile::Error> {
  static nightly_profile::Error failure(JobKind kind, std::string text) {
    return nightly_profile::Error(channel_kind(kind), std::move(text));
  }
};

// What the profile needs of the request before the channel's own checks run.
nightly_profile::Result<void> profile_context(const Request& request, const Job& job,
                                              const nightly_profile::Adapter& profile) {
  // Whatever could send the build outside its private context rules it out: consent to replace,
  // going back, a batch or a chosen folder. A record must be of the requested kind. A found copy
  // needs a record beside it and must not have its updates held; with neither copy nor record, a
  // first install passes.
  bool fits = profile.id == request.app.id &&
              tovrin_platform_names::nightly_format(profile.os, request.kind) != nullptr && !job.replace_consent &&
              !job.going_back && !job.batch && !job.locations.folder(request.app.id).has_value() &&
              (!request.entry || request.entry->kind == request.kind) &&
              (!request.current || (request.entry && !request.current->updates_held));
  if (!fits) return nightly_profile::failed(nightly_profile::ErrorKind::Unsafe, NO_PRIVATE_CONTEXT);
  return {};
}

nightly_profile::Result<void> channel_checks(const Request& request, const NightlyChannel& channel,
                                             const nightly_profile::Adapter& profile) {
  if (auto ok = profile.validate_profile(channel.paths, channel.home); !ok) return std::unexpected(ok.error());
  if (auto ok = nightly_profile::validate_download(channel.paths, request.asset); !ok)
    return std::unexpected(ok.error());
  // The arguments are built just to learn whether they can be; the result is dropped.
  if (auto ok = profile.launch_arguments(channel.paths.data, {}); !ok) return std::unexpected(ok.error());
  // A first install has no record, so there is nothing to validate.
  if (request.entry)
    if (auto ok = profile.validate_record(channel.paths, *request.entry, channel.home); !ok)
      return std::unexpected(ok.error());
  return {};
}

Result<void> version_mismatch(const Request& request) {
  return fail(JobKind::Mismatch, fmt::format("{}'s download does not match the advertised version {}.",
                                             request.app.name, request.release.version_label()));
}

// The asset's own name and its link must both speak of the release being installed.
Result<void> asset_checks(const Request& request) {
  const Release& release = request.release;
  // Without a parsed version there is nothing to compare the name with. The tag test further down
  // then accepts just an exact match.
  if (release.version) {
    // Former ids count as stems, so an asset named after an earlier id of the app can still be
    // read.
    std::vector<std::string_view> stems{request.app.id};
    stems.insert(stems.end(), request.app.former_ids.begin(), request.app.former_ids.end());
    // A name that can't be taken apart passes this step. Once it can, its version has to parse and
    // equal the release's.
    if (auto named = palevo_launcher_core::platform::parse_asset_name(request.asset.name, stems)) {
      auto parsed = palevo_launcher_core::version::parse(named->version);
      if (!parsed || *parsed != *release.version) return version_mismatch(request);
    }
  }
  static constexpr std::string_view MARK = "/releases/download/";
  std::string_view url = request.asset.url;
  auto at = url.find(MARK);
  // A link without that marker carries no tag to compare, so it passes.
  if (at == std::string_view::npos) return {};
  std::string_view rest = url.substr(at + MARK.size());
  auto slash = rest.find('/');
  std::string_view tag = rest.substr(0, slash);
  // ".../releases/download/v1.2.0/app.zip" gives the tag "v1.2.0". A tag spelled differently from
  // release.tag still passes if it parses to the same version.
  if (tag != release.tag) {
    auto parsed = release.version ? palevo_launcher_core::version::parse(tag) : std::nullopt;
    if (!parsed || *parsed != *release.version) return version_mismatch(request);
  }
  if (slash != std::string_view::npos) {
    // The last segment, "app.zip" in that example, must equal the asset's name exactly. Without a
    // slash after the tag there is no file name to compare.
    std::string_view last = url.substr(url.rfind('/') + 1);
    if (last != request.asset.name)
      return fail(JobKind::Mismatch, fmt::format("{}'s download URL filename does not match selected asset {}.",
                                                 request.app.name, request.asset.name));
  }
  return {};
}

Result<void> downgrade_checks(const Request& request, const Job& job) {
  const auto& current = request.current;
  if (!job.going_back) {
    // Installed 1.3.0 against release 1.2.0 is refused unless the user agreed to the replacement.
    // When either version is unknown, nothing can be compared and the install goes on.
    if (!job.replace_consent && current && current->version && request.release.version &&
        palevo_launcher_core::version::is_newer(*current->version, *request.release.version))
      return fail(JobKind::Install,
                  fmt::format("Cannot update {} to {}: installed version {} is newer", request.app.name,
                              request.release.version_label(), current->version->to_string()));
    return {};
  }
  // Going back needs a copy to start from and a format that can do it. Versions aren't compared
  // here, since an older release is what was asked for.
  if (!current || !package_formats::of(request.kind).goes_back(request, job))
    return fail(JobKind::Unavailable,
                fmt::format("Going back to an older version of {} isn't available for this kind of install yet.",
                            request.app.name));
  return {};
}

// Looks at type and size alone, to tell whether a turn in the queue is needed; the digest still
// goes to http.download later. lstat keeps a link from passing as a finished file.
bool complete_download(const paths::Paths& paths, const Asset& asset) {
  struct stat st {};
  fs::path path = download_path(paths, asset.name);
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && static_cast<std::uint64_t>(st.st_size) == asset.size;
}

void report(const Job& job, JobPhase phase) {
  if (job.progress) job.progress(phase);
}

// A caller that brings neither a queue nor a place in one (the back end always brings its own)
// waits in the install road's.
downloads::Downloads& install_road_queue() {
  // One queue is built on the first call and shared by all later ones, so installs that bring none
  // still take turns with each other.
  static downloads::Downloads queue;
  return queue;
}

}  // namespace

// Lowers the count by one and stops at zero, where a plain subtraction would wrap the unsigned
// count to its largest value. When another thread changes the count first, compare_exchange_weak
// reloads `pending`, and the loop tests the new value against zero again.
void Batch::leave() {
  std::uint64_t pending = pending_.load();
  while (pending > 0 && !pending_.compare_exchange_weak(pending, pending - 1)) {
  }
}

BatchPlace& BatchPlace::operator=(BatchPlace&& other) noexcept {
  // The place held so far leaves its batch first, or that batch would go on counting it. The self
  // test keeps a place moved onto itself from being given up.
  if (this != &other) {
    leave();
    batch_ = std::move(other.batch_);
  }
  return *this;
}

void BatchPlace::leave() {
  // The exchange empties batch_ before the count is lowered, so a repeated call finds null and a
  // place is counted out once.
  if (auto batch = std::exchange(batch_, nullptr)) batch->leave();
}

fs::path download_path(const paths::Paths& paths, std::string_view file_name) {
  return paths.download(file_name);
}

// Fetches one asset and returns its path with the digest it was fetched against. Nothing is
// downloaded until a digest is known.
Result<Downloaded> download(const Release& release, const Asset& asset, const http::Http& http,
                            const paths::Paths& paths, const http::Stop& stop, const Reporter& progress) {
  // The name comes from the release and becomes part of a local path, so it is tested before
  // anything else.
  if (!palevo_launcher_core::release::valid_file_name(asset.name))
    return fail(JobKind::Mismatch, "the release has an unexpected file name");
  std::optional<std::string> digest = asset.sha256;
  // The asset's own digest wins; the release's checksum file is fetched just when that is missing.
  // If several files carry the checksum name, the first is used.
  if (!digest) {
    auto named =
        palevo_launcher_core::release::assets_named(release.assets, palevo_launcher_core::release::SUMS_FILE_NAME);
    if (!named.empty()) {
      auto text = http.get_text(named.front()->url);
      if (!text)
        return fail(JobKind::Download,
                    fmt::format("couldn't fetch the release's checksums ({}). Try again", text.error().message()));
      // A fetch can succeed and still bring no text. The digest then stays empty and ends in the
      // failure below, just like a list that lacks this asset.
      if (*text)
        for (const auto& entry : palevo_launcher_core::release::parse_sha256sums(**text))
          if (entry.file_name == asset.name) {
            digest = entry.digest;
            break;
          }
    }
    if (!digest)
      return fail(JobKind::Download, fmt::format("the release publishes no checksum for {}, so it can't be verified "
                                                 "and wasn't installed. Try again later, "
                                                 "or report it on GitHub.",
                                                 asset.name));
  }
  fs::path target = download_path(paths, asset.name);
  auto got = http.download(asset.url, target, asset.size, *digest, stop, [&](const http::Transfer& transfer) {
    if (!progress) return;
    if (const auto* p = std::get_if<http::transfer::Progress>(&transfer))
      progress(JobPhase{JobPhase::Downloading{p->received, p->total}});
    else if (const auto* r = std::get_if<http::transfer::Retrying>(&transfer))
      progress(JobPhase{JobPhase::Reconnecting{r->received, r->total}});
  });
  if (!got) {
    // Pausing and cancelling keep their own kinds, so a caller can tell them from a failure. Every
    // other HTTP error counts as a failed download.
    const auto kind = got.error().kind == http::ErrorKind::Cancelled ? JobKind::Cancelled
                      : got.error().kind == http::ErrorKind::Paused  ? JobKind::Paused
                                                                     : JobKind::Download;
    return fail(kind, std::move(got.error().text));
  }
  if (progress) progress(JobPhase{JobPhase::Verifying{}});
  return Downloaded{target, *digest};
}

namespace {

// An install that reached its verified download, with the folder the app goes to.
struct Ready {
  Downloaded download;
  // nullopt leaves the place to the package format.
  std::optional<std::filesystem::path> folder;
  std::vector<fs::path> fetched;  // removed once the app is in place
  // Held while files are fetched and given up before the installer runs. An early return destroys
  // it too, which ends the turn.
  std::optional<downloads::Turn> turn;
};

// The steps both roads take up to the verified download: where the app goes, whether it may go
// there now, the road's own checks, the download queue and the download itself. `folders` hold the
// downloads; `checks` and `before_download` are the road's.
template <class E>
std::expected<Ready, E> reach_download(Request& request, Job& job, const paths::Paths& folders,
                                       const std::function<std::expected<void, E>()>& checks,
                                       const std::function<std::expected<void, E>()>& before_download) {
  const auto fail_with = [](JobKind kind, std::string text) { return std::unexpected(Road<E>::failure(kind, std::move(text))); };
  // Shared helpers report a JobError; this turns it into the road's type while keeping kind and
  // text.
  const auto as_road = [&](JobError e) { return fail_with(e.kind, std::move(e.text)); };
  const TovrinApp& app = request.app;
  const std::string name(app.name);

  // Settled first, so an unusable folder is reported without any waiting or downloading.
  auto folder = destination(app, request.kind, request.current, request.entry, job.locations, job.host);
  if (!folder) return fail_with(JobKind::Destination, std::move(folder.error().text));

  // The install replaces files that a running copy could hold open.
  if (request.current && tovrin_platform_names::must_quit_first(request.current->origin)) {
    // The job's own check, when set, stands in for the real process check.
    bool running =
        job.is_running ? job.is_running(request.current->location) : process::is_running(request.current->location);
    if (running) return fail_with(JobKind::Busy, fmt::format("{} is running. Quit it, then try again.", name));
  }
  if (request.current)
    if (auto refusal = package_formats::of(request.kind).refuses(app, *request.current))
      return fail_with(JobKind::Unavailable, std::move(*refusal));
  // The road's checks run before the queue is joined, so a mismatched asset costs neither a wait
  // nor a download.
  if (auto ok = checks(); !ok) return std::unexpected(std::move(ok.error()));
  if (auto ok = downgrade_checks(request, job); !ok) return as_road(std::move(ok.error()));

  LOG.info("{}: starting {} to {} ({})", name, request.current ? "update" : "install",
           request.release.version_label(), palevo_launcher_core::platform::label(request.kind));

  Ready ready{.download = {}, .folder = *folder, .fetched = {}, .turn = std::nullopt};
  // Going back can need the older release's file in addition to the requested one. It is fetched
  // when both that release and its asset are given.
  const bool older_installer = job.going_back && job.older_release && job.older_asset;
  // With every needed file at its full size no turn is needed, so the queue place is given up. The
  // download calls below still run and get the digest. One missing file is enough to require a
  // turn.
  if (complete_download(folders, request.asset) && (!older_installer || complete_download(folders, *job.older_asset))) {
    job.queue.reset();
  } else {
    downloads::Downloads& queue = job.downloads ? *job.downloads : install_road_queue();
    // A place taken earlier keeps the app's position in the queue; otherwise the app joins now, in
    // the job's own queue or the shared one.
    downloads::Place place = job.queue ? std::move(*job.queue) : queue.join(std::string(app.id));
    // Moving out of an optional leaves it set, with a moved-from place inside. The reset makes the
    // job hold none.
    job.queue.reset();
    bool waited = false;
    std::optional<tovrin_update::http::Halt> halted;
    // The first callback ends the wait by returning a text once a stop is asked for. The reason is
    // kept in `halted`, because the text alone wouldn't tell a pause from a cancel below. The
    // second callback marks that there was a wait and reports it.
    auto got = std::move(place).turn(
        [&]() -> std::optional<std::string> {
          if (auto s = job.stop->check(); !s) {
            halted = s.error();
            return std::string(tovrin_update::http::words(s.error()));
          }
          return std::nullopt;
        },
        [&] {
          waited = true;
          report(job, JobPhase{JobPhase::WaitingForDownload{}});
        });
    if (!got) {
      // A wait that ended without a stop request counts as a failed download.
      const JobKind kind = !halted ? JobKind::Download
                           : *halted == tovrin_update::http::Halt::Paused ? JobKind::Paused
                                                                          : JobKind::Cancelled;
      return fail_with(kind, std::move(got.error().text));
    }
    ready.turn.emplace(std::move(*got));
    if (waited) LOG.info("{}: its turn to download came", name);
    // A partial file from an earlier try counts towards progress: with 30 of 100 bytes on disk the
    // first report says 30, not 0.
    auto have = http::partial_bytes(download_path(folders, request.asset.name), request.asset.size).value_or(0);
    report(job, JobPhase{JobPhase::Downloading{have, request.asset.size}});
  }

  // Comes after the wait, which may have been long, so the road can test what might have changed
  // meanwhile before anything is fetched.
  if (before_download)
    if (auto ok = before_download(); !ok) return std::unexpected(std::move(ok.error()));

  // The older file goes into `fetched` for later removal, while ready.download names just the
  // requested asset.
  if (older_installer) {
    auto older = download(*job.older_release, *job.older_asset, *job.http, folders, *job.stop, job.progress);
    if (!older) return as_road(std::move(older.error()));
    ready.fetched.push_back(older->path);
  }
  auto got = download(request.release, request.asset, *job.http, folders, *job.stop, job.progress);
  if (!got) return as_road(std::move(got.error()));
  // The path is copied before the next line moves the result away.
  ready.fetched.push_back(got->path);
  ready.download = std::move(*got);
  // Ends the turn here, so another app can download while this one's installer runs.
  ready.turn.reset();

  LOG.info("{}: download ready ({}), running installer...", name, ready.download.path.string());
  report(job, JobPhase{JobPhase::Installing{}});
  return ready;
}

// The installer's outcome, logged; on success the downloads it no longer needs go.
template <class E>
std::expected<manifest::Record, E> finish(const TovrinApp& app, const Release& release, const Ready& ready,
                                          std::expected<manifest::Record, E> installed) {
  if (!installed) {
    LOG.error("{}: installation failed: {}", app.name, installed.error().text);
    // The downloads stay on disk after a failure, so a new try can find them complete and skip the
    // queue.
    return installed;
  }
  LOG.info("{}: successfully installed/updated to {}", app.name, release.version_label());
  for (const fs::path& path : ready.fetched) {
    // The app is already in place, so a leftover file that can't be removed must not turn the
    // result into a failure.
    std::error_code ignored;
    fs::remove(path, ignored);
  }
  return installed;
}

// Both roads call this first, because reach_download uses the two pointers without testing them.
void need_client_and_stop(const Job& job) {
  if (job.http == nullptr || job.stop == nullptr)
    tovrin_log::fatal(LOG.target(), "an install needs an HTTP client and a stop flag");
}

}  // namespace

Result<manifest::Record> install_at(Request request, Job& job) {
  need_client_and_stop(job);
  const TovrinApp& app = request.app;
  // The place leaves the batch however this ends.
  std::optional<BatchPlace> batch = std::move(job.batch);
  // The local `batch` now owns the place and gives it up on return. The reset clears the
  // moved-from place that the optional still holds.
  job.batch.reset();
  // The lambda refers to `request`, which outlives it, and reach_download calls it before
  // returning.
  const std::function<Result<void>()> checks = [&] { return asset_checks(request); };
  // The asset checks run before the queue and request.pre_download after it. An empty pre_download
  // is skipped.
  auto ready = reach_download<JobError>(request, job, job.paths, checks, request.pre_download);
  if (!ready) return std::unexpected(std::move(ready.error()));

  Result<manifest::Record> installed =
      package_formats::of(request.kind).install(request, job, {ready->download.path, ready->folder});
  return finish<JobError>(app, request.release, *ready, std::move(installed));
}

nightly_profile::Result<manifest::Record> install_nightly_build(Request request, Job& job, NightlyChannel& channel,
                                                                const nightly_profile::Adapter& profile) {
  need_client_and_stop(job);
  const TovrinApp* app = &request.app;
  // profile_context compares values already at hand, so it comes before the channel's validators.
  // Both have to pass before the shared steps begin.
  if (auto ok = profile_context(request, job, profile); !ok) return std::unexpected(ok.error());
  if (auto ok = channel_checks(request, channel, profile); !ok) return std::unexpected(ok.error());
  std::optional<BatchPlace> batch = std::move(job.batch);
  job.batch.reset();

  const std::function<nightly_profile::Result<void>()> checks = [&]() -> nightly_profile::Result<void> {
    // On macOS the app's team has to match the channel's publisher team before the release is
    // bound to the profile. Other systems go straight to the binding.
    if (profile.os == nightly_profile::Os::MacOs && app->mac_team != std::optional<std::string_view>(channel.publisher_team))
      return nightly_profile::failed(nightly_profile::ErrorKind::Mismatch, nightly_profile::TEAM_DIFFERS);
    return profile.bind_release_for_kind(request.kind, request.release, request.asset);
  };
  // Nightly builds stay inside the channel's own folders.
  auto ready = reach_download<nightly_profile::Error>(request, job, channel.paths, checks, channel.still_current);
  if (!ready) return std::unexpected(std::move(ready.error()));
  if (!channel.complete)
    tovrin_log::fatal(LOG.target(), "a developer-build install needs the channel's completion step");
  // `current` is the existing record, empty on a first install. `sha256` is the digest the
  // download was fetched against, whether it came from the asset or from the checksum list.
  NightlyRequest nightly{.adapter = profile,
                         .version = request.release.version_label(),
                         .current = request.entry,
                         .channel = channel.paths,
                         .sha256 = ready->download.sha256,
                         .lease = channel.lease,
                         .register_record = channel.register_record,
                         .home = channel.home};
  auto completed = channel.complete(ready->download.path, nightly);
  // A cancel during completion is the user's choice, so it is logged as information and gets fixed
  // words. It also bypasses `finish`, which would log an error.
  if (!completed && completed.error().kind == nightly_profile::ErrorKind::Cancelled) {
    LOG.info("{}: installation cancelled", app->name);
    return nightly_profile::failed(nightly_profile::ErrorKind::Cancelled, palevo_launcher_core::protocol::INSTALL_CANCELLED);
  }
  return finish<nightly_profile::Error>(*app, request.release, *ready, std::move(completed));
}

nightly_profile::Result<manifest::Record> install_nightly_at(const nightly::VerifiedRelease& build,
                                                             const nightly::VerifiedArtifact& artifact,
                                                             const std::optional<Installed>& current,
                                                             const std::optional<manifest::Record>& entry, Job& job,
                                                             NightlyChannel& channel) {
  const TovrinApp* app = TovrinApp::by_id(build.adapter.id);
  // The profile knows its app by id alone, so an id the catalog lacks ends here, before a request
  // is built.
  if (app == nullptr)
    return nightly_profile::failed(nightly_profile::ErrorKind::Unavailable, "The nightly profile has no known app.");
  // pre_download stays empty because the nightly road passes channel.still_current to
  // reach_download instead.
  Request request{.app = *app,
                  .release = build.release,
                  .asset = artifact.asset,
                  .kind = artifact.kind,
                  .current = current,
                  .entry = entry,
                  .pre_download = {}};
  return install_nightly_build(std::move(request), job, channel, build.adapter);
}

}  // namespace palevo_launcher_native::install
