#include "x11.hpp"

#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <signal.h>

#include <atomic>
#include <cstdint>
#include <iterator>
#include <vector>

#include <tovrin_log/log.hpp>
#include <X11/cursorfont.h>


namespace gui_sdl::x11 {

namespace {

struct Handles {
  Display* display = nullptr;
  Window window = 0;
};

std::optional<Handles> handles_of(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
    return std::nullopt;
  }
  return Handles{info.info.x11.display, info.info.x11.window};
}

// The window's _NET_WM_STATE atoms, none when it has none.
std::vector<Atom> wm_state(const Handles& h, Atom state) {
  std::vector<Atom> atoms;
  Atom type = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(h.display, h.window, state, 0, 64, False, XA_ATOM, &type, &format, &count, &after, &data) ==
          Success &&
      data != nullptr) {
    const auto* read = reinterpret_cast<const Atom*>(data);
    atoms.assign(read, read + count);
    XFree(data);
  }
  return atoms;
}

// _NET_WM_MOVERESIZE directions.
long net_direction(std::optional<gui::ResizeDirection> d) {
  if (!d) return 8;
  switch (*d) {
    case gui::ResizeDirection::NorthWest: return 0;
    case gui::ResizeDirection::North: return 1;
    case gui::ResizeDirection::NorthEast: return 2;
    case gui::ResizeDirection::East: return 3;
    case gui::ResizeDirection::SouthEast: return 4;
    case gui::ResizeDirection::South: return 5;
    case gui::ResizeDirection::SouthWest: return 6;
    case gui::ResizeDirection::West: return 7;
  }
  return 8;
}

std::optional<unsigned> font_shape(gui::CursorIcon icon) {
  switch (icon) {
    case gui::CursorIcon::ResizeNorth: return XC_top_side;
    case gui::CursorIcon::ResizeSouth: return XC_bottom_side;
    case gui::CursorIcon::ResizeEast: return XC_right_side;
    case gui::CursorIcon::ResizeWest: return XC_left_side;
    case gui::CursorIcon::ResizeNorthWest: return XC_top_left_corner;
    case gui::CursorIcon::ResizeNorthEast: return XC_top_right_corner;
    case gui::CursorIcon::ResizeSouthWest: return XC_bottom_left_corner;
    case gui::CursorIcon::ResizeSouthEast: return XC_bottom_right_corner;
    default: return std::nullopt;
  }
}

}  // namespace

