#pragma once
// The raw input of one pass: what the platform layer collected for one viewport since the last
// pass, as an ordered list of events. Plug-ins may rewrite it before the toolkit reads it.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "gui/access.hpp"
#include "gui/geometry.hpp"
#include "gui/id.hpp"
#include "gui/ime.hpp"
#include "gui/keys.hpp"
#include "gui/texture.hpp"

namespace gui {

enum class Theme : std::uint8_t { Dark, Light };

enum class MouseWheelUnit : std::uint8_t { Point, Line, Page };
enum class TouchPhase : std::uint8_t { Start, Move, End, Cancel };

namespace event {

struct Copy { friend bool operator==(const Copy&, const Copy&) = default; };
struct Cut { friend bool operator==(const Cut&, const Cut&) = default; };
struct Paste {
  std::string text{};
  friend bool operator==(const Paste&, const Paste&) = default;
};
struct PasteImage {
  std::shared_ptr<const ColorImage> image{};
  friend bool operator==(const PasteImage&, const PasteImage&) = default;
};
// Typed text, UTF-8, any character of Unicode.
struct Text {
  std::string text{};
  friend bool operator==(const Text&, const Text&) = default;
};
struct Key {
  gui::Key key{};                            // logical: what the key means in the active layout
  std::optional<gui::Key> physical_key{};    // where it sits, when the platform knows
  bool pressed = true;
  bool repeat = false;
  Modifiers modifiers{};
  friend bool operator==(const Key&, const Key&) = default;
};
struct ModifiersChanged {
  Modifiers modifiers{};
  friend bool operator==(const ModifiersChanged&, const ModifiersChanged&) = default;
};
struct PointerMoved {
  Pos2 pos{};
  friend bool operator==(const PointerMoved&, const PointerMoved&) = default;
};
// Unaccelerated motion of a mouse, for look-around controls; not a position.
struct MouseMoved {
  Vec2 delta{};
  friend bool operator==(const MouseMoved&, const MouseMoved&) = default;
};
struct PointerButton {
  Pos2 pos{};
  gui::PointerButton button = gui::PointerButton::Primary;
  bool pressed = true;
  Modifiers modifiers{};
  // When the platform saw it, on the input's clock; none: at its pass's time. A click is timed by
  // it, so that a slow pass between a press and its release does not make the click a long press.
  std::optional<double> time{};
  friend bool operator==(const PointerButton&, const PointerButton&) = default;
};
struct PointerGone { friend bool operator==(const PointerGone&, const PointerGone&) = default; };
struct MouseWheel {
  MouseWheelUnit unit = MouseWheelUnit::Point;
  Vec2 delta{};              // positive y scrolls content down into view from above
  TouchPhase phase = TouchPhase::Move;
  std::uint8_t momentum = 0;  // the platform's momentum marker; 0 for direct scrolling
  Modifiers modifiers{};
  friend bool operator==(const MouseWheel&, const MouseWheel&) = default;
};
struct Zoom {
  float factor = 1.0F;
  friend bool operator==(const Zoom&, const Zoom&) = default;
};
struct Rotate {
  float radians = 0.0F;
  friend bool operator==(const Rotate&, const Rotate&) = default;
};
struct Touch {
  std::uint64_t device_id = 0;
  std::uint64_t id = 0;
  TouchPhase phase = TouchPhase::Start;
  Pos2 pos{};
  std::optional<float> force{};
  friend bool operator==(const Touch&, const Touch&) = default;
};
struct WindowFocused {
  bool focused = true;
  friend bool operator==(const WindowFocused&, const WindowFocused&) = default;
};

// Input-method events, in the order a composition goes through them.
struct ImeEnabled { friend bool operator==(const ImeEnabled&, const ImeEnabled&) = default; };
struct ImePreedit {
  std::string text{};
  std::optional<std::pair<std::size_t, std::size_t>> cursor{};  // byte range inside `text`
  friend bool operator==(const ImePreedit&, const ImePreedit&) = default;
};
struct ImeCommit {
  std::string text{};
  friend bool operator==(const ImeCommit&, const ImeCommit&) = default;
};
struct ImeDisabled { friend bool operator==(const ImeDisabled&, const ImeDisabled&) = default; };
// The platform carried out the reset asked for with this identity.
struct ImeResetDone {
  ImeResetId id{};
  friend bool operator==(const ImeResetDone&, const ImeResetDone&) = default;
};

// None when the platform stopped telling.
struct SystemTheme {
  std::optional<Theme> theme{};
  friend bool operator==(const SystemTheme&, const SystemTheme&) = default;
};
struct AccessibilityAction {
  access::ActionRequest request{};
  friend bool operator==(const AccessibilityAction&, const AccessibilityAction&) = default;
};

}  // namespace event

using Event = std::variant<event::Copy, event::Cut, event::Paste, event::PasteImage, event::Text, event::Key,
                           event::ModifiersChanged, event::PointerMoved, event::MouseMoved, event::PointerButton,
                           event::PointerGone, event::MouseWheel, event::Zoom, event::Rotate, event::Touch,
                           event::WindowFocused, event::ImeEnabled, event::ImePreedit, event::ImeCommit,
                           event::ImeDisabled, event::ImeResetDone, event::SystemTheme, event::AccessibilityAction>;

// What the platform reports of one native window. Absent fields are unknown.
struct ViewportInfo {
  std::optional<ViewportId> parent{};
  std::optional<std::string> title{};
  bool close_requested = false;
  std::optional<float> native_pixels_per_point{};
  std::optional<Vec2> monitor_size{};
  std::optional<Rect> inner_rect{};  // content area, in points, desktop coordinates
  std::optional<Rect> outer_rect{};  // with the frame
  std::optional<bool> minimized{};
  std::optional<bool> maximized{};
  std::optional<bool> fullscreen{};
  std::optional<bool> focused{};
  std::optional<bool> occluded{};
  // The window asked the window manager for a change (maximize, a size, a place, ...) that it has
  // not yet seen made: what it shows is still to change.
  std::optional<bool> awaiting_window_manager{};
  friend bool operator==(const ViewportInfo&, const ViewportInfo&) = default;
};

struct HoveredFile {
  std::optional<std::filesystem::path> path{};
  std::string mime{};
  friend bool operator==(const HoveredFile&, const HoveredFile&) = default;
};

struct DroppedFile {
  std::optional<std::filesystem::path> path{};
  std::string name{};
  std::string mime{};
  std::optional<std::chrono::system_clock::time_point> last_modified{};
  std::shared_ptr<const std::vector<std::uint8_t>> bytes{};  // when the platform delivered the contents
  friend bool operator==(const DroppedFile&, const DroppedFile&) = default;
};

struct RawInput {
  ViewportId viewport_id = ViewportId::ROOT;
  // Every viewport the platform knows, keyed by id.
  std::map<ViewportId, ViewportInfo> viewports{};
  // The content area in points; unknown before the first report.
  std::optional<Rect> screen_rect{};
  // Seconds on a monotonic clock; none lets the toolkit advance by `predicted_dt`.
  std::optional<double> time{};
  float predicted_dt = 1.0F / 60.0F;
  Modifiers modifiers{};
  std::vector<Event> events{};
  std::vector<HoveredFile> hovered_files{};
  std::vector<DroppedFile> dropped_files{};
  bool focused = true;
  std::optional<Theme> system_theme{};
  std::size_t max_texture_side = 2048;

  // The input a rerun of the same frame starts from: the same facts, no events and no files, so
  // nothing is handled twice.
  RawInput for_rerun() const;
  // The same written over `out`, whose storage (the viewports' nodes, the lists' room) is reused.
  void for_rerun_into(RawInput& out) const;
  const ViewportInfo* viewport() const;
};

}  // namespace gui
