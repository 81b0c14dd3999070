// The removal of a developer build: the owned copy read under the app's lease, then removed inside
// its crash-safe transaction (prepared, sealed, applied, verified), which commits only once the
// record is gone from the manifest.

#include "developer_channel/removal.hpp"

#include <fmt/format.h>

#include <optional>
#include <string>
#include <utility>

#include "developer_channel/jobs.hpp"
#include "nightly/nightly.hpp"

namespace palevo_launcher_native::backend::developer_channel {

namespace nt = nightly_transaction;
using NightlyKind = nightly_profile::ErrorKind;
using tovrin_update::http::Halt;

namespace {

// A removal's failure as the job's: one the user stopped ends as stopped, every other is told by
// its sentence.
protocol::Failure removal_failure(nightly_profile::Error failure) {
  using Kind = protocol::FailureKind;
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

// Passed to apply as its checkpoint callback: it ignores both arguments and reports success, so it
// never interrupts the steps.
nt::Result<void> no_checkpoint(void*, int) { return {}; }

}  // namespace

JobOutcome run_nightly_remove_job(Job& job) {
  const JobServices& s = job.guard.services();
  const Settings& settings = s.apps.settings;
  const TovrinApp& app = *job.app;
  const paths::Paths& channel = settings.paths;
  s.emit(protocol::events::Progress{protocol::JobPhase{protocol::JobPhase::Removing{}}, std::string(app.id)});
  // Without a worker record there is no lease, so this failure ends the job here, before the
  // refresh further down that needs one.
  auto worker = nightly_worker_record(job);
  if (!worker) return job_failed(worker.error().text);
  const manifest::Record& record = worker->record;

  // The removal sits in its own function so that every early return in it still reaches the
  // manifest refresh below before the job's outcome is decided.
  auto outcome = [&]() -> nightly_profile::Result<void> {
    if (auto owned = nightly::owned_installation(app, record, channel, worker->os, worker->arch, nightly_home());
        !owned)
      return nightly_profile::failed(NightlyKind::Unsafe, std::move(owned.error().text));
    if (auto stopped = job.stop->check(); !stopped)
      return nightly_profile::failed(stopped.error() == Halt::Paused ? NightlyKind::Paused : NightlyKind::Cancelled,
                                     std::string(words(stopped.error())));
    const auto running = settings.actions.is_running;
    // The is_running action may be unset; the app then counts as not running and the removal goes
    // on.
    if (running ? running(record.path.string()) : false)
      return nightly_profile::failed(NightlyKind::Busy,
                                     fmt::format("{} is running. Quit it, then try again.", app.name));
    auto prepared = worker->lease.prepare();
    if (!prepared) return std::unexpected(prepared.error());
    nt::Preparation& prep = *prepared;
    // The record as it stands is paired with no record after it, the same pair that is published
    // below. From here on there is a preparation to undo, so a failed seal goes through abort,
    // which gives the error to return.
    if (auto sealed = prep.seal(record, std::nullopt); !sealed)
      return std::unexpected(prep.abort(std::move(sealed.error())));
    // Declared outside the steps because finish takes it over after they have ended, whether they
    // succeeded or not.
    std::optional<nt::Dir> held;
    auto steps = [&]() -> nightly_profile::Result<void> {
      if (auto ok = prep.apply(held, nullptr, no_checkpoint); !ok) return ok;
      if (auto ok = prep.verify_installed(); !ok) return ok;
      // The removal commits only once the record is gone from the manifest.
      if (auto stopped = job.stop->check(); !stopped)
        return nightly_profile::failed(stopped.error() == Halt::Paused ? NightlyKind::Paused : NightlyKind::Cancelled,
                                       std::string(words(stopped.error())));
      // Nothing asks for a stop after this call, so the check just above is the last point where a
      // pause or cancel can still turn the removal back.
      auto published = worker->lease.publish(record, std::nullopt);
      if (!published) return std::unexpected(published.error());
      store_nightly_manifest(s.jobs, s.apps.records, std::move(*published));
      return {};
    }();
    const std::optional<nightly_profile::Error> failure = steps ? std::nullopt : std::optional(steps.error());
    // Finish runs after failed steps too and is told both the error and whether to commit. Its own
    // error replaces theirs; if it succeeds, the steps' result is returned, so a failed removal
    // stays failed.
    auto finished = prep.finish(failure, std::move(held), steps.has_value());
    if (!finished) return finished;
    return steps;
  }();
  // The refresh follows a failed removal as well, and its error comes first: a cancelled removal
  // whose refresh fails ends with the refresh's sentence and not as cancelled.
  if (auto refreshed = refresh_nightly_manifest(s, worker->lease); !refreshed)
    return job_failed(refreshed.error().text);
  if (!outcome) return std::unexpected(removal_failure(std::move(outcome.error())));
  return fmt::format("{} was removed; its nightly profile was kept", app.name);
}

}  // namespace palevo_launcher_native::backend::developer_channel
