#pragma once
// The loop the accessibility apps share: start the assistive client, and until it ends (a minute
// at most) take the bus's events, run a frame with them and hand the tree to the bridge.

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

#include <gui/event.hpp>
#include <gui_atspi/bridge.hpp>
#include <tovrin_ui_testing/harness.hpp>

extern char** environ;

namespace access_serve {

// 0 when the client ended well, 1 when it failed or did not finish, 2 when it could not start.
inline int serve_client(tovrin_ui_testing::Harness& h, gui_atspi::Bridge& bridge, char* client_path, char* output,
                        const std::function<void(std::vector<gui::Event>)>& frame) {
  pid_t client = 0;
  char* args[] = {client_path, output, nullptr};
  if (posix_spawn(&client, client_path, nullptr, nullptr, args, environ) != 0) {
    std::fprintf(stderr, "cannot start the client\n");
    return 2;
  }
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    frame(bridge.take_events(gui::ViewportId::ROOT));
    if (const auto& update = h.tree_update()) bridge.update(gui::ViewportId::ROOT, *update);
    // Between frames the bus is served as an idle application serves it: a client asks one thing
    // at a time, so serving only once per frame would make a walk of the tree take a frame per call,
    // which on a loaded machine outlasts the client's waits.
    const auto served_until = std::chrono::steady_clock::now() + std::chrono::milliseconds(20);
    do {
      bridge.iterate();
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    } while (std::chrono::steady_clock::now() < served_until);
    h.advance(0.02);
    if (waitpid(client, &status, WNOHANG) == client) return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
  }
  kill(client, SIGKILL);
  waitpid(client, &status, 0);
  std::fprintf(stderr, "the client did not finish\n");
  return 1;
}

}  // namespace access_serve
