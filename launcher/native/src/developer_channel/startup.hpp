#pragma once
// The developer back end's start: what the cached signed catalog lists, replayed without a
// request, and the owned copies detected.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "developer_channel/state.hpp"

namespace palevo_launcher_native::backend::developer_channel {

struct NightlyDetectionSnapshot {
  std::optional<manifest::Record> record;
  std::uint64_t revision = 0;
  bool busy = false;
};
// Installed, not installed (none), or why the owned copy can't be confirmed.
using NightlyDetection = std::expected<std::optional<Installed>, std::string>;
NightlyDetectionSnapshot nightly_detection_snapshot(RunningJobs& jobs, const InstallRecords& records,
                                                    const TovrinApp& app);
// False, publishing nothing, when a job touched the app since the snapshot.
bool publish_nightly_detection_result(const TovrinApp& app, const NightlyDetectionSnapshot& snapshot,
                                      NightlyDetection result, const AppServices& services, RunningJobs& jobs,
                                      EventQueue& events);
// The channel's detection, run by its detection worker (jobs.hpp).
void detect_nightly_records(const JobServices& services);
// What the cached signed catalog lists, replayed at start without a request.
void replay_nightly(const NightlyServices& services);

}  // namespace palevo_launcher_native::backend::developer_channel
