#include "gui_sdl/runner.hpp"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include <gui/context_state.hpp>
#include <gui/gl_renderer.hpp>
#include <gui/kept_tessellation.hpp>
#include <gui/spare_input.hpp>
#include <gui/storage_aside.hpp>
#include <tovrin_notation/notation.hpp>
#include <gui/tessellator.hpp>
#include <tovrin_log/log.hpp>
#include <tovrin_platform/clipboard.hpp>
#include <tovrin_quit/quit.hpp>
#include <tovrin_window/system.hpp>

#include "asked.hpp"
#include "gui_sdl/window_manager.hpp"
#include "image_clipboard.hpp"
#include "translate.hpp"
#include "x11.hpp"

namespace gui_sdl {

namespace {

const tovrin_log::Logger LOG{"gui_sdl::runner"};

using Clock = std::chrono::steady_clock;
constexpr gui::Duration UNSEEN_REPAINT = std::chrono::seconds(1);
// A run of this process lost its display; SDL still holds it.
std::atomic<bool> DISPLAY_LOST{false};

std::string sdl_error(std::string_view what) {
  const char* e = SDL_GetError();
  return fmt::format("{}: {}", what, (e != nullptr && *e != '\0') ? e : "unknown error");
}

SDL_SystemCursor system_cursor(gui::CursorIcon icon) {
  using gui::CursorIcon;
  switch (icon) {
    case CursorIcon::Text: case CursorIcon::VerticalText: return SDL_SYSTEM_CURSOR_IBEAM;
    case CursorIcon::Wait: return SDL_SYSTEM_CURSOR_WAIT;
    case CursorIcon::Progress: return SDL_SYSTEM_CURSOR_WAITARROW;
    case CursorIcon::Crosshair: case CursorIcon::Cell: return SDL_SYSTEM_CURSOR_CROSSHAIR;
    case CursorIcon::PointingHand: case CursorIcon::Grab: case CursorIcon::Grabbing: return SDL_SYSTEM_CURSOR_HAND;
    case CursorIcon::NoDrop: case CursorIcon::NotAllowed: return SDL_SYSTEM_CURSOR_NO;
    case CursorIcon::Move: case CursorIcon::AllScroll: return SDL_SYSTEM_CURSOR_SIZEALL;
    case CursorIcon::ResizeHorizontal: case CursorIcon::ResizeColumn: case CursorIcon::ResizeEast:
    case CursorIcon::ResizeWest: return SDL_SYSTEM_CURSOR_SIZEWE;
    case CursorIcon::ResizeVertical: case CursorIcon::ResizeNorth: case CursorIcon::ResizeSouth:
      return SDL_SYSTEM_CURSOR_SIZENS;
    case CursorIcon::ResizeNeSw: case CursorIcon::ResizeNorthEast: case CursorIcon::ResizeSouthWest:
      return SDL_SYSTEM_CURSOR_SIZENESW;
    case CursorIcon::ResizeNwSe: case CursorIcon::ResizeNorthWest: case CursorIcon::ResizeSouthEast:
      return SDL_SYSTEM_CURSOR_SIZENWSE;
    default: return SDL_SYSTEM_CURSOR_ARROW;
  }
}

std::string_view direction_name(gui::ResizeDirection d) {
  switch (d) {
    case gui::ResizeDirection::North: return "north";
    case gui::ResizeDirection::South: return "south";
    case gui::ResizeDirection::East: return "east";
    case gui::ResizeDirection::West: return "west";
    case gui::ResizeDirection::NorthEast: return "north-east";
    case gui::ResizeDirection::SouthEast: return "south-east";
    case gui::ResizeDirection::NorthWest: return "north-west";
    case gui::ResizeDirection::SouthWest: return "south-west";
  }
  return "";
}

SDL_Surface* surface_of(const gui::ColorImage& image) {
  if (image.size[0] == 0 || image.size[1] == 0 || image.pixels.size() != image.size[0] * image.size[1]) return nullptr;
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, static_cast<int>(image.size[0]), static_cast<int>(image.size[1]),
                                                  32, SDL_PIXELFORMAT_RGBA32);
  if (s == nullptr) return nullptr;
  for (std::size_t y = 0; y < image.size[1]; ++y) {
    std::memcpy(static_cast<std::uint8_t*>(s->pixels) + y * static_cast<std::size_t>(s->pitch),
                image.pixels.data() + y * image.size[0], image.size[0] * 4);
  }
  return s;
}

// The event already waiting after `up` is a press of the same button in the same window at nearly
// the same pixel, which came no later than a double click may (`double_click` seconds, the
// toolkit's double-click time; SDL's times are in milliseconds).
bool next_is_repeat_press(const SDL_MouseButtonEvent& up, double double_click) {
  SDL_Event next;
  if (SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) != 1) return false;
  if (next.type != SDL_MOUSEBUTTONDOWN) return false;
  const SDL_MouseButtonEvent& down = next.button;
  constexpr int NEAR_PX = 4;
  const double within_ms = std::max(0.0, double_click) * 1000.0;
  return down.windowID == up.windowID && down.button == up.button && std::abs(down.x - up.x) <= NEAR_PX &&
         std::abs(down.y - up.y) <= NEAR_PX && static_cast<double>(down.timestamp - up.timestamp) <= within_ms;
}

// One native window: the root or an immediate viewport.
struct Window {
  SDL_Window* sdl = nullptr;
  gui::ViewportId id;
  gui::RawInput input;
  translate::State state;
  hit::Sink sink;
  bool close_requested = false;
  bool needs_pass = true;
  std::string title;
  asked::Requests asked;  // waiting for the window manager's answer

