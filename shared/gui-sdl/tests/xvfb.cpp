/*
 * Runs the programs and X11 requests with which tests put real windows on a virtual screen and
 * judge what became of them. Programs start through one spawn helper: some are read to the end for
 * their output, some keep running for a caller that holds the pid, and the server lives as long as
 * its Xvfb object. X11 helpers open a connection by display name and close it before they return,
 * so no Display is shared between calls. The placement and drag checks return nothing on success
 * and a sentence with the reason on failure.
 */
#include "xvfb.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <regex>
#include <string_view>

#include <tovrin_test_support/wait.hpp>

namespace gui_sdl_test {

namespace {

// The descriptor a spawned program is handed by number (Xvfb -displayfd).
constexpr int KEPT_FD = 3;

// posix_spawn, not fork: the tests spawn while SDL's threads run, and a forked child of a threaded
// process can block for good on a lock another thread held (the environment's, malloc's).
pid_t spawn(const std::string& display, const std::vector<std::string>& argv, int out_fd, int keep_fd) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    // The inherited DISPLAY is dropped before the new one is added, so the child finds one entry
    // and not two. With an empty display the environment passes through as it is.
    if (!display.empty() && std::strncmp(*e, "DISPLAY=", 8) == 0) continue;
    env.emplace_back(*e);
  }
  if (!display.empty()) env.push_back("DISPLAY=" + display);
  std::vector<char*> envp;
  // envp points into the strings of env, as args does into args_copy, so neither vector of strings
  // may grow or go away before the spawn.
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> args_copy = argv;
  std::vector<char*> args;
  for (auto& a : args_copy) args.push_back(a.data());
  args.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (out_fd >= 0) {
    ::posix_spawn_file_actions_adddup2(&actions, out_fd, 1);
  } else {
    ::posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  }
  ::posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  // File actions run in the order they were added. The kept descriptor is first copied to 3, and
  // the closing then starts at 4; without one it starts at 3. Closing earlier would take away the
  // descriptors still to be copied.
  int first_closed = 3;
  if (keep_fd >= 0) {
    ::posix_spawn_file_actions_adddup2(&actions, keep_fd, KEPT_FD);
    first_closed = KEPT_FD + 1;
  }
  ::posix_spawn_file_actions_addclosefrom_np(&actions, first_closed);
  pid_t pid = -1;
  const int failed = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
  ::posix_spawn_file_actions_destroy(&actions);
  // posix_spawnp returns an error number instead of setting errno, so zero is the success case and
  // callers see -1 for a program that could not be started.
  return failed == 0 ? pid : -1;
}

}  // namespace