bool begin_move_resize(SDL_Window* window, std::optional<gui::ResizeDirection> direction) {
  const auto h = handles_of(window);
  if (!h) return false;
  Window root = 0;
  Window child = 0;
  int root_x = 0;
  int root_y = 0;
  int x = 0;
  int y = 0;
  unsigned mask = 0;
  if (XQueryPointer(h->display, h->window, &root, &child, &root_x, &root_y, &x, &y, &mask) == False) return false;
  // Already released: a manager would take the next press as the end of a move nobody asked for.
  if ((mask & Button1Mask) == 0U) return false;

  // The manager cannot grab the pointer while our press's implicit grab holds it.
  XUngrabPointer(h->display, CurrentTime);
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = h->window;
  e.xclient.message_type = XInternAtom(h->display, "_NET_WM_MOVERESIZE", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = root_x;
  e.xclient.data.l[1] = root_y;
  e.xclient.data.l[2] = net_direction(direction);
  e.xclient.data.l[3] = Button1;
  e.xclient.data.l[4] = 1;  // a normal application asks
  XSendEvent(h->display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);

  // SDL still counts the button as held and would drop the next press as no change of state.
  XEvent release{};
  release.xbutton.type = ButtonRelease;
  release.xbutton.display = h->display;
  release.xbutton.window = h->window;
  release.xbutton.root = root;
  release.xbutton.time = CurrentTime;
  release.xbutton.x = x;
  release.xbutton.y = y;
  release.xbutton.x_root = root_x;
  release.xbutton.y_root = root_y;
  release.xbutton.state = mask | Button1Mask;
  release.xbutton.button = Button1;
  release.xbutton.same_screen = True;
  XSendEvent(h->display, h->window, False, ButtonReleaseMask, &release);
  XFlush(h->display);
  return true;
}

bool set_skip_taskbar(SDL_Window* window, bool skip) {
  const auto h = handles_of(window);
  if (!h) return false;
  const Atom state = XInternAtom(h->display, "_NET_WM_STATE", False);
  const Atom flags[2] = {XInternAtom(h->display, "_NET_WM_STATE_SKIP_TASKBAR", False),
                         XInternAtom(h->display, "_NET_WM_STATE_SKIP_PAGER", False)};
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(h->display, h->window, &attributes) != 0 && attributes.map_state == IsUnmapped) {
    // A window that is not mapped keeps its own state; the manager reads it when it maps the window.
    std::vector<Atom> kept = wm_state(*h, state);
    std::erase_if(kept, [&](Atom a) { return a == flags[0] || a == flags[1]; });
    if (skip) kept.insert(kept.end(), std::begin(flags), std::end(flags));
    XChangeProperty(h->display, h->window, state, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(kept.data()), static_cast<int>(kept.size()));
  } else {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = h->window;
    e.xclient.message_type = state;
    e.xclient.format = 32;
    e.xclient.data.l[0] = skip ? 1 : 0;  // add or remove
    e.xclient.data.l[1] = static_cast<long>(flags[0]);
    e.xclient.data.l[2] = static_cast<long>(flags[1]);
    e.xclient.data.l[3] = 1;
    XSendEvent(h->display, DefaultRootWindow(h->display), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  }
  XFlush(h->display);
  return true;
}

bool to_current_desktop(SDL_Window* window) {
  const auto h = handles_of(window);
  if (!h) return false;
  const Window root = DefaultRootWindow(h->display);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  const Atom current = XInternAtom(h->display, "_NET_CURRENT_DESKTOP", True);
  if (current == None || XGetWindowProperty(h->display, root, current, 0, 1, False, XA_CARDINAL, &type, &format, &count,
                                            &after, &data) != Success) {
    return false;
  }
  if (data == nullptr) return false;
  const long desktop = count == 1 && format == 32 ? *reinterpret_cast<const long*>(data) : -1;
  XFree(data);
  if (desktop < 0) return false;
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = h->window;
  e.xclient.message_type = XInternAtom(h->display, "_NET_WM_DESKTOP", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = desktop;
  e.xclient.data.l[1] = 1;
  XSendEvent(h->display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  XFlush(h->display);
  return true;
}

std::optional<Shown> shown(SDL_Window* window) {
  const auto h = handles_of(window);
  if (!h) return std::nullopt;
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(h->display, h->window, &attributes) == 0) return std::nullopt;
  Window child = 0;
  Shown s;
  if (XTranslateCoordinates(h->display, h->window, attributes.root, 0, 0, &s.x, &s.y, &child) == False) {
    return std::nullopt;
  }
  s.w = attributes.width;
  s.h = attributes.height;
  s.hidden = attributes.map_state != IsViewable;
  const Atom state = XInternAtom(h->display, "_NET_WM_STATE", False);
  const Atom vertical = XInternAtom(h->display, "_NET_WM_STATE_MAXIMIZED_VERT", False);
  const Atom horizontal = XInternAtom(h->display, "_NET_WM_STATE_MAXIMIZED_HORZ", False);
  const Atom fullscreen = XInternAtom(h->display, "_NET_WM_STATE_FULLSCREEN", False);
  const Atom hidden = XInternAtom(h->display, "_NET_WM_STATE_HIDDEN", False);
  bool vert = false;
  bool horz = false;
  for (const Atom a : wm_state(*h, state)) {
    vert = vert || a == vertical;
    horz = horz || a == horizontal;
    s.fullscreen = s.fullscreen || a == fullscreen;
    s.hidden = s.hidden || a == hidden;
  }
  s.maximized = vert && horz;
  const Atom extents = XInternAtom(h->display, "_NET_FRAME_EXTENTS", True);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  if (extents != None &&
      XGetWindowProperty(h->display, h->window, extents, 0, 4, False, XA_CARDINAL, &type, &format, &count, &after,
                         &data) == Success &&
      data != nullptr) {
    if (count == 4 && format == 32) {
      const auto* read = reinterpret_cast<const long*>(data);
      for (std::size_t i = 0; i < 4; ++i) s.frame[i] = static_cast<int>(read[i]);
    }
    XFree(data);
  }
  return s;
}

bool changes_shown(SDL_Window* window, const SDL_SysWMmsg& event) {
  if (event.subsystem != SDL_SYSWM_X11) return false;
  const auto h = handles_of(window);
  if (!h) return false;
  const XEvent& e = event.msg.x11.event;
  switch (e.type) {
    case PropertyNotify:
      return e.xproperty.window == h->window &&
             (e.xproperty.atom == XInternAtom(h->display, "_NET_WM_STATE", False) ||
              e.xproperty.atom == XInternAtom(h->display, "_NET_FRAME_EXTENTS", False));
    case ConfigureNotify: return e.xconfigure.window == h->window;
    case MapNotify: return e.xmap.window == h->window;
    case UnmapNotify: return e.xunmap.window == h->window;
    default: return false;
  }
}

bool set_maximized(SDL_Window* window, bool maximized) {
  const auto h = handles_of(window);
  if (!h) return false;
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = h->window;
  e.xclient.message_type = XInternAtom(h->display, "_NET_WM_STATE", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = maximized ? 1 : 0;  // add or remove
  e.xclient.data.l[1] = static_cast<long>(XInternAtom(h->display, "_NET_WM_STATE_MAXIMIZED_VERT", False));
  e.xclient.data.l[2] = static_cast<long>(XInternAtom(h->display, "_NET_WM_STATE_MAXIMIZED_HORZ", False));
  e.xclient.data.l[3] = 1;  // a normal application asks
  XSendEvent(h->display, DefaultRootWindow(h->display), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  XFlush(h->display);
  return true;
}

bool manager_runs(SDL_Window* window) {
  const auto h = handles_of(window);
  if (!h) return false;
  // The manager's check window names itself: a name left behind by a manager that ended does not.
  const Atom check = XInternAtom(h->display, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == None) return false;
  const auto named = [&](Window on) -> Window {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    Window found = 0;
    if (XGetWindowProperty(h->display, on, check, 0, 1, False, XA_WINDOW, &type, &format, &count, &after, &data) ==
            Success &&
        data != nullptr) {
      if (count == 1 && format == 32) found = *reinterpret_cast<const Window*>(data);
      XFree(data);
    }
    return found;
  };
  const Window wm = named(DefaultRootWindow(h->display));
  return wm != 0 && named(wm) == wm;
}

bool Cursors::show(SDL_Window* window, gui::CursorIcon icon) {
  const auto shape = font_shape(icon);
  if (!shape) return false;
  const auto h = handles_of(window);
  if (!h) return false;
  if (display_ != h->display) {
    clear();
    display_ = h->display;
  }
  auto& cursor = made_[*shape];
  if (cursor == 0) cursor = XCreateFontCursor(h->display, *shape);
  XDefineCursor(h->display, h->window, cursor);
  XFlush(h->display);
  return true;
}

void Cursors::clear() {
  auto* display = static_cast<Display*>(display_);
  for (const auto& [shape, cursor] : made_) {
    if (display != nullptr && cursor != 0) XFreeCursor(display, cursor);
  }
  made_.clear();
  display_ = nullptr;
}

namespace {

const tovrin_log::Logger X11_LOG{"gui_sdl::x11"};
std::atomic<XErrorHandler> x11_before{nullptr};

int x11_tolerant_error(Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow) {
    X11_LOG.warn("an X request named window {:#x}, which is already gone (request {}); ignored", error->resourceid,
                 static_cast<int>(error->request_code));
    return 0;
  }
  const XErrorHandler before = x11_before.load();
  return before != nullptr ? before(display, error) : 0;
}

// The handler that was current when a connection began to close.
std::atomic<XErrorHandler> x11_at_close{nullptr};

int x11_closing_error(Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow) return x11_tolerant_error(display, error);
  const XErrorHandler before = x11_at_close.load();
  return before != nullptr ? before(display, error) : 0;
}

void drain_before_close(Display* display) {
  const XErrorHandler current = XSetErrorHandler(x11_closing_error);
  if (current != x11_closing_error) x11_at_close.store(current);
  XSync(display, False);
  XSetErrorHandler(current != x11_closing_error ? current : x11_at_close.load());
}

std::atomic<Uint32> x11_lost_event{0};
std::atomic<bool> x11_lost_told{false};

// In place of Xlib's own, which ends the process from whichever thread met the loss.
int x11_io_error(Display* display) {
  X11_LOG.warn("the connection to the display {} was lost", display != nullptr ? DisplayString(display) : "");
  return 0;
}

// Runs after x11_io_error where Xlib's own exit would; the call that met the loss then returns
// failed, as every later call on the display does.
void x11_lost_display(Display*, void*) {
  const Uint32 type = x11_lost_event.load();
  if (type == 0 || x11_lost_told.exchange(true)) return;
  SDL_Event e{};
  e.type = type;
  SDL_PushEvent(&e);
}

}  // namespace

void report_lost_display(Uint32 event_type) {
  x11_lost_told = false;
  x11_lost_event = event_type;
  XSetIOErrorHandler(x11_io_error);
  // A request written to a connection the server has closed, before the loss is read, would end
  // the process by SIGPIPE: unless the program chose otherwise, the write fails instead.
  struct sigaction now {};
  if (::sigaction(SIGPIPE, nullptr, &now) == 0 && (now.sa_flags & SA_SIGINFO) == 0 && now.sa_handler == SIG_DFL) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, nullptr);
  }
}

