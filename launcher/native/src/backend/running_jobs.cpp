/*
 * Tracks running jobs in two tables, own_ for this object and the lifecycle's, which can also hold
 * jobs that own_ lacks. Locks are taken in one order: publication_, jobs_mutex, mutex_, then
 * revisions_mutex; a method that needs fewer skips some but keeps the order. A job enters both
 * tables in reserve and leaves both in release.
 */
#include "backend/running_jobs.hpp"

#include <algorithm>

namespace palevo_launcher_native::backend {

Reservation RunningJobs::reserve(std::string_view app, std::shared_ptr<Stop> token) {
  const std::string id(app);
  const std::string job = key(app);
  std::lock_guard publication(publication_);
  std::lock_guard life(lifecycle_->jobs_mutex);
  std::lock_guard own(mutex_);
  if (own_.contains(id) || lifecycle_->jobs.contains(job)) return Reservation::Busy;
  // begin_restart sets this flag under the same jobs_mutex, so a job other than the launcher's is
  // either listed in time to hold the restart back or refused here.
  if (lifecycle_->restarting.load()) return Reservation::Restarting;
  if (counts_revisions_) {
    std::lock_guard revisions(lifecycle_->revisions_mutex);
    ++lifecycle_->revisions[job];
  }
  own_[id] = token;
  lifecycle_->jobs[job] = std::move(token);
  return Reservation::Reserved;
}

void RunningJobs::release(std::string_view app, EventQueue& events, std::optional<Event> final) {
  std::lock_guard publication(publication_);
  std::lock_guard life(lifecycle_->jobs_mutex);
  std::lock_guard own(mutex_);
  own_.erase(std::string(app));
  lifecycle_->jobs.erase(key(app));
  events.append(std::move(final));
}

std::uint64_t RunningJobs::revision(std::string_view app) const {
  std::lock_guard lock(lifecycle_->revisions_mutex);
  const auto it = lifecycle_->revisions.find(key(app));
  return it == lifecycle_->revisions.end() ? 0 : it->second;
}

bool RunningJobs::any() const {
  std::lock_guard own(mutex_);
  return !own_.empty();
}

bool RunningJobs::running(std::string_view app) const {
  std::lock_guard own(mutex_);
  return own_.contains(std::string(app));
}

std::vector<std::string> RunningJobs::idle_of(const std::vector<std::string>& apps) const {
  std::vector<std::string> idle;
  std::lock_guard own(mutex_);
  for (const std::string& id : apps) {
    // Duplicates are dropped and the order kept: with b running, the list a, b, a gives just a.
    if (std::find(idle.begin(), idle.end(), id) != idle.end() || own_.contains(id)) continue;
    idle.push_back(id);
  }
  return idle;
}

void RunningJobs::pause(std::string_view app) {
  std::lock_guard own(mutex_);
  const auto it = own_.find(std::string(app));
  // Only a running token is paused, so one in another state keeps it.
  if (it != own_.end() && it->second->state() == Stop::State::Running) it->second->pause();
}

bool RunningJobs::cancel(std::string_view app, std::uint64_t& revision) {
  std::shared_ptr<Stop> token;
  {
    std::lock_guard publication(publication_);
    std::lock_guard life(lifecycle_->jobs_mutex);
    {
      std::lock_guard own(mutex_);
      if (const auto it = own_.find(std::string(app)); it != own_.end()) token = it->second;
    }
    if (const auto it = lifecycle_->jobs.find(key(app)); !token && it != lifecycle_->jobs.end()) token = it->second;
    if (token) token->cancel();
    // Read while jobs_mutex is still held: reserve counts under that lock, so no new job can
    // change the number between the cancel and this read. It is set even when there was nothing to
    // cancel.
    revision = this->revision(app);
  }
  return token != nullptr;
}

RunningJobs::Snapshot RunningJobs::snapshot(std::string_view app) const {
  std::lock_guard life(lifecycle_->jobs_mutex);
  return Snapshot{revision(app), lifecycle_->jobs.contains(key(app))};
}

// Returns the jobs in the way, or nothing once the restart is claimed. The launcher's own job
// doesn't count: with the launcher and x running, only x comes back and the flag isn't set.
std::optional<std::vector<std::string>> RunningJobs::begin_restart(std::string_view launcher_key) {
  std::vector<std::string> keys;
  std::lock_guard life(lifecycle_->jobs_mutex);
  for (const auto& [job, token] : lifecycle_->jobs)
    if (job != launcher_key) keys.push_back(job);
  if (!keys.empty()) return keys;
  lifecycle_->restarting.store(true);
  return std::nullopt;
}

}  // namespace palevo_launcher_native::backend
