#pragma once
// App servers as processes: each runs in a process group of its own, with a parent-death signal, and
// is watched by a small keeper process that ends the whole group (helpers the app started included)
// when the app exits, when the gateway asks, or when the gateway dies, even by SIGKILL.

#include <expected>
#include <string>
#include <sys/types.h>
#include <vector>

namespace tovrin_ai_mcp::apps::process {

struct Started {
  pid_t keeper = -1;  // the handle to end the app by
  int output = -1;    // read end of the app's standard output
  int input = -1;     // write end of the app's standard input
};

// Runs `command` with `args` (no shell), the gateway's environment and folder, standard error on the
// null device. The error is the operating system's error number.
std::expected<Started, int> start(const std::string& command, const std::vector<std::string>& args);

// Kills the app's group and waits until the keeper has collected the app.
void end(pid_t keeper);

// Kills every app still running; later starts fail with ECANCELED. Returns when all have ended.
void stop_all();

}  // namespace tovrin_ai_mcp::apps::process
