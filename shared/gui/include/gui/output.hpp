#pragma once
// Everything one pass (or one frame of passes) hands back to the platform layer and the renderer.

#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "gui/access.hpp"
#include "gui/areas.hpp"
#include "gui/geometry.hpp"
#include "gui/id.hpp"
#include "gui/ime.hpp"
#include "gui/recycling.hpp"
#include "gui/shape.hpp"
#include "gui/texture.hpp"

namespace gui {

using Duration = std::chrono::nanoseconds;
// "No repaint wanted": a delay that never comes.
inline constexpr Duration NEVER = Duration::max();

enum class CursorIcon : std::uint8_t {
  Default, None, ContextMenu, Help, PointingHand, Progress, Wait, Cell, Crosshair, Text, VerticalText, Alias,
  Copy, Move, NoDrop, NotAllowed, Grab, Grabbing, AllScroll, ResizeHorizontal, ResizeNeSw, ResizeNwSe,
  ResizeVertical, ResizeColumn, ResizeEast, ResizeSouthEast, ResizeSouth, ResizeSouthWest, ResizeWest,
  ResizeNorthWest, ResizeNorth, ResizeNorthEast, ZoomIn, ZoomOut,
};
inline constexpr std::size_t CURSOR_ICON_COUNT = static_cast<std::size_t>(CursorIcon::ZoomOut) + 1;
std::string_view cursor_icon_name(CursorIcon icon);
std::optional<CursorIcon> cursor_icon_from_name(std::string_view name);

// A cursor drawn from an image instead of a named icon; the hotspot is the pixel that points.
struct CustomCursor {
  std::shared_ptr<const ColorImage> image{};
  std::array<std::uint16_t, 2> hotspot{0, 0};
  friend bool operator==(const CustomCursor&, const CustomCursor&) = default;
};

// Where the text cursor of the widget that owns the input method is, so the platform can place its
// candidate window.
struct ImeOutput {
  Id owner{};
  Rect rect{};         // the text field
  Rect cursor_rect{};  // the caret
  // The text around the caret, for input methods that read it; never given for a password field.
  std::optional<ImeSurrounding> surrounding{};
  bool composing = false;
  // A password field: the input method should not learn or suggest.
  bool secret = false;
  // What changed in the input context since the platform was last told (none: nothing).
  std::optional<ImeContextUpdate> context_update{};
  // The engine's report to the host, when an engine above the toolkit owns the input method.
  std::optional<ImeHost> host{};
  friend bool operator==(const ImeOutput&, const ImeOutput&) = default;
};

// A request that the platform reset its input method (discard marked text) for a widget; the
// platform answers with an `ImeResetDone` event carrying the same identity.
struct ImeReset {
  Id widget{};
  ImeResetId id{};
  friend bool operator==(const ImeReset&, const ImeReset&) = default;
};

namespace command {
struct CopyText {
  std::string text{};
  friend bool operator==(const CopyText&, const CopyText&) = default;
};
struct CopyImage {
  std::shared_ptr<const ColorImage> image{};
  friend bool operator==(const CopyImage&, const CopyImage&) = default;
};
struct OpenUrl {
  std::string url{};
  bool new_tab = false;
  friend bool operator==(const OpenUrl&, const OpenUrl&) = default;
};
}  // namespace command

using OutputCommand = std::variant<command::CopyText, command::CopyImage, command::OpenUrl>;

struct PlatformOutput {
  std::vector<OutputCommand> commands{};  // carried out in order at the end of the frame
  CursorIcon cursor_icon = CursorIcon::Default;
  // Shown in place of `cursor_icon` when set.
  std::optional<CustomCursor> custom_cursor{};
  std::optional<ImeOutput> ime{};
  // Kept over later passes of the frame that ask for none.
  std::optional<ImeReset> ime_reset{};
  std::optional<access::TreeUpdate> accessibility_update{};
  std::uint32_t num_completed_passes = 0;
  std::vector<std::string> request_discard_reasons{};  // why passes of this frame were rerun

