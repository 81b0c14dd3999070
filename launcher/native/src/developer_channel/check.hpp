#pragma once
// The check, asked for or automatic: the driver that carries one check through its stages — the
// schedule and the status on the command's thread, then on a worker of its own the fetch of the
// signed catalog, and for each due app the select and publish stages and the reports after.

#include <cstdint>
#include <utility>

#include "developer_channel/state.hpp"
#include "developer_channel/task.hpp"

namespace palevo_launcher_native::backend::developer_channel {

// The check worker holds a lease on the services it reads, as the main channel's jobs do (backend/jobs.hpp):
// the channel's lookup, the catalog pacing, the releases, copies and records, and the jobs service and
// the events it publishes through.

// Held by the check worker from its first step: when it goes, the check is over.
class NightlyCheckLease {
 public:
  explicit NightlyCheckLease(NightlyLease services) : services_(std::move(services)) {}
  NightlyCheckLease(NightlyCheckLease&& other) noexcept = default;
  NightlyCheckLease& operator=(NightlyCheckLease&&) = delete;
  ~NightlyCheckLease() { release(); }
  void release();

 private:
  NightlyLease services_;
};

// Decides which lookups are due and starts the worker on them; never makes a request itself.
void check_nightly_at(const NightlyLease& services, bool manual, std::int64_t now);
void run_nightly_check(NightlyCheckTask task);

}  // namespace palevo_launcher_native::backend::developer_channel
