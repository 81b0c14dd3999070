/*
 * Answers questions about the pointer, buttons, keys and monitors through SDL and Xlib, and works
 * out the desktop's scale. The SdlWindows methods first check that SDL video is running, and most
 * also require the main thread; otherwise they return an empty or false answer. Pointer positions
 * are given relative to the first display and divided by desktop_scale, and warp_pointer applies
 * the reverse. The scale comes from the X resource Xft.dpi, then GDK_SCALE, then 1.
 */
#include "tovrin_window/system.hpp"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace tovrin_window::system {

// On Linux the first thread of a process has a thread id equal to the process id.
bool on_main_thread() { return static_cast<pid_t>(::syscall(SYS_gettid)) == ::getpid(); }

namespace {
bool video_up() { return SDL_WasInit(SDL_INIT_VIDEO) != 0; }
}  // namespace

namespace {
// SDL answers the global pointer from a cache that only XInput's raw motion refreshes, so a move
// made while a button is held, a synthetic move or SDL's own warp can leave it behind; the X server
// itself knows where the pointer is.
bool x11_pointer(int& x, int& y) {
  // A window is needed only to reach SDL's X connection, so either focus will do. With neither,
  // the caller falls back to SDL's own answer.
  SDL_Window* window = SDL_GetMouseFocus();
  if (window == nullptr) window = SDL_GetKeyboardFocus();
  if (window == nullptr) return false;
  SDL_SysWMinfo info;
  // SDL_GetWindowWMInfo reads the version the caller was built with from this struct and fails if
  // it is not filled in.
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return false;
  ::Display* display = info.info.x11.display;
  ::Window root = 0;
  ::Window child = 0;
  int wx = 0;
  int wy = 0;
  unsigned int mask = 0;
  // XQueryPointer returns False when the pointer is on another X screen than this root window.
  return XQueryPointer(display, DefaultRootWindow(display), &root, &child, &x, &y, &wx, &wy, &mask) == True;
}
}  // namespace

std::optional<Pos2> SdlWindows::desktop_pointer() const {
  if (!on_main_thread() || !video_up() || SDL_GetNumVideoDisplays() < 1) return std::nullopt;
  int x = 0;
  int y = 0;
  if (!x11_pointer(x, y)) SDL_GetGlobalMouseState(&x, &y);
  SDL_Rect primary;
  if (SDL_GetDisplayBounds(0, &primary) != 0) return std::nullopt;
  const float scale = desktop_scale();
  // With the first display at x 1920, a pointer at 2120 and scale 2, the result is (2120 - 1920) /
  // 2 = 100.
  return Pos2{static_cast<float>(x - primary.x) / scale, static_cast<float>(y - primary.y) / scale};
}

std::optional<HeldButtons> SdlWindows::buttons_held() const {
  if (!video_up()) return std::nullopt;
  const Uint32 state = SDL_GetGlobalMouseState(nullptr, nullptr);
  std::uint8_t bits = 0;
  // The bits are set one by one because the order differs from SDL's: SDL has middle as 2 and
  // right as 4, while here right is 2 and middle is 4.
  if ((state & SDL_BUTTON_LMASK) != 0) bits |= 1U;
  if ((state & SDL_BUTTON_RMASK) != 0) bits |= 2U;
  if ((state & SDL_BUTTON_MMASK) != 0) bits |= 4U;
  if ((state & SDL_BUTTON_X1MASK) != 0) bits |= 8U;
  if ((state & SDL_BUTTON_X2MASK) != 0) bits |= 16U;
  return HeldButtons{bits};
}

bool SdlWindows::discard_marked_text() const {
  if (!on_main_thread() || !video_up() || SDL_IsTextInputActive() == SDL_FALSE) return false;
  // SDL resets the input method's composition when text input restarts.
  SDL_StopTextInput();
  SDL_StartTextInput();
  return true;
}

std::optional<bool> SdlWindows::command_held() const {
  if (!video_up()) return std::nullopt;
  return (SDL_GetModState() & KMOD_CTRL) != 0;
}