std::optional<Xvfb> Xvfb::start(int width, int height) {
  int fds[2];
  if (::pipe(fds) != 0) return std::nullopt;
  // With -displayfd the server picks a free display number itself and writes it to the descriptor,
  // ended by a newline. -noreset keeps the server's state when its last client leaves; the helpers
  // below connect only briefly, and a property set by one of them would otherwise be lost before
  // the next client came.
  const pid_t pid = spawn("", {"Xvfb", "-displayfd", std::to_string(KEPT_FD), "-screen", "0",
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
    // This process has closed its own write end, so a server that dies early gives end of file
    // here and the loop ends without waiting out the 20 seconds.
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
  // The digits read become the display name: "97" gives ":97".
  return Xvfb(pid, ":" + number);
}

// The moved-from object keeps -1, which stop() ignores, so the server is ended once, by the object
// that now owns it.
Xvfb::Xvfb(Xvfb&& other) noexcept : pid_(other.pid_), display_(std::move(other.display_)) { other.pid_ = -1; }

Xvfb::~Xvfb() { stop(pid_); }

void stop(pid_t pid) {
  // A pid of -1 or 0 would make kill signal many processes at once, so the "not started" value has
  // to end here.
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  // The poll also reaps the child. Once waitpid has returned the pid, that number may be reused,
  // so nothing below may signal it again. A child that outlasts the 2 seconds gets SIGKILL, after
  // which the blocking wait is short.
  const auto ended = tovrin_test_support::wait_until([&] { return ::waitpid(pid, nullptr, WNOHANG) == pid; },
                                                     [](bool gone) { return gone; }, std::chrono::seconds(2));
  if (ended) return;
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
}

std::optional<std::string> run_tool(const std::string& display, const std::vector<std::string>& argv) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;
  const pid_t pid = spawn(display, argv, fds[1], -1);
  ::close(fds[1]);
  // The write end in this process is closed before any reading: while it stayed open, the read
  // loop would never see end of file.
  if (pid < 0) {
    ::close(fds[0]);
    return std::nullopt;
  }
  // A tool that hangs (a clipboard owner that never answers) fails the step instead of the run.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  std::string out;
  bool timed_out = false;
  char buf[4096];
  while (true) {
    // The time left is worked out anew on each turn, so the 20 seconds bound the whole output and
    // a tool that keeps printing cannot extend them.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      timed_out = true;
      break;
    }
    pollfd p{fds[0], POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    const ssize_t n = ::read(fds[0], buf, sizeof buf);
    if (n <= 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fds[0]);
  if (timed_out) {
    stop(pid);
    return std::nullopt;
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A tool killed by a signal or leaving with a nonzero status counts as failed, and its output is
  // dropped. Success without output is an empty string, which callers can tell from no value.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return out;
}

pid_t start_tool(const std::string& display, const std::vector<std::string>& argv) {
  // The output goes to /dev/null and nobody waits here: the pid, or -1, goes to the caller, who
  // has to end and reap the program with stop().
  return spawn(display, argv, -1, -1);
}

bool send_close_request(const std::string& display, unsigned long window) {
  Display* d = XOpenDisplay(display.c_str());
  if (d == nullptr) return false;
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = window;
  // A close request is a WM_PROTOCOLS client message with WM_DELETE_WINDOW as its first long. With
  // an empty event mask the server hands it to the client that created the window, without going
  // through the window manager.
  e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  const Status ok = XSendEvent(d, window, False, NoEventMask, &e);
  XFlush(d);
  XCloseDisplay(d);
  // The status only says that the event could be put in wire form. True therefore does not mean
  // that the window exists or will close.
  return ok != 0;
}

void close_with_a_gone_window_unread(const std::string& display) {
  Display* d = XOpenDisplay(display.c_str());
  if (d == nullptr) return;
  // Made and destroyed on this connection, the window leaves a well-formed id that names nothing,
  // so the event sent to it below draws a BadWindow error.
  const Window gone = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 8, 8, 0, 0, 0);
  XDestroyWindow(d, gone);
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = gone;
  e.xclient.format = 32;
  const XErrorHandler before = XSetErrorHandler(nullptr);
  // Left in the connection's buffer: the close sends it, and its error comes back to the close.
  XSendEvent(d, gone, False, NoEventMask, &e);
  XCloseDisplay(d);
  // The error handler belongs to the whole process, so the earlier one is put back, and not before
  // the close, during which the error arrives.
  XSetErrorHandler(before);
}

int cut_connections(const std::string& display) {
  // ":97" or ":97.0": the server listens on /tmp/.X11-unix/X97, and on the abstract name of that path.
  const auto colon = display.find(':');
  if (colon == std::string::npos) return 0;
  // For ":97.0" the colon is at 0 and the dot at 3, so two characters are taken: "97". Without a
  // dot the count becomes huge and substr stops at the end of the string.
  const std::string number = display.substr(colon + 1, display.find('.', colon) - colon - 1);
  const std::string path = "/tmp/.X11-unix/X" + number;
  int cut = 0;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
    int fd = -1;
    try {
      fd = std::stoi(entry.path().filename().string());
    } catch (const std::exception&) {
      continue;
    }
    sockaddr_un peer{};
    socklen_t length = sizeof peer;
    // Descriptors that are not sockets, or have no peer, fail here and are passed over.
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0 || peer.sun_family != AF_UNIX) continue;
    // The length returned covers the family field too. What is left after it is the name, and zero
    // means an unnamed peer.
    const std::size_t named = length - offsetof(sockaddr_un, sun_path);
    if (named == 0) continue;
    // An abstract name starts with a zero byte and has no terminator, so its length must come from
    // the call. For display 97 the path has 18 characters, named is 19, and the view takes the 18
    // after the zero byte. A file system name ends at its terminator.
    const std::string_view name =
        peer.sun_path[0] == '\0' ? std::string_view(peer.sun_path + 1, named - 1) : std::string_view(peer.sun_path);
    // Only the sending side is shut: the server sees the end of the stream, while the descriptor
    // stays open and remains the property of the library that opened it.
    if (name == path && shutdown(fd, SHUT_WR) == 0) ++cut;
  }
  return cut;
}

