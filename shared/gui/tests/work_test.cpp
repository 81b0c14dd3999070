// The executor for work off the frame: each queue's limit, order and bound of what waits, keyed
// tasks, the one wake of a task that posted (after what it held is gone), closing that drops what
// waits and waits for what runs (but on its own lane), or lets it run, queues that never wait behind
// each other, lanes dropped unrun, an owner that runs its tasks itself, and a context's own executor.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "gui/context.hpp"
#include "gui/work.hpp"

namespace work_test {

namespace {

using gui::work::Executor;
using gui::work::Order;

constexpr auto LIMIT = std::chrono::seconds(60);

// An executor whose lanes are held until the test runs them, on its own thread, and which counts its
// wakes.
struct Held {
  Held() = default;
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;

  std::vector<gui::work::Lane> lanes;
  std::vector<std::string> names;
  std::size_t wakes = 0;
  std::function<void()> on_wake;
  std::shared_ptr<Executor> executor = std::make_shared<Executor>(Executor::Options{
      .spawn =
          [this](std::string_view name, gui::work::Lane lane) {
            names.emplace_back(name);
            lanes.push_back(std::move(lane));
          },
      .waker =
          [this] {
            ++wakes;
            if (on_wake) on_wake();
          },
  });
  std::size_t run() {
    auto now = std::exchange(lanes, {});
    for (auto& lane : now) lane();
    return now.size();
  }
};

// Tells when it goes.
struct Probe {
  std::shared_ptr<bool> gone = std::make_shared<bool>(false);
  ~Probe() { *gone = true; }
};

}  // namespace

// Four tasks on one queue: as many start at once as its limit lets, on a lane each; the rest wait
// and go, in the queue's order, to the lane that ends a task first.
TEST(Work, AQueueRunsAsManyAtOnceAsItsLimitAndTheRestInItsOrder) {
  struct Case {
    Order order;
    std::size_t limit;
    std::vector<int> ran;  // the first lane's tasks, then the second's
  };
  const Case cases[] = {
      {Order::OldestFirst, 1, {0, 1, 2, 3}},
      {Order::NewestFirst, 1, {0, 3, 2, 1}},
      {Order::NewestFirst, 2, {0, 3, 2, 1}},
      {Order::OldestFirst, 2, {0, 2, 3, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "limit " << c.limit
                                    << (c.order == Order::NewestFirst ? ", newest" : ", oldest"));
    Held held;
    const auto queue = held.executor->queue({.name = "checks", .limit = c.limit, .order = c.order});
    std::vector<int> ran;
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(queue.submit([&ran, i] { ran.push_back(i); }));
    EXPECT_EQ(held.lanes.size(), c.limit) << "a lane for each task that starts at once";
    EXPECT_EQ(queue.waiting(), 4 - c.limit);
    EXPECT_EQ(held.names, std::vector<std::string>(c.limit, "checks"));
    EXPECT_EQ(held.run(), c.limit);
    EXPECT_EQ(ran, c.ran);
    EXPECT_EQ(queue.waiting(), 0U);
    EXPECT_EQ(held.wakes, 0U) << "nothing was posted";
  }
}

// A task that posts moves the ready generation on at once; the window is woken once, after the
// task ended and let go of what it held. A post from no task wakes at once.
TEST(Work, APostWakesTheWindowOnceTheTaskLetGoOfWhatItHeld) {
  Held held;
  const auto queue = held.executor->queue({.name = "decodes"});
  const std::uint64_t before = held.executor->ready();
  std::shared_ptr<bool> held_at_wake;
  std::uint64_t seen_in_task = 0;
  std::size_t wakes_in_task = 0;
  EXPECT_TRUE(queue.submit([&, kept = std::make_shared<Probe>()] {
    held_at_wake = kept->gone;
    held.executor->post();
    held.executor->post();
    seen_in_task = held.executor->ready();
    wakes_in_task = held.wakes;
  }));
  bool released_before_wake = false;
  held.on_wake = [&] { released_before_wake = *held_at_wake; };
  EXPECT_EQ(held.run(), 1U);
  EXPECT_EQ(seen_in_task, before + 2);
  EXPECT_EQ(wakes_in_task, 0U) << "no wake while the task runs";
  EXPECT_EQ(held.wakes, 1U) << "one wake for the task";
  EXPECT_TRUE(released_before_wake) << "the task's captures went before the wake";

  EXPECT_TRUE(queue.submit([] {}));
  held.run();
  EXPECT_EQ(held.wakes, 1U) << "a task that posted nothing wakes nothing";
  held.executor->post();
  EXPECT_EQ(held.wakes, 2U);
  EXPECT_EQ(held.executor->ready(), before + 3);
}

// Closing drops the waiting tasks unrun (their captures go then) and waits for the one running; a
// task that closes its own queue does not wait for itself. Tasks handed to a lane that has not
// started yet are dropped with the close, and the lane runs nothing.
TEST(Work, ClosingDropsWhatWaitsAndWaitsForWhatRuns) {
  const auto executor = std::make_shared<Executor>();
  auto queue = executor->queue({.name = "checks"});
  std::promise<void> started;
  std::promise<void> dropped;
  auto dropped_seen = dropped.get_future().share();
  std::atomic<bool> ended = false;
  EXPECT_TRUE(queue.submit([&] {
    started.set_value();
    // Goes on only once the waiting task was dropped, that is, once the close began.
    ASSERT_EQ(dropped_seen.wait_for(LIMIT), std::future_status::ready);
    ended = true;
  }));
  bool second_ran = false;
  // Sets its promise as it goes.
  struct OnDrop {
    explicit OnDrop(std::promise<void>* p) : dropped(p) {}
    OnDrop(OnDrop&& o) noexcept : dropped(std::exchange(o.dropped, nullptr)) {}
    ~OnDrop() {
      if (dropped != nullptr) dropped->set_value();
    }
    std::promise<void>* dropped;
  };
  EXPECT_TRUE(queue.submit([&, on_drop = OnDrop(&dropped)] { second_ran = true; }));
  ASSERT_EQ(started.get_future().wait_for(LIMIT), std::future_status::ready);
  queue.close_and_wait();
  EXPECT_TRUE(ended) << "the running task ended before the close returned";
  EXPECT_FALSE(second_ran);
  EXPECT_FALSE(queue.submit([] {})) << "a closed queue takes nothing";

  // From one of its own tasks.
  auto own = std::make_shared<std::optional<gui::work::Queue>>(executor->queue({.name = "owner"}));
  std::promise<void> closed;
  EXPECT_TRUE((*own)->submit([own, &closed] {
    (*own)->close_and_wait();
    closed.set_value();
  }));
  EXPECT_EQ(closed.get_future().wait_for(LIMIT), std::future_status::ready) << "the task waited for itself";

  // Handed to a lane that has not run yet.
  Held held;
  auto later = held.executor->queue({.name = "later"});
  bool ran = false;
  auto probe = std::make_shared<Probe>();
  const auto gone = probe->gone;
  EXPECT_TRUE(later.submit([&ran, kept = std::move(probe)] { ran = true; }));
  later.close_and_wait();
  EXPECT_TRUE(*gone) << "what the task held went with the close";
  held.run();
  EXPECT_FALSE(ran);
}

// A task that takes long on one queue holds no task of another: each queue starts its own on lanes
// of their own. Were the second queue's task waiting behind the first's, neither would end.
TEST(Work, ATaskOfOneQueueNeverWaitsBehindAnotherQueue) {
  const auto executor = std::make_shared<Executor>();
  const auto slow = executor->queue({.name = "look-up"});
  const auto quick = executor->queue({.name = "checks"});
  std::promise<void> quick_ran;
  auto quick_seen = quick_ran.get_future().share();
  std::promise<bool> slow_ended;
  EXPECT_TRUE(slow.submit([&] { slow_ended.set_value(quick_seen.wait_for(LIMIT) == std::future_status::ready); }));
  EXPECT_TRUE(quick.submit([&] { quick_ran.set_value(); }));
  auto ended = slow_ended.get_future();
  ASSERT_EQ(ended.wait_for(LIMIT), std::future_status::ready);
  EXPECT_TRUE(ended.get());
}

// A lane the spawn drops unrun puts its task back in its place: the next lane runs it in the queue's
// order, oldest first before what was asked after it.
TEST(Work, ATaskOfALaneDroppedUnrunRunsOnTheNextLaneInItsOrder) {
  for (const auto& [order, expected] :
       {std::pair{Order::OldestFirst, std::vector{1, 2}}, std::pair{Order::NewestFirst, std::vector{2, 1}}}) {
    SCOPED_TRACE(order == Order::NewestFirst ? "newest" : "oldest");
    Held held;
    const auto queue = held.executor->queue({.name = "pictures", .order = order});
    std::vector<int> ran;
    EXPECT_TRUE(queue.submit([&ran] { ran.push_back(1); }));
    ASSERT_EQ(held.lanes.size(), 1U);
    held.lanes.clear();
    EXPECT_EQ(queue.waiting(), 1U);
    EXPECT_TRUE(queue.submit([&ran] { ran.push_back(2); }));
    EXPECT_EQ(held.run(), 1U);
    EXPECT_EQ(ran, expected);
  }
}

// A queue that drops a task with its lane: the task of a lane the spawn drops goes unrun then (its
// captures with it), and the next ask runs on a lane of its own.
TEST(Work, ATaskDroppedWithItsLaneGoesUnrun) {
  Held held;
  const auto queue = held.executor->queue({.name = "font-sources", .drop_with_lane = true});
  auto probe = std::make_shared<Probe>();
  const auto gone = probe->gone;
  std::vector<int> ran;
  EXPECT_TRUE(queue.submit([&ran, kept = std::move(probe)] { ran.push_back(1); }));
  ASSERT_EQ(held.lanes.size(), 1U);
  held.lanes.clear();
  EXPECT_TRUE(*gone) << "what the task held went with its lane";
  EXPECT_EQ(queue.waiting(), 0U);
  EXPECT_TRUE(queue.submit([&ran] { ran.push_back(2); }));
  EXPECT_EQ(held.run(), 1U);
  EXPECT_EQ(ran, std::vector{2});
}

// An owner runs its queue's tasks itself, one a call, in the queue's order among those no lane has
// started: the waiting, and those handed to a lane that has yet to start them, which then finds
// nothing to run. A task whose key runs waits; a post from the task wakes the window once it ends.
TEST(Work, AnOwnerRunsATaskNoLaneStartedOnItsOwnThread) {
  for (const auto& [order, expected] : {std::pair{Order::OldestFirst, std::vector<std::string>{"a", "b", "c"}},
                                        std::pair{Order::NewestFirst, std::vector<std::string>{"c", "b", "a"}}}) {
    SCOPED_TRACE(order == Order::NewestFirst ? "newest" : "oldest");
    Held held;
    const auto queue = held.executor->queue({.name = "pictures", .limit = 2, .order = order});
    std::vector<std::string> ran;
    std::vector<std::thread::id> threads;
    for (const char* key : {"a", "b", "c"}) {
      EXPECT_TRUE(queue.submit(key, [&, key](const gui::work::Cancel&) {
        ran.emplace_back(key);
        threads.push_back(std::this_thread::get_id());
        held.executor->post();
      }));
    }
    EXPECT_EQ(held.lanes.size(), 2U) << "two handed to lanes, one waiting";
    while (queue.run_one()) {
    }
    EXPECT_EQ(ran, expected);
    EXPECT_EQ(threads, std::vector<std::thread::id>(3, std::this_thread::get_id()));
    EXPECT_EQ(held.wakes, 3U) << "each task's post woke the window";
    EXPECT_EQ(held.run(), 2U);
    EXPECT_EQ(ran.size(), 3U) << "the lanes found nothing to run";
  }

  // While a key runs on a lane, its next task waits, and run_one runs another's.
  Held held;
  const auto queue = held.executor->queue({.name = "pictures", .limit = 2});
  std::promise<void> started;
  std::promise<void> go;
  auto let_go = go.get_future().share();
  std::vector<std::string> ran;
  EXPECT_TRUE(queue.submit("a", [&](const gui::work::Cancel&) {
    started.set_value();
    ASSERT_EQ(let_go.wait_for(LIMIT), std::future_status::ready);
  }));
  ASSERT_EQ(held.lanes.size(), 1U);
  std::thread a(std::move(held.lanes.front()));
  held.lanes.clear();
  ASSERT_EQ(started.get_future().wait_for(LIMIT), std::future_status::ready);
  EXPECT_TRUE(queue.submit("a", [&](const gui::work::Cancel&) { ran.emplace_back("a2"); }));
  EXPECT_FALSE(queue.run_one()) << "\"a\" runs: its next task waits";
  EXPECT_TRUE(queue.submit("b", [&](const gui::work::Cancel&) { ran.emplace_back("b"); }));
  EXPECT_TRUE(queue.run_one());
  EXPECT_EQ(ran, std::vector<std::string>{"b"});
  go.set_value();
  a.join();
  EXPECT_EQ(ran, (std::vector<std::string>{"b", "a2"})) << "the lane of \"a\" went on with its next";
  EXPECT_EQ(held.run(), 1U);
  EXPECT_EQ(ran.size(), 2U);
}

// A flood of asks beyond the queue's bound keeps no more than the bound waiting, the newest of them;
// the older go unrun as they are pushed out, whichever order the queue runs in.
TEST(Work, AFloodBeyondTheBoundKeepsTheNewestWaiting) {
  constexpr std::size_t BOUND = 4;
  constexpr int ASKED = 11;
  struct Case {
    Order order;
    std::vector<int> ran;  // the first lane's tasks, then the second's
  };
  const Case cases[] = {
      {Order::NewestFirst, {0, 10, 9, 8, 7, 1}},
      {Order::OldestFirst, {0, 7, 8, 9, 10, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.order == Order::NewestFirst ? "newest" : "oldest");
    Held held;
    const auto queue = held.executor->queue({.name = "pictures", .limit = 2, .order = c.order, .max_waiting = BOUND});
    std::vector<int> ran;
    std::vector<int> dropped;
    struct OnDrop {
      int i;
      std::vector<int>* dropped;
      bool armed = true;
      OnDrop(int n, std::vector<int>* d) : i(n), dropped(d) {}
      OnDrop(OnDrop&& o) noexcept : i(o.i), dropped(o.dropped), armed(std::exchange(o.armed, false)) {}
      ~OnDrop() {
        if (armed) dropped->push_back(i);
      }
    };
    for (int i = 0; i < ASKED; ++i) {
      EXPECT_TRUE(queue.submit([&ran, i, on_drop = OnDrop(i, &dropped)]() mutable {
        on_drop.armed = false;
        ran.push_back(i);
      }));
      EXPECT_LE(queue.waiting(), BOUND);
    }
    EXPECT_EQ(queue.waiting(), BOUND);
    EXPECT_EQ(dropped, (std::vector{2, 3, 4, 5, 6})) << "the oldest waiting went as the newer came";
    EXPECT_EQ(held.run(), 2U);
    EXPECT_EQ(ran, c.ran);
  }
}

// Keyed tasks: a key's second ask takes the place of the one that waits, or that a lane has yet to
// start; while a key runs, its next ask waits, whatever the queue's limit; what the owner keeps no
// more is dropped when it waits and asked to stop when it runs.
TEST(Work, AKeyNeverWaitsTwiceNorRunsTwiceAtOnce) {
  Held held;
  const auto queue = held.executor->queue({.name = "faces", .limit = 4, .order = Order::NewestFirst});
  std::vector<std::string> ran;
  std::mutex mutex;
  const auto task = [&](std::string what) {
    return [&, what](const gui::work::Cancel&) {
      std::lock_guard lock(mutex);
      ran.push_back(what);
    };
  };
  EXPECT_TRUE(queue.submit("a", task("a1")));
  EXPECT_TRUE(queue.submit("a", task("a2")));
  EXPECT_EQ(held.lanes.size(), 1U) << "the second ask took the first's place on its lane";
  EXPECT_EQ(held.run(), 1U);
  EXPECT_EQ(ran, std::vector<std::string>{"a2"});

  // "b" runs on a thread of the test until it is let go; its next asks wait, the last one kept.
  std::promise<void> started;
  std::promise<void> go;
  auto let_go = go.get_future().share();
  std::atomic<bool> stop_seen = false;
  EXPECT_TRUE(queue.submit("b", [&](const gui::work::Cancel& cancel) {
    started.set_value();
    ASSERT_EQ(let_go.wait_for(LIMIT), std::future_status::ready);
    stop_seen = cancel->load();
  }));
  ASSERT_EQ(held.lanes.size(), 1U);
  std::thread b(std::move(held.lanes.front()));
  held.lanes.clear();
  ASSERT_EQ(started.get_future().wait_for(LIMIT), std::future_status::ready);
  EXPECT_TRUE(queue.submit("b", task("b2")));
  EXPECT_TRUE(queue.submit("b", task("b3")));
  EXPECT_TRUE(queue.submit("c", task("c")));
  EXPECT_TRUE(queue.submit("d", task("d")));
  EXPECT_EQ(queue.waiting(), 1U) << "only \"b3\" waits: \"c\" and \"d\" went to lanes";
  // "d" is wanted no more: its lane finds nothing. "b" is wanted: it runs on.
  std::vector<std::string> asked;
  queue.keep([&](std::string_view key) {
    asked.emplace_back(key);
    return key != "d";
  });
  std::sort(asked.begin(), asked.end());
  EXPECT_EQ(asked, (std::vector<std::string>{"b", "b", "c", "d"})) << "the waiting and the running";
  EXPECT_EQ(held.run(), 2U);
  EXPECT_EQ(ran, (std::vector<std::string>{"a2", "c"})) << "\"b3\" waits while \"b\" runs";
  EXPECT_EQ(queue.waiting(), 1U);
  // Kept no more while it runs: asked to stop; "b3" goes unrun.
  queue.keep([](std::string_view key) { return key != "b"; });
  EXPECT_EQ(queue.waiting(), 0U);
  go.set_value();
  b.join();
  EXPECT_TRUE(stop_seen);
  EXPECT_EQ(ran, (std::vector<std::string>{"a2", "c"}));
}

// A queue its owner lets go of when done takes no more, and runs what waited on the lanes there are.
TEST(Work, AQueueLetGoOfWhenDoneRunsWhatWaited) {
  Held held;
  auto queue = held.executor->queue({.name = "font-jobs"});
  std::vector<int> ran;
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(queue.submit([&ran, i] { ran.push_back(i); }));
  queue.close_when_done();
  EXPECT_FALSE(queue.submit([] {}));
  EXPECT_EQ(held.run(), 1U);
  EXPECT_EQ(ran, (std::vector{0, 1, 2}));
}

// A context makes its executor on first use and keeps it; its post repaints the context. One set
// for the context takes its place.
TEST(Work, AContextKeepsOneExecutorWhoseWakeRepaintsIt) {
  gui::Context ctx;
  const auto first = gui::work::executor(ctx);
  EXPECT_EQ(gui::work::executor(ctx), first);
  std::size_t repaints = 0;
  ctx.set_request_repaint_callback([&](const gui::RepaintRequest&) { ++repaints; });
  first->post();
  EXPECT_GT(repaints, 0U);
  EXPECT_EQ(ctx.repaint_delay(gui::ViewportId::ROOT), gui::Duration::zero());
  const auto other = std::make_shared<Executor>();
  gui::work::set_executor(ctx, other);
  EXPECT_EQ(gui::work::executor(ctx), other);
}

}  // namespace work_test
