// A small launcher stand-in built on the single-instance service, run as separate processes by
// the tests: PORT VERSION HOME EVENTS MODE [PORT_WAIT_MS]. MODE "hold" quits when asked, "busy"
// never quits, "once" ends as soon as it holds the port. Events are appended to EVENTS.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "palevo_launcher_native/host/single_instance.hpp"

namespace si = palevo_launcher_native::single_instance;

namespace {
void note(const char* events, const char* what) {
  if (FILE* f = std::fopen(events, "a")) {
    std::fprintf(f, "%s\n", what);
    std::fclose(f);
  }
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 6) return 2;
  si::ClaimOptions options;
  options.port = static_cast<std::uint16_t>(std::atoi(argv[1]));
  options.version = palevo_launcher_core::version::parse(argv[2]);
  options.home = argv[3];
  if (argc > 6) options.port_wait = std::chrono::milliseconds(std::atoi(argv[6]));
  const char* events = argv[4];
  const std::string mode = argv[5];

  auto receiver = si::claim(std::make_shared<si::WakeSlot>(), options);
  if (!receiver) {
    std::fputs(si::ENDING_MESSAGE.data(), stderr);
    note(events, "ended");
    return 0;
  }
  note(events, receiver->listening() ? "holding" : "without service");
  if (mode == "once") return 0;
  for (int i = 0; i < 600; ++i) {
    auto request = receiver->recv_for(std::chrono::milliseconds(100));
    if (!request) continue;
    if (*request == si::Request::Show) note(events, "show");
    if (*request == si::Request::Quit) {
      note(events, "quit");
      if (mode == "hold") return 0;
    }
  }
  return 0;
}