bool set_resources(const std::string& display, const std::string& text) {
  Display* d = XOpenDisplay(display.c_str());
  if (d == nullptr) return false;
  // The property is replaced as a whole, so earlier resources are gone. Xlib reads it when a
  // connection opens, hence the sync: a client started after this call finds the new text.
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
    // The size follows the pixels so that two cursors with the same pixel run but another shape
    // differ: 2x8 and 4x4 both have 16 pixels, yet end in 2, 8 and 4, 4.
    out->push_back(image->width);
    out->push_back(image->height);
    XFree(image);
  }
  XCloseDisplay(d);
  return out;
}

std::optional<CursorSeen> cursor_seen(const std::string& display) {
  Display* d = XOpenDisplay(display.c_str());
  if (d == nullptr) return std::nullopt;
  std::optional<CursorSeen> out;
  if (XFixesCursorImage* image = XFixesGetCursorImage(d)) {
    // The pixels are copied into the vector before the image is freed. Unlike cursor_image, this
    // keeps the hot spot and holds the size in fields of its own.
    out = CursorSeen{image->width, image->height, image->xhot, image->yhot,
                     std::vector<unsigned long>(image->pixels, image->pixels + std::size_t{image->width} * image->height)};
    XFree(image);
  }
  XCloseDisplay(d);
  return out;
}

std::optional<pid_t> start_openbox(const std::string& display, std::string& error,
                                   const std::vector<std::string>& options, std::chrono::milliseconds limit) {
  // Its start-up command runs once its windows are managed, just before it handles events: a window
  // mapped while it still starts may never be managed, and the window's own wait for its map never ends.
  char folder[] = "/tmp/openbox-start-XXXXXX";
  // A fresh folder for each start means that the mark cannot be left over from another openbox.
  if (mkdtemp(folder) == nullptr) {
    error = "no folder for openbox's start-up mark";
    return std::nullopt;
  }
  const std::string mark = std::string(folder) + "/running";
  std::vector<std::string> argv{"openbox"};
  argv.insert(argv.end(), options.begin(), options.end());
  argv.insert(argv.end(), {"--startup", "touch " + mark});
  const pid_t pid = start_tool(display, argv);
  bool running = false;
  bool ended = false;
  if (pid > 0) {
    tovrin_test_support::wait_until(
        [&] {
          running = ::access(mark.c_str(), F_OK) == 0;
          // The mark is looked for first, and only without it is the process checked for its end.
          // That check reaps it, so the ended case below needs no stop().
          ended = !running && ::waitpid(pid, nullptr, WNOHANG) == pid;
          return running || ended;
        },
        [](bool over) { return over; }, limit);
  }
  ::unlink(mark.c_str());
  ::rmdir(folder);
  // From here the caller owns the process and ends it with stop(). On the other paths nothing is
  // left running, and error says which step failed.
  if (running) return pid;
  if (pid <= 0) {
    error = "openbox did not start";
  } else if (ended) {
    error = "openbox ended before it ran its start-up command";
  } else {
    error = "openbox did not run its start-up command in " + std::to_string(limit.count()) + " ms";
    stop(pid);
  }
  return std::nullopt;
}

namespace {

// Whether some client holds the pointer or the keyboard grabbed, asked with a grab on a window never
// mapped, which never succeeds: AlreadyGrabbed while another client holds it, GrabNotViewable
// otherwise.
std::optional<bool> grabbed(const std::string& display, bool keyboard) {
  Display* d = XOpenDisplay(display.c_str());
  if (d == nullptr) return std::nullopt;
  XSetWindowAttributes attributes{};
  const Window unmapped =
      XCreateWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, InputOnly, CopyFromParent, 0, &attributes);
  const int status = keyboard
                         ? XGrabKeyboard(d, unmapped, False, GrabModeAsync, GrabModeAsync, CurrentTime)
                         : XGrabPointer(d, unmapped, False, 0, GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
  // Never a grab on a window that is not shown, but ended all the same should a server allow one.
  if (status == GrabSuccess) keyboard ? XUngrabKeyboard(d, CurrentTime) : XUngrabPointer(d, CurrentTime);
  XDestroyWindow(d, unmapped);
  XCloseDisplay(d);
  if (status == AlreadyGrabbed) return true;
  // Any other status, such as a frozen device, answers neither way, so the caller gets no value
  // and decides what that means.
  if (status == GrabNotViewable || status == GrabSuccess) return false;
  return std::nullopt;
}

}  // namespace

