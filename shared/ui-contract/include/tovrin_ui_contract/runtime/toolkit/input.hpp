#pragma once
// The raw input the adapter prepares for each pass of a viewport, as the pass pointer reads it: the
// pass's pointer events in the behaviour library's form, touches, the held press and its
// modifiers, buttons, slop, wheel and zoom, and the widgets the toolkit picked for the press.

#include <gui/event.hpp>
#include <gui/id.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <absl/functional/function_ref.h>
#include <tovrin_behavior/geom.hpp>
#include <tovrin_behavior/intent.hpp>
#include <tovrin_behavior/press.hpp>
#include <tovrin_keymap/chord.hpp>
#include <tovrin_keymap/layout.hpp>

#include "tovrin_ui_contract/runtime/pass_state.hpp"

namespace gui {
class Context;
class InputState;
struct Modifiers;
}  // namespace gui

namespace tovrin_ui_contract::runtime::toolkit::input {

struct Touch {
  std::uint64_t id = 0;
  tovrin_behavior::geom::Pos2 pos{};
  gui::TouchPhase phase = gui::TouchPhase::Start;
};

enum class WheelUnit : std::uint8_t { Points, Lines, Pages };

// A momentum marker at or above this, once taken in a pass, is not replaced by a later one below it.
inline constexpr std::uint8_t MOMENTUM_KEPT = 2;

// The gesture phase of wheel input: the touch phase and the platform's momentum marker.
struct WheelPhase {
  gui::TouchPhase touch = gui::TouchPhase::Move;
  std::uint8_t momentum = 0;  // the platform's marker: non-zero after the fingers lifted
  // The gesture (or its momentum) is over.
  bool ends() const { return touch == gui::TouchPhase::End || touch == gui::TouchPhase::Cancel; }
  // Momentum carrying on a gesture whose fingers lifted.
  bool continues() const { return momentum != 0 && !ends(); }
  friend bool operator==(const WheelPhase&, const WheelPhase&) = default;
};

// The pass's wheel input: its summed delta in `unit`, the last event's phase and modifiers.
struct WheelRead {
  tovrin_behavior::geom::Vec2 delta{};
  WheelUnit unit = WheelUnit::Points;
  std::optional<WheelPhase> phase{};
  std::optional<tovrin_keymap::chord::Mods> mods{};
  friend bool operator==(const WheelRead&, const WheelRead&) = default;
};

struct HeldPress {
  tovrin_behavior::geom::Pos2 pos{};
  tovrin_behavior::press::PointerButton button = tovrin_behavior::press::PointerButton::Primary;
};

// One pass's pointer input; the vectors keep their storage from pass to pass.
struct PointerInput {
  double time = 0.0;
  std::vector<tovrin_behavior::press::PointerEvent> events{};
  std::vector<Touch> touches{};
  std::optional<tovrin_behavior::geom::Pos2> pos{};
  std::optional<HeldPress> held{};
  tovrin_behavior::press::Buttons buttons{};
  std::optional<tovrin_behavior::press::PointerButton> release_button{};
  tovrin_keymap::chord::Mods mods{};
  float click_slop = 0.0F;
  tovrin_behavior::geom::Vec2 wheel{};  // points: 40 a line, 400 a page
  float zoom = 1.0F;
  float rotation = 0.0F;
  bool primary_down = false;
  bool focus_lost = false;         // the window lost focus
  bool presses_cancelled = false;  // the platform cancelled a touch press
  bool press_began = false;        // a primary press arrived
  bool side_press = false;         // a secondary or middle press arrived
  // The toolkit's press picks now.
  std::optional<gui::Id> click_widget{};
  std::optional<gui::Id> drag_widget{};
};

struct RawState {
  static constexpr pass_state::Slot PASS_SLOT = pass_state::Slot::RawInputStates;

  PointerInput pointer{};
  // The modifiers held when the current press began; none while no press is held.
  std::optional<tovrin_keymap::chord::Mods> press_mods{};
  // Flips with every keyboard-layout change the platform reports; none before the first report.
  std::optional<bool> layout_marker{};
  bool alt_code_ended = false;

  // The preparation steps' state, carried from pass to pass.
  std::optional<double> pinch_time{};  // input time of the last wheel folded into a zoom
  std::string alt_digits{};            // up to 8 ASCII digits typed with Alt held
  std::optional<std::string> alt_pending{};  // the last Alt code's character, to drop the platform's copy
  bool alt_pending_short = false;      // that code's value lies in 1..=255
  bool alt_digit_seen = false;
  bool swallow_text = false;           // the next text belongs to a taken digit
  bool ctrl_click = false;             // a Control-click's release must follow as secondary
};

// The runtime's modifier set by the host rule: primary is Command on macOS, Control elsewhere.
tovrin_keymap::chord::Mods mods_of(const gui::Modifiers& m);
tovrin_keymap::chord::Mods mods_of(const gui::Modifiers& m, bool mac);

// One toolkit event as the key runtime sees it.
struct KeyEvent {
  enum class Kind : std::uint8_t {
    Press,
    Release,
    Text,
    Clipboard,
    PointerPress,
    PointerRelease,
    ModsChange,
    KeyState,  // a window losing focus, or a key without identity going down or up
    Access,
    Other,
  };
  Kind kind = Kind::Other;
  tovrin_keymap::layout::KeyPress press{};  // Press and Release: no character yet
  bool repeat = false;
  // Clipboard: cut, copy or paste.
  tovrin_behavior::intent::EditCommand clip_op = tovrin_behavior::intent::EditCommand::Cut;
  tovrin_keymap::chord::Mods mods{};        // ModsChange: the new set; Clipboard: the last recorded
  bool down = false;                        // KeyState
};

// Classifies an event; `non_mac` folds Control into the command flag.
KeyEvent key_event(const gui::Event& event, bool non_mac, const std::optional<tovrin_keymap::chord::Mods>& last_mods);

// The platform changed the keyboard layout of the viewport's window.
void note_layout_change(const gui::Context& ctx, gui::ViewportId viewport);
std::optional<bool> layout_marker(const gui::Context& ctx, gui::ViewportId viewport);
// An Alt-code entry (a character typed by its number with Alt held) ended in the viewport.
void note_alt_code_ended(const gui::Context& ctx, gui::ViewportId viewport);
// Whether one ended since the last call; clears the mark.
bool take_alt_code_ended(const gui::Context& ctx, gui::ViewportId viewport);

// The current viewport's wheel input of the pass: the summed delta (lines times `line`, pages
// times `page`; 1 and 1 count raw steps) with a wheel turned under the zoom modifier counting
// nothing, and the last wheel event's unit, phase and modifiers (Alt also while an Alt key is
// held); a momentum marker of `MOMENTUM_KEPT` or more is kept over later lower ones. None without wheel input.
std::optional<WheelRead> wheel_read(const gui::Context& ctx, float line, float page);
// Reads the viewport's pass input from the toolkit into its `RawState`; at the start of a pass.
// Modifiers follow the installed shell's system, else the build's host.
void prepare_pointer(const gui::Context& ctx, gui::ViewportId viewport);
// Runs `edit` over the current viewport's input under the toolkit's write lock (withheld events
// taken out of its list, held keys let go).
void with_current_input(const gui::Context& ctx, absl::FunctionRef<void(gui::InputState&)> edit);

}  // namespace tovrin_ui_contract::runtime::toolkit::input