bool SdlWindows::warp_pointer(Pos2 desktop) const {
  if (!on_main_thread() || !video_up()) return false;
  SDL_Rect primary;
  if (SDL_GetDisplayBounds(0, &primary) != 0) return false;
  const float scale = desktop_scale();
  // Scales first, then rounds to the nearest pixel, then adds the display's origin, undoing the
  // steps of desktop_pointer.
  return SDL_WarpMouseGlobal(primary.x + static_cast<int>(std::lround(desktop.x * scale)),
                             primary.y + static_cast<int>(std::lround(desktop.y * scale))) == 0;
}

std::vector<tovrin_behavior::monitor::Monitor> SdlWindows::monitors() const {
  std::vector<tovrin_behavior::monitor::Monitor> out;
  if (!on_main_thread() || !video_up()) return out;
  const int count = SDL_GetNumVideoDisplays();
  const float scale = desktop_scale();
  for (int i = 0; i < count; ++i) {
    SDL_Rect bounds;
    // A display that cannot be queried is left out, so positions in the result need not match
    // SDL's display indices.
    if (SDL_GetDisplayBounds(i, &bounds) != 0) continue;
    tovrin_behavior::monitor::Monitor m;
    const char* name = SDL_GetDisplayName(i);
    m.key.name = name != nullptr ? name : std::string();
    // Clamped at zero because a negative int cast to an unsigned type would become a huge size.
    m.key.size_px = {static_cast<std::uint32_t>(std::max(bounds.w, 0)), static_cast<std::uint32_t>(std::max(bounds.h, 0))};
    m.pos = {bounds.x, bounds.y};
    m.size = m.key.size_px;
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(i, &usable) == 0) {
      m.work_area = tovrin_behavior::monitor::WorkArea{
          {usable.x, usable.y},
          {static_cast<std::uint32_t>(std::max(usable.w, 0)), static_cast<std::uint32_t>(std::max(usable.h, 0))}};
    }
    m.scale = scale;
    out.push_back(std::move(m));
  }
  return out;
}

namespace {

// The whole trimmed text must be a number, so "96dpi" gives nothing. from_chars ignores the locale
// but does accept "inf" and "nan", hence the isfinite check.
std::optional<double> number(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\n')) text.remove_suffix(1);
  double v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

}  // namespace

// Opens a connection of its own, so it works without SDL video. The value is copied into a string
// before the display is closed, because Xlib owns the resource text.
std::optional<std::string> xft_dpi_resource(const char* display_name) {
  Display* display = XOpenDisplay(display_name);
  if (display == nullptr) return std::nullopt;
  std::optional<std::string> out;
  if (const char* resources = XResourceManagerString(display); resources != nullptr) {
    std::string_view text(resources);
    while (!text.empty()) {
      const auto eol = text.find('\n');
      const std::string_view line = text.substr(0, eol);
      // The loop goes on after a match, so the last Xft.dpi line wins. The 8 is the length of
      // "Xft.dpi:"; the blanks after it are left for number to trim.
      if (line.starts_with("Xft.dpi:")) out = std::string(line.substr(8));
      if (eol == std::string_view::npos) break;
      text.remove_prefix(eol + 1);
    }
  }
  XCloseDisplay(display);
  return out;
}

float scale_from(std::optional<std::string_view> xft_dpi, std::optional<std::string_view> gdk_scale) {
  if (xft_dpi) {
    // 96 dpi is scale 1, so 144 gives 1.5. A value that is no number or lies outside 24 to 960
    // falls through to GDK_SCALE.
    if (auto dpi = number(*xft_dpi); dpi && *dpi >= 24.0 && *dpi <= 960.0) return static_cast<float>(*dpi / 96.0);
  }
  if (gdk_scale) {
    if (auto s = number(*gdk_scale); s && *s >= 1.0 && *s <= 8.0) return static_cast<float>(*s);
  }
  return 1.0F;
}

float desktop_scale() {
  // Worked out once, on the first call, and kept for the life of the process; later changes to the
  // desktop's settings are not picked up.
  static const float SCALE = [] {
    auto dpi = xft_dpi_resource(nullptr);
    const char* gdk = std::getenv("GDK_SCALE");
    std::optional<std::string_view> gdk_scale;
    if (gdk != nullptr) gdk_scale = gdk;
    return scale_from(dpi ? std::optional<std::string_view>(*dpi) : std::nullopt, gdk_scale);
  }();
  return SCALE;
}

}  // namespace tovrin_window::system
