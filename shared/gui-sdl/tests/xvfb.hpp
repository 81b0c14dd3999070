#pragma once
// A virtual X server for one test, started and stopped by pid, and the X tools the tests drive
// it with.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <tovrin_test_support/wait.hpp>

namespace gui_sdl_test {

class Xvfb {
 public:
  // Picks a free display number itself (-displayfd).
  static std::optional<Xvfb> start(int width = 1024, int height = 768);
  Xvfb(Xvfb&& other) noexcept;
  Xvfb& operator=(Xvfb&&) = delete;
  ~Xvfb();
  const std::string& display() const { return display_; }
  pid_t pid() const { return pid_; }

 private:
  Xvfb(pid_t pid, std::string display) : pid_(pid), display_(std::move(display)) {}
  pid_t pid_ = -1;
  std::string display_;
};

// Runs a program on the display and waits; its standard output, or none when it failed.
std::optional<std::string> run_tool(const std::string& display, const std::vector<std::string>& argv);
// Starts a program on the display without waiting; its pid.
pid_t start_tool(const std::string& display, const std::vector<std::string>& argv);
void stop(pid_t pid);

// Asks the window to close the way a window manager does (WM_DELETE_WINDOW).
bool send_close_request(const std::string& display, unsigned long window);
// Closes a connection as SDL closes its own at its end: with Xlib's own error handler put back and
// the error of a request about a window destroyed since still unread. Returns once closed, with the
// handler that was current before.
void close_with_a_gone_window_unread(const std::string& display);

// Shuts this process's side of every connection it holds to the display's server for writing:
// its next write meets the end that a server which has just closed the connection gives a write
// made before the close is read (EPIPE, and SIGPIPE). How many it shut.
int cut_connections(const std::string& display);

// Sets the server's resource text (RESOURCE_MANAGER on the root window), as xrdb does.
bool set_resources(const std::string& display, const std::string& text);

// The pixels of the pointer's cursor as the server shows it now (XFixes), none without a server.
std::optional<std::vector<unsigned long>> cursor_image(const std::string& display);
// The X server's current cursor: size, hot spot and ARGB pixels row by row.
struct CursorSeen {
  unsigned width = 0;
  unsigned height = 0;
  int xhot = 0;
  int yhot = 0;
  std::vector<unsigned long> pixels;
};
std::optional<CursorSeen> cursor_seen(const std::string& display);

// Starts openbox on the display and waits until it runs (up to `limit`): it has taken the screen,
// managed the windows already there and handles new ones, as it says by running its start-up
// command. `options` go to it besides (a configuration file, say). Its pid, or none with `error`
// saying what it saw.
std::optional<pid_t> start_openbox(const std::string& display, std::string& error,
                                   const std::vector<std::string>& options = {"--sm-disable"},
                                   std::chrono::milliseconds limit = std::chrono::seconds(30));

// Whether some client holds the pointer grabbed now (a window manager moving or resizing a window, or
// a press's implicit grab), asked without ever taking the pointer: a grab on a window never mapped
// answers AlreadyGrabbed while another client holds the pointer, and GrabNotViewable otherwise.
std::optional<bool> pointer_grabbed(const std::string& display);

// Asks `done` again and again until it answers true or `limit` has passed; whether it answered
// true. A caller that gives up says what it saw; a wait that keeps its last sight uses
// tovrin_test_support::wait_until.
template <class F>
bool wait_for(F&& done, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  return tovrin_test_support::wait_until([&] { return static_cast<bool>(done()); }, [](bool b) { return b; }, limit)
      .reached;
}

// A window's place and size as the X server has them, in pixels.
struct Geometry {
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
  bool operator==(const Geometry&) const = default;
  std::string describe() const;
};
std::optional<Geometry> geometry_of(const std::string& display, const std::string& window);
std::string describe(const std::optional<Geometry>& g);

// Whether some client holds the keyboard grabbed now, asked as `pointer_grabbed` asks.
std::optional<bool> keyboard_grabbed(const std::string& display);

// Waits until the window manager holds the pointer for a move or resize it was asked for. A press's
// own grab looks the same from outside until the window lets it go, but the manager takes the
// keyboard too (for the key that cancels), which no window under test does.
std::optional<std::string> manager_holds_pointer(const std::string& display);

// Waits until the X server shows the window within a few pixels of `want`: a window manager's edge
// resistance or a grip's offset from the edge may keep a window off the pointer's travel by as much.
std::optional<std::string> stands_near(const std::string& display, const std::string& window, const Geometry& want);
// `g` moved by `dx`, `dy`, or with its size grown by as much.
Geometry dragged(Geometry g, int dx, int dy, bool resize);

// With a button held on the window, moves the pointer by `dx`, `dy` in `steps` steps and waits
// until the X server shows the window moved (`resize` false) or resized by as much: the window
// manager follows the pointer. None then; else where the window stands.
std::optional<std::string> drag_by(const std::string& display, const std::string& window, int dx, int dy, int steps,
                                   bool resize);
// `drag_by` while the window manager holds the pointer; then lets the button go and waits until the
// manager lets the pointer go.
std::optional<std::string> drag_managed(const std::string& display, const std::string& window, int dx, int dy,
                                        int steps, bool resize, int button = 1);

// A window's pixels as the X server shows them now, row by row, each 0xRRGGBB: what `import -window`
// writes to a file, read in the test's own process. None when the window cannot be read.
struct Pixels {
  int w = 0;
  int h = 0;
  std::vector<std::uint32_t> rgb;
  std::uint32_t at(int x, int y) const { return rgb[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + x]; }
};
std::optional<Pixels> window_pixels(const std::string& display, unsigned long window);

// The id of the first window whose whole name is `title`, as xdotool finds it now.
std::optional<std::string> window_named(const std::string& display, const std::string& title);

}  // namespace gui_sdl_test
