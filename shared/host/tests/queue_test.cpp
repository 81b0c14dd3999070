// The job queue: which waiting job runs next, replacing a waiting job of the same key, results of
// cancelled, failed and closed-queue jobs, lanes counting up to their limit and back down, and
// many keyed jobs on real threads (also built for ThreadSanitizer).

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "tovrin_host/queue.hpp"
#include "tovrin_host/services.hpp"
#include <tovrin_host_testing/held_jobs.hpp>

namespace queue_test {

namespace {

using namespace tovrin_host::queue;
using Q = Shared<std::string, int>;
using S = State<std::string, int>;

using tovrin_host_testing::HeldJobs;

QueuedJob<int> gives(int value) {
  return [value](const Cancel&) { return value; };
}

Queued<std::string, int> waiting(std::string key, std::uint64_t sequence, std::uint32_t priority) {
  return {gives(0), std::move(key), sequence, priority};
}

std::shared_ptr<Q> held_queue(const std::shared_ptr<HeldJobs>& jobs, std::size_t lanes, bool oldest_first,
                              std::atomic<int>* woken = nullptr) {
  Options o{"test-lanes", jobs, {}, lanes, oldest_first};
  if (woken) o.waker = [woken] { ++*woken; };
  return Q::make(std::move(o));
}

std::vector<std::pair<std::string, int>> take_finished(Q& q) {
  return q.with_state([](S& s) {
    std::vector<std::pair<std::string, int>> out;
    for (auto& f : s.finished) out.emplace_back(f.key, f.result);
    s.finished.clear();
    return out;
  });
}

TEST(QueueBest, PriorityThenSequenceByTheOrderFlagSkippingRunningKeys) {
  struct Case {
    const char* what;
    bool oldest_first;
    std::vector<std::tuple<std::string, std::uint64_t, std::uint32_t>> jobs;
    std::vector<std::string> running;
    std::optional<std::size_t> expected;
  };
  const std::vector<Case> cases = {
      {"highest priority", true, {{"a", 0, 10}, {"b", 1, 300}, {"c", 2, 20}}, {}, 1},
      {"priority compares unsigned", true, {{"a", 0, 0x7FFFFFFF}, {"b", 1, 0x80000000}}, {}, 1},
      {"oldest among equals", true, {{"a", 5, 300}, {"b", 2, 300}, {"c", 9, 300}}, {}, 1},
      {"newest among equals", false, {{"a", 5, 300}, {"b", 2, 300}, {"c", 9, 300}}, {}, 2},
      {"running key skipped", false, {{"a", 5, 300}, {"b", 2, 300}, {"c", 9, 300}}, {"c"}, 0},
      {"all keys running", true, {{"a", 0, 1}}, {"a"}, std::nullopt},
      {"nothing waits", true, {}, {}, std::nullopt},
  };
  for (const auto& c : cases) {
    S s;
    s.oldest_first = c.oldest_first;
    for (const auto& [key, seq, prio] : c.jobs) s.waiting.push_back(waiting(key, seq, prio));
    for (const auto& key : c.running) s.running.push_back({std::make_shared<std::atomic<bool>>(false), {}, 99, key, 0});
    EXPECT_EQ(s.best(), c.expected) << c.what;
  }
}

TEST(QueueBest, StartBestMovesTheLastWaitingJobIntoItsPlace) {
  S s;
  s.oldest_first = false;
  for (const auto& [key, seq] : std::vector<std::pair<std::string, std::uint64_t>>{{"a", 0}, {"b", 3}, {"c", 1}}) {
    s.waiting.push_back(waiting(key, seq, 300));
  }
  const auto started = s.start_best();
  ASSERT_TRUE(started);
  EXPECT_EQ(started->sequence, 3U);
  EXPECT_FALSE(started->cancel->load());
  ASSERT_EQ(s.waiting.size(), 2U);
  EXPECT_EQ(s.waiting[0].key, "a");
  EXPECT_EQ(s.waiting[1].key, "c");
  ASSERT_EQ(s.running.size(), 1U);
  EXPECT_EQ(s.running[0].key, "b");
  EXPECT_EQ(s.running[0].thread, std::this_thread::get_id());
  EXPECT_EQ(s.running[0].cancel, started->cancel);
}

TEST(QueueLanes, LanesStartUpToTheLimitGoOnWhileJobsWaitAndCountDown) {
  auto jobs = std::make_shared<HeldJobs>();
  std::atomic<int> woken = 0;
  auto q = held_queue(jobs, 2, false, &woken);
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(q->submit("k" + std::to_string(i), gives(i), 300));
  EXPECT_EQ(jobs->waiting(), 2U);
  EXPECT_EQ(q->with_state([](S& s) { return s.lanes; }), 2U);
  EXPECT_EQ(jobs->names().front(), "test-lanes");

  // Newest first: a lane goes on by handing itself to the job service again.
  ASSERT_TRUE(jobs->run_one());
  EXPECT_EQ(take_finished(*q), (std::vector<std::pair<std::string, int>>{{"k4", 4}}));
  EXPECT_EQ(jobs->waiting(), 2U);
  while (jobs->run_one()) {
  }
  EXPECT_EQ(take_finished(*q), (std::vector<std::pair<std::string, int>>{{"k3", 3}, {"k2", 2}, {"k1", 1}, {"k0", 0}}));
  EXPECT_EQ(q->with_state([](S& s) { return s.lanes; }), 0U);
  EXPECT_EQ(woken.load(), 5);

  // A later job starts a lane again.
  ASSERT_TRUE(q->submit("again", gives(7), 300));
  EXPECT_EQ(q->with_state([](S& s) { return s.lanes; }), 1U);
  while (jobs->run_one()) {
  }
}

TEST(QueueLanes, OneRunningJobPerKeyAndALaneTheServiceDropsIsGivenBack) {
  auto jobs = std::make_shared<HeldJobs>();
  auto q = held_queue(jobs, 4, true);
  std::vector<int> seen;
  // A job that, while it runs, has a second job of its key queued: that one must wait.
  ASSERT_TRUE(q->submit("same",
                        [&](const Cancel&) {
                          EXPECT_TRUE(q->submit("same", gives(2), 300));
                          EXPECT_EQ(q->with_state([](S& s) { return s.best(); }), std::nullopt);
                          return 1;
                        },
                        300));
  while (jobs->run_one()) {
  }
  EXPECT_EQ(take_finished(*q), (std::vector<std::pair<std::string, int>>{{"same", 1}, {"same", 2}}));

  jobs->drop_new();
  ASSERT_TRUE(q->submit("lost", gives(3), 300));
  EXPECT_EQ(q->with_state([](S& s) { return s.lanes; }), 0U);
  EXPECT_EQ(q->with_state([](S& s) { return s.waiting.size(); }), 1U);
}

TEST(QueueResults, ReplacedCancelledFailedAndClosedJobsLeaveNoResult) {
  auto jobs = std::make_shared<HeldJobs>();
  auto q = held_queue(jobs, 1, false);
  // The lane runs "busy"; meanwhile "x" is queued twice and the first is replaced unrun.
  bool first_ran = false;
  Cancel seen;
  ASSERT_TRUE(q->submit("busy",
                        [&](const Cancel& c) {
                          seen = c;
                          EXPECT_TRUE(q->submit("x", [&](const Cancel&) { first_ran = true; return 1; }, 300));
                          EXPECT_TRUE(q->submit("x", gives(2), 300));
                          EXPECT_TRUE(q->submit("fails", [](const Cancel&) -> int { throw std::runtime_error("unreadable"); }, 300));
                          // The owner cancels this job while it runs: its result is dropped.
                          q->with_state([](S& s) { s.running.front().cancel->store(true); });
                          return 0;
                        },
                        300));
  while (jobs->run_one()) {
  }
  EXPECT_TRUE(seen && seen->load());
  EXPECT_FALSE(first_ran);
  EXPECT_EQ(take_finished(*q), (std::vector<std::pair<std::string, int>>{{"x", 2}}));
  EXPECT_EQ(q->with_state([](S& s) { return s.running.size() + s.lanes; }), 0U);

  // Closing cancels the running job, drops the waiting ones and refuses new ones.
  Cancel closing_seen;
  ASSERT_TRUE(q->submit("closing",
                        [&](const Cancel& c) {
                          closing_seen = c;
                          q->close();
                          return 5;
                        },
                        301));
  ASSERT_TRUE(q->submit("waiting", gives(6), 300));
  while (jobs->run_one()) {
  }
  EXPECT_TRUE(closing_seen->load());
  EXPECT_FALSE(q->submit("late", gives(7), 300));
  EXPECT_TRUE(take_finished(*q).empty());
  EXPECT_EQ(q->with_state([](S& s) { return s.waiting.size() + s.running.size() + s.lanes; }), 0U);
}

TEST(QueueResults, DroppingTheOwnersHandleClosesTheQueue) {
  auto jobs = std::make_shared<HeldJobs>();
  bool ran = false;
  {
    JobQueue<std::string, int> owner(Options{"owned", jobs, {}, 1, true});
    ASSERT_TRUE(owner->submit("a", [&](const Cancel&) { ran = true; return 1; }, 1));
    ASSERT_TRUE(owner->submit("b", [&](const Cancel&) { ran = true; return 2; }, 1));
    // The held lane keeps the shared part alive.
    EXPECT_EQ(jobs->waiting(), 1U);
  }
  while (jobs->run_one()) {
  }
  EXPECT_FALSE(ran);
  EXPECT_TRUE((jobs->waiting() == 0));
}

TEST(QueueThreads, ManyKeyedJobsOnRealLanesNeverRunAKeyTwiceAtOnce) {
  auto jobs = std::make_shared<tovrin_host::ThreadJobs>();
  // Lanes end on detached threads, possibly after the test: what they touch outlives it.
  auto woken = std::make_shared<std::atomic<int>>(0);
  auto q = Q::make(Options{"test-threads", jobs, [woken] { ++*woken; }, 4, false});
  std::mutex m;
  std::map<std::string, int> active;
  std::atomic<int> overlaps = 0;
  constexpr int JOBS = 300;
  for (int i = 0; i < JOBS; ++i) {
    const std::string key = "k" + std::to_string(i % 7);
    ASSERT_TRUE(q->submit(
        key,
        [&, key, i](const Cancel&) {
          {
            std::lock_guard lock(m);
            if (++active[key] > 1) ++overlaps;
          }
          std::this_thread::yield();
          {
            std::lock_guard lock(m);
            --active[key];
          }
          return i;
        },
        static_cast<std::uint32_t>(i % 3)));
  }
  q->wait_until([](const S& s) { return s.lanes == 0; });
  EXPECT_EQ(overlaps.load(), 0);
  q->with_state([&](S& s) {
    EXPECT_TRUE(s.waiting.empty());
    EXPECT_TRUE(s.running.empty());
    // Replacing waiting jobs means fewer results than submissions, but the last of each key ran.
    EXPECT_GE(s.finished.size(), 7U);
    EXPECT_LE(s.finished.size(), static_cast<std::size_t>(JOBS));
    EXPECT_LE(static_cast<std::size_t>(woken->load()), s.finished.size());
    std::map<std::string, int> last;
    for (const auto& f : s.finished) last[f.key] = std::max(last[f.key], f.result);
    for (int k = 0; k < 7; ++k) EXPECT_GE(last["k" + std::to_string(k)], JOBS - 7) << k;
  });
}

}  // namespace

}  // namespace queue_test