bool display_lost() { return x11_lost_told.load(); }

void tolerate_gone_windows() {
  const XErrorHandler current = XSetErrorHandler(x11_tolerant_error);
  if (current != x11_tolerant_error) x11_before.store(current);
}

}  // namespace gui_sdl::x11

// SDL opens a second connection of its own, for wakeups from other threads, which it hands out to
// nobody: each connection the process opens is given the handler that reports its loss as it opens.
extern "C" __attribute__((visibility("default"))) Display* XOpenDisplay(const char* name) {
  using Open = Display* (*)(const char*);
  static const auto real = reinterpret_cast<Open>(::dlsym(RTLD_NEXT, "XOpenDisplay"));
  Display* display = real != nullptr ? real(name) : nullptr;
  if (display != nullptr) XSetIOErrorExitHandler(display, gui_sdl::x11::x11_lost_display, nullptr);
  return display;
}

// SDL puts Xlib's own error handler back before it closes its connections, and Xlib's own ends the
// process: an error still unread on one (a wakeup sent from another thread to a window destroyed
// since) would end it at the close. What is left on a connection is read first, letting a gone
// window pass.
extern "C" __attribute__((visibility("default"))) int XCloseDisplay(Display* display) {
  using Close = int (*)(Display*);
  static const auto real = reinterpret_cast<Close>(::dlsym(RTLD_NEXT, "XCloseDisplay"));
  if (display != nullptr) gui_sdl::x11::drain_before_close(display);
  return real != nullptr ? real(display) : 0;
}
