// The executor for work off the frame: each queue's limit and order, the one wake of a task that
// posted (after what it held is gone), closing that drops what waits and waits for what runs (but
// on its own lane), queues that never wait behind each other, lanes dropped unrun, and a context's
// own executor.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <atomic>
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
// started yet are dropped when it does.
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
  EXPECT_TRUE(later.submit([&ran] { ran = true; }));
  later.close_and_wait();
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

// A lane the spawn drops unrun puts its task back: the next lane runs it after its own.
TEST(Work, ATaskOfALaneDroppedUnrunRunsOnTheNextLane) {
  Held held;
  const auto queue = held.executor->queue({.name = "pictures"});
  std::vector<int> ran;
  EXPECT_TRUE(queue.submit([&ran] { ran.push_back(1); }));
  ASSERT_EQ(held.lanes.size(), 1U);
  held.lanes.clear();
  EXPECT_EQ(queue.waiting(), 1U);
  EXPECT_TRUE(queue.submit([&ran] { ran.push_back(2); }));
  EXPECT_EQ(held.run(), 1U);
  EXPECT_EQ(ran, (std::vector{2, 1}));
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
