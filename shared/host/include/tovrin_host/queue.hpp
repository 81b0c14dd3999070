#pragma once
// A shared queue of keyed, prioritised, cancellable jobs that run on lanes of the host job service.
// A lane runs one job at a time and goes on with the next while one waits; at most `lane_limit`
// lanes run at once, and a key never runs twice at once. Results wait, oldest first, until the
// owner takes them.
//
// Locking: all state sits under the queue's one mutex. Jobs, the waker and the job service are
// called with it released, and jobs dropped unrun are destroyed after it is released. Owners that
// keep their own lock (the document-face registry) take theirs first, then the queue's.

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tovrin_host/services.hpp"

namespace tovrin_host::queue {

// Set by the owner to ask a running job to stop; the job reads it when it can.
using Cancel = std::shared_ptr<std::atomic<bool>>;

template <class R>
using QueuedJob = std::move_only_function<R(const Cancel&)>;

template <class K, class R>
struct Queued {
  QueuedJob<R> job;
  K key;
  std::uint64_t sequence = 0;
  std::uint32_t priority = 0;
};

template <class K>
struct Running {
  Cancel cancel;
  std::thread::id thread;
  std::uint64_t sequence = 0;
  K key;
  std::uint32_t priority = 0;
};

template <class K, class R>
struct Finished {
  K key;
  R result;
};

template <class K, class R>
struct Started {
  Cancel cancel;
  QueuedJob<R> job;
  std::uint64_t sequence = 0;
};

template <class K, class R>
struct State {
  std::vector<Queued<K, R>> waiting{};
  std::vector<Running<K>> running{};
  std::deque<Finished<K, R>> finished{};
  std::uint64_t next_sequence = 0;
  bool closed = false;
  // Set: among equal priorities the oldest runs first; clear: the newest.
  bool oldest_first = true;
  std::size_t lanes = 0;
  std::size_t lane_limit = 1;

  // The waiting job to run next: not running under its key, highest priority, then by sequence.
  std::optional<std::size_t> best() const {
    std::optional<std::size_t> chosen;
    for (std::size_t i = 0; i < waiting.size(); ++i) {
      const auto& q = waiting[i];
      const bool busy = std::any_of(running.begin(), running.end(), [&](const Running<K>& r) { return r.key == q.key; });
      if (busy) continue;
      if (!chosen) {
        chosen = i;
        continue;
      }
      const auto& c = waiting[*chosen];
      if (q.priority != c.priority) {
        if (q.priority > c.priority) chosen = i;
      } else if (oldest_first ? q.sequence < c.sequence : q.sequence > c.sequence) {
        chosen = i;
      }
    }
    return chosen;
  }

  // Moves the best waiting job into the running list with a fresh cancellation flag.
  std::optional<Started<K, R>> start_best() {
    const auto at = best();
    if (!at) return std::nullopt;
    Queued<K, R> q = std::move(waiting[*at]);
    if (*at + 1 != waiting.size()) waiting[*at] = std::move(waiting.back());
    waiting.pop_back();
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    running.push_back(Running<K>{cancel, std::this_thread::get_id(), q.sequence, q.key, q.priority});
    return Started<K, R>{std::move(cancel), std::move(q.job), q.sequence};
  }

  // Removes the waiting jobs with the key; they are handed back to be dropped outside the lock.
  std::vector<Queued<K, R>> take_waiting(const K& key) {
    std::vector<Queued<K, R>> out;
    for (std::size_t i = 0; i < waiting.size();) {
      if (waiting[i].key == key) {
        out.push_back(std::move(waiting[i]));
        waiting.erase(waiting.begin() + static_cast<std::ptrdiff_t>(i));
      } else {
        ++i;
      }
    }
    return out;
  }
};

struct Options {
  // The name lanes run under on the job service.
  std::string name;
  std::shared_ptr<Jobs> jobs;
  // Called after a result was queued, from the lane's thread.
  std::function<void()> waker{};
  std::size_t lane_limit = 1;
  bool oldest_first = true;
};

template <class K, class R>
class Shared : public std::enable_shared_from_this<Shared<K, R>> {
 public:
  using StateT = State<K, R>;

  static std::shared_ptr<Shared> make(Options options) {
    return std::shared_ptr<Shared>(new Shared(std::move(options)));
  }

  const std::string& name() const { return name_; }

  // Runs `f` on the state under the queue's lock.
  template <class F>
  decltype(auto) with_state(F&& f) {
    std::lock_guard lock(mutex_);
    return f(state_);
  }

