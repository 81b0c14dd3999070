#pragma once
// What a host asks of a window it shows natively, and the frame that follows from it.

#include <gui/id.hpp>

#include <cstdint>
#include <optional>
#include <utility>

#include <tovrin_host/host.hpp>
#include <tovrin_window/layout.hpp>

namespace gui {
class Context;
}  // namespace gui

namespace tovrin_ui_contract::runtime::windows::spec {

using tovrin_host::target::WindowChrome;
using tovrin_host::target::WindowKind;
using tovrin_window::policy::Captions;

// The platform's caption-button area over the content, when none was measured, points.
inline constexpr float OVERLAY_BUTTONS_WIDTH = 78.0F;
inline constexpr float OVERLAY_BUTTONS_HEIGHT = 14.0F;

enum class WindowLevel : std::uint8_t {
  Normal = 0,
  Floating = 1,  // above the application's other windows while the application is active
  OnTop = 2,
};

struct WindowSpec {
  std::optional<Captions> captions{};
  bool builder_flag = false;  // only handed to the toolkit's window builder
  bool deferred_show = false;  // opens hidden, shown after its first pass
  bool activates = false;
  bool click_through = false;
  bool cancel_to_opener = false;
  WindowLevel level = WindowLevel::Normal;
  WindowKind kind = WindowKind::Main;
  std::optional<WindowChrome> chrome{};  // overrides the frame's chrome

  WindowSpec clone() const { return *this; }
  friend bool operator==(const WindowSpec&, const WindowSpec&) = default;
};

// The application's window state at the last end of pass.
struct AppState {
  std::optional<gui::ViewportId> app_modal{};  // the application-modal overlay's viewport
  bool away = false;                           // no viewport was focused
  bool minimized = false;                      // the current viewport's window was minimized
  friend bool operator==(const AppState&, const AppState&) = default;
};

// The toolkit's window levels, in its own numbers.
enum class Stacking : std::uint8_t { Normal = 0, AlwaysOnBottom = 1, AlwaysOnTop = 2 };

// Whether and at which toolkit level a window shows.
struct Standing {
  bool showable = true;
  bool demoted = false;  // a floating window held at normal level because a modal elsewhere rules
  Stacking level = Stacking::Normal;
  friend bool operator==(const Standing&, const Standing&) = default;
};

// The chrome and caption buttons a spec asks for.
std::pair<WindowChrome, std::optional<Captions>> frame_of_spec(const gui::Context& ctx, const WindowSpec& spec);

}  // namespace tovrin_ui_contract::runtime::windows::spec