  Uint32 sdl_id() const { return SDL_GetWindowID(sdl); }
  std::array<std::uint32_t, 2> size_px() {
    const asked::Area a = asked.stands(sdl).area;
    return {static_cast<std::uint32_t>(std::max(a.w, 1)), static_cast<std::uint32_t>(std::max(a.h, 1))};
  }
};

}  // namespace

class Runner {
 public:
  Runner(const std::string& app_name, RunOptions options, gui::Context ctx, Waker waker)
      : app_name_(app_name), options_(std::move(options)), ctx_(std::move(ctx)), waker_(std::move(waker)), frame_(*this) {}
  ~Runner() { shutdown(); }

  std::expected<void, RunError> run(const AppCreator& create);

  // Frame's side.
  const Waker& waker() const { return waker_; }
  gui::Storage* storage() { return storage_ ? &*storage_ : nullptr; }
  float native_ppp() const { return native_ppp_; }
  bool root_unseen() const {
    return root_.sdl == nullptr || (SDL_GetWindowFlags(root_.sdl) & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) != 0U;
  }
  bool window_hidden() const {
    return root_.sdl == nullptr || (SDL_GetWindowFlags(root_.sdl) & SDL_WINDOW_HIDDEN) != 0U;
  }
  std::uint64_t keymap_generation() const { return keymap_generation_; }
  void set_hit_regions(std::optional<hit::CaptionRegions> regions) {
    if (Window* w = current_window()) w->sink.publish(std::move(regions), native_ppp_ * ctx_.zoom_factor());
  }
  void request_screenshot() { screenshot_wanted_ = true; }
  std::optional<gui::ColorImage> take_screenshot() {
    auto out = std::move(screenshot_);
    screenshot_.reset();
    return out;
  }
  void set_opacity(float opacity) {
    if (Window* w = current_window()) {
      SDL_SetWindowOpacity(w->sdl, opacity);
      record(fmt::format("opacity {}", opacity));
    }
  }
  void request_attention() {
    if (Window* w = current_window()) {
      SDL_FlashWindow(w->sdl, SDL_FLASH_UNTIL_FOCUSED);
      record("attention");
    }
  }

 private:
  std::optional<RunError> open_root();
  std::optional<RunError> open_window(Window& w, const std::string& title, gui::Vec2 size, const WindowOptions* opts);
  void render_immediate(gui::ImmediateViewport& viewport);
  gui::ViewportInfo info_of(Window& w);
  void handle(const SDL_Event& e);
  Window* window_by_sdl_id(Uint32 id);
  Window* current_window() {
    const auto id = in_pass_viewport_;
    if (id == gui::ViewportId::ROOT) return root_.sdl != nullptr ? &root_ : nullptr;
    auto it = viewports_.find(id);
    return it != viewports_.end() ? it->second.get() : nullptr;
  }
  gui::FullOutput pass(Window& w, const std::function<void(const gui::Context&)>& ui);
  void fill_input(Window& w);
  gui::Rect screen_in_points(Window& w) const;
  // The zoom the next pass takes: one set since the last pass began counts already.
  float next_zoom() const {
    return ctx_.read([](const gui::ContextState& s) { return s.pending_zoom.value_or(s.zoom_factor); });
  }
  void apply_platform(Window& w, const gui::FullOutput& out);
  // False when the window is to close.
  bool apply_commands(Window& w, const std::vector<gui::ViewportCommand>& commands);
  void paint(Window& w, const gui::FullOutput& out, bool screenshot);
  void close_unshown_viewports();
  // Ends each request the window manager answered, or that waited too long; the window then runs a
  // pass that lays it out as it stands.
  void settle_answers(Window& w);
  // When the earliest request still waiting gives up.
  std::optional<Clock::time_point> answers_due() const;
  // Whether a window is to hear every event of the window system (`asked::Requests::listening`).
  bool listening() const;
  void watch_window_system(bool on);
  void save();
  void record(const std::string& what) {
    if (options_.on_window_command) options_.on_window_command(what);
  }
  void shutdown();

  std::string app_name_;
  RunOptions options_;
  gui::Context ctx_;
  Waker waker_;
  Frame frame_;
  std::unique_ptr<App> app_;
  std::optional<gui::FileStorage> storage_;
  Window root_;
  std::map<gui::ViewportId, std::unique_ptr<Window>> viewports_;
  std::set<gui::ViewportId> rendered_;
  SDL_GLContext gl_ = nullptr;
  std::optional<gui::gl::Renderer> renderer_;
  std::vector<gui::ClippedPrimitive> primitives_;
  gui::KeptLayers kept_;  // what `primitives_` were made of
  float native_ppp_ = 1.0F;
  Uint32 wake_event_ = 0;
  Waker serve_waker_;
  Uint32 serve_event_ = 0;
  Uint32 lost_event_ = 0;  // the display's connection was lost
  bool display_lost_ = false;
  std::function<void()> serve_;
  bool sdl_up_ = false;
  bool running_ = true;
  bool screenshot_wanted_ = false;
  std::optional<gui::ColorImage> screenshot_;
  std::map<const gui::ColorImage*, std::pair<gui::CustomCursor, SDL_Cursor*>> color_cursors_;
  std::map<SDL_SystemCursor, SDL_Cursor*> system_cursors_;
  x11::Cursors x11_cursors_;
  bool x11_cursor_shown_ = false;
  bool watching_window_system_ = false;  // SDL hands every X event on
  // What a window's paste request read from the clipboard, for that window's next pass.
  std::optional<std::pair<gui::ViewportId, gui::Event>> pending_paste_;
  std::uint64_t keymap_generation_ = 0;
  std::optional<Clock::time_point> repaint_at_;
  Clock::time_point start_ = Clock::now();
  Clock::time_point last_save_ = Clock::now();
  gui::ViewportId in_pass_viewport_ = gui::ViewportId::ROOT;
  std::thread::id main_thread_ = std::this_thread::get_id();
  tovrin_platform::clipboard::facade::Clipboard clipboard_{std::make_unique<tovrin_platform::clipboard::SdlClipboard>()};
};

