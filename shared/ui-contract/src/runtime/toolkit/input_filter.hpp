#pragma once
// What the runtime's plug-in does to a pass's raw input before the frame's input hook: the input
// of secondary windows thrown away when the host asks, the press and Escape that an open menu
// swallows once, and the synthetic key and edit input queued for the viewport's next pass.

#include <gui/id.hpp>
#include <gui/keys.hpp>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include <tovrin_keymap/chord.hpp>

namespace gui {
class Context;
struct RawInput;
}  // namespace gui

namespace tovrin_ui_contract::runtime::toolkit::input_filter {

struct MenuState {
  bool open = false;
  bool armed = true;    // the next press or Escape may be swallowed
  bool touched = false;
};

struct Menus {
  std::vector<std::pair<gui::ViewportId, MenuState>> entries{};
};

// One synthetic input: a key press, a press and release, a copy or a cut (a kind past `Cut` ends a
// list).
enum class PendingKind : std::uint8_t { Press, PressRelease, Copy, Cut };

struct PendingInput {
  PendingKind kind = PendingKind::Press;
  bool command = false;  // the platform's command key, or Control
  bool ctrl = false;
  bool alt = false;
  bool shift = false;
  tovrin_keymap::chord::Key key = tovrin_keymap::chord::Key::Escape;
};

struct Pending {
  std::vector<std::pair<gui::ViewportId, std::vector<PendingInput>>> entries{};
};

// The menu module's writer: a menu of the viewport opened (armed again) or closed.
void set_menu_open(const gui::Context& ctx, gui::ViewportId viewport, bool open);
MenuState menu_state(const gui::Context& ctx, gui::ViewportId viewport);
// Queues synthetic input for the viewport's next pass.
void queue(const gui::Context& ctx, gui::ViewportId viewport, PendingInput item);

// The plug-in's filters in their order; `apple` is whether the toolkit runs on macOS.
void plugin_filters(const gui::Context& ctx, gui::RawInput& input, bool secondary_blocked, bool apple);
void menu_filter(const gui::Context& ctx, gui::RawInput& input);
void apply_pending(const gui::Context& ctx, gui::RawInput& input, bool apple);

}  // namespace tovrin_ui_contract::runtime::toolkit::input_filter
