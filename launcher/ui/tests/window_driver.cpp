// Drives the window probe as a person with a screen reader and a mouse would: it finds the
// controls through libatspi, clicks them with xdotool on the probe's window and writes what it
// saw, one fact per line, for the test to check.

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <tovrin_test_support/atspi_client.hpp>

extern char** environ;

namespace {

namespace ac = tovrin_test_support::atspi_client;

std::ofstream out;

struct Box {
  int x, y, w, h;
  int cx() const { return x + w / 2; }
  int cy() const { return y + h / 2; }
};

// The node's rectangle in window coordinates, once the tree holds it.
std::optional<Box> extents(AtspiAccessible* app, const std::string& name) {
  for (int tries = 0; tries < 100; ++tries) {
    atspi_accessible_clear_cache(app);
    if (AtspiAccessible* node = ac::find(app, name)) {
      std::optional<Box> box;
      if (AtspiComponent* c = atspi_accessible_get_component_iface(node)) {
        if (AtspiRect* r = atspi_component_get_extents(c, ATSPI_COORD_TYPE_WINDOW, nullptr)) {
          if (r->width > 0) box = Box{r->x, r->y, r->width, r->height};
          g_free(r);
        }
        g_object_unref(c);
      }
      g_object_unref(node);
      if (box) return box;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return std::nullopt;
}

std::string run(const std::vector<std::string>& argv) {
  std::string cmd;
  for (const auto& a : argv) cmd += "'" + a + "' ";
  std::string text;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[256];
    while (fgets(buf, sizeof buf, p) != nullptr) text += buf;
    pclose(p);
  }
  return text;
}

void click(const std::string& window, int x, int y) {
  run({"xdotool", "mousemove", "--window", window, std::to_string(x), std::to_string(y), "click", "1"});
}

std::string geometry(const std::string& window) {
  const std::string g = run({"xdotool", "getwindowgeometry", window});
  const auto at = g.find("Geometry: ");
  return at == std::string::npos ? std::string{} : g.substr(at + 10, g.find('\n', at) - at - 10);
}

std::string read_all(const char* path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

int fail(const std::string& why) {
  out << "error\t" << why << std::endl;
  return 1;
}

bool exited(pid_t pid, int& status) { return waitpid(pid, &status, WNOHANG) == pid; }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) return 2;
  const char* log_file = argv[2];
  const char* browsed = argv[3];
  out.open(argv[4], std::ios::app);

  pid_t probe = 0;
  char* args[] = {argv[1], argv[2], nullptr};
  if (posix_spawn(&probe, argv[1], nullptr, nullptr, args, environ) != 0) return fail("cannot start the probe");
  int status = 0;
  auto finish = [&](int code) {
    if (!exited(probe, status)) {
      kill(probe, SIGKILL);
      waitpid(probe, &status, 0);
    }
    return code;
  };

  const auto connected = ac::connect("Palevo Widgets");
  if (!connected) return finish(fail(connected.error()));
  AtspiAccessible* app = *connected;

  std::string window;
  for (int tries = 0; tries < 100 && window.empty(); ++tries) {
    window = run({"xdotool", "search", "--name", "^Palevo Widgets$"});
    if (const auto nl = window.find('\n'); nl != std::string::npos) window.resize(nl);
    if (window.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  if (window.empty()) return finish(fail("no window"));
  run({"xdotool", "windowfocus", "--sync", window});
  out << "before\t" << geometry(window) << std::endl;

  // A press in the resize band along the top edge is no click of Close.
  const auto close = extents(app, "Close");
  if (!close) return finish(fail("no Close button"));
  out << "close\t" << close->x << "," << close->y << " " << close->w << "x" << close->h << std::endl;
  click(window, close->cx(), 2);
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  out << "band press\t" << (exited(probe, status) ? "closed" : "still open") << std::endl;

  const auto maximize = extents(app, "Maximize");
  if (!maximize) return finish(fail("no Maximize button"));
  click(window, maximize->cx(), maximize->cy());
  std::string now;
  for (int tries = 0; tries < 50; ++tries) {
    now = geometry(window);
    if (now == "1024x768") break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  out << "maximized\t" << now << std::endl;
  out << "middle button\t" << (extents(app, "Restore") ? "Restore" : "Maximize") << std::endl;

  const auto github = extents(app, "GitHub");
  if (!github) return finish(fail("no GitHub link"));
  click(window, github->cx(), github->cy());
  for (int tries = 0; tries < 50 && read_all(browsed).empty(); ++tries) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  out << "browsed\t" << read_all(browsed);

  const auto notes = extents(app, "Notes");
  if (!notes) return finish(fail("no Notes link"));
  click(window, notes->cx(), notes->cy());
  for (int tries = 0; tries < 30 && read_all(log_file).empty(); ++tries) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  out << "logged\t" << read_all(log_file);
  out << "browsed after\t" << read_all(browsed);

  const auto close_now = extents(app, "Close");
  if (!close_now) return finish(fail("no Close button after maximizing"));
  click(window, close_now->cx(), close_now->cy());
  bool ended = false;
  for (int tries = 0; tries < 100 && !ended; ++tries) {
    ended = exited(probe, status);
    if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  out << "closed\t" << (ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1) << std::endl;
  g_object_unref(app);
  return finish(0);
}
