/*
 * Turns the command line into an exit status: help gives 0, missing or unknown arguments give 1,
 * and `--stdio` serves requests until reading ends. Signal handling is set up before the registry
 * is read and the hub built from it. Diagnostics go to standard error.
 */
#include "cli.hpp"

#include "child.hpp"
#include "hub.hpp"
#include "stdio.hpp"

#include <fmt/format.h>

#include <csignal>
#include <cstdio>
#include <pthread.h>
#include <thread>
#include <unistd.h>

namespace tovrin_ai_mcp::cli {

namespace {

void say(const std::string& text) {
  const std::string line = "tovrin-ai-mcp: " + text + "\n";
  (void)!::write(2, line.data(), line.size());
}

// An AI client closing the gateway sends SIGTERM or SIGINT: the app servers end with it.
void stop_children_on_signal() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  // Threads inherit this mask, so it is set before any start; an unblocked one could take the
  // signal and end the process before sigwait sees it.
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  std::thread([set] {
    int sig = 0;
    if (sigwait(&set, &sig) != 0) return;
    apps::child::kill_all_children();
    // sigwait consumed the signal, so it is raised again with its default action and the parent
    // sees a death by signal.
    std::signal(sig, SIG_DFL);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    std::raise(sig);
  }).detach();
}

}  // namespace

int main(const std::vector<std::string>& args) {
  if (args.size() == 1 && (args[0] == "-h" || args[0] == "--help")) {
    std::printf("%s\n", USAGE);
    return 0;
  }
  if (args.empty()) {
    say(fmt::format("nothing to do\n{}", USAGE));
    return 1;
  }
  if (args.size() != 1 || args[0] != "--stdio") {
    say(fmt::format("unknown arguments `{}`\n{}", fmt::join(args, " "), USAGE));
    return 1;
  }
  // Writing to a closed pipe now fails with EPIPE instead of ending the gateway.
  std::signal(SIGPIPE, SIG_IGN);
  stop_children_on_signal();
  auto loaded = apps::registry::discover();
  for (const auto& note : loaded.notes) say(note);
  auto hub = std::make_shared<apps::Hub>(std::move(loaded.apps), std::move(loaded.notes));
  std::error_code error;
  {
    mcp::McpState state(std::move(hub));
    error = stdio::read_requests(state, 1, 0);
  }
  if (error) {
    say(error.message());
    return 1;
  }
  return 0;
}

}  // namespace tovrin_ai_mcp::cli