  // Queues the job in place of any waiting job with the same key and starts a lane if one is free;
  // false when the queue is closed, which drops the job.
  bool submit(K key, QueuedJob<R> job, std::uint32_t priority) {
    std::vector<Queued<K, R>> dropped;
    bool accepted = false;
    {
      std::lock_guard lock(mutex_);
      if (!state_.closed) {
        dropped = state_.take_waiting(key);
        state_.waiting.push_back(Queued<K, R>{std::move(job), std::move(key), state_.next_sequence++, priority});
        accepted = true;
      }
    }
    dropped.clear();
    job = nullptr;
    if (accepted) spawn_lane_if_free();
    return accepted;
  }

  void spawn_lane_if_free() {
    {
      std::lock_guard lock(mutex_);
      if (state_.closed || state_.lanes >= state_.lane_limit || !state_.best()) return;
      ++state_.lanes;
    }
    submit_lane();
  }

  // Drops every waiting job unrun and asks every running job to stop; no job is accepted after.
  void close() {
    std::vector<Queued<K, R>> dropped;
    {
      std::lock_guard lock(mutex_);
      state_.closed = true;
      dropped = std::move(state_.waiting);
      state_.waiting.clear();
      for (auto& r : state_.running) r.cancel->store(true);
    }
    changed_.notify_all();
  }

  bool closed() {
    std::lock_guard lock(mutex_);
    return state_.closed;
  }

  // Blocks until `done(state)` holds; checked after every job and lane change.
  template <class P>
  void wait_until(P&& done) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return done(std::as_const(state_)); });
  }

  // The lane body: runs jobs while one qualifies, one per submission to the job service.
  void spawn_lane() {
    std::optional<Started<K, R>> started;
    {
      std::lock_guard lock(mutex_);
      if (!state_.closed) started = state_.start_best();
      if (!started) {
        --state_.lanes;
      }
    }
    if (!started) {
      changed_.notify_all();
      return;
    }
    if (run(std::move(*started), true)) submit_lane();
  }

  // Runs a started job and records its result. In lane mode, true when the lane should go on;
  // otherwise the lane is counted down. Outside lane mode, false.
  bool run(Started<K, R> started, bool lane) {
    std::optional<R> result;
    try {
      result.emplace(started.job(started.cancel));
    } catch (...) {
      // A failed job ends without a result; its owner sees the key unanswered.
    }
    started.job = nullptr;
    bool appended = false;
    bool go_on = false;
    {
      std::lock_guard lock(mutex_);
      auto it = std::find_if(state_.running.begin(), state_.running.end(),
                             [&](const Running<K>& r) { return r.sequence == started.sequence; });
      if (it != state_.running.end()) {
        if (result && !started.cancel->load() && !state_.closed) {
          state_.finished.push_back(Finished<K, R>{std::move(it->key), std::move(*result)});
          appended = true;
        }
        state_.running.erase(it);
      }
      if (lane) {
        go_on = !state_.closed && state_.best().has_value();
        if (!go_on) --state_.lanes;
      }
    }
    changed_.notify_all();
    if (appended && waker_) waker_();
    return go_on;
  }

 private:
  explicit Shared(Options options)
      : name_(std::move(options.name)), jobs_(std::move(options.jobs)), waker_(std::move(options.waker)) {
    state_.lane_limit = std::max<std::size_t>(1, options.lane_limit);
    state_.oldest_first = options.oldest_first;
  }

  // A lane handed to the job service; one the service drops unrun gives its count back.
  class Lane {
   public:
    explicit Lane(std::shared_ptr<Shared> queue) : queue_(std::move(queue)) {}
    Lane(Lane&& other) noexcept : queue_(std::exchange(other.queue_, nullptr)) {}
    Lane& operator=(Lane&&) = delete;
    ~Lane() {
      if (queue_) queue_->lane_lost();
    }
    void operator()() {
      auto queue = std::exchange(queue_, nullptr);
      queue->spawn_lane();
    }

   private:
    std::shared_ptr<Shared> queue_;
  };

  void submit_lane() { jobs_->spawn(name_, Lane(this->shared_from_this())); }

  void lane_lost() {
    {
      std::lock_guard lock(mutex_);
      --state_.lanes;
    }
    changed_.notify_all();
  }

  std::string name_;
  std::shared_ptr<Jobs> jobs_;
  std::function<void()> waker_;
  std::mutex mutex_;
  std::condition_variable changed_;
  StateT state_{};
};

// The owner's handle: dropping it closes the queue (lanes that still run hold the shared part).
template <class K, class R>
class JobQueue {
 public:
  explicit JobQueue(Options options) : shared_(Shared<K, R>::make(std::move(options))) {}
  JobQueue(const JobQueue&) = delete;
  JobQueue& operator=(const JobQueue&) = delete;
  ~JobQueue() { shared_->close(); }

  const std::shared_ptr<Shared<K, R>>& shared() const { return shared_; }
  Shared<K, R>& operator*() const { return *shared_; }
  Shared<K, R>* operator->() const { return shared_.get(); }

 private:
  std::shared_ptr<Shared<K, R>> shared_;
};

}  // namespace tovrin_host::queue
