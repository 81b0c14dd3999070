// The developer-builds check: which lookups are due, and the worker that answers them from the
// signed catalog.

#include "backend/shared.hpp"

namespace palevo_launcher_native::backend {

void NightlyCheckLease::release() {
  if (!shared_) return;
  const std::shared_ptr<Shared> shared = std::exchange(shared_, nullptr);
  {
    std::lock_guard lock(shared->lookup_mutex);
    shared->lookup.cycle_open = false;
    shared->lookup.cycle.clear();
  }
  shared->check_running.store(false);
}

void check_nightly_at(const std::shared_ptr<Shared>&, bool, std::int64_t) {}

void run_nightly_check(NightlyCheckTask) {}

}  // namespace palevo_launcher_native::backend
