#include "xvfb.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace gui_sdl_test {

namespace {

pid_t spawn(const std::string& display, const std::vector<std::string>& argv, int out_fd, int keep_fd) {
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  if (!display.empty()) ::setenv("DISPLAY", display.c_str(), 1);
  const int null = ::open("/dev/null", O_RDWR);
  ::dup2(null, 0);
  if (out_fd >= 0) ::dup2(out_fd, 1); else ::dup2(null, 1);
  ::dup2(null, 2);
  for (int fd = 3; fd < 256; ++fd) {
    if (fd != keep_fd) ::close(fd);
  }
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  ::execvp(args[0], args.data());
  ::_exit(127);
}

}  // namespace

std::optional<Xvfb> Xvfb::start(int width, int height) {
  int fds[2];
  if (::pipe(fds) != 0) return std::nullopt;
  const pid_t pid = spawn("", {"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                               std::to_string(width) + "x" + std::to_string(height) + "x24", "-nolisten", "tcp", "-noreset",
                               "+extension", "GLX"},
                          -1, fds[1]);
  ::close(fds[1]);
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    if (::poll(&p, 1, 200) <= 0) continue;
    char c = 0;
    if (::read(fds[0], &c, 1) != 1) break;
    if (c == '\n') break;
    number += c;
  }
  ::close(fds[0]);
  if (number.empty()) {
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    return std::nullopt;
  }
  return Xvfb(pid, ":" + number);
}

Xvfb::Xvfb(Xvfb&& other) noexcept : pid_(other.pid_), display_(std::move(other.display_)) { other.pid_ = -1; }

Xvfb::~Xvfb() { stop(pid_); }

void stop(pid_t pid) {
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  for (int i = 0; i < 100; ++i) {
    if (::waitpid(pid, nullptr, WNOHANG) == pid) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
}

std::optional<std::string> run_tool(const std::string& display, const std::vector<std::string>& argv) {
  int fds[2];
  if (::pipe(fds) != 0) return std::nullopt;
  const pid_t pid = spawn(display, argv, fds[1], -1);
  ::close(fds[1]);
  std::string out;
  char buf[4096];
  ssize_t n = 0;
  while ((n = ::read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return out;
}

pid_t start_tool(const std::string& display, const std::vector<std::string>& argv) {
  return spawn(display, argv, -1, -1);
}

bool send_close_request(const std::string& display, unsigned long window) {
  Display* d = XOpenDisplay(display.c_str());
  if (d == nullptr) return false;
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = window;
  e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  const Status ok = XSendEvent(d, window, False, NoEventMask, &e);
  XFlush(d);
  XCloseDisplay(d);
  return ok != 0;
}

bool set_resources(const std::string& display, const std::string& text) {
  Display* d = XOpenDisplay(display.c_str());
  if (d == nullptr) return false;
  XChangeProperty(d, DefaultRootWindow(d), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  XSync(d, False);
  XCloseDisplay(d);
  return true;
}

std::optional<std::vector<unsigned long>> cursor_image(const std::string& display) {
  Display* d = XOpenDisplay(display.c_str());
  if (d == nullptr) return std::nullopt;
  std::optional<std::vector<unsigned long>> out;
  if (XFixesCursorImage* image = XFixesGetCursorImage(d)) {
    out.emplace(image->pixels, image->pixels + static_cast<std::size_t>(image->width) * image->height);
    out->push_back(image->width);
    out->push_back(image->height);
    XFree(image);
  }
  XCloseDisplay(d);
  return out;
}

}  // namespace gui_sdl_test

// The system libraries under SDL (D-Bus, X11, Mesa) keep process-wide allocations for the life of
// the process; they are not ours to free.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\nleak:libX11.so\nleak:libGLX_mesa.so\nleak:swrast_dri.so\nleak:libSDL2\n"
         "leak:libEGL_mesa.so\nleak:libxcb\nleak:libglapi.so\nleak:libLLVM\nleak:libGL.so\nleak:libGLX.so\n"
         "leak:libGLdispatch.so\nleak:libXi.so\nleak:libXcursor.so\nleak:libXrandr.so\nleak:libXext.so\n"
         "leak:libXss.so\nleak:libXfixes.so\nleak:libxkbcommon.so\nleak:libXrender.so\n";
}

namespace {
// SDL unloads these when it quits; kept loaded, their allocations stay attributable at exit.
const bool KEPT_LOADED = [] {
  for (const char* lib : {"libGL.so.1", "libGLX.so.0", "libGLX_mesa.so.0", "libGLdispatch.so.0", "libXi.so.6",
                          "libXcursor.so.1", "libXrandr.so.2", "libXext.so.6", "libXss.so.1", "libXfixes.so.3",
                          "libxkbcommon.so.0", "libXrender.so.1", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"}) {
    dlopen(lib, RTLD_LAZY | RTLD_NODELETE);
  }
  return true;
}();
}  // namespace
