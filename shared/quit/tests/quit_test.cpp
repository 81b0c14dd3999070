/*
 * Checks that a quit request is harmless before SDL starts and arrives from a second thread
 * afterwards.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <thread>

#include "tovrin_quit/quit.hpp"

namespace quit_test {

namespace {

TEST(TerminateLater, ReachesTheEventLoopFromAnotherThreadAndIsHarmlessWithoutIt) {
  tovrin_quit::terminate_later();
  ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError();
  SDL_Event event{};
  // Empties the queue, so that a match below can only come from the thread's request.
  while (SDL_PollEvent(&event) != 0) {}
  std::thread other([] { tovrin_quit::terminate_later(); });
  other.join();
  bool seen = false;
  while (SDL_WaitEventTimeout(&event, 2000) != 0) {
    if (event.type == tovrin_quit::quit_event_type()) {
      seen = true;
      break;
    }
  }
  EXPECT_TRUE(seen);
  SDL_Quit();
}

}  // namespace

}  // namespace quit_test
