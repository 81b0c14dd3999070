/*
 * Exercises the download queue in two ways: the ordering rule alone on a plain State, and the
 * blocking hand-over of turns between threads through Downloads. A caller joins under an app name
 * and then blocks in turn until a slot is free or its stop callback returns a text, which becomes
 * the error. The returned Turn holds the slot for as long as it lives, so the tests end a download
 * by destroying that object. The snapshot shows the limit, the running count and the waiting list.
 */
#include "palevo_launcher_native/install/downloads.hpp"

#include <gtest/gtest.h>
#include <tovrin_test_support/wait.hpp>

#include <atomic>
#include <future>
#include <thread>

#include "palevo_launcher_core/catalog.hpp"

namespace downloads_test {

namespace {

using namespace palevo_launcher_native::downloads;
using namespace std::chrono_literals;

// An empty answer means keep waiting; a text would end the wait with that text as the error.
auto never_stop() {
  return []() -> std::optional<std::string> { return std::nullopt; };
}

std::string builtin(std::size_t i) { return std::string(palevo_launcher_core::catalog::builtin_apps()[i].id); }

TEST(DownloadQueue, OrderPrefersListedThenTableThenArrival) {
  ASSERT_GE(palevo_launcher_core::catalog::builtin_apps().size(), 3u);
  State s;
  // The tickets record arrival, so this list is out of order both by app and by table position.
  // Expected: the first table entry's tickets 2 and 4, then 3, then 1, and the unknown app last
  // although it came first.
  s.waiting = {{"unknown", 0}, {builtin(2), 1}, {builtin(0), 2}, {builtin(1), 3}, {builtin(0), 4}};
  std::vector<std::string> seen;
  while (auto i = s.next()) {
    seen.push_back(s.waiting[*i].app + "#" + std::to_string(s.waiting[*i].ticket));
    // next only picks an index, so the caller has to remove the entry or the loop would never end.
    s.waiting.erase(s.waiting.begin() + static_cast<std::ptrdiff_t>(*i));
  }
  EXPECT_EQ(seen, (std::vector<std::string>{builtin(0) + "#2", builtin(0) + "#4", builtin(1) + "#3",
                                            builtin(2) + "#1", "unknown#0"}));
  s.waiting = {{builtin(0), 0}, {"unknown", 1}, {builtin(2), 2}};
  // A listed name beats table position: index 1 wins although the first table entry, at index 0,
  // is not in the list.
  s.order = {"unknown", builtin(2)};
  EXPECT_EQ(s.next(), 1u);
}

TEST(DownloadQueue, SecondDownloadWaitsForTheFirstTurn) {
  Downloads q;
  auto got = q.join("a").turn(never_stop(), [] { FAIL() << "the first did not have to wait"; });
  ASSERT_TRUE(got);
  // Held in an optional so that reset can give the slot back in the middle of the test.
  std::optional<Turn> first(std::move(*got));
  std::atomic<int> notices = 0;
  auto second = std::async(std::launch::async, [&] {
    // The Turn is a temporary here and dies with this statement, which is why the active count is
    // back to 0 once the future is ready.
    return q.join("b").turn(never_stop(), [&] { ++notices; }).has_value();
  });
  EXPECT_EQ(second.wait_for(300ms), std::future_status::timeout);
  first.reset();
  EXPECT_TRUE(second.get());
  EXPECT_EQ(notices.load(), 1);
  EXPECT_EQ(q.snapshot().active, 0u);
  EXPECT_TRUE(q.snapshot().waiting.empty());
}

TEST(DownloadQueue, LimitsAreClampedAndZeroMeansNone) {
  Downloads q;
  q.set_limit(9);
  EXPECT_EQ(q.snapshot().limit, MAX_LIMIT);
  q.set_limit(0);
  // Keeps all ten turns alive; dropping them in the loop would bring the active count down again.
  std::vector<Turn> turns;
  for (int i = 0; i < 10; ++i) {
    auto t = q.join("x").turn(never_stop(), [] {});
    ASSERT_TRUE(t);
    turns.push_back(std::move(*t));
  }
  EXPECT_EQ(q.snapshot().active, 10u);
  q.set_limit(1);  // running downloads keep going; no new one starts
  int stops = 0;
  auto blocked = q.join("y").turn([&]() -> std::optional<std::string> {
    // Two polls answer nothing and the third stops, so turn must ask repeatedly while it is
    // blocked.
    if (++stops > 2) return "stopped";
    return std::nullopt;
  }, [] {});
  ASSERT_FALSE(blocked);
  EXPECT_EQ(blocked.error().text, "stopped");
  EXPECT_TRUE(q.snapshot().waiting.empty());
}

TEST(DownloadQueue, GivingUpLetsTheNextOneStartAtOnce) {
  Downloads q;
  auto got = q.join("a").turn(never_stop(), [] {});
  ASSERT_TRUE(got);
  std::optional<Turn> running(std::move(*got));
  std::atomic<bool> give_up = false;
  auto quitter = std::async(std::launch::async, [&] {
    return q.join(builtin(0)).turn([&]() -> std::optional<std::string> {
      if (give_up) return "cancelled";
      return std::nullopt;
    }, [] {});
  });
  // The quitter must be in the queue before it is told to give up. Its app is in the built-in
  // table and so ranks ahead of the unknown "z"; if its entry stayed behind, it would block the
  // patient caller.
  ASSERT_TRUE(tovrin_test_support::wait_until([&] { return q.snapshot().waiting.size(); },
                                              [](std::size_t n) { return n > 0; }));
  auto patient = std::async(std::launch::async, [&] { return q.join("z").turn(never_stop(), [] {}).has_value(); });
  give_up = true;
  EXPECT_EQ(quitter.get().error().text, "cancelled");
  running.reset();
  EXPECT_TRUE(patient.get());
}

}  // namespace

}  // namespace downloads_test
