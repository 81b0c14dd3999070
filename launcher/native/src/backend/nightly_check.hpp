#pragma once
// The developer-builds check: which lookups are due, and the worker that makes them.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backend/shared.hpp"

namespace palevo_launcher_native::backend {

// The check worker holds the whole back end while it runs, as the main channel's does (jobs.hpp):
// it reads the lookup, the catalog pacing, the releases, copies and records, and publishes through
// the jobs service and the events.

// Held by the check worker from its first step: when it goes, the check is over.
class NightlyCheckLease {
 public:
  explicit NightlyCheckLease(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
  NightlyCheckLease(NightlyCheckLease&& other) noexcept = default;
  NightlyCheckLease& operator=(NightlyCheckLease&&) = delete;
  ~NightlyCheckLease() { release(); }
  void release();

 private:
  std::shared_ptr<Shared> shared_;
};

// What the check hands to its worker.
struct NightlyCheckTask {
  paths::Paths paths;
  std::optional<http::Http> client;
  std::shared_ptr<Shared> shared;
  std::string notice_app;
  std::uint64_t generation = 0;
  std::int64_t now = 0;
  Platform platform;
  std::vector<TovrinApp> apps;
  std::vector<std::string> due;
};

// Decides which lookups are due and starts the worker on them; never makes a request itself.
void check_nightly_at(const std::shared_ptr<Shared>& shared, bool manual, std::int64_t now);
void run_nightly_check(NightlyCheckTask task);

}  // namespace palevo_launcher_native::backend
