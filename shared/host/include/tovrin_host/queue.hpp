#pragma once
// The host's job queue: keyed jobs whose results wait, oldest first, until the owner takes them. Its
// jobs are the keyed tasks of one queue of the toolkit's executor (gui/work.hpp), whose lanes run on
// the host job service: the executor keeps the queue's order and lane limit, a key's new job takes
// the place of the one that waits (or that a lane has yet to start) and never runs while one of its
// key runs, and a job its owner keeps no more is dropped, or asked to stop through its `Cancel`.
//
// Locking: the results sit under a lock of their own, never held while the executor's is taken; the
// `wanted` of `keep` is called under the executor's. Owners that keep their own lock (the texture
// loader's pools) take theirs first.

#include <gui/work.hpp>

#include <cstddef>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "tovrin_host/services.hpp"

namespace tovrin_host::queue {

// Set by the owner to ask a running job to stop; the job reads it when it can.
using Cancel = gui::work::Cancel;

template <class R>
using QueuedJob = std::move_only_function<R(const Cancel&)>;

template <class K, class R>
struct Finished {
  K key;
  R result;
};

struct Options {
  // The name lanes run under on the job service.
  std::string name;
  // Where lanes run; threads of their own when none.
  std::shared_ptr<Jobs> jobs;
  // Called once a job whose result was queued has ended, from the lane's thread.
  std::function<void()> waker{};
  std::size_t lane_limit = 1;
  // Set: the oldest waiting job runs first; clear: the newest.
  bool oldest_first = true;
};

namespace queue_detail {

// A key as the executor holds it: a text as it is, an integer as its bytes.
template <class K>
std::string key_text(const K& key) {
  if constexpr (std::is_integral_v<K>) {
    return std::string(reinterpret_cast<const char*>(&key), sizeof key);
  } else {
    return std::string(key);
  }
}

// What `keep` hands its `wanted`: the integer back, or a view of the text.
template <class K>
using KeyView = std::conditional_t<std::is_integral_v<K>, K, std::string_view>;

template <class K>
KeyView<K> key_view(std::string_view held) {
  if constexpr (std::is_integral_v<K>) {
    K key{};
    if (held.size() == sizeof key) std::memcpy(&key, held.data(), sizeof key);
    return key;
  } else {
    return held;
  }
}

}  // namespace queue_detail

template <class K, class R>
class JobQueue {
 public:
  using KeyView = queue_detail::KeyView<K>;

  explicit JobQueue(Options options)
      : jobs_(std::move(options.jobs)),
        executor_(std::make_shared<gui::work::Executor>(gui::work::Executor::Options{
            .spawn = jobs_ ? lanes_on(jobs_) : gui::work::Spawn{}, .waker = std::move(options.waker)})),
        results_(std::make_shared<Results>()),
        queue_(executor_->queue(
            {.name = std::move(options.name),
             .limit = options.lane_limit,
             .order = options.oldest_first ? gui::work::Order::OldestFirst : gui::work::Order::NewestFirst})) {}
  JobQueue(const JobQueue&) = delete;
  JobQueue& operator=(const JobQueue&) = delete;
  // Lanes that still run go on to their end; their results are not kept.
  ~JobQueue() { close(); }

  // Queues the job in place of the key's waiting one and starts a lane when one is free; false,
  // dropping the job, once the queue is closed.
  bool submit(const K& key, QueuedJob<R> job) const {
    {
      std::lock_guard lock(results_->mutex);
      if (results_->closed) return false;
    }
    return queue_.submit(queue_detail::key_text(key), Task{results_, executor_, key, std::move(job)});
  }

  // Keeps the jobs whose key `wanted(KeyView)` holds: the others that wait are dropped unrun, those
  // running asked to stop (their results are not kept).
  template <class Wanted>
  void keep(Wanted&& wanted) const {
    queue_.keep([&](std::string_view held) { return static_cast<bool>(wanted(queue_detail::key_view<K>(held))); });
  }

  // Runs on the calling thread the next job that no lane has started, as a lane would; false when
  // none is due. For an owner without lanes, a job at a time.
  bool run_one() const { return queue_.run_one(); }

  // The oldest result not taken yet.
  std::optional<Finished<K, R>> take_finished() const {
    std::lock_guard lock(results_->mutex);
    if (results_->finished.empty()) return std::nullopt;
    std::optional<Finished<K, R>> out(std::move(results_->finished.front()));
    results_->finished.pop_front();
    return out;
  }

  // Drops every waiting job unrun and asks every running one to stop; no job is taken, and no result
  // kept, after.
  void close() const {
    {
      std::lock_guard lock(results_->mutex);
      if (std::exchange(results_->closed, true)) return;
    }
    queue_.keep([](std::string_view) { return false; });
  }

  // Jobs queued and not started.
  std::size_t waiting() const { return queue_.waiting(); }

 private:
  struct Results {
    std::mutex mutex;
    std::deque<Finished<K, R>> finished;
    bool closed = false;
  };

  // A job as the executor runs it: a result it gives goes where the owner takes it, and is posted,
  // unless it was asked to stop or the queue closed meanwhile. A job that throws gives none.
  struct Task {
    std::shared_ptr<Results> results;
    std::shared_ptr<gui::work::Executor> executor;
    K key;
    QueuedJob<R> job;

    void operator()(const Cancel& cancel) {
      std::optional<R> result;
      try {
        result.emplace(job(cancel));
      } catch (...) {
        // A failed job ends without a result; its owner sees the key unanswered.
      }
      job = nullptr;
      if (!result || cancel->load()) return;
      {
        std::lock_guard lock(results->mutex);
        if (results->closed) return;
        results->finished.push_back(Finished<K, R>{std::move(key), std::move(*result)});
      }
      executor->post();
    }
  };

  // Held weakly: a job service that holds lanes (a test's) would hold the executor they share.
  static gui::work::Spawn lanes_on(const std::shared_ptr<Jobs>& jobs) {
    return [service = std::weak_ptr<Jobs>(jobs)](std::string_view name, gui::work::Lane lane) {
      if (const auto held = service.lock()) held->spawn(std::string(name), std::move(lane));
    };
  }

  // The job service the lanes go to, kept for as long as the queue.
  std::shared_ptr<Jobs> jobs_;
  std::shared_ptr<gui::work::Executor> executor_;
  std::shared_ptr<Results> results_;
  gui::work::Queue queue_;
};

}  // namespace tovrin_host::queue