std::optional<bool> pointer_grabbed(const std::string& display) { return grabbed(display, false); }
std::optional<bool> keyboard_grabbed(const std::string& display) { return grabbed(display, true); }

std::optional<std::string> manager_holds_pointer(const std::string& display) {
  const auto seen = tovrin_test_support::wait_until(
      [&] {
        // Both grabs must be seen in the same look. A probe that fails counts as not held, so it
        // prolongs the wait and cannot pass for success.
        return std::pair{pointer_grabbed(display).value_or(false), keyboard_grabbed(display).value_or(false)};
      },
      [](const auto& now) { return now.first && now.second; });
  if (seen) return std::nullopt;
  return std::string("the window manager never took the pointer: the pointer is ") + (seen.last.first ? "" : "not ") +
         "grabbed, the keyboard " + (seen.last.second ? "" : "not");
}

std::optional<Pixels> window_pixels(const std::string& display, unsigned long window) {
  Display* d = XOpenDisplay(display.c_str());
  if (d == nullptr) return std::nullopt;
  std::optional<Pixels> out;
  XWindowAttributes a{};
  // XGetImage raises an X error on a window that is not viewable, so the map state is checked
  // first, and such a window gives no pixels.
  if (XGetWindowAttributes(d, window, &a) != 0 && a.map_state == IsViewable && a.width > 0 && a.height > 0) {
    if (XImage* image = XGetImage(d, window, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height),
                                  AllPlanes, ZPixmap)) {
      // The masks place each channel; the server's depth-24 visuals keep 8 bits each.
      const auto channel = [](unsigned long pixel, unsigned long mask) -> std::uint32_t {
        if (mask == 0) return 0;
        // The count of trailing zeros is undefined for 0, hence the test above. A mask of 0xFF0000
        // gives a shift of 16, so pixel 0x123456 yields 0x12.
        const int shift = __builtin_ctzl(mask);
        return static_cast<std::uint32_t>((pixel & mask) >> shift) & 0xFFU;
      };
      Pixels p{a.width, a.height, {}};
      p.rgb.reserve(static_cast<std::size_t>(a.width) * static_cast<std::size_t>(a.height));
      // Rows go from top to bottom, so the pixel at x, y is found at index y * width + x, packed
      // as 0xRRGGBB.
      for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) {
          const unsigned long pixel = XGetPixel(image, x, y);
          p.rgb.push_back(channel(pixel, image->red_mask) << 16 | channel(pixel, image->green_mask) << 8 |
                          channel(pixel, image->blue_mask));
        }
      }
      XDestroyImage(image);
      out = std::move(p);
    }
  }
  XCloseDisplay(d);
  return out;
}

std::string Geometry::describe() const {
  return std::to_string(w) + "x" + std::to_string(h) + " at " + std::to_string(x) + "," + std::to_string(y);
}

std::string describe(const std::optional<Geometry>& g) { return g ? g->describe() : "no geometry"; }

std::optional<Geometry> geometry_of(const std::string& display, const std::string& window) {
  // xwininfo gives the content's own corner on the screen, which the toolkit reports too; xdotool's
  // is off by the frame of a decorated window.
  const auto out = run_tool(display, {"xwininfo", "-id", window});
  if (!out) return std::nullopt;
  const auto field = [&](const char* name) -> std::optional<int> {
    std::smatch m;
    // The sign is part of the match because a window partly off the screen to the left or top has
    // negative coordinates. A missing field makes the whole geometry unknown.
    if (!std::regex_search(*out, m, std::regex(std::string(name) + R"(:\s+(-?\d+))"))) return std::nullopt;
    return std::stoi(m[1]);
  };
  const auto x = field("Absolute upper-left X");
  const auto y = field("Absolute upper-left Y");
  const auto w = field("Width");
  const auto h = field("Height");
  if (!x || !y || !w || !h) return std::nullopt;
  return Geometry{*x, *y, *w, *h};
}