const Waker& Frame::waker() const { return runner_.waker(); }
gui::Storage* Frame::storage() const { return runner_.storage(); }
float Frame::native_pixels_per_point() const { return runner_.native_ppp(); }
bool Frame::window_hidden() const { return runner_.window_hidden(); }
std::uint64_t Frame::keymap_generation() const { return runner_.keymap_generation(); }
void Frame::set_hit_regions(std::optional<hit::CaptionRegions> regions) { runner_.set_hit_regions(std::move(regions)); }
void Frame::request_screenshot() { runner_.request_screenshot(); }
std::optional<gui::ColorImage> Frame::take_screenshot() { return runner_.take_screenshot(); }
void Frame::set_opacity(float opacity) { runner_.set_opacity(opacity); }
void Frame::request_attention() { runner_.request_attention(); }

void set_window_class(std::string_view app_id) {
  const std::string value(app_id);
  // SDL reads the window class from its own variables when it creates a window.
  for (const char* name : {"SDL_VIDEO_X11_WMCLASS", "SDL_VIDEO_WAYLAND_WMCLASS"}) {
    const char* now = std::getenv(name);
    if (now == nullptr || value != now) ::setenv(name, value.c_str(), 1);
  }
}

gui::FileStorage open_storage(const std::filesystem::path& path) {
  auto text = gui::read_storage_file(path);
  std::optional<gui::StorageError> unfit;
  if (!text) {
    unfit = std::move(text.error());
  } else if (*text) {
    if (auto entries = gui::read_storage_text(**text); !entries) unfit = std::move(entries.error());
  }
  if (unfit) {
    LOG.warn("{}: {}", path.string(), unfit->message);
    gui::keep_malformed_aside(path);
  }
  return gui::FileStorage::open(path);
}

std::optional<RunError> Runner::open_window(Window& w, const std::string& title, gui::Vec2 size,
                                            const WindowOptions* opts) {
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
  int x = SDL_WINDOWPOS_UNDEFINED;
  int y = SDL_WINDOWPOS_UNDEFINED;
  if (opts != nullptr) {
    flags |= opts->visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
    if (!opts->decorations) flags |= SDL_WINDOW_BORDERLESS;
    if (opts->resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (opts->position) {
      x = static_cast<int>(std::lround(opts->position->x * native_ppp_));
      y = static_cast<int>(std::lround(opts->position->y * native_ppp_));
    }
  } else {
    flags |= SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE;
  }
  const int w_px = std::max(1, static_cast<int>(std::lround(size.x * native_ppp_)));
  const int h_px = std::max(1, static_cast<int>(std::lround(size.y * native_ppp_)));
  w.sdl = SDL_CreateWindow(title.c_str(), x, y, w_px, h_px, flags);
  if (w.sdl == nullptr) return RunError{RunError::Kind::WindowSystem, sdl_error("cannot open a window")};
  w.title = title;
  if (opts != nullptr) {
    if (opts->min_inner_size) {
      SDL_SetWindowMinimumSize(w.sdl, static_cast<int>(std::lround(opts->min_inner_size->x * native_ppp_)),
                               static_cast<int>(std::lround(opts->min_inner_size->y * native_ppp_)));
    }
    if (SDL_Surface* icon = surface_of(opts->icon)) {
      SDL_SetWindowIcon(w.sdl, icon);
      SDL_FreeSurface(icon);
    }
  }
  hit::install(w.sdl, w.sink);
  return std::nullopt;
}

std::optional<RunError> Runner::open_root() {
  if (DISPLAY_LOST) {
    return RunError{RunError::Kind::WindowSystem, "cannot open a window: the connection to the display was lost"};
  }
  SDL_SetHint(SDL_HINT_IME_SUPPORT_EXTENDED_TEXT, "1");
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  SDL_SetHint(SDL_HINT_APP_NAME, app_name_.c_str());
  if (!options_.window.app_id.empty()) set_window_class(options_.window.app_id);
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    return RunError{RunError::Kind::WindowSystem, sdl_error("cannot start the window system")};
  }
  sdl_up_ = true;
  if (const char* driver = SDL_GetCurrentVideoDriver(); driver != nullptr && std::string_view(driver) == "x11") {
    x11::tolerate_gone_windows();
    // A lost display ends the run as a close does, with the last save.
    lost_event_ = SDL_RegisterEvents(1);
    if (lost_event_ != static_cast<Uint32>(-1)) x11::report_lost_display(lost_event_);
  }
  // SDL falls back to drivers without any screen; a window there would never be seen.
  if (const char* driver = SDL_GetCurrentVideoDriver();
      SDL_getenv("SDL_VIDEODRIVER") == nullptr && driver != nullptr &&
      (std::string_view(driver) == "offscreen" || std::string_view(driver) == "dummy")) {
    return RunError{RunError::Kind::WindowSystem, "cannot open a window: no X11 or Wayland display can be reached"};
  }
  wake_event_ = SDL_RegisterEvents(1);
  serve_event_ = SDL_RegisterEvents(1);
  native_ppp_ = options_.pixels_per_point.value_or(tovrin_window::system::desktop_scale());
  if (!std::isnormal(native_ppp_) || native_ppp_ <= 0.0F) native_ppp_ = 1.0F;

  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 1);

  root_.id = gui::ViewportId::ROOT;
  if (auto error = open_window(root_, options_.window.title, options_.window.inner_size, &options_.window)) return error;
  gl_ = SDL_GL_CreateContext(root_.sdl);
  if (gl_ == nullptr) return RunError{RunError::Kind::WindowSystem, sdl_error("cannot create an OpenGL 3.3 context")};
  SDL_GL_MakeCurrent(root_.sdl, gl_);
  SDL_GL_SetSwapInterval(1);
  auto renderer = gui::gl::Renderer::create();
  if (!renderer) return RunError{RunError::Kind::WindowSystem, renderer.error()};
  renderer_.emplace(std::move(*renderer));
  return std::nullopt;
}

