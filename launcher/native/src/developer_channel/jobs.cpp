/*
 * Ties the developer channel's jobs to the manifest kept under an app's lease. A job takes the
 * lease, reads the manifest through it and passes the whole manifest on to the back end's install
 * records, so what the rest of the back end sees follows what the lease read. Ownership is then
 * judged from a record in that manifest together with the app, the folders and the platform.
 * Failures come back as an error kind with a sentence the job can end on.
 */
#include "developer_channel/jobs.hpp"

#include <string>
#include <utility>

#include "nightly/nightly.hpp"

namespace palevo_launcher_native::backend::developer_channel {

namespace nt = nightly_transaction;
using NightlyKind = nightly_profile::ErrorKind;

namespace {

constexpr std::string_view NOTHING_RECORDED = "No owned nightly copy is recorded.";

}  // namespace

std::optional<std::filesystem::path> nightly_home() { return nightly_unix::home_folder(); }

nightly_unix::Tools nightly_tools(const Settings& settings) {
  return nightly_unix::Tools{settings.tools, std::string(nightly_profile::MAKER_TEAM)};
}

nightly_profile::Result<nightly_profile::Adapter> nightly_adapter(const TovrinApp& app, Os os, Arch arch) {
  auto adapter = nightly_profile::for_app(app, os, arch);
  if (!adapter) return nightly_profile::failed(NightlyKind::Unavailable, std::string(nightly_profile::NO_PROFILE));
  return std::move(*adapter);
}

// The replacement runs inside `publishing`, and the other functions here that update the records
// go through this one, so none replaces them outside it.
void store_nightly_manifest(RunningJobs& jobs, InstallRecords& records, manifest::Manifest manifest) {
  jobs.publishing([&] { records.replace(std::move(manifest)); });
}

// When the manifest can't be read, the install records keep what they held.
nightly_profile::Result<void> refresh_nightly_manifest(const JobServices& services, const nt::Lease& lease) {
  auto manifest = lease.manifest();
  if (!manifest) return std::unexpected(manifest.error());
  store_nightly_manifest(services.jobs, services.apps.records, std::move(*manifest));
  return {};
}

nightly_profile::Result<NightlyWorkerRecord> nightly_worker_record(const TovrinApp& app, RunningJobs& jobs,
                                                                   InstallRecords& records, const paths::Paths& channel,
                                                                   std::optional<Os> os, Arch arch) {
  if (!os) return nightly_profile::failed(NightlyKind::Unavailable, std::string(UNSUPPORTED));
  auto adapter = nightly_adapter(app, *os, arch);
  if (!adapter) return std::unexpected(adapter.error());
  auto lease = nt::Lease::acquire(channel, *adapter, nightly_home());
  if (!lease) return std::unexpected(lease.error());
  auto manifest = lease->manifest();
  if (!manifest) return std::unexpected(manifest.error());
  std::optional<manifest::Record> record;
  if (const auto it = manifest->apps.find(std::string(app.id)); it != manifest->apps.end()) record = it->second;
  // The app's record was copied out above because the manifest is moved away here. Storing comes
  // before the missing-record test, so the install records are refreshed even when this app has no
  // entry.
  store_nightly_manifest(jobs, records, std::move(*manifest));
  if (!record) return nightly_profile::failed(NightlyKind::Unavailable, std::string(NOTHING_RECORDED));
  // The lease moves into the result, so it lasts as long as the caller keeps the record.
  return NightlyWorkerRecord{std::move(*lease), std::move(*record), *os, arch};
}

nightly_profile::Result<NightlyWorkerRecord> nightly_worker_record(const Job& job) {
  const JobServices& s = job.guard.services();
  const Settings& settings = s.apps.settings;
  return nightly_worker_record(*job.app, s.jobs, s.apps.records, settings.paths, settings.platform.os,
                               settings.platform.arch);
}

// Works from the manifest it is given and takes no lease. An app without an entry and a copy whose
// ownership fails both give none, so a caller that needs the reason must ask `owned_installation`
// itself.
std::optional<Installed> nightly_owned_copy(const TovrinApp& app, const Settings& settings,
                                            const manifest::Manifest& manifest) {
  const auto it = manifest.apps.find(std::string(app.id));
  if (it == manifest.apps.end()) return std::nullopt;
  const Platform p = settings.platform;
  auto owned = nightly::owned_installation(app, it->second, settings.paths, p.os, p.arch, nightly_home());
  if (!owned) return std::nullopt;
  return std::move(*owned);
}

// Work other than an uninstall or an open is reported as an install.
protocol::NightlyJob nightly_action(const Work& work) {
  if (std::holds_alternative<work::Uninstall>(work.value)) return protocol::NightlyJob::Uninstall;
  if (std::holds_alternative<work::Open>(work.value)) return protocol::NightlyJob::Launch;
  return protocol::NightlyJob::Install;
}

}  // namespace palevo_launcher_native::backend::developer_channel
