#pragma once
// Everything one pass (or one frame of passes) hands back to the platform layer and the renderer.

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

// Where the text cursor of the widget that owns the input method is, so the platform can place its
// candidate window.
struct ImeOutput {
  Id owner{};
  Rect rect{};         // the text field
  Rect cursor_rect{};  // the caret
  friend bool operator==(const ImeOutput&, const ImeOutput&) = default;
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
  std::optional<ImeOutput> ime{};
  std::optional<access::TreeUpdate> accessibility_update{};
  std::uint32_t num_completed_passes = 0;
  std::vector<std::string> request_discard_reasons{};  // why passes of this frame were rerun

  // A later pass's output follows this one's: commands add up, the latest state wins.
  void append(PlatformOutput&& later);
};

enum class WindowLevel : std::uint8_t { Normal, AlwaysOnBottom, AlwaysOnTop };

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
}  // namespace viewport_command

using ViewportCommand =
    std::variant<viewport_command::Close, viewport_command::CancelClose, viewport_command::Title,
                 viewport_command::Visible, viewport_command::Focus, viewport_command::Minimized,
                 viewport_command::Maximized, viewport_command::Fullscreen, viewport_command::OuterPosition,
                 viewport_command::InnerSize, viewport_command::Level, viewport_command::StartDrag,
                 viewport_command::RequestPaste>;

struct ViewportOutput {
  std::optional<ViewportId> parent{};
  std::vector<ViewportCommand> commands{};
  // When the viewport wants its next pass; NEVER when it waits for input.
  Duration repaint_delay = NEVER;

  void append(ViewportOutput&& later);
};

struct LayerShapes {
  LayerId layer{};
  std::vector<ClippedShape> shapes{};  // in the order they were painted
  std::optional<TSTransform> transform{};  // from the layer's space to the viewport's
};

struct FullOutput {
  PlatformOutput platform_output{};
  TexturesDelta textures_delta{};
  // The layers of the last pass in drawing order, lowest first.
  std::vector<LayerShapes> layers{};
  float pixels_per_point = 1.0F;
  std::map<ViewportId, ViewportOutput> viewport_output{};

  // Folds the output of a later pass of the same frame into this one. The later pass's shapes
  // replace these: a rerun draws the whole frame again.
  void append(FullOutput&& later);
  // All shapes in drawing order, as the renderer takes them.
  std::vector<ClippedShape> flat_shapes() const;
};

}  // namespace gui