Window* Runner::window_by_sdl_id(Uint32 id) {
  if (root_.sdl != nullptr && root_.sdl_id() == id) return &root_;
  for (auto& [vid, w] : viewports_) {
    if (w->sdl != nullptr && w->sdl_id() == id) return w.get();
  }
  return nullptr;
}

void Runner::handle(const SDL_Event& e) {
  if (e.type == wake_event_) {
    waker_.take();
    root_.needs_pass = true;
    return;
  }
  if (e.type == serve_event_) {
    serve_waker_.take();
    if (serve_) serve_();
    return;
  }
  if (lost_event_ != 0 && e.type == lost_event_) {
    display_lost_ = true;
    DISPLAY_LOST = true;
    running_ = false;
    return;
  }
  if (e.type == tovrin_quit::quit_event_type()) {
    running_ = false;
    return;
  }
  if (e.type == SDL_QUIT) {
    // The desktop asks the application to end: the same as closing the root window.
    root_.close_requested = true;
    root_.needs_pass = true;
    return;
  }
  if (e.type == SDL_SYSWMEVENT) {
    // An X event names its window itself.
    if (root_.sdl != nullptr && root_.asked.heard(root_.sdl, e)) root_.needs_pass = true;
    for (auto& [id, v] : viewports_) {
      if (v->asked.heard(v->sdl, e)) v->needs_pass = true;
    }
    return;
  }
  Uint32 window_id = 0;
  switch (e.type) {
    case SDL_WINDOWEVENT: window_id = e.window.windowID; break;
    case SDL_KEYDOWN: case SDL_KEYUP: window_id = e.key.windowID; break;
    case SDL_TEXTINPUT: window_id = e.text.windowID; break;
    case SDL_TEXTEDITING: window_id = e.edit.windowID; break;
    case SDL_TEXTEDITING_EXT: window_id = e.editExt.windowID; break;
    case SDL_MOUSEMOTION: window_id = e.motion.windowID; break;
    case SDL_MOUSEBUTTONDOWN: case SDL_MOUSEBUTTONUP: window_id = e.button.windowID; break;
    case SDL_MOUSEWHEEL: window_id = e.wheel.windowID; break;
    case SDL_DROPFILE: case SDL_DROPTEXT: case SDL_DROPBEGIN: case SDL_DROPCOMPLETE: window_id = e.drop.windowID; break;
    default: break;
  }
  Window* w = window_id != 0 ? window_by_sdl_id(window_id) : &root_;
  if (w == nullptr) w = &root_;
  // In the points of the pass that will read it: a zoom set since the last pass counts.
  const float ppp = native_ppp_ * next_zoom();
  w->state.clock =
      translate::State::Clock{std::chrono::duration<double>(Clock::now() - start_).count(), SDL_GetTicks()};
  const auto outcome = translate::event(e, ppp, w->state, w->input);
  if (outcome.close_requested) {
    w->close_requested = true;
    LOG.debug("the window system asks to close \"{}\" (SDL window {})", w->title, window_id);
  }
  if (outcome.keymap_changed) ++keymap_generation_;
  if (outcome.needs_pass || outcome.close_requested) w->needs_pass = true;
  if (e.type == SDL_WINDOWEVENT && w->asked.heard(w->sdl, e)) w->needs_pass = true;
  // Keyboard layout changes concern every window.
  if (outcome.keymap_changed) root_.needs_pass = true;
}

gui::ViewportInfo Runner::info_of(Window& w) {
  const asked::Requests::Stands stands = w.asked.stands(w.sdl);
  const auto [wpx, hpx] = w.size_px();
  gui::ViewportInfo info;
  if (w.id != gui::ViewportId::ROOT) info.parent = gui::ViewportId::ROOT;
  info.title = w.title;
  info.close_requested = w.close_requested;
  info.native_pixels_per_point = native_ppp_;
  const Uint32 flags = SDL_GetWindowFlags(w.sdl);
  info.minimized = (flags & SDL_WINDOW_MINIMIZED) != 0;
  info.maximized = stands.maximized;
  info.fullscreen = stands.fullscreen;
  info.focused = (flags & SDL_WINDOW_INPUT_FOCUS) != 0;
  info.awaiting_window_manager = w.asked.waiting();
  const gui::Pos2 origin{static_cast<float>(stands.area.x) / native_ppp_,
                         static_cast<float>(stands.area.y) / native_ppp_};
  info.inner_rect = gui::Rect::from_min_size(origin, {static_cast<float>(wpx) / native_ppp_, static_cast<float>(hpx) / native_ppp_});
  int top = 0, left = 0, bottom = 0, right = 0;
  if (SDL_GetWindowBordersSize(w.sdl, &top, &left, &bottom, &right) == 0) {
    info.outer_rect = gui::Rect{{origin.x - static_cast<float>(left) / native_ppp_, origin.y - static_cast<float>(top) / native_ppp_},
                                {info.inner_rect->max.x + static_cast<float>(right) / native_ppp_,
                                 info.inner_rect->max.y + static_cast<float>(bottom) / native_ppp_}};
  }
  SDL_DisplayMode mode;
  const int display = SDL_GetWindowDisplayIndex(w.sdl);
  if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0) {
    info.monitor_size = gui::Vec2{static_cast<float>(mode.w) / native_ppp_, static_cast<float>(mode.h) / native_ppp_};
  }
  return info;
}

