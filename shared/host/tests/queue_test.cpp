// The job queue on the executor: lanes on the job service up to their limit, in the order flag's
// order, a key's job replacing the one that waits and never running twice at once, results of
// replaced, cancelled, failed and closed-queue jobs, a job run on the owner's thread, and many keyed
// jobs on real threads (also built for ThreadSanitizer).

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "tovrin_host/queue.hpp"
#include "tovrin_host/services.hpp"
#include <tovrin_host_testing/held_jobs.hpp>

namespace queue_test {

namespace {

using namespace tovrin_host::queue;
using Q = JobQueue<std::string, int>;
using Results = std::vector<std::pair<std::string, int>>;

using tovrin_host_testing::HeldJobs;

QueuedJob<int> gives(int value) {
  return [value](const Cancel&) { return value; };
}

Results take_finished(const Q& q) {
  Results out;
  while (auto f = q.take_finished()) out.emplace_back(std::move(f->key), f->result);
  return out;
}

TEST(QueueLanes, LanesStartUpToTheLimitOnTheServiceAndTakeJobsInTheFlagsOrder) {
  for (const auto& [oldest_first, order] :
       {std::pair{true, Results{{"k0", 0}, {"k2", 2}, {"k3", 3}, {"k4", 4}, {"k1", 1}}},
        std::pair{false, Results{{"k0", 0}, {"k4", 4}, {"k3", 3}, {"k2", 2}, {"k1", 1}}}}) {
    SCOPED_TRACE(oldest_first ? "oldest first" : "newest first");
    auto jobs = std::make_shared<HeldJobs>();
    auto woken = std::make_shared<std::atomic<int>>(0);
    Q q(Options{"test-lanes", jobs, [woken] { ++*woken; }, 2, oldest_first});
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(q.submit("k" + std::to_string(i), gives(i)));
    EXPECT_EQ(jobs->names(), (std::vector<std::string>{"test-lanes", "test-lanes"}));
    EXPECT_EQ(q.waiting(), 3U);

    // The first lane goes on with what waits, in the flag's order; the second then finds its own.
    jobs->run_all();
    EXPECT_EQ(take_finished(q), order);
    EXPECT_EQ(woken->load(), 5);
    EXPECT_EQ(q.waiting(), 0U);

    // A later job starts a lane again.
    ASSERT_TRUE(q.submit("again", gives(7)));
    EXPECT_EQ(jobs->waiting(), 1U);
    jobs->run_all();
    EXPECT_EQ(take_finished(q), (Results{{"again", 7}}));
  }
}

TEST(QueueLanes, OneRunningJobPerKeyALaneTheServiceDropsAndAJobRunHere) {
  auto jobs = std::make_shared<HeldJobs>();
  Q q(Options{"test-lanes", jobs, {}, 4, true});
  // A job that, while it runs, has a second job of its key queued: that one waits, then runs.
  ASSERT_TRUE(q.submit("same", [&](const Cancel&) {
    EXPECT_TRUE(q.submit("same", gives(2)));
    EXPECT_FALSE(q.run_one()) << "its key runs";
    return 1;
  }));
  jobs->run_all();
  EXPECT_EQ(take_finished(q), (Results{{"same", 1}, {"same", 2}}));

  // A lane the service drops leaves its job waiting for the next lane.
  jobs->drop_new();
  ASSERT_TRUE(q.submit("lost", gives(3)));
  EXPECT_EQ(q.waiting(), 1U);
  EXPECT_TRUE(take_finished(q).empty());

  // The owner runs it on its own thread.
  ASSERT_TRUE(q.run_one());
  EXPECT_EQ(take_finished(q), (Results{{"lost", 3}}));
  EXPECT_FALSE(q.run_one());
}

TEST(QueueResults, ReplacedCancelledFailedAndClosedJobsLeaveNoResult) {
  auto jobs = std::make_shared<HeldJobs>();
  Q q(Options{"test-lanes", jobs, {}, 1, false});
  // The lane runs "busy"; meanwhile "x" is queued twice and the first is replaced unrun.
  bool first_ran = false;
  Cancel seen;
  ASSERT_TRUE(q.submit("busy", [&](const Cancel& c) {
    seen = c;
    EXPECT_TRUE(q.submit("x", [&](const Cancel&) {
      first_ran = true;
      return 1;
    }));
    EXPECT_TRUE(q.submit("x", gives(2)));
    EXPECT_TRUE(q.submit("fails", [](const Cancel&) -> int { throw std::runtime_error("unreadable"); }));
    // The owner keeps this job no more while it runs: it is asked to stop and its result dropped.
    q.keep([](std::string_view key) { return key != "busy"; });
    return 0;
  }));
  jobs->run_all();
  EXPECT_TRUE(seen && seen->load());
  EXPECT_FALSE(first_ran);
  EXPECT_EQ(take_finished(q), (Results{{"x", 2}}));

  // Closing asks the running job to stop, drops the waiting ones and refuses new ones.
  Cancel closing_seen;
  ASSERT_TRUE(q.submit("closing", [&](const Cancel& c) {
    closing_seen = c;
    EXPECT_TRUE(q.submit("waiting", gives(6)));
    q.close();
    return 5;
  }));
  jobs->run_all();
  EXPECT_TRUE(closing_seen->load());
  EXPECT_FALSE(q.submit("late", gives(7)));
  EXPECT_TRUE(take_finished(q).empty());
  EXPECT_EQ(q.waiting(), 0U);
}

TEST(QueueResults, DroppingTheOwnersHandleClosesTheQueue) {
  auto jobs = std::make_shared<HeldJobs>();
  bool ran = false;
  {
    Q owner(Options{"owned", jobs, {}, 1, true});
    ASSERT_TRUE(owner.submit("a", [&](const Cancel&) {
      ran = true;
      return 1;
    }));
    ASSERT_TRUE(owner.submit("b", [&](const Cancel&) {
      ran = true;
      return 2;
    }));
    // The held lane outlives the queue.
    EXPECT_EQ(jobs->waiting(), 1U);
  }
  jobs->run_all();
  EXPECT_FALSE(ran);
  EXPECT_EQ(jobs->waiting(), 0U);
}

TEST(QueueThreads, ManyKeyedJobsOnRealLanesNeverRunAKeyTwiceAtOnce) {
  constexpr int JOBS = 300;
  constexpr int KEYS = 7;
  // Lanes end on detached threads, possibly after the test: what they touch outlives it.
  struct Seen {
    std::mutex m;
    std::condition_variable posted;
    std::map<std::string, int> active;
    int overlaps = 0;
    int wakes = 0;
  };
  auto seen = std::make_shared<Seen>();
  const auto q = std::make_shared<Q>(Options{"test-threads", std::make_shared<tovrin_host::ThreadJobs>(),
                                             [seen] {
                                               std::lock_guard lock(seen->m);
                                               ++seen->wakes;
                                               seen->posted.notify_all();
                                             },
                                             4, false});
  for (int i = 0; i < JOBS; ++i) {
    const std::string key = "k" + std::to_string(i % KEYS);
    ASSERT_TRUE(q->submit(key, [seen, key, i](const Cancel&) {
      {
        std::lock_guard lock(seen->m);
        if (++seen->active[key] > 1) ++seen->overlaps;
      }
      std::this_thread::yield();
      {
        std::lock_guard lock(seen->m);
        --seen->active[key];
      }
      return i;
    }));
  }
  // Replacing waiting jobs means fewer results than submissions, but the last of each key runs: its
  // result is what the test waits for, as each result is posted.
  std::map<std::string, int> last;
  std::size_t results = 0;
  const auto all_last = [&] {
    while (auto f = q->take_finished()) {
      ++results;
      last[f->key] = std::max(last[f->key], f->result);
    }
    for (int k = 0; k < KEYS; ++k) {
      if (last["k" + std::to_string(k)] < JOBS - KEYS) return false;
    }
    return true;
  };
  std::unique_lock lock(seen->m);
  ASSERT_TRUE(seen->posted.wait_for(lock, std::chrono::seconds(120), all_last))
      << "the last job of every key gave its result";
  EXPECT_EQ(seen->overlaps, 0);
  EXPECT_GE(results, static_cast<std::size_t>(KEYS));
  EXPECT_LE(results, static_cast<std::size_t>(JOBS));
  // A result is posted once its job has ended, so wakes may still follow the last result taken.
  EXPECT_LE(static_cast<std::size_t>(seen->wakes), results);
}

}  // namespace

}  // namespace queue_test
