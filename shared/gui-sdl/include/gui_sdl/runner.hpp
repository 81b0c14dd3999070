#pragma once
// Runs a toolkit application in an SDL2 window with an OpenGL 3.3 context, and returns when the
// window closes. Passes run when input arrives, when the waker is woken, or when a repaint that
// was asked for falls due; otherwise the loop sleeps. While the window is hidden or minimised its
// frames are not drawn and asked repaints come at most once a second.
//
// A window that asked the window manager for a change (gui_sdl/window_manager.hpp) waits for the
// answer: until the X server shows the whole change (a maximize's state with the frame over the
// work area, say) and SDL has taken its geometry, or for at most 5 s, after which the request is
// logged as unanswered and the window takes the size and state the server shows; its passes'
// viewport info says `awaiting_window_manager` meanwhile. Its next pass comes once the wait ends.
// The viewport info gives the window as the server shows it. Where no window manager runs, a
// maximized window takes the work area of its monitor itself.

#include <array>
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gui/context.hpp>
#include <gui/storage.hpp>
#include <gui/texture.hpp>

#include "gui_sdl/hit.hpp"
#include "gui_sdl/links.hpp"
#include "gui_sdl/waker.hpp"

namespace gui_sdl {

struct WindowOptions {
  std::string title;
  // The desktop's name for the application (the X11 window class, the Wayland app id).
  std::string app_id;
  gui::Vec2 inner_size{800.0F, 600.0F};  // points
  std::optional<gui::Vec2> min_inner_size;
  std::optional<gui::Pos2> position;      // points on the desktop; the window manager's choice when none
  bool visible = true;
  bool decorations = true;
  bool resizable = true;
  // An empty image sets no icon.
  gui::ColorImage icon;
};

struct RunOptions {
  WindowOptions window;
  // The storage file ("app.ron"); none keeps nothing between runs.
  std::optional<std::filesystem::path> storage_path;
  std::chrono::seconds autosave_interval{30};
  // Links of this scheme are opened besides http and https.
  std::string app_scheme;
  // Immediate viewports (`Context::show_viewport_immediate`) as windows of their own on the one
  // shared GL context; embedded in their parent by default.
  bool native_viewports = false;
  // Physical pixels per point; by default the desktop's (Xft.dpi, GDK_SCALE, else 1).
  std::optional<float> pixels_per_point;
  links::Spawner spawner = links::spawn_detached;
  // Told each window change the runner makes, in words ("maximize", "title Foo", ...).
  std::function<void(const std::string&)> on_window_command;
};

struct RunError {
  enum class Kind : std::uint8_t {
    WindowSystem,  // no window, event loop or GL context could be had
    Creation,      // the application's creation callback failed
  };
  Kind kind = Kind::WindowSystem;
  std::string message;
  const std::string& to_string() const { return message; }
};

class Runner;

// What a pass can ask of the window beyond the toolkit's output.
class Frame {
 public:
  const Waker& waker() const;
  gui::Storage* storage() const;
  float native_pixels_per_point() const;
  // Whether the root window is hidden (not shown on the desktop at all).
  bool window_hidden() const;
  // Bumped whenever the keyboard layout changes.
  std::uint64_t keymap_generation() const;

  void set_hit_regions(std::optional<hit::CaptionRegions> regions);
  // This pass's frame is read back before it is shown; take it in the next pass.
  void request_screenshot();
  std::optional<gui::ColorImage> take_screenshot();
  void set_opacity(float opacity);
  void request_attention();

 private:
  friend class Runner;
  explicit Frame(Runner& runner) : runner_(runner) {}
  Runner& runner_;
};

class App {
 public:
  virtual ~App() = default;
  // May rewrite a pass's raw input before the toolkit sees it.
  virtual void raw_input_hook(const gui::Context&, gui::RawInput&) {}
  // Runs before `ui` in every pass, also when nothing is shown.
  virtual void logic(const gui::Context&, Frame&) {}
  virtual void ui(const gui::Context& ctx, Frame& frame) = 0;
  // RGBA in 0..1, premultiplied.
  virtual std::array<float, 4> clear_color() const { return {0.08F, 0.08F, 0.08F, 1.0F}; }
  // What the application keeps in the storage file; called on autosave and on exit.
  virtual void save(gui::Storage&) {}
  virtual void on_exit() {}
};

struct CreationContext {
  gui::Context ctx;
  Waker waker;
  gui::Storage* storage = nullptr;
  // The window system's kind: SDL's video driver ("x11", "wayland", ...).
  std::string display_kind;
  // Wakes the loop to run `serve` on the frame thread, between passes and without one.
  Waker serve_waker{};
  // Set by the creator: work for the frame thread that needs no pass, such as answering the
  // accessibility bus from the last frame's tree (a pass for each of a screen reader's requests
  // would cost a whole frame of the window each).
  std::function<void()> serve{};
};

using AppCreator = std::function<std::expected<std::unique_ptr<App>, std::string>(CreationContext&)>;

// Opens the window, runs until it closes and returns. A close request (the window's close
// button) lets the application answer with the toolkit's CancelClose command in that pass.
std::expected<void, RunError> run(const std::string& app_name, RunOptions options, const gui::Context& ctx,
                                  const Waker& waker, const AppCreator& create);

// Names the windows' class for the window system. SDL reads it from the environment, and changing
// the environment races with any thread that reads it (libraries call getenv on their own
// threads): call this before the program starts a thread. A run whose class is already set leaves
// the environment alone.
void set_window_class(std::string_view app_id);

// The storage file opened for a window run: a file that cannot be read as storage is kept aside
// ("app.ron.malformed", ".malformed.2", ...) so that the next save cannot destroy it.
gui::FileStorage open_storage(const std::filesystem::path& path);

}  // namespace gui_sdl