gui::Rect Runner::screen_in_points(Window& w) const {
  const auto [wpx, hpx] = w.size_px();
  const float ppp = native_ppp_ * next_zoom();
  return gui::Rect{{0.0F, 0.0F}, {static_cast<float>(wpx) / ppp, static_cast<float>(hpx) / ppp}};
}

void Runner::fill_input(Window& w) {
  w.input.viewport_id = w.id;
  w.input.screen_rect = screen_in_points(w);
  w.input.time = std::chrono::duration<double>(Clock::now() - start_).count();
  w.input.max_texture_side = renderer_ ? renderer_->max_texture_side() : 2048;
  if (pending_paste_ && pending_paste_->first == w.id) {
    w.input.events.push_back(std::move(pending_paste_->second));
    pending_paste_.reset();
  }
  // Every window the runner has, so that a parent learns about its children. The list keeps its
  // room and the input its nodes: a steady frame allocates nothing for them.
  thread_local std::vector<std::pair<gui::ViewportId, gui::ViewportInfo>> listed;
  listed.clear();
  listed.emplace_back(gui::ViewportId::ROOT, info_of(root_));
  for (auto& [id, child] : viewports_) {
    gui::ViewportInfo info = info_of(*child);
    const auto same = std::find_if(listed.begin(), listed.end(), [&](const auto& l) { return l.first == id; });
    if (same != listed.end()) {
      same->second = std::move(info);
    } else {
      listed.emplace_back(id, std::move(info));
    }
  }
  gui::write_viewports(w.input, listed);
}

gui::FullOutput Runner::pass(Window& w, const std::function<void(const gui::Context&)>& ui) {
  fill_input(w);
  gui::RawInput input = std::move(w.input);
  w.input = gui::take_spare_input();
  w.input.modifiers = input.modifiers;
  w.input.focused = input.focused;
  const float zoom = next_zoom();
  app_->raw_input_hook(ctx_, input);
  // A hook that zooms (a host handing the framework its scale) changes the points of this pass.
  if (next_zoom() != zoom) input.screen_rect = screen_in_points(w);
  const auto outer = in_pass_viewport_;
  in_pass_viewport_ = w.id;
  auto out = ctx_.run(std::move(input), ui);
  in_pass_viewport_ = outer;
  w.needs_pass = false;
  return out;
}

void Runner::apply_platform(Window& w, const gui::FullOutput& out) {
  const auto& p = out.platform_output;
  for (const auto& command : p.commands) {
    if (const auto* copy = std::get_if<gui::command::CopyText>(&command)) {
      auto written = clipboard_.write({tovrin_platform::clipboard::types::Flavor::text(copy->text)});
      if (!written) LOG.debug("copy failed: {}", written.error().message);
    } else if (const auto* image = std::get_if<gui::command::CopyImage>(&command)) {
      if (image->image) {
        if (auto copied = image_clipboard::copy(*image->image); !copied) LOG.debug("copying the picture failed: {}", copied.error());
      }
    } else if (const auto* url = std::get_if<gui::command::OpenUrl>(&command)) {
      links::open(url->url, options_.app_scheme, options_.spawner);
    }
  }
  if (p.custom_cursor && p.custom_cursor->image) {
    const auto& cursor = *p.custom_cursor;
    auto it = color_cursors_.find(cursor.image.get());
    if (it == color_cursors_.end()) {
      SDL_Cursor* made = nullptr;
      if (SDL_Surface* s = surface_of(*cursor.image)) {
        made = SDL_CreateColorCursor(s, cursor.hotspot[0], cursor.hotspot[1]);
        SDL_FreeSurface(s);
      }
      it = color_cursors_.emplace(cursor.image.get(), std::make_pair(cursor, made)).first;
    }
    if (it->second.second != nullptr) {
      SDL_ShowCursor(SDL_ENABLE);
      SDL_SetCursor(it->second.second);
    }
  } else if (p.cursor_icon == gui::CursorIcon::None) {
    SDL_ShowCursor(SDL_DISABLE);
  } else {
    SDL_ShowCursor(SDL_ENABLE);
    // SDL has one cursor per resize axis; X has one per edge and corner.
    if (x11_cursors_.show(w.sdl, p.cursor_icon)) {
      x11_cursor_shown_ = true;
    } else {
      const auto which = system_cursor(p.cursor_icon);
      auto it = system_cursors_.find(which);
      if (it == system_cursors_.end()) it = system_cursors_.emplace(which, SDL_CreateSystemCursor(which)).first;
      // SDL does not know that an X cursor replaced its own, so it is set again then.
      if (it->second != nullptr && (SDL_GetCursor() != it->second || x11_cursor_shown_)) SDL_SetCursor(it->second);
      x11_cursor_shown_ = false;
    }
  }
  if (p.ime) {
    const float ppp = out.pixels_per_point;
    SDL_Rect rect{static_cast<int>(p.ime->cursor_rect.min.x * ppp), static_cast<int>(p.ime->cursor_rect.min.y * ppp),
                  std::max(1, static_cast<int>(p.ime->cursor_rect.width() * ppp)),
                  std::max(1, static_cast<int>(p.ime->cursor_rect.height() * ppp))};
    SDL_SetTextInputRect(&rect);
  }
  if (p.ime_reset) {
    // The composition ends here and now; the acknowledgement reaches the window's next pass, so
    // the engine knows which of the input method's events came after the reset.
    SDL_ClearComposition();
    if (SDL_IsTextInputActive() == SDL_TRUE) {
      SDL_StopTextInput();
      SDL_StartTextInput();
    }
    w.input.events.emplace_back(gui::event::ImeResetDone{p.ime_reset->id});
    w.needs_pass = true;
  }
}