std::optional<std::string> stands_near(const std::string& display, const std::string& window, const Geometry& want) {
  const auto seen =
      tovrin_test_support::wait_until([&] { return geometry_of(display, window); },
                                      [&](const auto& g) {
                                        // The window manager acts on its own time, so the geometry
                                        // is read again until all four values are within 3 pixels.
                                        // With 100 wanted, 97 to 103 pass and 104 does not. A
                                        // failed reading only means another try.
                                        return g && std::abs(g->x - want.x) <= 3 && std::abs(g->y - want.y) <= 3 &&
                                               std::abs(g->w - want.w) <= 3 && std::abs(g->h - want.h) <= 3;
                                      });
  if (seen) return std::nullopt;
  return "the window stands " + describe(seen.last) + ", not " + want.describe();
}

// A resize adds the movement to the size and leaves the corner in place, which fits a drag of the
// lower right corner; a move does the reverse.
Geometry dragged(Geometry g, int dx, int dy, bool resize) {
  (resize ? g.w : g.x) += dx;
  (resize ? g.h : g.y) += dy;
  return g;
}

std::optional<std::string> drag_by(const std::string& display, const std::string& window, int dx, int dy, int steps,
                                   bool resize) {
  // Read before the pointer moves, since the expected end is counted from here. The button must
  // already be down: this function neither presses nor releases it.
  const auto start = geometry_of(display, window);
  if (!start) return "the window " + window + " has no geometry";
  for (int k = 1; k <= steps; ++k) {
    // Each step is the difference of two rounded totals, so the steps add up to dx exactly. For dx
    // 10 in 3 steps they are 3, 3 and 4, where a plain 10 / 3 would stop at 9.
    const int sx = dx * k / steps - dx * (k - 1) / steps;
    const int sy = dy * k / steps - dy * (k - 1) / steps;
    // The double dash keeps xdotool from reading a negative step as an option.
    if (!run_tool(display, {"xdotool", "mousemove_relative", "--", std::to_string(sx), std::to_string(sy)})) {
      return "xdotool could not move the pointer";
    }
  }
  if (auto why = stands_near(display, window, dragged(*start, dx, dy, resize))) return "after the drag " + *why;
  return std::nullopt;
}

std::optional<std::string> drag_managed(const std::string& display, const std::string& window, int dx, int dy,
                                        int steps, bool resize, int button) {
  auto failed = drag_by(display, window, dx, dy, steps, resize);
  // The button is let go even after a failed drag, so that it does not stay pressed for whatever
  // follows. The first failure is the one reported.
  if (!run_tool(display, {"xdotool", "mouseup", std::to_string(button)}) && !failed) {
    failed = "xdotool could not let the button go";
  }
  if (failed) return failed;
  // An unanswered probe counts as still grabbed here, the opposite of manager_holds_pointer, so
  // that it cannot pass for a release.
  const auto let_go = tovrin_test_support::wait_until([&] { return pointer_grabbed(display).value_or(true); },
                                                      [](bool grabbed) { return !grabbed; });
  if (!let_go) return "the window manager still holds the pointer after the drag";
  return std::nullopt;
}

std::optional<std::string> window_named(const std::string& display, const std::string& title) {
  // The anchors keep longer titles that contain this one from matching. xdotool reads the name as
  // a regular expression, so special characters in the title act as a pattern. With several
  // matches the first id is used.
  auto out = run_tool(display, {"xdotool", "search", "--name", "^" + title + "$"});
  if (!out || out->empty()) return std::nullopt;
  return out->substr(0, out->find('\n'));
}

}  // namespace gui_sdl_test

// The system libraries under SDL (D-Bus, X11, Mesa) keep process-wide allocations for the life of
// the process; they are not ours to free.
extern "C" const char* __lsan_default_suppressions() {
  // The leak sanitizer looks this function up by name. Each entry is matched as part of a module,
  // function or file name in the allocation's stack, so an entry without a suffix covers differing
  // file names.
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
    // RTLD_NODELETE keeps the library mapped through later dlclose calls, so the suppressions
    // above still find its name at exit. A library that is not installed returns null, which is
    // ignored.
    dlopen(lib, RTLD_LAZY | RTLD_NODELETE);
  }
  return true;
}();
}  // namespace
