/*
 * Builds the state a back end shares and carries out its small operations, most of which pass
 * straight to the service that owns the data. The constructor fills the gaps in the settings, so
 * later calls find a clock, a spawner and a wake callback in place. Events take one path: they are
 * appended to the queue first and the window is woken afterwards. Tasks go through the spawner
 * with a count attached, which lets a caller wait for them to end. A job's guard closes the path
 * by releasing the job and publishing its last event.
 */
#include "backend/shared.hpp"

#include <chrono>
#include <thread>

#include <tovrin_log/log.hpp>

namespace palevo_launcher_native::backend {

namespace {

std::int64_t system_now() { return protocol::unix_now(); }

std::int64_t steady_seconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

// Members are built in the order the header declares them, not the order listed here: `lifecycle`
// must exist before `jobs` reads it, and `workers` comes last because it refers to the others. The
// defaults in the body are set later still, which is why the throttle's load needs its own
// fallback for a missing clock.
Shared::Shared(Settings s, const ChannelPlans& channel_plans, std::shared_ptr<ProcessLifecycle> life)
    : settings(std::move(s)),
      nightly_channel(channel_plans.nightly_channel),
      plans(&channel_plans),
      lifecycle(life ? std::move(life) : std::make_shared<ProcessLifecycle>()),
      jobs(lifecycle, plans->job_key_prefix, plans->counts_job_revisions),
      catalog_pacing(feed_throttle::FeedThrottle::load(settings.paths.cache / "feed-throttle.json",
                                                       settings.clock ? settings.clock() : system_now())),
      records(settings.paths.data / "installed.json"),
      workers{{{*plans, settings, options, releases, detected, records, kinds_cache}, jobs, events, tasks},
              runs,
              catalog_pacing} {
  if (!settings.clock) settings.clock = system_now;
  // A code host passed in by the caller is kept. Without a client none can be made, so the member
  // may stay empty.
  if (settings.client && !settings.code_host) settings.code_host = github_api::Api::create(*settings.client);
  // The steady clock is not moved by changes to the system's time, so it suits measuring ages; its
  // value means nothing as a date.
  if (!settings.monotonic_seconds) settings.monotonic_seconds = steady_seconds;
  if (!settings.wake) settings.wake = [] {};
  if (settings.screenshot_primary.empty()) settings.screenshot_primary = PALEVO_SCREENSHOT_PRIMARY;
  if (settings.screenshot_fallback.empty()) settings.screenshot_fallback = PALEVO_SCREENSHOT_FALLBACK;
  if (!settings.spawn) {
    // Each task gets a detached thread that nobody joins, so `TaskCount` is the means of waiting
    // for it. `std::thread` throws `std::system_error` when no thread can be started; the task
    // then never runs, and its count ends as the closure is destroyed.
    settings.spawn = [](std::function<void()> task) {
      try {
        std::thread(std::move(task)).detach();
      } catch (const std::system_error&) {
        tovrin_log::fatal(LOG_TARGET, "failed to spawn thread");
      }
    };
  }
}

std::string Shared::job_key(std::string_view app) const { return jobs.key(app); }

Reservation Shared::reserve_job(std::string_view app, std::shared_ptr<Stop> token) {
  return jobs.reserve(app, std::move(token));
}

std::uint64_t Shared::job_revision(std::string_view app) { return jobs.revision(app); }

void JobServices::emit(Event event) const {
  events.append(std::move(event));
  wake();
}

// Both events go in through one append, and a single wake covers them.
void JobServices::emit_all(std::optional<Event> first, Event second) const {
  events.append(std::move(first), std::move(second));
  wake();
}

void Shared::store_latest(std::string_view app, const Release& release) { releases.store_latest(app, release); }

void Shared::forget_latest(std::string_view app) { releases.forget_latest(app); }

void Shared::store_detected(std::string_view app, std::optional<Installed> installed) {
  detected.store(app, std::move(installed), releases);
}

bool Shared::has_copy(const TovrinApp& app) const { return detected.has(app.id); }

void Shared::invalidate_download_size(std::string_view app) { releases.invalidate_size(app); }

void Shared::invalidate_all_download_sizes() { releases.invalidate_all_sizes(); }

std::int64_t Shared::now() const { return settings.clock(); }

std::optional<Installed> Shared::detected_copy(std::string_view app) const {
  return detected.copy_of(app);
}

std::optional<Release> Shared::latest_copy(std::string_view app) const { return releases.latest(app); }

std::shared_ptr<void> TaskCount::enter() const {
  {
    std::lock_guard lock(state_->mutex);
    ++state_->running;
  }
  // A `shared_ptr` runs its deleter even for a null pointer, so the token needs no object: copies
  // share one count, which drops when the last copy goes. The deleter holds the state itself, so
  // it still works after the `TaskCount` is gone.
  return std::shared_ptr<void>(nullptr, [state = state_](void*) {
    {
      std::lock_guard lock(state->mutex);
      --state->running;
    }
    // Notified after the lock is released, so a woken waiter does not run straight into a held
    // mutex.
    state->changed.notify_all();
  });
}

// True once the count is zero, false if tasks remain at the limit. The count is checked before any
// waiting, so a limit of 0 with nothing running returns true at once.
bool TaskCount::wait_idle(std::chrono::milliseconds limit) const {
  std::unique_lock lock(state_->mutex);
  return state_->changed.wait_for(lock, limit, [&] { return state_->running == 0; });
}

// The count is entered before the spawner is called, so `wait_idle` sees a task whose thread has
// not started yet. The token is a `shared_ptr` because `std::function` needs a copyable closure.
void JobServices::spawn(std::function<void()> task) const {
  // The task's count ends when it ends, or when the spawner drops it without running it.
  apps.settings.spawn([task = std::move(task), counted = tasks.enter()] { task(); });
}

JobGuard::~JobGuard() {
  // Moving a guard leaves its lease null, so of a chain of moved guards only the last one releases
  // the job.
  if (!services_) return;
  const JobServices& s = *services_;
  const bool final = final_event_.has_value();
  s.jobs.release(app_, s.events, std::move(final_event_));
  // The wake waits until `release` has returned and its locks are free. A job without a final
  // event has queued nothing here, so the window is left alone.
  if (final) s.wake();
}

}  // namespace palevo_launcher_native::backend
