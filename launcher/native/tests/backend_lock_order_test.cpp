#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "backend/lock_rank.hpp"
#include "backend_fixture.hpp"
#include "main_channel/asked_apps.hpp"

namespace backend_lock_order_test {

namespace {

using namespace backend_fixture;
using be::LockRank;
using be::RankedMutex;
using be::Shared;

// The violations reported while a test watches, in order.
struct Reports {
  static std::mutex& mutex() {
    static std::mutex m;
    return m;
  }
  static std::vector<std::pair<LockRank, LockRank>>& seen() {
    static std::vector<std::pair<LockRank, LockRank>> v;
    return v;
  }
  static void record(LockRank held, LockRank taken) {
    std::lock_guard lock(mutex());
    seen().emplace_back(held, taken);
  }
  static std::vector<std::pair<LockRank, LockRank>> take() {
    std::lock_guard lock(mutex());
    return std::exchange(seen(), {});
  }
};

struct LockOrder : ::testing::Test {
  void SetUp() override {
#ifdef NDEBUG
    GTEST_SKIP() << "the lock order is checked in debug builds";
#endif
    Reports::take();
    previous = be::lock_order::on_violation(&Reports::record);
  }
  void TearDown() override { be::lock_order::on_violation(previous); }
  be::lock_order::Violation previous = nullptr;
};

// Holds the first lock and takes the second, then lets go of both.
template <LockRank First, LockRank Second>
std::vector<std::pair<LockRank, LockRank>> nest() {
  RankedMutex<First> outer;
  RankedMutex<Second> inner;
  {
    std::lock_guard a(outer);
    std::lock_guard b(inner);
  }
  return Reports::take();
}

using Seen = std::vector<std::pair<LockRank, LockRank>>;

TEST_F(LockOrder, OnlyLaterRanksMayBeTakenUnderALock) {
  // In order: outermost first, any gap allowed.
  EXPECT_EQ((nest<LockRank::JobPartials, LockRank::JobPublication>()), Seen{});
  EXPECT_EQ((nest<LockRank::JobPublication, LockRank::Lookup>()), Seen{});
  EXPECT_EQ((nest<LockRank::Lookup, LockRank::Releases>()), Seen{});
  EXPECT_EQ((nest<LockRank::Detected, LockRank::Releases>()), Seen{});
  EXPECT_EQ((nest<LockRank::Releases, LockRank::Leaf>()), Seen{});
  EXPECT_EQ((nest<LockRank::AgentsWork, LockRank::Leaf>()), Seen{});
  // Out of order, and two of one rank: a leaf is held alone.
  EXPECT_EQ((nest<LockRank::Lookup, LockRank::JobPublication>()), (Seen{{LockRank::Lookup, LockRank::JobPublication}}));
  EXPECT_EQ((nest<LockRank::Releases, LockRank::Detected>()), (Seen{{LockRank::Releases, LockRank::Detected}}));
  EXPECT_EQ((nest<LockRank::Leaf, LockRank::Lookup>()), (Seen{{LockRank::Leaf, LockRank::Lookup}}));
  EXPECT_EQ((nest<LockRank::Leaf, LockRank::Leaf>()), (Seen{{LockRank::Leaf, LockRank::Leaf}}));
  EXPECT_EQ((nest<LockRank::OwnJobs, LockRank::OwnJobs>()), (Seen{{LockRank::OwnJobs, LockRank::OwnJobs}}));
}

TEST_F(LockOrder, TheLatestRankStillHeldDecides) {
  RankedMutex<LockRank::JobPublication> publication;
  RankedMutex<LockRank::Lookup> lookup;
  RankedMutex<LockRank::JobRevisions> revisions;
  publication.lock();
  lookup.lock();
  // Released out of order: the lookup is still held, so the revisions come too late.
  publication.unlock();
  revisions.lock();
  revisions.unlock();
  EXPECT_EQ(Reports::take(), (Seen{{LockRank::Lookup, LockRank::JobRevisions}}));
  lookup.unlock();
  revisions.lock();
  revisions.unlock();
  EXPECT_EQ(Reports::take(), Seen{});
  // A condition variable's wait lets go of the lock and takes it again.
  std::condition_variable_any changed;
  {
    std::unique_lock lock(lookup);
    changed.wait_for(lock, std::chrono::milliseconds(1));
  }
  revisions.lock();
  revisions.unlock();
  EXPECT_EQ(Reports::take(), Seen{});
}

TEST_F(LockOrder, AnotherThreadsLocksDoNotCount) {
  RankedMutex<LockRank::Leaf> leaf;
  std::lock_guard held(leaf);
  std::thread([] {
    RankedMutex<LockRank::JobPartials> outermost;
    std::lock_guard lock(outermost);
  }).join();
  EXPECT_EQ(Reports::take(), Seen{});
}

// The services carry their ranks: what a closure may reach under a service follows from it. Each
// step out of order runs on a back end of its own, so ThreadSanitizer never sees one pair of locks
// taken both ways.
TEST_F(LockOrder, TheServicesClosuresReachOnlyLaterServices) {
  Harness h;
  const auto fresh = [&] { return std::make_unique<be::NativeBackend>(h.settings(nullptr), true); };
  {
    const auto backend = fresh();
    Shared& s = *be::TestProbe::shared(*backend);
    // Under the jobs' publication: the lookup, detected copies, releases and any leaf.
    s.jobs.publishing([&] {
      be::TestProbe::nightly(*backend).lookup.write([&](dc::NightlyView& view) {
        view.enabled = true;
        s.store_detected("lumetto", bundle("1.0.0"));
        s.events.append(proto::Event{ev::CheckStarted{}});
      });
      s.store_latest("lumetto", release_of("lumetto", "1.0.0"));
      (void)s.records.copy();
    });
    // Under the partial downloads' lock the publication may follow.
    s.jobs.with_partials([&] { s.jobs.publishing([] {}); });
    EXPECT_EQ(Reports::take(), Seen{});
  }
  using Step = std::function<void(Shared&, dc::NightlyLookup&)>;
  const std::vector<std::pair<Step, Seen>> out_of_order = {
      {[](Shared& s, dc::NightlyLookup&) { s.jobs.publishing([&] { s.jobs.with_partials([] {}); }); },
       {{LockRank::JobPublication, LockRank::JobPartials}}},
      // The lookup's closures never reach the jobs service, nor the lookup again.
      {[](Shared& s, dc::NightlyLookup& lookup) { lookup.read([&](const dc::NightlyView&) { (void)s.jobs.any(); }); },
       {{LockRank::Lookup, LockRank::OwnJobs}}},
      // A job-free step's closure runs under the process table: no publication there.
      {[](Shared& s, dc::NightlyLookup&) {
         const auto seen = s.jobs.snapshot("lumetto");
         EXPECT_TRUE(s.jobs.while_idle("lumetto", seen.revision, [&] { s.jobs.publishing([] {}); }));
       },
       {{LockRank::ProcessJobs, LockRank::JobPublication}}},
      // The window is woken with no lock held.
      {[](Shared& s, dc::NightlyLookup&) { s.jobs.publishing([&] { s.wake(); }); },
       {{LockRank::JobPublication, LockRank::Wake}}},
      // A leaf's closure is held alone.
      {[](Shared& s, dc::NightlyLookup&) {
         be::main_channel::AskedApps asked;
         asked.record_ask("lumetto", 0);
         (void)asked.due("lumetto", 10, false, [&](std::int64_t) { return s.records.has_record("lumetto"); });
       },
       {{LockRank::Leaf, LockRank::Leaf}}},
  };
  for (const auto& [step, expected] : out_of_order) {
    const auto backend = fresh();
    step(*be::TestProbe::shared(*backend), be::TestProbe::nightly(*backend).lookup);
    EXPECT_EQ(Reports::take(), expected);
  }
}

TEST(LockOrderDeath, ATakenLockOutOfOrderStopsADebugBuild) {
#ifdef NDEBUG
  GTEST_SKIP() << "the lock order is checked in debug builds";
#endif
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        RankedMutex<LockRank::Releases> releases;
        RankedMutex<LockRank::Detected> detected;
        std::lock_guard a(releases);
        std::lock_guard b(detected);
      },
      "a thread holding a releases lock took a detected copies lock");
}

}  // namespace

}  // namespace backend_lock_order_test
