// A window manager's answers fed to the requests in the orders a manager under load gives them (the
// steps seen from openbox in the window tests), without a window manager or a window.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "asked.hpp"

namespace asked_test {

namespace {

using namespace std::chrono_literals;
using gui_sdl::asked::Area;
using gui_sdl::asked::Held;
using gui_sdl::asked::Kind;
using gui_sdl::asked::Look;
using gui_sdl::asked::Requests;
using gui_sdl::x11::Shown;

const auto T0 = gui_sdl::asked::Clock::time_point{} + 1h;
const Area WORK{0, 0, 1024, 768};

Shown shown(int x, int y, int w, int h, std::array<int, 4> frame, bool maximized) {
  Shown s;
  s.x = x;
  s.y = y;
  s.w = w;
  s.h = h;
  s.frame = frame;
  s.maximized = maximized;
  return s;
}

// A decorated window at rest, and maximized over the whole work area with its title bar only.
const Shown NORMAL = shown(101, 122, 320, 240, {1, 1, 22, 1}, false);
const Shown MAXIMIZED = shown(0, 21, 1024, 747, {0, 0, 21, 0}, true);

Held holds(int x, int y, int w, int h) { return Held{Area{x, y, w, h}, false, false}; }
Held holding(const Shown& s) { return holds(s.x, s.y, s.w, s.h); }

struct Step {
  Shown server;
  Held sdl;
  bool answered;
};

struct Order {
  std::string name;
  Kind kind;
  std::vector<Step> steps;
};

TEST(WindowManagerAnswers, OnlyTheWholeAnswerEndsAMaximizeOrRestoreWhateverOrderItsStepsComeIn) {
  const Shown bare = shown(100, 121, 320, 240, {0, 0, 21, 0}, true);  // the border gone, nothing else
  const std::vector<Order> orders{
      {"maximize: the state, the border, the frame's place, the size, SDL's size",
       Kind::Maximize,
       {{shown(101, 122, 320, 240, {1, 1, 22, 1}, true), holding(NORMAL), false},
        {bare, holding(NORMAL), false},
        {shown(0, 21, 320, 240, {0, 0, 21, 0}, true), holds(0, 21, 320, 240), false},
        {MAXIMIZED, holds(0, 21, 320, 240), false},
        {MAXIMIZED, holding(MAXIMIZED), true}}},
      {"maximize: the configure before the state",
       Kind::Maximize,
       {{shown(100, 121, 1024, 747, {0, 0, 21, 0}, false), holds(100, 121, 1024, 747), false},
        {shown(0, 21, 1024, 747, {0, 0, 21, 0}, false), holding(MAXIMIZED), false},
        {MAXIMIZED, holding(MAXIMIZED), true}}},
      {"maximize: the state and the size before the frame's place",
       Kind::Maximize,
       {{shown(100, 121, 1024, 747, {0, 0, 21, 0}, true), holds(100, 121, 1024, 747), false},
        {MAXIMIZED, holds(100, 121, 1024, 747), false},
        {MAXIMIZED, holding(MAXIMIZED), true}}},
      {"maximize: the frame's extents after the configure",
       Kind::Maximize,
       {{shown(0, 21, 1024, 747, {1, 1, 22, 1}, true), holding(MAXIMIZED), false},
        {MAXIMIZED, holding(MAXIMIZED), true}}},
      {"restore: the state and the place before the size",
       Kind::Unmaximize,
       {{shown(101, 122, 1024, 747, {1, 1, 22, 1}, false), holding(MAXIMIZED), false},
        {shown(101, 122, 1024, 747, {1, 1, 22, 1}, false), holds(101, 122, 1024, 747), false},
        {NORMAL, holds(101, 122, 1024, 747), false},
        {NORMAL, holding(NORMAL), true}}},
      {"restore: the configure before the state",
       Kind::Unmaximize,
       {{shown(101, 122, 320, 240, {1, 1, 22, 1}, true), holding(NORMAL), false}, {NORMAL, holding(NORMAL), true}}},
  };
  for (const Order& order : orders) {
    Requests requests;
    if (order.kind == Kind::Unmaximize) {
      // Maximized through the requests, which keep where the window stood before.
      ASSERT_TRUE(requests.note(Kind::Maximize, "maximize", NORMAL, true, T0, {}, WORK));
      ASSERT_EQ(requests.look({MAXIMIZED, holding(MAXIMIZED), true, T0 + 10ms}).answered, 1U) << order.name;
      ASSERT_TRUE(requests.note(Kind::Unmaximize, "restore", MAXIMIZED, true, T0));
    } else {
      ASSERT_TRUE(requests.note(Kind::Maximize, "maximize", NORMAL, true, T0, {}, WORK));
    }
    auto at = T0;
    for (std::size_t i = 0; i < order.steps.size(); ++i) {
      const Step& step = order.steps[i];
      at += 10ms;
      const auto ended = requests.look({step.server, step.sdl, true, at});
      EXPECT_EQ(ended.answered, step.answered ? 1U : 0U) << order.name << ", step " << i + 1;
      EXPECT_TRUE(ended.unanswered.empty()) << order.name;
    }
    EXPECT_FALSE(requests.waiting()) << order.name;
    // At rest, the window stands as the server shows it.
    const Step& last = order.steps.back();
    const auto taken = requests.taken(last.sdl);
    ASSERT_TRUE(taken) << order.name;
    EXPECT_EQ(*taken, last.server) << order.name;
  }
}

TEST(WindowManagerAnswers, AGeometryTheManagerChoseAnswersOnceItHasStoodAWhile) {
  // A window that may grow no further than 800 x 600 is maximized to that size.
  const Shown chosen = shown(0, 21, 800, 600, {0, 0, 21, 0}, true);
  Requests requests;
  ASSERT_TRUE(requests.note(Kind::Maximize, "maximize", NORMAL, true, T0, {}, WORK));
  EXPECT_EQ(requests.look({chosen, holding(chosen), true, T0 + 10ms}).answered, 0U);
  ASSERT_EQ(requests.due(), T0 + 10ms + gui_sdl::asked::STANDING);
  EXPECT_EQ(requests.look({chosen, holding(chosen), true, T0 + 10ms + gui_sdl::asked::STANDING - 1ms}).answered, 0U);
  EXPECT_EQ(requests.look({chosen, holding(chosen), true, T0 + 10ms + gui_sdl::asked::STANDING}).answered, 1U);

  // The state and place of a restore at the maximized size never stand for its answer.
  const Shown half = shown(101, 122, 1024, 747, {1, 1, 22, 1}, false);
  ASSERT_TRUE(requests.note(Kind::Unmaximize, "restore", MAXIMIZED, true, T0 + 2s));
  for (const auto after : {10ms, 1500ms, 3000ms}) {
    EXPECT_EQ(requests.look({half, holding(half), true, T0 + 2s + after}).answered, 0U) << after.count();
  }
  EXPECT_TRUE(requests.waiting());
}

TEST(WindowManagerAnswers, ARequestLeftUnansweredEndsAtItsBoundWithTheWindowAsTheServerShowsIt) {
  Requests requests;
  // The manager keeps a maximized window's size; SDL takes the size it asked for as its own.
  ASSERT_TRUE(requests.note(Kind::Size, "resize 200 200", MAXIMIZED, true, T0, {200, 200}));
  const Held asked = holds(0, 21, 200, 200);
  EXPECT_EQ(requests.look({MAXIMIZED, asked, true, T0 + 10ms}).answered, 0U);
  EXPECT_EQ(requests.due(), T0 + gui_sdl::asked::ANSWER_WAIT);
  const auto ended = requests.look({MAXIMIZED, asked, true, T0 + gui_sdl::asked::ANSWER_WAIT});
  EXPECT_EQ(ended.unanswered, std::vector<std::string>{"resize 200 200"});
  EXPECT_FALSE(requests.waiting());
  const auto taken = requests.taken(asked);
  ASSERT_TRUE(taken);
  EXPECT_EQ(*taken, MAXIMIZED);
  // Once SDL hears of the window again, it is what SDL holds.
  EXPECT_FALSE(requests.taken(holding(NORMAL)));
  EXPECT_FALSE(requests.taken(asked));

  // Nothing waits for a window already as asked.
  EXPECT_FALSE(requests.note(Kind::Maximize, "maximize", MAXIMIZED, true, T0));
  EXPECT_FALSE(requests.note(Kind::Size, "resize 1024 747", MAXIMIZED, true, T0, {1024, 747}));
}

}  // namespace

}  // namespace asked_test
