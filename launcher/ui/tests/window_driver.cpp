// Drives the window probe as a person with a screen reader and a mouse would: it finds the
// controls through libatspi, clicks them with xdotool on the probe's window and writes what it
// saw, one fact per line, for the test to check. It waits for what the probe reports: the bus, the
// window's geometry, the files it writes and its rest lines.

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <tovrin_test_support/atspi_client.hpp>
#include <tovrin_test_support/rest_lines.hpp>
#include <tovrin_test_support/wait.hpp>

#include "support/reader_kit.hpp"

extern char** environ;

namespace {

namespace ac = tovrin_test_support::atspi_client;
using tovrin_test_support::wait_until;

std::ofstream out;

struct Box {
  int x, y, w, h;
  int cx() const { return x + w / 2; }
  int cy() const { return y + h / 2; }
};

// The node's rectangle in window coordinates, once the tree holds it.
std::optional<Box> extents(AtspiAccessible* app, const std::string& name) {
  const auto look = [&]() -> std::optional<Box> {
    atspi_accessible_clear_cache(app);
    AtspiAccessible* node = ac::find(app, name);
    if (node == nullptr) return std::nullopt;
    std::optional<Box> box;
    if (AtspiComponent* c = atspi_accessible_get_component_iface(node)) {
      if (AtspiRect* r = atspi_component_get_extents(c, ATSPI_COORD_TYPE_WINDOW, nullptr)) {
        if (r->width > 0) box = Box{r->x, r->y, r->width, r->height};
        g_free(r);
      }
      g_object_unref(c);
    }
    g_object_unref(node);
    return box;
  };
  return wait_until(
             look, [](const std::optional<Box>& b) { return b.has_value(); }, std::chrono::seconds(10))
      .last;
}

using reader_kit::run;

void click(const std::string& window, int x, int y) {
  run({"xdotool", "mousemove", "--window", window, std::to_string(x), std::to_string(y), "click", "1"});
}

std::string geometry(const std::string& window) {
  const std::string g = run({"xdotool", "getwindowgeometry", window});
  const auto at = g.find("Geometry: ");
  return at == std::string::npos ? std::string{} : g.substr(at + 10, g.find('\n', at) - at - 10);
}

std::string read_all(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

int fail(const std::string& why) {
  out << "error\t" << why << std::endl;
  return 1;
}

// Whether the child ended; once it has, always true.
bool exited(pid_t pid, int& status, bool& ended) {
  if (!ended) ended = waitpid(pid, &status, WNOHANG) == pid;
  return ended;
}

// Whether a rest line the probe wrote has taken `releases` button releases with the pointer at x, y.
bool rested(const std::string& frames, std::uint64_t releases, int x, int y) {
  tovrin_test_support::rest_lines::Input sent;
  sent.releases = releases;
  sent.pointer = {x, y};
  std::istringstream lines(read_all(frames));
  for (std::string line; std::getline(lines, line);) {
    if (const auto rest = tovrin_test_support::rest_lines::parse_line(line); rest && rest->rests_with(sent))
      return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) return 2;
  const std::string log_file = argv[2];
  const std::string frames = log_file + ".frames";
  const std::string browsed = argv[3];
  out.open(argv[4], std::ios::app);

  pid_t probe = 0;
  char* args[] = {argv[1], argv[2], nullptr};
  if (posix_spawn(&probe, argv[1], nullptr, nullptr, args, environ) != 0) return fail("cannot start the probe");
  int status = 0;
  bool ended = false;
  const auto gone = [&] { return exited(probe, status, ended); };
  auto finish = [&](int code) {
    if (!gone()) {
      kill(probe, SIGKILL);
      waitpid(probe, &status, 0);
    }
    return code;
  };

  const auto connected = ac::connect("Palevo Widgets");
  if (!connected) return finish(fail(connected.error()));
  AtspiAccessible* app = *connected;

  const auto found = wait_until(
      [] {
        std::string id = run({"xdotool", "search", "--name", "^Palevo Widgets$"});
        return id.substr(0, id.find('\n'));
      },
      [](const std::string& id) { return !id.empty(); }, std::chrono::seconds(10));
  if (!found) return finish(fail("no window"));
  const std::string window = found.last;
  run({"xdotool", "windowfocus", "--sync", window});
  out << "before\t" << geometry(window) << std::endl;

  // A press in the resize band along the top edge is no click of Close. Once the probe rested from
  // it, a move to the window's middle comes next: a window still open rests from that too.
  const auto close = extents(app, "Close");
  if (!close) return finish(fail("no Close button"));
  out << "close\t" << close->x << "," << close->y << " " << close->w << "x" << close->h << std::endl;
  click(window, close->cx(), 2);
  const auto pressed =
      wait_until([&] { return gone() || rested(frames, 1, close->cx(), 2); }, [](bool done) { return done; });
  if (!pressed) return finish(fail("the probe never rested from the press: " + read_all(frames)));
  run({"xdotool", "mousemove", "--window", window, "240", "100"});
  const auto moved = wait_until([&] { return gone() || rested(frames, 1, 240, 100); }, [](bool done) { return done; });
  if (!moved) return finish(fail("the probe never rested from the move: " + read_all(frames)));
  out << "band press\t" << (gone() ? "closed" : "still open") << std::endl;

  const auto maximize = extents(app, "Maximize");
  if (!maximize) return finish(fail("no Maximize button"));
  click(window, maximize->cx(), maximize->cy());
  const auto maximized = wait_until([&] { return geometry(window); },
                                    [](const std::string& g) { return g == "1024x768"; }, std::chrono::seconds(10));
  out << "maximized\t" << maximized.last << std::endl;
  out << "middle button\t" << (extents(app, "Restore") ? "Restore" : "Maximize") << std::endl;

  const auto github = extents(app, "GitHub");
  if (!github) return finish(fail("no GitHub link"));
  click(window, github->cx(), github->cy());
  wait_until([&] { return read_all(browsed); }, [](const std::string& b) { return !b.empty(); },
             std::chrono::seconds(10));
  out << "browsed\t" << read_all(browsed);

  // The refusal is logged where the link would have been opened: nothing is opened after it.
  const auto notes = extents(app, "Notes");
  if (!notes) return finish(fail("no Notes link"));
  click(window, notes->cx(), notes->cy());
  wait_until([&] { return read_all(log_file); }, [](const std::string& l) { return !l.empty(); },
             std::chrono::seconds(10));
  out << "logged\t" << read_all(log_file);
  out << "browsed after\t" << read_all(browsed);

  const auto close_now = extents(app, "Close");
  if (!close_now) return finish(fail("no Close button after maximizing"));
  click(window, close_now->cx(), close_now->cy());
  wait_until(
      gone, [](bool e) { return e; }, std::chrono::seconds(10));
  out << "closed\t" << (ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1) << std::endl;
  g_object_unref(app);
  return finish(0);
}
