#pragma once
// The nightly jobs: install, removal and opening, each inside the app's crash-safe
// transaction, and the steps they share.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "backend/jobs.hpp"
#include "palevo_launcher_native/manifest/manifest.hpp"
#include "nightly/nightly.hpp"
#include "nightly/transaction.hpp"

namespace palevo_launcher_native::backend {

// The app's owned nightly copy, read under the lease this record holds until it is dropped.
struct NightlyWorkerRecord {
  nightly_transaction::Lease lease;
  manifest::Record record;
  Os os;
  Arch arch;
};

[[nodiscard]] nightly_profile::Result<NightlyWorkerRecord> nightly_worker_record(
    const TovrinApp& app, RunningJobs& jobs, InstallRecords& records, const paths::Paths& channel, std::optional<Os> os,
    Arch arch);

// The back end's install records follow the last manifest read or written under a lease.
void store_nightly_manifest(RunningJobs& jobs, InstallRecords& records, manifest::Manifest manifest);

struct NightlyVerifiedPlan {
  nightly::VerifiedRelease release;
  nightly::VerifiedArtifact artifact;
  std::optional<Installed> owned;
  std::optional<manifest::Record> record;
};

[[nodiscard]] nightly_profile::Result<NightlyVerifiedPlan> nightly_verified_install_plan(
    const TovrinApp& app, const AppServices& services, const paths::Paths& channel, Os os, Arch arch,
    nightly::VerifiedRelease release);

struct NightlyVerificationFailure {
  std::optional<std::int64_t> retry_at;
  std::string message;
  // Nothing new was learnt (nothing was asked), so there is nothing to record.
  bool unpublished = false;
};

// The job bodies of the nightly channel; each gives the sentence the job ends with.
[[nodiscard]] JobOutcome run_nightly_install_job(Job& job);
[[nodiscard]] JobOutcome run_nightly_remove_job(Job& job);
[[nodiscard]] JobOutcome run_nightly_open_job(Job& job);

// What the window calls the job in a nightly event.
protocol::NightlyJob nightly_action(const Work& work);
// The nightly channel's jobs: install, removal and opening of its owned copies.
const JobSteps& nightly_job_steps();

}  // namespace palevo_launcher_native::backend
