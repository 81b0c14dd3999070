/*
 * Drives the windowless loop with scripted pass and wait callbacks, then checks the waker with a
 * real thread. The first loop test takes its time from a variable that the wait moves on, so it
 * never sleeps, while the second runs on the default clock. The callbacks capture the counters by
 * reference, and the assertions read them after run returns.
 */
#include <gtest/gtest.h>

#include <deque>
#include <thread>

#include "gui_sdl/waker.hpp"
#include "gui_sdl/windowless.hpp"

namespace windowless_test {

namespace {

using namespace gui_sdl::windowless;
using Clock = std::chrono::steady_clock;

TEST(Windowless, PassesSeeOneUnfocusedRootViewportAndWaitForTheEarliestRepaint) {
  // One clock for the context and the loop, moved on by the wait as a real one would run to its deadline.
  Clock::time_point now = Clock::now();
  const auto clock = [&] { return now; };
  gui::Context ctx(clock);
  int passes = 0;
  std::vector<Deadline> waits;
  // One answer per pass: a message, a deadline that is reached, then a closed channel.
  std::deque<Wait> answers{Wait::Message, Wait::Deadline, Wait::Closed};
  Loop loop;
  loop.pass = [&](const gui::Context& c) {
    ++passes;
    const auto& raw = c.input([](const gui::InputState& in) { return in.raw; });
    EXPECT_FALSE(raw.focused);
    EXPECT_EQ(raw.viewports.size(), 1U);
    EXPECT_TRUE(raw.viewports.contains(gui::ViewportId::ROOT));
    if (passes == 2) c.request_repaint_after(std::chrono::milliseconds(250));
    return true;
  };
  loop.wait = [&](Deadline d) {
    waits.push_back(d);
    if (answers.empty()) return Wait::Closed;
    auto a = answers.front();
    answers.pop_front();
    // Jumping to the deadline makes the requested repaint due at once, so 250 ms pass without a
    // sleep.
    if (a == Wait::Deadline && d) now = *d;
    return a;
  };
  const auto before = now;
  run(ctx, loop, clock);
  // The third pass asked nothing and the channel closed: the loop ends.
  EXPECT_EQ(passes, 3);
  ASSERT_EQ(waits.size(), 3U);
  EXPECT_FALSE(waits[0]);
  ASSERT_TRUE(waits[1]);
  EXPECT_EQ(*waits[1], before + std::chrono::milliseconds(250));
  EXPECT_FALSE(waits[2]);
}

TEST(Windowless, AClosedChannelWithARepaintPendingSleepsAndGoesOn) {
  gui::Context ctx;
  int passes = 0;
  Loop loop;
  loop.pass = [&](const gui::Context& c) {
    ++passes;
    if (passes == 1) c.request_repaint_after(std::chrono::milliseconds(20));
    // True after the first pass, false after the second, which ends the loop.
    return passes < 2;
  };
  loop.wait = [](Deadline) { return Wait::Closed; };
  run(ctx, loop);
  EXPECT_EQ(passes, 2);
}

TEST(Waker, WakesAWaitFromAnotherThreadAndKeepsAnEarlyWake) {
  gui_sdl::Waker waker;
  waker.wake();
  EXPECT_TRUE(waker.wait_until(Clock::now()));
  // The first wait used up the early wake, so this one runs to its deadline.
  EXPECT_FALSE(waker.wait_until(Clock::now() + std::chrono::milliseconds(5)));
  // The thread wakes its own copy, so copies must share one state.
  std::thread other([waker] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    waker.wake();
  });
  EXPECT_TRUE(waker.wait_until(std::nullopt));
  other.join();
}

}  // namespace

}  // namespace windowless_test