  // A later pass's output follows this one's: commands add up, the latest state wins.
  void append(PlatformOutput&& later);
};

enum class WindowLevel : std::uint8_t { Normal, AlwaysOnBottom, AlwaysOnTop };
enum class ResizeDirection : std::uint8_t { North, South, East, West, NorthEast, SouthEast, NorthWest, SouthWest };
enum class UserAttentionType : std::uint8_t { Critical, Informational, Reset };

namespace viewport_command {
struct Close { friend bool operator==(const Close&, const Close&) = default; };
struct CancelClose { friend bool operator==(const CancelClose&, const CancelClose&) = default; };
struct Title {
  std::string title{};
  friend bool operator==(const Title&, const Title&) = default;
};
struct Visible {
  bool visible = true;
  friend bool operator==(const Visible&, const Visible&) = default;
};
struct Focus { friend bool operator==(const Focus&, const Focus&) = default; };
struct Minimized {
  bool minimized = true;
  friend bool operator==(const Minimized&, const Minimized&) = default;
};
struct Maximized {
  bool maximized = true;
  friend bool operator==(const Maximized&, const Maximized&) = default;
};
struct Fullscreen {
  bool fullscreen = true;
  friend bool operator==(const Fullscreen&, const Fullscreen&) = default;
};
struct OuterPosition {
  Pos2 pos{};
  friend bool operator==(const OuterPosition&, const OuterPosition&) = default;
};
struct InnerSize {
  Vec2 size{};
  friend bool operator==(const InnerSize&, const InnerSize&) = default;
};
struct Level {
  WindowLevel level = WindowLevel::Normal;
  friend bool operator==(const Level&, const Level&) = default;
};
// Hand the window to the system for moving, from the press under way.
struct StartDrag { friend bool operator==(const StartDrag&, const StartDrag&) = default; };
// Ask the platform for the clipboard's content, delivered as a paste event.
struct RequestPaste { friend bool operator==(const RequestPaste&, const RequestPaste&) = default; };
struct MinInnerSize {
  Vec2 size{};
  friend bool operator==(const MinInnerSize&, const MinInnerSize&) = default;
};
// Infinite components lift the bound.
struct MaxInnerSize {
  Vec2 size{};
  friend bool operator==(const MaxInnerSize&, const MaxInnerSize&) = default;
};
// Hand an edge resize to the system, from the press under way.
struct BeginResize {
  ResizeDirection direction = ResizeDirection::SouthEast;
  friend bool operator==(const BeginResize&, const BeginResize&) = default;
};
struct RequestUserAttention {
  UserAttentionType kind = UserAttentionType::Informational;
  friend bool operator==(const RequestUserAttention&, const RequestUserAttention&) = default;
};
struct Resizable {
  bool resizable = true;
  friend bool operator==(const Resizable&, const Resizable&) = default;
};
struct Decorations {
  bool decorations = true;
  friend bool operator==(const Decorations&, const Decorations&) = default;
};
struct MousePassthrough {
  bool passthrough = true;
  friend bool operator==(const MousePassthrough&, const MousePassthrough&) = default;
};
// The whole window's opacity, 0 (clear) to 1 (opaque).
struct Opacity {
  float opacity = 1.0F;
  friend bool operator==(const Opacity&, const Opacity&) = default;
};
// Keep the window off the taskbar and the window switcher, as an application living in the tray.
struct SkipTaskbar {
  bool skip = true;
  friend bool operator==(const SkipTaskbar&, const SkipTaskbar&) = default;
};
// Bring the window onto the desktop the user is on.
struct ToCurrentDesktop { friend bool operator==(const ToCurrentDesktop&, const ToCurrentDesktop&) = default; };
}  // namespace viewport_command

using ViewportCommand =
    std::variant<viewport_command::Close, viewport_command::CancelClose, viewport_command::Title,
                 viewport_command::Visible, viewport_command::Focus, viewport_command::Minimized,
                 viewport_command::Maximized, viewport_command::Fullscreen, viewport_command::OuterPosition,
                 viewport_command::InnerSize, viewport_command::Level, viewport_command::StartDrag,
                 viewport_command::RequestPaste, viewport_command::MinInnerSize, viewport_command::MaxInnerSize,
                 viewport_command::BeginResize, viewport_command::RequestUserAttention, viewport_command::Resizable,
                 viewport_command::Decorations, viewport_command::MousePassthrough,
                 viewport_command::Opacity, viewport_command::SkipTaskbar, viewport_command::ToCurrentDesktop>;

// How a viewport's pass runs: the root window, a native window whose pass runs inside its parent's
// pass, or drawn inside its parent window when the platform (or the application) embeds viewports.
enum class ViewportClass : std::uint8_t { Root, Immediate, Embedded };

// What a native window should be. Unset attributes are the platform's defaults; once the window
// exists, changed attributes reach it as viewport commands.
struct ViewportBuilder {
  std::optional<std::string> title{};
  std::optional<std::string> app_id{};
  std::optional<Pos2> position{};  // outer left-top, desktop points
  std::optional<Vec2> inner_size{};
  std::optional<Vec2> min_inner_size{};
  std::optional<Vec2> max_inner_size{};
  std::optional<bool> resizable{};
  std::optional<bool> active{};  // takes focus when it opens
  std::optional<bool> visible{};
  std::optional<bool> decorations{};
  std::optional<bool> fullsize_content_view{};
  std::optional<bool> title_shown{};
  std::optional<bool> titlebar_transparent{};
  std::optional<bool> titlebar_buttons_shown{};
  std::optional<bool> mouse_passthrough{};
  std::optional<WindowLevel> window_level{};

  // The commands that turn a window built from this into one built from `next`: one per attribute
  // that `next` sets to another value. Attributes that only matter when a window is made yield none.
  std::vector<ViewportCommand> patch(const ViewportBuilder& next) const;
  friend bool operator==(const ViewportBuilder&, const ViewportBuilder&) = default;
};

struct ViewportOutput {
  std::optional<ViewportId> parent{};
  ViewportClass viewport_class = ViewportClass::Root;
  // What the window should be; the platform makes it when it does not exist yet.
  std::optional<ViewportBuilder> builder{};
  std::vector<ViewportCommand> commands{};
  // When the viewport wants its next pass; NEVER when it waits for input.
  Duration repaint_delay = NEVER;

  void append(ViewportOutput&& later);
};

// Shape lists are made every pass: their storage is recycled.
using ShapeList = std::vector<ClippedShape, detail::Recycling<ClippedShape>>;

struct LayerShapes {
  LayerId layer{};
  ShapeList shapes{};  // in the order they were painted
  std::optional<TSTransform> transform{};  // from the layer's space to the viewport's
};

struct FullOutput {
  PlatformOutput platform_output{};
  TexturesDelta textures_delta{};
  // The layers of the last pass in drawing order, lowest first.
  std::vector<LayerShapes, detail::Recycling<LayerShapes>> layers{};
  float pixels_per_point = 1.0F;
  std::map<ViewportId, ViewportOutput, std::less<ViewportId>, detail::Recycling<std::pair<const ViewportId, ViewportOutput>>>
      viewport_output{};

  // Folds the output of a later pass of the same frame into this one. The later pass's shapes
  // replace these: a rerun draws the whole frame again.
  void append(FullOutput&& later);
  // All shapes in drawing order, as the renderer takes them.
  std::vector<ClippedShape> flat_shapes() const;
};

}  // namespace gui
