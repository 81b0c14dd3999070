// Nightly jobs. Every change runs inside the app's transaction (lease, preparation, seal,
// apply, finish), so a crash or a failure at any step leaves the previous copy or rolls back to it.

#include "backend/nightly_jobs.hpp"

#include <fmt/format.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <system_error>

#include <palevo_launcher_core/version.hpp>
#include <tovrin_log/log.hpp>
#include <tovrin_platform_names/formats.hpp>

#include "backend/nightly_shared.hpp"
#include "backend/nightly_fetch.hpp"
#include "backend/nightly_publish.hpp"
#include "backend/nightly_select.hpp"
#include "install/install_job.hpp"
#include "install/install_nightly.hpp"
#include "nightly/fs.hpp"
#include "nightly/lookup.hpp"
#include "palevo_launcher_native/nightly/nightly_profile.hpp"
#include "nightly/unix.hpp"

namespace palevo_launcher_native::backend {

namespace nt = nightly_transaction;
using NightlyKind = nightly_profile::ErrorKind;

namespace {

// A removal's failure as the job's: one the user stopped ends as stopped, every other is told by
// its sentence.
protocol::Failure removal_failure(nightly_profile::Error failure) {
  using Kind = protocol::FailureKind;
  // Each kind is named and there is no default, so a compiler's switch warning can point at a kind
  // added later. The kinds that break out end as Failed below, with their own sentence kept.
  switch (failure.kind) {
    case NightlyKind::Paused: return protocol::Failure(Kind::Paused, std::move(failure.text));
    case NightlyKind::Cancelled: return protocol::Failure(Kind::Cancelled, std::move(failure.text));
    case NightlyKind::Unavailable:
    case NightlyKind::Unsafe:
    case NightlyKind::Mismatch:
    case NightlyKind::Busy:
    case NightlyKind::Changed:
    case NightlyKind::Damaged:
    case NightlyKind::System:
    case NightlyKind::Download:
    case NightlyKind::Install: break;
  }
  return protocol::Failure(Kind::Failed, std::move(failure.text));
}

}  // namespace
using tovrin_update::http::Halt;

namespace {

constexpr std::string_view UNSUPPORTED = "This nightly platform is not supported.";
constexpr std::string_view NOTHING_RECORDED = "No owned nightly copy is recorded.";

// The checkpoint callback handed to apply during a removal. It succeeds at every step, so it does
// not interrupt the apply; the removal looks at the stop flag itself, before preparing and again
// before publishing.
nt::Result<void> no_checkpoint(void*, int) { return {}; }

// Pairs the configured tools with the maker's team, so that finishing an install and approving a
// launch check against the same pair.
nightly_unix::Tools tools_of(const Settings& settings) {
  return nightly_unix::Tools{settings.tools, std::string(nightly_profile::MAKER_TEAM)};
}

// Asked anew at each use and possibly empty; the result is passed on as it is to the lease, the
// profile validation and the ownership check.
std::optional<std::filesystem::path> home() { return nightly_unix::home_folder(); }

// The profile adapter, or the sentence that there is none.
nightly_profile::Result<nightly_profile::Adapter> adapter_for(const TovrinApp& app, Os os, Arch arch) {
  auto adapter = nightly_profile::for_app(app, os, arch);
  if (!adapter) return nightly_profile::failed(NightlyKind::Unavailable, std::string(nightly_profile::NO_PROFILE));
  return std::move(*adapter);
}

// Reads the manifest under the lease into the install records.
nightly_profile::Result<void> refresh_manifest(const JobServices& services, const nt::Lease& lease) {
  // The caller must already hold the lease. When the read fails, the install records stay as they
  // were and the error goes back.
  auto manifest = lease.manifest();
  if (!manifest) return std::unexpected(manifest.error());
  store_nightly_manifest(services.jobs, services.apps.records, std::move(*manifest));
  return {};
}

}  // namespace

// Replaces the whole set of records, not one app's entry, so the manifest passed in must be
// complete. The lambda refers to the parameter, so it has to run before this function returns.
void store_nightly_manifest(RunningJobs& jobs, InstallRecords& records, manifest::Manifest manifest) {
  jobs.publishing([&] { records.replace(std::move(manifest)); });
}

// The common start of removal and opening: take the lease, read the manifest, bring the install
// records up to date and hand back the app's record together with the lease. An error on the way
// drops the lease with the local that holds it.
nightly_profile::Result<NightlyWorkerRecord> nightly_worker_record(const TovrinApp& app, RunningJobs& jobs,
                                                                   InstallRecords& records,
                                                                   const paths::Paths& channel, std::optional<Os> os,
                                                                   Arch arch) {
  if (!os) return nightly_profile::failed(NightlyKind::Unavailable, std::string(UNSUPPORTED));
  auto adapter = adapter_for(app, *os, arch);
  if (!adapter) return std::unexpected(adapter.error());
  auto lease = nt::Lease::acquire(channel, *adapter, home());
  if (!lease) return std::unexpected(lease.error());
  auto manifest = lease->manifest();
  if (!manifest) return std::unexpected(manifest.error());
  // The record is copied out before the manifest is moved into the store; reading through the
  // iterator after that move would be invalid.
  std::optional<manifest::Record> record;
  if (const auto it = manifest->apps.find(std::string(app.id)); it != manifest->apps.end()) record = it->second;
  // Stored even when this app has no entry, so that the back end also drops a copy the manifest no
  // longer lists.
  store_nightly_manifest(jobs, records, std::move(*manifest));
  if (!record) return nightly_profile::failed(NightlyKind::Unavailable, std::string(NOTHING_RECORDED));
  // The lease moves into the result, so the record cannot be separated from the lock it was read
  // under while the caller works on it.
  return NightlyWorkerRecord{std::move(*lease), std::move(*record), *os, arch};
}

// Turns a verified release into one concrete package and the copy it would replace. The install
// job calls it after refreshing the records under its lease, which is why the record can be taken
// from the services here instead of from the manifest.
nightly_profile::Result<NightlyVerifiedPlan> nightly_verified_install_plan(const TovrinApp& app,
                                                                           const AppServices& services,
                                                                           const paths::Paths& channel, Os os,
                                                                           Arch arch,
                                                                           nightly::VerifiedRelease release) {
  // Both values are copied in one read so they come from the same view; nothing refers to the view
  // afterwards.
  const auto [enabled, preferred_kinds] = services.lookup.read([](const NightlyView& view) {
    return std::pair{view.enabled, view.preferred_kinds};
  });
  if (!enabled)
    return nightly_profile::failed(NightlyKind::Unavailable, "Developer build installs and updates are off.");
  auto adapter = adapter_for(app, os, arch);
  if (!adapter) return std::unexpected(adapter.error());
  if (auto valid = adapter->validate_profile(channel, home()); !valid) return std::unexpected(valid.error());
  // A release verified for another system or architecture carries another adapter, and its
  // packages must not reach this one's profile.
  if (!(release.adapter == *adapter))
    return nightly_profile::failed(NightlyKind::Mismatch,
                                   "The verified nightly belongs to a different profile adapter.");
  // Required here because the update comparison further down dereferences the version without
  // asking again.
  if (!release.release.version)
    return nightly_profile::failed(NightlyKind::Mismatch, "The verified nightly has no exact version.");

  // No record means a first install. A record whose copy fails the ownership check ends the plan
  // as Unsafe; it is not treated as a first install, which could write over something the launcher
  // does not own.
  const std::optional<manifest::Record> record = services.records.record(app.id);
  std::optional<Installed> owned;
  if (record) {
    auto found = nightly::owned_installation(app, *record, channel, os, arch, home());
    if (!found) return nightly_profile::failed(NightlyKind::Unsafe, std::move(found.error().text));
    owned = std::move(*found);
  }

  std::vector<PackageKind> listed;
  for (const auto& artifact : release.artifacts) listed.push_back(artifact.kind);
  const SystemKinds system = services.system_kinds();
  // The choice weighs what the release lists against the user's preferences, the owned copy, its
  // record and what the system can take. It may therefore differ from the package selected in the
  // catalog, and the job compares the two afterwards.
  const auto kind = nightly::select_kind(listed, adapter->os, preferred_kinds, owned, record,
                                         nightly::SystemKinds{system.kinds, system.arch_packages});
  // With no kind chosen this is the end iterator as well, so the single test below covers both an
  // empty choice and a kind without an artifact.
  const auto chosen = kind ? std::find_if(release.artifacts.begin(), release.artifacts.end(),
                                          [&](const auto& a) { return a.kind == *kind; })
                           : release.artifacts.end();
  if (chosen == release.artifacts.end())
    return nightly_profile::failed(NightlyKind::Unavailable,
                                   "No compatible nightly package format is available for this system.");
  // Cloned because the release, which owns the listed artifact, moves into the plan whole at the
  // end.
  nightly::VerifiedArtifact artifact = chosen->clone();
  if (auto valid = nightly_profile::validate_download(channel, artifact.asset); !valid)
    return std::unexpected(valid.error());

  if (!owned) {
    // On a first install, a format that uses a program folder needs that path to be free. Formats
    // without one skip this test.
    if (tovrin_platform_names::format_of(artifact.kind).program_folder) {
      const std::filesystem::path folder = channel.data / "apps" / std::string(app.id);
      struct stat st {};
      // lstat does not follow links, so even a dangling symbolic link at this path counts as
      // existing and stops the install.
      if (::lstat(folder.c_str(), &st) == 0)
        return nightly_profile::failed(
            NightlyKind::Unsafe,
            std::string(
                "The private program folder already exists without an owned nightly record; it was left unchanged."));
      // ENOENT is the one error that means the path is free. Any other, such as EACCES on a parent
      // folder, leaves the question open and ends the plan as a system error.
      if (errno != ENOENT)
        return nightly_profile::failed(NightlyKind::System, std::error_code(errno, std::generic_category()).message());
    }
  } else if (!owned->version || !palevo_launcher_core::version::is_update(*release.release.version, *owned->version)) {
    // Reached when the owned copy has no known version, or when the release does not count as an
    // update over it. Either way the owned copy stays.
    return nightly_profile::failed(
        NightlyKind::Unavailable,
        std::string("The retained nightly is already at this version or newer; manual downgrades are not available."));
  }
  // The record travels with the plan because the commit passes it to publish as the state being
  // replaced.
  return NightlyVerifiedPlan{std::move(release), std::move(artifact), std::move(owned), std::move(record)};
}

// Takes the lease, verifies the selected build online, plans the package and runs the installer
// with callbacks that recheck the selection and commit the record. The lease is a local, so it is
// held until the job returns, across the network requests too.
JobOutcome run_nightly_install_job(Job& job) {
  const JobServices& s = job.guard.services();
  const AppServices& services = s.apps;
  const Settings& settings = services.settings;
  const TovrinApp& app = *job.app;
  const Os os = settings.platform.os;
  const Arch arch = settings.platform.arch;
  const paths::Paths& channel = settings.paths;
  // The job steps send here whatever is neither an opening nor a removal, so other kinds of work
  // have to be turned away before the lease is taken.
  if (!std::holds_alternative<work::Install>(job.work.value))
    return job_failed(std::string("Nightly cannot use Stable replacement or shared installer-batch permission."));
  // The code host's API is dereferenced for the verification below, so both it and the client must
  // be present.
  const http::Http* client = s.client();
  if (!client || !settings.code_host) return job_failed(std::string("Secure connections are not available."));
  if (!job.selection)
    return job_failed(std::string("No current catalog candidate was selected. Refresh before installing."));
  // A fixed copy of what the user chose; each later recheck compares the current catalog selection
  // with this one.
  const NightlySelection selection = *job.selection;
  auto adapter = adapter_for(app, os, arch);
  if (!adapter) return job_failed(adapter.error().text);
  auto lease = nt::Lease::acquire(channel, *adapter, home());
  if (!lease) return job_failed(lease.error().text);
  if (auto read = refresh_manifest(s, *lease); !read) return job_failed(read.error().text);
  // Noted before any request and compared again at the commit. If it reads 4 here and 5 then, the
  // lookup was invalidated in between and the install is not committed.
  const std::uint64_t generation =
      services.lookup.read([](const NightlyView& view) { return view.lookup.invalidations; });

  const std::shared_ptr<Stop> stop = job.stop;
  // Works the selection out afresh on each call. An error counts as a change, so a selection that
  // can no longer be made also ends the job.
  auto same_selection = [&] {
    auto fresh = selected_nightly(app, services, os, arch);
    return fresh && *fresh == selection;
  };
  // Adds the stop state for the verification, which has no other view of it. The installer gets
  // the stop object itself, so its own recheck uses the selection alone.
  auto still_shown = [&] { return stop->state() == Stop::State::Running && same_selection(); };
  if (!still_shown())
    return job_failed(
        std::string("The selected Developer Build changed or is no longer current. Refresh before installing."));
  if (auto valid = adapter->validate_profile(channel, home()); !valid) return job_failed(valid.error().text);
  if (auto valid = nightly_profile::validate_download(channel, selection.asset); !valid)
    return job_failed(valid.error().text);

  const auto began = std::chrono::steady_clock::now();
  // Elapsed time comes from the steady clock, so a change of the wall clock cannot stretch or cut
  // the budget. Whole seconds are truncated: 59.9 seconds spent counts as 59.
  const nightly_lookup::Budget budget{
      [began] {
        const auto spent = std::chrono::steady_clock::now() - began;
        return std::max<std::int64_t>(0, std::chrono::duration_cast<std::chrono::seconds>(spent).count());
      },
      still_shown};
  auto verified = nightly_lookup::verify_selected(app, os, arch, selection.release,
                                                  nightly_fetch(*settings.code_host, settings.clock), budget);
  if (!verified) {
    const nightly_lookup::LookupFailure& failure = verified.error();
    // The stop is looked at before the failure, because stopping also makes the verification give
    // up, and that must not be recorded as a failed lookup.
    if (auto stopped = stop->check(); !stopped) return std::unexpected(stopped_job(stopped.error()));
    // A lookup that did not start learnt nothing, so nothing is published for it and just the
    // job's sentence tells the reason.
    if (!failure.not_started) {
      NightlyResult result{nightly_lookup::outcome::Failed{failure.retry_at, failure.message}, generation, false};
      if (!publish_nightly_result(app, os, arch, std::move(result), selection, stop->state(), services, s.jobs,
                                  s.events, channel)) {
        // When the result was not published, a stop that came in meanwhile explains it best;
        // otherwise the response is told as obsolete.
        if (auto stopped = stop->check(); !stopped) return std::unexpected(stopped_job(stopped.error()));
        return job_failed(std::string(
            "The selected Developer Build changed during verification; its obsolete response was discarded."));
      }
    }
    return job_failed(fmt::format(
        "Could not verify the selected Developer Build: {}. Refresh before installing; retained copies were left "
        "unchanged.",
        failure.message));
  }
  // The verification may have taken a while, so the selection is compared again before anything is
  // planned or downloaded.
  if (!still_shown())
    return job_failed(
        std::string("The selected Developer Build changed during verification; nothing was downloaded."));
  auto plan = nightly_verified_install_plan(app, services, channel, os, arch, std::move(*verified));
  if (!plan) return job_failed(plan.error().text);
  const auto& chosen = plan->artifact.asset;
  // The plan picks its package from the release and the current preferences, so it can land on
  // another one than the user saw. Name, address, digest, size and kind must all agree: the same
  // name with a different size ends the job here.
  if (chosen.name != selection.asset.name || chosen.url != selection.asset.url ||
      chosen.sha256 != selection.asset.sha256 || chosen.size != selection.asset.size ||
      plan->artifact.kind != selection.kind)
    return job_failed(
        std::string("The verified package differs from the selected catalog package. Refresh before installing."));

  // Set by the register callback once the manifest is published, so that success can be told from
  // an installer that returned without committing.
  bool committed = false;
  const nightly_unix::Tools tools = tools_of(settings);
  install::NightlyChannel nightly;
  nightly.paths = channel;
  nightly.home = home();
  // A plain pointer to the local lease, and the callbacks below also refer to locals, so this
  // channel must not outlive the job function.
  nightly.lease = &*lease;
  // The request arrives as const, so the tools are added to a copy just before the install is
  // completed.
  nightly.complete = [tools](const std::filesystem::path& archive, const install::NightlyRequest& request) {
    install::NightlyRequest checked = request;
    checked.tools = tools;
    return install::complete_nightly_install(archive, checked);
  };
  nightly.still_current = [&]() -> nightly_profile::Result<void> {
    if (same_selection()) return {};
    return nightly_profile::failed(
        NightlyKind::Changed,
        "The selected Developer Build changed or is no longer current. Refresh before installing.");
  };
  // The commit. The new copy must pass the ownership check under its new record before the
  // manifest may name it.
  nightly.register_record = [&](const manifest::Record& next) -> nightly_profile::Result<void> {
    if (auto owned = nightly::owned_installation(app, next, channel, os, arch, home()); !owned)
      return nightly_profile::failed(NightlyKind::Unsafe, std::move(owned.error().text));
    // Committing under the lookup's lock: turning nightly builds off waits for it, or wins.
    auto published =
        services.lookup.read([&](const NightlyView& view) -> nightly_profile::Result<manifest::Manifest> {
          if (!view.enabled || view.lookup.invalidations != generation)
            return nightly_profile::failed(NightlyKind::Unavailable,
                                           "Developer builds were turned off; the pending install was not committed.");
          // Gives the earlier record along with the next one; on a first install the earlier one
          // is empty.
          return lease->publish(plan->record, next);
        });
    if (!published) return std::unexpected(std::move(published.error()));
    // Set as soon as the manifest is published and before the in-memory records follow, since the
    // publication is what makes the install count.
    committed = true;
    store_nightly_manifest(s.jobs, services.records, std::move(*published));
    return {};
  };

  install::Job installing;
  installing.http = client;
  installing.paths = channel;
  installing.stop = stop.get();
  installing.is_running = settings.actions.is_running;
  installing.progress = progress_throttle(s.events, settings, std::string(app.id));
  if (job.place) installing.queue.emplace(std::move(*job.place));
  // Moving out of an optional leaves it engaged, so it is reset to show that the job no longer
  // holds a place in the queue.
  job.place.reset();
  auto result = install::install_nightly_at(plan->release, plan->artifact, plan->owned, plan->record, installing, nightly);
  // Runs before the result is looked at, so the records follow the manifest after a failed install
  // as well as after a good one.
  if (auto read = refresh_manifest(s, *lease); !read) return job_failed(read.error().text);
  if (!result) return job_failed(result.error().text);
  if (!committed) return job_failed(std::string("The nightly transaction did not commit its private record."));
  // The plan's owned copy dates from before the install, so it still tells an update from a first
  // install.
  return installed_text(app, plan->owned ? Change::Updated : Change::Installed, plan->release.release);
}

// Removes the app's owned copy inside a transaction: prepare, seal, apply, verify, publish the
// manifest without the record, finish.
JobOutcome run_nightly_remove_job(Job& job) {
  const JobServices& s = job.guard.services();
  const Settings& settings = s.apps.settings;
  const TovrinApp& app = *job.app;
  const Platform platform = settings.platform;
  const paths::Paths& channel = settings.paths;
  s.emit(protocol::events::Progress{protocol::JobPhase{protocol::JobPhase::Removing{}}, std::string(app.id)});
  auto worker = nightly_worker_record(app, s.jobs, s.apps.records, channel, platform.os, platform.arch);
  if (!worker) return job_failed(worker.error().text);
  const manifest::Record& record = worker->record;

  // Run as a lambda on the spot so that every early return inside still reaches the manifest
  // refresh after it.
  auto outcome = [&]() -> nightly_profile::Result<void> {
    if (auto owned = nightly::owned_installation(app, record, channel, worker->os, worker->arch, home()); !owned)
      return nightly_profile::failed(NightlyKind::Unsafe, std::move(owned.error().text));
    // The halt becomes an error kind here, and removal_failure turns it back into a paused or
    // cancelled job instead of a failed one.
    if (auto stopped = job.stop->check(); !stopped)
      return nightly_profile::failed(stopped.error() == Halt::Paused ? NightlyKind::Paused : NightlyKind::Cancelled,
                                     std::string(words(stopped.error())));
    const auto running = settings.actions.is_running;
    // With no running check configured, the app counts as not running and the removal goes on.
    if (running ? running(record.path.string()) : false)
      return nightly_profile::failed(NightlyKind::Busy,
                                     fmt::format("{} is running. Quit it, then try again.", app.name));
    auto prepared = worker->lease.prepare();
    if (!prepared) return std::unexpected(prepared.error());
    nt::Preparation& prep = *prepared;
    // The empty second argument stands for the next copy: a removal has none. From the preparation
    // on, a failure to seal has to go through abort, which takes the error and gives back the one
    // to report.
    if (auto sealed = prep.seal(record, std::nullopt); !sealed)
      return std::unexpected(prep.abort(std::move(sealed.error())));
    // Declared outside the steps because apply fills it and finish takes it over after they have
    // ended.
    std::optional<nt::Dir> held;
    auto steps = [&]() -> nightly_profile::Result<void> {
      if (auto ok = prep.apply(held, nullptr, no_checkpoint); !ok) return ok;
      if (auto ok = prep.verify_installed(); !ok) return ok;
      // The removal commits only once the record is gone from the manifest.
      if (auto stopped = job.stop->check(); !stopped)
        return nightly_profile::failed(stopped.error() == Halt::Paused ? NightlyKind::Paused : NightlyKind::Cancelled,
                                     std::string(words(stopped.error())));
      // Publishing with no next record takes the app out of the manifest; the in-memory records
      // follow once that has succeeded.
      auto published = worker->lease.publish(record, std::nullopt);
      if (!published) return std::unexpected(published.error());
      store_nightly_manifest(s.jobs, s.apps.records, std::move(*published));
      return {};
    }();
    const std::optional<nightly_profile::Error> failure = steps ? std::nullopt : std::optional(steps.error());
    // Called after success and failure alike, with the error if there was one and whether the
    // steps completed. Its own error takes precedence over theirs.
    auto finished = prep.finish(failure, std::move(held), steps.has_value());
    if (!finished) return finished;
    return steps;
  }();
  if (auto refreshed = refresh_manifest(s, worker->lease); !refreshed)
    return job_failed(refreshed.error().text);
  if (!outcome) return std::unexpected(removal_failure(std::move(outcome.error())));
  return fmt::format("{} was removed; its nightly profile was kept", app.name);
}

// Opens the owned copy after checking its ownership, profile and approval. The worker record keeps
// the lease through the launch, so the copy checked here is the one started.
JobOutcome run_nightly_open_job(Job& job) {
  const JobServices& s = job.guard.services();
  const Settings& settings = s.apps.settings;
  const TovrinApp& app = *job.app;
  const Platform platform = settings.platform;
  const paths::Paths& channel = settings.paths;
  // Work without the open payload is not an error; it simply brings no extra arguments.
  const auto* open = std::get_if<work::Open>(&job.work.value);
  const std::vector<std::string> extra = open ? open->args : std::vector<std::string>();
  auto worker = nightly_worker_record(app, s.jobs, s.apps.records, channel, platform.os, platform.arch);
  if (!worker) return job_failed(worker.error().text);
  const manifest::Record& record = worker->record;
  if (auto stopped = job.stop->check(); !stopped) return std::unexpected(stopped_job(stopped.error()));
  if (auto owned = nightly::owned_installation(app, record, channel, worker->os, worker->arch, home()); !owned)
    return job_failed(std::move(owned.error().text));
  auto adapter = adapter_for(app, worker->os, worker->arch);
  if (!adapter) return job_failed(adapter.error().text);
  if (auto valid = adapter->validate_profile(channel, home()); !valid) return job_failed(valid.error().text);

  const std::filesystem::path folder = channel.data / "apps" / std::string(app.id);
  // Opened just to prove that the program folder can be; the handle is dropped at the end of the
  // statement.
  if (auto opened = nightly_fs::Dir::open(folder.string()); !opened) return job_failed(opened.error().text);
  if (auto approved = nightly_unix::approve(*adapter, channel.data, record, tools_of(settings)); !approved)
    return job_failed(approved.error().text);
  // The last look at the stop flag. Past this point the profile folder may be created and the app
  // started.
  if (auto stopped = job.stop->check(); !stopped) return std::unexpected(stopped_job(stopped.error()));

  auto root = adapter->profile_root(channel.data);
  if (!root) return job_failed(root.error().text);
  if (auto made = nightly_fs::Dir::ensure(root->string()); !made) return job_failed(made.error().text);
  // Validated a second time because the profile folder may have been created by the line above,
  // after the first validation.
  if (auto valid = adapter->validate_profile(channel, home()); !valid) return job_failed(valid.error().text);
  auto arguments = adapter->launch_arguments(channel.data, extra);
  if (!arguments) return job_failed(arguments.error().text);
  // The launch action may be unset, and calling an empty std::function would throw, so it is
  // tested first.
  const auto& launch = settings.actions.launch_binary;
  if (!launch) return job_failed(std::string(UNSUPPORTED));
  if (auto started = launch(record.path, *arguments); !started) return job_failed(started.error().text);
  return fmt::format("{} was opened", app.name);
}

// Mirrors the choice made in the job steps: what is neither a removal nor an opening is told as an
// install, updates included.
protocol::NightlyJob nightly_action(const Work& work) {
  if (std::holds_alternative<work::Uninstall>(work.value)) return protocol::NightlyJob::Uninstall;
  if (std::holds_alternative<work::Open>(work.value)) return protocol::NightlyJob::Launch;
  return protocol::NightlyJob::Install;
}

// Built once, on the first call, and kept for the life of the process, so callers may hold on to
// the reference.
const JobSteps& nightly_job_steps() {
  static const JobSteps steps{
      .run =
          [](Job& job) {
            if (std::holds_alternative<work::Open>(job.work.value)) return run_nightly_open_job(job);
            if (std::holds_alternative<work::Uninstall>(job.work.value)) return run_nightly_remove_job(job);
            return run_nightly_install_job(job);
          },
      .found = [](const TovrinApp& app, const Settings& settings,
                  const manifest::Manifest& snapshot) -> std::optional<Installed> {
        // Looks in the snapshot it is given and takes no lease. A copy that fails the ownership
        // check is reported as absent, not as an error.
        const auto it = snapshot.apps.find(std::string(app.id));
        if (it == snapshot.apps.end()) return std::nullopt;
        const Platform p = settings.platform;
        auto owned = nightly::owned_installation(app, it->second, settings.paths, p.os, p.arch, home());
        if (!owned) return std::nullopt;
        return std::move(*owned);
      },
      .final_event = [](JobOutcome outcome, std::string app, const Work& work) -> Event {
        return protocol::events::DeveloperBuildFinished{std::move(outcome), std::move(app), nightly_action(work)};
      },
      .final_with_release = true,
      .refused = [](std::string app, std::string reason, const Work& work) -> Event {
        return protocol::events::DeveloperBuildRefused{std::move(app), std::move(reason), nightly_action(work)};
      },
  };
  return steps;
}

}  // namespace palevo_launcher_native::backend