bool Runner::apply_commands(Window& w, const std::vector<gui::ViewportCommand>& commands) {
  namespace vc = gui::viewport_command;
  bool keep = true;
  const float ppp = native_ppp_;
  for (const auto& command : commands) {
    if (asks_window_manager(command)) {
      // The next pass says whether the window waits: the pass that asked counted as moving.
      w.needs_pass = true;
      if (w.asked.apply(w.sdl, command, ppp, [&](const std::string& what) { record(what); })) watch_window_system(true);
      continue;
    }
    std::visit(
        [&](const auto& c) {
          using T = std::decay_t<decltype(c)>;
          if constexpr (std::is_same_v<T, vc::Close>) {
            keep = false;
            record("close");
          } else if constexpr (std::is_same_v<T, vc::CancelClose>) {
          } else if constexpr (std::is_same_v<T, vc::Title>) {
            SDL_SetWindowTitle(w.sdl, c.title.c_str());
            w.title = c.title;
            record("title " + c.title);
          } else if constexpr (std::is_same_v<T, vc::Visible>) {
            c.visible ? SDL_ShowWindow(w.sdl) : SDL_HideWindow(w.sdl);
            record(c.visible ? "show" : "hide");
          } else if constexpr (std::is_same_v<T, vc::Level>) {
            SDL_SetWindowAlwaysOnTop(w.sdl, c.level == gui::WindowLevel::AlwaysOnTop ? SDL_TRUE : SDL_FALSE);
            record(c.level == gui::WindowLevel::AlwaysOnTop ? "always on top" : "normal level");
          } else if constexpr (std::is_same_v<T, vc::StartDrag>) {
            x11::begin_move_resize(w.sdl, std::nullopt);
            record("start drag");
          } else if constexpr (std::is_same_v<T, vc::BeginResize>) {
            // Where the window system has no such hand-off, the hit regions still resize the window.
            if ((SDL_GetWindowFlags(w.sdl) & SDL_WINDOW_RESIZABLE) != 0U) x11::begin_move_resize(w.sdl, c.direction);
            record(fmt::format("begin resize {}", direction_name(c.direction)));
          } else if constexpr (std::is_same_v<T, vc::Opacity>) {
            if (std::isfinite(c.opacity)) {
              SDL_SetWindowOpacity(w.sdl, std::clamp(c.opacity, 0.0F, 1.0F));
              record(fmt::format("opacity {}", c.opacity));
            }
          } else if constexpr (std::is_same_v<T, vc::SkipTaskbar>) {
            x11::set_skip_taskbar(w.sdl, c.skip);
            record(c.skip ? "skip taskbar" : "show in taskbar");
          } else if constexpr (std::is_same_v<T, vc::ToCurrentDesktop>) {
            x11::to_current_desktop(w.sdl);
            record("to current desktop");
          } else if constexpr (std::is_same_v<T, vc::RequestUserAttention>) {
            SDL_FlashWindow(w.sdl, SDL_FLASH_UNTIL_FOCUSED);
            record("attention");
          } else if constexpr (std::is_same_v<T, vc::RequestPaste>) {
            // As the paste key does: text first, else a picture.
            if (SDL_HasClipboardText() == SDL_TRUE) {
              if (char* text = SDL_GetClipboardText()) {
                pending_paste_.emplace(w.id, gui::event::Paste{std::string(text)});
                SDL_free(text);
              }
            }
            if (!pending_paste_) {
              if (auto image = image_clipboard::paste()) pending_paste_.emplace(w.id, gui::event::PasteImage{std::move(*image)});
            }
            if (pending_paste_) w.needs_pass = true;
          }
        },
        command);
  }
  return keep;
}

void Runner::watch_window_system(bool on) {
  // Every event of the window system wakes the loop while a window waits or listens: a change of
  // the window manager's state alone is no SDL event.
  if (on == watching_window_system_) return;
  SDL_EventState(SDL_SYSWMEVENT, on ? SDL_ENABLE : SDL_DISABLE);
  watching_window_system_ = on;
}

void Runner::settle_answers(Window& w) {
  if (w.asked.settle(w.sdl, w.title)) w.needs_pass = true;
}

bool Runner::listening() const {
  if (root_.asked.listening()) return true;
  return std::any_of(viewports_.begin(), viewports_.end(), [](const auto& v) { return v.second->asked.listening(); });
}

std::optional<Clock::time_point> Runner::answers_due() const {
  std::optional<Clock::time_point> due;
  const auto earliest = [&](const Window& w) {
    if (const auto at = w.asked.due()) due = due ? std::min(*due, *at) : *at;
  };
  earliest(root_);
  for (const auto& [id, w] : viewports_) earliest(*w);
  return due;
}

