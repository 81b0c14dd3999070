#pragma once
// What SDL does not offer on X11: handing a move or edge resize under way to the window manager,
// the cursor of each resize direction (SDL has one cursor per axis), and the window as the X server
// shows it now (SDL takes a window for maximized, or at a size, as soon as it asks).

#include <SDL.h>

#include <array>
#include <map>
#include <optional>

#include <gui/output.hpp>

namespace gui_sdl::x11 {

// From the primary press under way: the window manager moves the window (no direction) or resizes
// it from that edge until the button comes up. The press's release then goes to the window
// manager, so SDL is handed one of its own and the application sees the button come up. False
// where the window is not an X11 window or the primary button is no longer down.
bool begin_move_resize(SDL_Window* window, std::optional<gui::ResizeDirection> direction);
// Makes a request about a window that is already gone (the window manager or a closing run
// destroyed it while a request was in flight) a logged warning instead of the end of the
// process; every other X error still goes to the handler installed before. Idempotent.
void tolerate_gone_windows();

// From now on a lost connection to an X display is reported by an SDL event of `event_type`
// instead of ending the process: Xlib's own handlers exit from the thread that met the loss, which
// runs the process's exit handlers while its other threads still run and skips the application's
// last save. The calls on the lost display that follow fail without effect. One event is sent,
// however many connections are lost, until the next call. A write to a connection already lost
// fails too: SIGPIPE is ignored from then on, unless the process handles it itself.
void report_lost_display(Uint32 event_type);
// Whether a connection was lost since: a frame drawn on the lost display meets the GL driver's own
// handling of the loss, which may free what its drawing threads still write to.
bool display_lost();

// The window's _NET_WM_STATE_SKIP_TASKBAR and _NET_WM_STATE_SKIP_PAGER, asked of the window
// manager; false where the window is not an X11 window.
bool set_skip_taskbar(SDL_Window* window, bool skip);
// Moves the window to the window manager's current desktop (_NET_CURRENT_DESKTOP); false where the
// window is not an X11 window or the window manager has no desktops.
bool to_current_desktop(SDL_Window* window);

// A window as the X server shows it now, in pixels: its content's place on the screen and its
// size, the frame the window manager draws around it, and the manager's state of it.
struct Shown {
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
  std::array<int, 4> frame{};  // left, right, top, bottom (_NET_FRAME_EXTENTS); none without a manager
  bool maximized = false;      // both ways
  bool fullscreen = false;
  bool hidden = false;  // minimized, or not viewable
  bool operator==(const Shown&) const = default;
};
// None where the window is not an X11 window or the server cannot say.
std::optional<Shown> shown(SDL_Window* window);
// Whether an event of the X server (an SDL_SYSWMEVENT's) can change what it shows of the window:
// its place or size, its mapping, or the manager's state of it or of its frame.
bool changes_shown(SDL_Window* window, const SDL_SysWMmsg& event);
// Asks the window manager to maximize the window both ways, or to restore it (_NET_WM_STATE), as
// SDL does, whatever SDL holds of it; false where the window is not an X11 window.
bool set_maximized(SDL_Window* window, bool maximized);
// Whether a window manager runs on the window's screen (one that says so on the root window), so
// that a request of it can be answered. False where the window is not an X11 window.
bool manager_runs(SDL_Window* window);

// The X cursors of the resize directions, made on first use. Freed by `clear`, which must run
// before SDL closes its display connection.
class Cursors {
 public:
  Cursors() = default;
  Cursors(const Cursors&) = delete;
  Cursors& operator=(const Cursors&) = delete;
  ~Cursors() { clear(); }

  // Shows the cursor of a resize direction over the window in place of SDL's; false for any other
  // icon or a window that is not an X11 window. SDL's own cursor returns with its next
  // `SDL_SetCursor`.
  bool show(SDL_Window* window, gui::CursorIcon icon);
  void clear();

 private:
  void* display_ = nullptr;
  std::map<unsigned, unsigned long> made_;
};

}  // namespace gui_sdl::x11
