#pragma once
// What the developer channel's jobs share: the app's owned copy read under its lease, the install
// records that follow the manifest a lease reads, and the names and folders each job is told by.

#include <filesystem>
#include <optional>
#include <string_view>

#include "backend/jobs.hpp"
#include "nightly/transaction.hpp"
#include "nightly/unix.hpp"
#include "palevo_launcher_native/manifest/manifest.hpp"
#include "palevo_launcher_native/nightly/nightly_profile.hpp"

namespace palevo_launcher_native::backend::developer_channel {

inline constexpr std::string_view UNSUPPORTED = "This nightly platform is not supported.";

// The app's owned nightly copy, read under the lease this record holds until it is dropped.
struct NightlyWorkerRecord {
  nightly_transaction::Lease lease;
  manifest::Record record;
  Os os;
  Arch arch;
};

[[nodiscard]] nightly_profile::Result<NightlyWorkerRecord> nightly_worker_record(const TovrinApp& app,
                                                                                 RunningJobs& jobs,
                                                                                 InstallRecords& records,
                                                                                 const paths::Paths& channel,
                                                                                 std::optional<Os> os, Arch arch);
// The job's app's, on the back end's folders and platform.
[[nodiscard]] nightly_profile::Result<NightlyWorkerRecord> nightly_worker_record(const Job& job);

// The back end's install records follow the last manifest read or written under a lease.
void store_nightly_manifest(RunningJobs& jobs, InstallRecords& records, manifest::Manifest manifest);
// Reads the manifest under the lease into the install records.
nightly_profile::Result<void> refresh_nightly_manifest(const JobServices& services,
                                                       const nightly_transaction::Lease& lease);

// The profile adapter, or the sentence that there is none.
nightly_profile::Result<nightly_profile::Adapter> nightly_adapter(const TovrinApp& app, Os os, Arch arch);
std::optional<std::filesystem::path> nightly_home();
// The macOS tools a nightly build's signature is checked with.
nightly_unix::Tools nightly_tools(const Settings& settings);
// The app's owned copy as a manifest records it; none when it has none or it can't be confirmed.
std::optional<Installed> nightly_owned_copy(const TovrinApp& app, const Settings& settings,
                                            const manifest::Manifest& manifest);

// What the window calls the job in a nightly event.
protocol::NightlyJob nightly_action(const Work& work);

}  // namespace palevo_launcher_native::backend::developer_channel