void Runner::paint(Window& w, const gui::FullOutput& out, bool screenshot) {
  // A pass that met the display's loss ends the run without a frame.
  if (x11::display_lost()) return;
  SDL_GL_MakeCurrent(w.sdl, gl_);
  const auto size = w.size_px();
  glViewport(0, 0, static_cast<GLsizei>(size[0]), static_cast<GLsizei>(size[1]));
  const auto c = app_->clear_color();
  glClearColor(c[0], c[1], c[2], c[3]);
  glClear(GL_COLOR_BUFFER_BIT);
  const bool remade =
      gui::tessellate_layers_kept(out.pixels_per_point, ctx_.options().tessellation, out.layers, kept_, primitives_);
  renderer_->paint_and_update_textures(size, out.pixels_per_point, primitives_, out.textures_delta, !remade);
  if (screenshot) {
    gui::ColorImage image;
    image.size = {size[0], size[1]};
    image.pixels.resize(static_cast<std::size_t>(size[0]) * size[1]);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, static_cast<GLsizei>(size[0]), static_cast<GLsizei>(size[1]), GL_RGBA, GL_UNSIGNED_BYTE,
                 image.pixels.data());
    for (std::size_t y = 0; y < size[1] / 2; ++y) {
      std::swap_ranges(image.pixels.begin() + static_cast<std::ptrdiff_t>(y * size[0]),
                       image.pixels.begin() + static_cast<std::ptrdiff_t>((y + 1) * size[0]),
                       image.pixels.begin() + static_cast<std::ptrdiff_t>((size[1] - 1 - y) * size[0]));
    }
    screenshot_ = std::move(image);
  }
  SDL_GL_SwapWindow(w.sdl);
}

void Runner::render_immediate(gui::ImmediateViewport& viewport) {
  auto& slot = viewports_[viewport.id];
  if (!slot) {
    slot = std::make_unique<Window>();
    slot->id = viewport.id;
    const auto& b = viewport.builder;
    WindowOptions opts;
    opts.title = b.title.value_or("");
    opts.inner_size = b.inner_size.value_or(gui::Vec2{400.0F, 300.0F});
    opts.min_inner_size = b.min_inner_size;
    opts.position = b.position;
    opts.visible = b.visible.value_or(true);
    opts.decorations = b.decorations.value_or(true);
    opts.resizable = b.resizable.value_or(true);
    if (auto error = open_window(*slot, opts.title, opts.inner_size, &opts)) {
      // Without a window the toolkit draws the viewport inside its parent.
      LOG.warn("{}", error->message);
      viewports_.erase(viewport.id);
      return;
    }
  }
  Window& w = *slot;
  rendered_.insert(viewport.id);
  auto out = pass(w, viewport.ui);
  w.close_requested = false;
  apply_platform(w, out);
  if (auto it = out.viewport_output.find(viewport.id); it != out.viewport_output.end()) {
    apply_commands(w, it->second.commands);
  }
  paint(w, out, false);
  SDL_GL_MakeCurrent(root_.sdl, gl_);
}

void Runner::close_unshown_viewports() {
  for (auto it = viewports_.begin(); it != viewports_.end();) {
    if (!rendered_.contains(it->first)) {
      SDL_DestroyWindow(it->second->sdl);
      it = viewports_.erase(it);
    } else {
      ++it;
    }
  }
  rendered_.clear();
}

void Runner::save() {
  if (!app_) return;
  if (storage_) {
    app_->save(*storage_);
    ctx_.save_memory(*storage_);
    if (auto flushed = storage_->flush(); !flushed) LOG.warn("cannot save {}: {}", storage_->path().string(), flushed.error().message);
  }
  last_save_ = Clock::now();
}

