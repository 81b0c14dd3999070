// The toast queue's end-of-pass step: countdown, expiry, the finished list and the wake-up.

#include <gtest/gtest.h>

#include <gui/context.hpp>
#include <gui/output.hpp>

#include <chrono>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <tovrin_ui_testing/harness.hpp>

#include "tovrin_ui_contract/runtime/frame/per_viewport.hpp"
#include "runtime/toast.hpp"

namespace tovrin_ui_contract::runtime::toast {
namespace toast_test {
namespace {

// A toast that step() counts down: it has a time limit and is visible, with held and paused left
// unset.
Live counting(std::uint64_t id, float remaining) {
  return Live{.toast = {.title = "t"}, .id = id, .remaining = remaining, .visible = true};
}

std::vector<std::uint64_t> ids_of(const Queue& q) {
  std::vector<std::uint64_t> out;
  for (const auto& [key, list] : q.windows) {
    for (const auto& l : list) out.push_back(l.id);
  }
  return out;
}

TEST(RuntimeToast, TheFirstStepCountsNothingAndAClockGoingBackCountsNothing) {
  Queue q;
  q.windows.push_back({"main", {counting(1, 2.0F)}});
  EXPECT_EQ(q.step(10.0), 2.0F);
  EXPECT_EQ(q.last_clock, 10.0);
  // The clock runs back from 10.0 to 9.0, and the negative difference counts as no time instead of
  // adding to the toast.
  EXPECT_EQ(q.step(9.0), 2.0F);
  EXPECT_EQ(q.step(std::nan("")), 2.0F);
  // After a NaN clock the next step has a NaN base, which counts nothing either.
  EXPECT_EQ(q.step(9.5), 2.0F);
  // The base is the clock of the step before, 9.5, not the highest one seen: 10.0 - 9.5 takes 0.5
  // off 2.0. Had the base stayed at 10.0, nothing would have been counted.
  EXPECT_EQ(q.step(10.0), 1.5F);
}

TEST(RuntimeToast, ATimeLimitRunsOutInThePassThatReachesZeroAndItsWindowGoes) {
  struct Case {
    const char* name;
    Live live;
    double later;
    bool times_out;
    std::optional<float> wake;
  };
  // Reaching zero is enough to expire, as 0.5 - 0.5 shows, and a NaN remaining time ends too
  // rather than staying for good. A held toast loses no time but still asks for a wake-up at its
  // 0.5; paused, invisible and unlimited ones stay without asking for one.
  const Case cases[] = {
      {"0.5 s left, 0.7 s later", counting(7, 0.5F), 0.7, true, std::nullopt},
      {"exactly run out", counting(7, 0.5F), 0.5, true, std::nullopt},
      {"still running", counting(7, 0.5F), 0.2, false, 0.3F},
      {"held for this pass", Live{.id = 7, .remaining = 0.5F, .visible = true, .held = true}, 0.7, false, 0.5F},
      {"paused", Live{.id = 7, .remaining = 0.5F, .visible = true, .paused = true}, 9.0, false, std::nullopt},
      {"invisible", Live{.id = 7, .remaining = 0.5F}, 9.0, false, std::nullopt},
      {"no time limit", Live{.id = 7, .visible = true}, 9.0, false, std::nullopt},
      {"NaN remaining", counting(7, std::nanf("")), 0.1, true, std::nullopt},
  };
  for (const auto& c : cases) {
    Queue q;
    // Setting the last clock makes the one step below count; a new queue's first step would count
    // nothing.
    q.last_clock = 1.0;
    q.windows.push_back({"main", {c.live}});
    const auto wake = q.step(1.0 + c.later);
    if (c.times_out) {
      EXPECT_TRUE(q.windows.empty()) << c.name;
      ASSERT_EQ(q.finished.size(), 1U) << c.name;
      EXPECT_EQ(q.finished[0], std::make_pair(std::uint64_t{7}, Ending::TimedOut)) << c.name;
    } else {
      EXPECT_EQ(ids_of(q), std::vector<std::uint64_t>{7}) << c.name;
      EXPECT_TRUE(q.finished.empty()) << c.name;
    }
    if (c.wake) {
      ASSERT_TRUE(wake.has_value()) << c.name;
      EXPECT_NEAR(*wake, *c.wake, 1e-6) << c.name;
    } else {
      EXPECT_EQ(wake, std::nullopt) << c.name;
    }
  }
}

TEST(RuntimeToast, AHeldToastCountsDownAgainInTheNextPass) {
  Queue q;
  q.windows.push_back({"main", {counting(1, 1.0F)}});
  (void)q.step(0.0);
  q.windows[0].second[0].held = true;
  EXPECT_NEAR(*q.step(0.4), 1.0F, 1e-6);
  EXPECT_FALSE(q.windows[0].second[0].held);
  // The step at 0.4 moved the clock base although the toast was held, so just 0.8 - 0.4 comes off:
  // 1.0 becomes 0.6.
  EXPECT_NEAR(*q.step(0.8), 0.6F, 1e-6);
}

TEST(RuntimeToast, FinishedKeepsTheNewest32AndEmptyWindowsGoWhileOthersKeepTheirOrder) {
  Queue q;
  (void)q.step(0.0);
  for (std::uint64_t i = 1; i <= 33; ++i) {
    q.windows.push_back({"w" + std::to_string(i), {counting(i, 0.1F)}});
  }
  q.windows.push_back({"stays", {counting(100, 5.0F)}});
  // This toast is neither visible nor limited in time, so it outlives the step, and its window at
  // the front puts survivors on both sides of the 33 that go.
  q.windows.insert(q.windows.begin(), {"first", {Live{.id = 200}}});
  EXPECT_NEAR(*q.step(1.0), 4.0F, 1e-6);
  ASSERT_EQ(q.finished.size(), FINISHED_MAX);
  // 33 toasts end in one step and the list holds 32, so the oldest entry, id 1, falls out.
  EXPECT_EQ(q.finished.front().first, 2U);
  EXPECT_EQ(q.finished.back().first, 33U);
  ASSERT_EQ(q.windows.size(), 2U);
  EXPECT_EQ(q.windows[0].first, "first");
  EXPECT_EQ(q.windows[1].first, "stays");
}

TEST(RuntimeToast, TheSmallestCountingTimeWakesTheViewportAcrossWindows) {
  Queue q;
  q.windows.push_back({"a", {counting(1, 3.0F), Live{.id = 2, .remaining = 0.1F, .visible = true, .paused = true}}});
  q.windows.push_back({"b", {counting(3, 1.5F)}});
  // The paused toast's 0.1 is passed over; the smaller of the counting times 3.0 and 1.5 is in the
  // second window.
  EXPECT_EQ(q.step(0.0), 1.5F);
  // Only held toasts counting: the wake-up still comes from their unchanged times.
  for (auto& [k, list] : q.windows) {
    for (auto& l : list) l.held = true;
  }
  EXPECT_EQ(q.step(1.0), 1.5F);
}

// Through the harness's frames: toasts of 3.0 s and 1.5 s wake the viewport after 1.5 s, and
// time out on time.
TEST(RuntimeToast, TheEndOfPassRepaintsWhenTheNextToastRunsOut) {
  tovrin_ui_testing::Harness h;
  const auto add = [](const gui::Context& ctx) {
    frame::PerViewport<Queue>::visit(ctx, gui::ViewportId::ROOT, [](Queue& q) noexcept {
      q.windows.push_back({"a", {Live{.id = 1, .remaining = 3.0F, .visible = true}}});
      q.windows.push_back({"b", {Live{.id = 2, .remaining = 1.5F, .visible = true}}});
    });
  };
  const auto delay = [](const gui::FullOutput& out) {
    return std::chrono::duration<double>(out.viewport_output.at(gui::ViewportId::ROOT).repaint_delay).count();
  };
  bool added = false;
  auto out = h.frame([&](const gui::Context& ctx) {
    // A frame can run this callback again after a discarded pass; the flag keeps the toasts from
    // being added twice.
    if (!std::exchange(added, true)) add(ctx);
  });
  EXPECT_NEAR(delay(out), 1.5, 1e-3);

  h.advance(1.5);
  out = h.frame([](const gui::Context&) {});
  EXPECT_NEAR(delay(out), 1.5, 1e-3);
  const auto queue = frame::PerViewport<Queue>::with(h.ctx(), gui::ViewportId::ROOT, [](Queue& q) noexcept { return q; });
  EXPECT_EQ(ids_of(queue), std::vector<std::uint64_t>{1});
  EXPECT_EQ(queue.finished, (std::vector<std::pair<std::uint64_t, Ending>>{{2, Ending::TimedOut}}));

  h.advance(1.5);
  out = h.frame([](const gui::Context&) {});
  // Toast 1 has run out as well, 3.0 s after it was added, so no counting toast is left to ask for
  // a repaint.
  EXPECT_EQ(out.viewport_output.at(gui::ViewportId::ROOT).repaint_delay, gui::NEVER);
}

}  // namespace
}  // namespace toast_test
}  // namespace tovrin_ui_contract::runtime::toast
