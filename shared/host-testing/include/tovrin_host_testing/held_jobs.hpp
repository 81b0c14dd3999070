#pragma once
// A jobs service that starts nothing: each spawned job waits, with its thread's name, until the test
// runs it, so a test decides when background work happens and what the view sees meanwhile.
#include <cstddef>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <tovrin_host/services.hpp>

namespace tovrin_host_testing {

class HeldJobs final : public tovrin_host::Jobs {
 public:
  void spawn(std::string thread_name, tovrin_host::Job job) override {
    const std::lock_guard lock(mutex_);
    names_.push_back(std::move(thread_name));
    if (!dropping_) held_.push_back(std::move(job));
  }

  // Runs the oldest held job; false when none is held.
  bool run_one() {
    tovrin_host::Job job;
    {
      const std::lock_guard lock(mutex_);
      if (held_.empty()) return false;
      job = std::move(held_.front());
      held_.erase(held_.begin());
    }
    job();
    return true;
  }
  // Runs the held jobs oldest first, and the jobs they spawn, until none is held.
  void run_all() {
    while (run_one()) {
    }
  }
  // Runs only the jobs held now; what they spawn stays held.
  void run_held() {
    for (auto& job : take()) job();
  }
  // The held jobs, handed over unrun.
  std::vector<tovrin_host::Job> take() {
    const std::lock_guard lock(mutex_);
    return std::exchange(held_, {});
  }
  // Drops the held jobs unrun (a job may keep alive what the test is about to end).
  void clear() { (void)take(); }

  std::size_t waiting() const {
    const std::lock_guard lock(mutex_);
    return held_.size();
  }
  // The thread names asked for, in order, including those of dropped jobs.
  std::vector<std::string> names() const {
    const std::lock_guard lock(mutex_);
    return names_;
  }
  // From now on spawned jobs are dropped unrun, as a service that cannot start a thread does.
  void drop_new() {
    const std::lock_guard lock(mutex_);
    dropping_ = true;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<tovrin_host::Job> held_;
  std::vector<std::string> names_;
  bool dropping_ = false;
};

}  // namespace tovrin_host_testing