std::expected<void, RunError> Runner::run(const AppCreator& create) {
  if (auto error = open_root()) return std::unexpected(std::move(*error));
  if (options_.storage_path) {
    storage_.emplace(open_storage(*options_.storage_path));
    // A stored memory that cannot be read is replaced at the next save: the file is copied first.
    if (const auto memory = storage_->get_string(gui::MEMORY_STORAGE_KEY)) {
      const auto stored = tovrin_notation::parse(*memory, {.max_depth = 128});
      if (!stored || stored->get<tovrin_notation::List>() == nullptr) {
        LOG.warn("{}: the toolkit memory entry cannot be read and starts empty", options_.storage_path->string());
        gui::keep_malformed_copy(*options_.storage_path);
      }
    }
    ctx_.load_memory(*storage_);
  }
  // This run's renderer has none of the textures an earlier run on this context uploaded.
  ctx_.resend_textures();
  const char* driver = SDL_GetCurrentVideoDriver();
  CreationContext creation{ctx_, waker_, storage(), driver != nullptr ? driver : "", serve_waker_, {}};
  auto app = create(creation);
  if (!app) return std::unexpected(RunError{RunError::Kind::Creation, app.error()});
  app_ = std::move(*app);
  serve_ = std::move(creation.serve);
  if (serve_) serve_waker_.attach(serve_event_);

  const auto main_thread = main_thread_;
  const Waker waker = waker_;
  ctx_.set_request_repaint_callback([main_thread, waker](const gui::RepaintRequest&) {
    // Requests made during our own passes are read from the frame's output.
    if (std::this_thread::get_id() != main_thread) waker.wake();
  });
  waker_.attach(wake_event_);
  if (options_.native_viewports) {
    ctx_.set_embed_viewports(false);
    ctx_.set_immediate_viewport_renderer(
        [this](const gui::Context&, gui::ImmediateViewport& viewport) { render_immediate(viewport); });
  }

  const auto ui = [this](const gui::Context& c) {
    app_->logic(c, frame_);
    app_->ui(c, frame_);
  };
  // A press held back for the pass after the motion that came before it.
  std::optional<SDL_Event> held;
  while (running_) {
    // Sleep until an event, a wake, the earliest repaint or the time a request of the window
    // manager gives up.
    const auto answers = answers_due();
    // As the last pass and looks left the windows; a viewport closed while it waited waits no more.
    watch_window_system(answers.has_value() || listening());
    const auto wake_at = answers && (!repaint_at_ || *answers < *repaint_at_) ? answers : repaint_at_;
    const bool due = root_.needs_pass || (wake_at && *wake_at <= Clock::now());
    SDL_Event e;
    bool got = false;
    if (held) {
      e = *held;
      held.reset();
      got = true;
    } else if (due) {
      got = SDL_PollEvent(&e) != 0;
    } else if (wake_at) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(*wake_at - Clock::now()).count();
      got = SDL_WaitEventTimeout(&e, static_cast<int>(std::clamp<long long>(left, 0, 1'000'000))) != 0;
    } else {
      got = SDL_WaitEvent(&e) != 0;
    }
    // Pointer buttons are read where they happened: a press after motion of the same batch waits
    // for a pass over that motion first (the toolkit finds what a press hits from the pointer's
    // place in the pass before), and a release ends the batch, so later motion can't move the
    // click off its target. A press and its release stay in one pass: a slow pass between them
    // would part them longer than a click may last. A press of the same button at the same place
    // that already waits right behind a release is the second click of a double click: it stays in
    // the pass too, or a slow pass would part the two clicks longer than a double click may last.
    bool moved = false;
    const double double_click =
        ctx_.read([](const gui::ContextState& s) { return s.options.input.max_double_click_delay; });
    while (got) {
      if (e.type == SDL_MOUSEBUTTONDOWN && moved) {
        held = e;
        break;
      }
      handle(e);
      if (e.type == SDL_MOUSEMOTION) moved = true;
      if (e.type == SDL_MOUSEBUTTONUP && !next_is_repeat_press(e.button, double_click)) break;
      got = SDL_PollEvent(&e) != 0;
    }
    if (!running_) break;
    if (answers) {
      // After the events: a starved loop that finds the answer waiting takes it for one.
      settle_answers(root_);
      for (auto& [id, w] : viewports_) settle_answers(*w);
    }
    bool viewport_due = false;
    for (auto& [id, w] : viewports_) viewport_due = viewport_due || w->needs_pass;
    if (!(root_.needs_pass || viewport_due || (repaint_at_ && *repaint_at_ <= Clock::now()))) continue;

    const bool close_asked = root_.close_requested;
    auto out = pass(root_, ui);
    // Asked in this pass: this very frame is read back.
    const bool screenshot = screenshot_wanted_;
    screenshot_wanted_ = false;
    root_.close_requested = false;
    apply_platform(root_, out);
    std::vector<gui::ViewportCommand> commands;
    if (auto it = out.viewport_output.find(gui::ViewportId::ROOT); it != out.viewport_output.end()) {
      commands = it->second.commands;
    }
    const bool cancelled = std::any_of(commands.begin(), commands.end(), [](const gui::ViewportCommand& c) {
      return std::holds_alternative<gui::viewport_command::CancelClose>(c);
    });
    const bool keep = apply_commands(root_, commands);
    // Nobody sees a hidden or minimised window: its passes run, its frames are not drawn.
    const bool unseen = root_unseen();
    if (!unseen || screenshot) paint(root_, out, screenshot);
    if (!keep || (close_asked && !cancelled)) {
      running_ = false;
      break;
    }
    close_unshown_viewports();

    gui::Duration delay = ctx_.repaint_delay(gui::ViewportId::ROOT);
    if (auto it = out.viewport_output.find(gui::ViewportId::ROOT); it != out.viewport_output.end()) {
      delay = std::min(delay, it->second.repaint_delay);
    }
    // The application takes its screenshot in the next pass.
    if (screenshot) delay = gui::Duration::zero();
    repaint_at_.reset();
    // Animations of an unseen window run at most once a second; wakes still run passes at once.
    if (unseen && delay < UNSEEN_REPAINT) delay = UNSEEN_REPAINT;
    if (delay != gui::NEVER && delay < std::chrono::hours(24 * 365)) {
      repaint_at_ = Clock::now() + std::chrono::duration_cast<Clock::duration>(delay);
    }
    if (storage_ && Clock::now() - last_save_ >= options_.autosave_interval) save();
  }
  save();
  app_->on_exit();
  return {};
}

void Runner::shutdown() {
  waker_.detach();
  serve_waker_.detach();
  serve_ = {};
  ctx_.set_request_repaint_callback({});
  if (options_.native_viewports) {
    ctx_.set_immediate_viewport_renderer({});
    ctx_.set_embed_viewports(true);
  }
  if (display_lost_) {
    // Nothing more asks the lost display: SDL would wait on it for good to see a window go. SDL stays
    // up with what it holds, and no later run opens a window in this process.
    app_.reset();
    renderer_.reset();
    viewports_.clear();
    color_cursors_.clear();
    system_cursors_.clear();
    return;
  }
  if (gl_ != nullptr && root_.sdl != nullptr) SDL_GL_MakeCurrent(root_.sdl, gl_);
  app_.reset();
  renderer_.reset();
  for (auto& [id, w] : viewports_) SDL_DestroyWindow(w->sdl);
  viewports_.clear();
  for (auto& [p, entry] : color_cursors_) {
    if (entry.second != nullptr) SDL_FreeCursor(entry.second);
  }
  color_cursors_.clear();
  for (auto& [k, cursor] : system_cursors_) {
    if (cursor != nullptr) SDL_FreeCursor(cursor);
  }
  system_cursors_.clear();
  x11_cursors_.clear();
  if (gl_ != nullptr) SDL_GL_DeleteContext(gl_);
  gl_ = nullptr;
  if (root_.sdl != nullptr) SDL_DestroyWindow(root_.sdl);
  root_.sdl = nullptr;
  if (sdl_up_) SDL_Quit();
  sdl_up_ = false;
}

std::expected<void, RunError> run(const std::string& app_name, RunOptions options, const gui::Context& ctx,
                                  const Waker& waker, const AppCreator& create) {
  Runner runner(app_name, std::move(options), ctx, waker);
  return runner.run(create);
}

}  // namespace gui_sdl
