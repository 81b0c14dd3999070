#pragma once
// Window-like bodies: the placement changes a move or resize reports, the keyboard mode and drag
// records kept while the body is shown, the parts a window shows, which native window a body
// lives in, and which edges of a placed overlay stay put.

#include <gui/geometry.hpp>
#include <gui/id.hpp>

#include <cstdint>
#include <optional>

namespace gui {
class Context;
}  // namespace gui

namespace tovrin_ui_contract::runtime::env {
class Env;
}  // namespace tovrin_ui_contract::runtime::env

namespace tovrin_ui_contract::contract::overlay::props {
struct Overlay;
}  // namespace tovrin_ui_contract::contract::overlay::props

namespace tovrin_ui_contract::contract::container {
struct ContainerProps;
}  // namespace tovrin_ui_contract::contract::container

namespace tovrin_ui_contract::contract::body::window {

// What moved or sized a body: an edge or corner grip (numbered as the window system's resize
// edges), the move band, or the keyboard's move and size mode. A pane reports its grip edge.
enum class Handle : std::uint8_t {
  Top = 0,
  Bottom = 1,
  Left = 2,
  Right = 3,
  TopLeft = 4,
  TopRight = 5,
  BottomLeft = 6,
  BottomRight = 7,
  Move = 8,
  Keyboard = 10,
};
inline constexpr Handle HANDLE_MOVE = Handle::Move;
inline constexpr Handle HANDLE_KEYBOARD = Handle::Keyboard;

// One change of a body's placement in a pass.
struct PlacementChange {
  enum class Phase : std::uint8_t { Start = 0, Progress = 1, Commit = 2, Cancel = 3 };
  std::uint32_t pointer = 0;          // 1: a pointer drag that is not cancelled
  std::uint32_t words[2]{};           // carried from the part's drag event
  float rect[4]{};                    // left, top, right, bottom
  Phase phase = Phase::Start;
  Handle handle = Handle::Top;

  gui::Rect rectangle() const { return {{rect[0], rect[1]}, {rect[2], rect[3]}}; }
  static PlacementChange of(gui::Rect r, Phase phase, Handle handle, bool pointer = true);
  friend bool operator==(const PlacementChange&, const PlacementChange&) = default;
};

// A native window move by the body's own code.
struct WindowMove {
  enum class State : std::uint8_t { Moving = 0, PlatformPressed = 1, Idle = 2 };
  bool platform = false;      // the platform drags the window
  State state = State::Idle;
  gui::Pos2 press{};          // the pointer at the press, desktop points
  float start[4]{};           // the outer rectangle when the move began
  float latest[2]{};          // the outer left-top last set
  float inset[2]{};           // inner left-top minus outer left-top
  bool moved = false;         // once the window has been set anywhere

  gui::Rect start_rect() const { return {{start[0], start[1]}, {start[2], start[3]}}; }
  gui::Rect latest_rect() const;
  // Floats by value: a NaN never equals.
  friend bool operator==(const WindowMove&, const WindowMove&) = default;
};

// A native window resize by the body's own code.
struct WindowSize {
  std::uint32_t active = 0;  // 1 while a grip is dragged
  gui::Pos2 press{};         // the pointer at the press, window points
  float start[4]{};
  float latest[4]{};
  std::uint8_t grip = 0;

  gui::Rect start_rect() const { return {{start[0], start[1]}, {start[2], start[3]}}; }
  gui::Rect latest_rect() const { return {{latest[0], latest[1]}, {latest[2], latest[3]}}; }
  friend bool operator==(const WindowSize&, const WindowSize&) = default;
};

// A window-like body's keyboard mode and drags (kind-2 widget memory while shown).
struct WindowMode {
  enum class Keyboard : std::uint8_t { Move = 0, Size = 1, None = 2 };
  Keyboard keyboard = Keyboard::None;
  std::optional<gui::Pos2> start_pos{};
  std::optional<gui::Vec2> start_size{};
  std::optional<gui::Rect> drag_rect{};
  std::optional<gui::Rect> pressed_rect{};
  std::optional<WindowMove> move{};
  std::optional<WindowSize> size{};
  std::optional<std::uint64_t> grip{};
  // Keyboard Move/Size mode: the rectangle the keys have moved it to so far.
  std::optional<gui::Rect> key_rect{};
  friend bool operator==(const WindowMode&, const WindowMode&) = default;
};

// What a window-like body shows.
struct WindowParts {
  bool move_band = false;
  bool resize_grips = false;
  // The parts of the viewport's window: none without the app-frame flag; no band with chrome 3;
  // no grips with chrome 1 or 3 or when the system resizes the window.
  static WindowParts of(const gui::Context& ctx, gui::ViewportId viewport);
  friend bool operator==(WindowParts, WindowParts) = default;
};

// The grips: index -> (dx, dy) and the handle it reports.
struct Grip {
  int dx = 0;
  int dy = 0;
  Handle handle = Handle::Top;
};
inline constexpr Grip GRIPS[8] = {{-1, 0, Handle::Left},     {1, 0, Handle::Right},       {0, -1, Handle::Top},
                                  {0, 1, Handle::Bottom},     {-1, -1, Handle::TopLeft},   {1, 1, Handle::BottomRight},
                                  {1, -1, Handle::TopRight},  {-1, 1, Handle::BottomLeft}};
// The grip handle of a direction.
Handle edge_of(int dx, int dy);

// The last outer rectangle seen of a native-window body (kind-0 memory).
struct WindowPlaced {
  bool seen = false;
  gui::Rect rect{};
  friend bool operator==(const WindowPlaced&, const WindowPlaced&) = default;
};

// The edges of a placed overlay that stay when it changes size.
struct Pinned {
  bool left = false;
  bool right = false;
  bool top = false;
  bool bottom = false;
  static Pinned of(const overlay::props::Overlay& overlay, const gui::Context& ctx, gui::Id overlay_id,
                   bool right_to_left);
  friend bool operator==(Pinned, Pinned) = default;
};

// The native window the body lives in, if any.
std::optional<gui::ViewportId> os_window(const container::ContainerProps& props, const gui::Context& ctx, gui::Id id,
                                         const runtime::env::Env& env);
// The platform moves and sizes the window from its own hit test.
bool answered_by_platform(const gui::Context& ctx, gui::ViewportId viewport);
// The handle a platform change moved: the move handle for a move.
Handle classify(gui::Rect before, gui::Rect after);

}  // namespace tovrin_ui_contract::contract::body::window
