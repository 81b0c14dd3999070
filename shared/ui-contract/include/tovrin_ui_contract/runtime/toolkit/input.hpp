#pragma once
// The raw input the adapter prepares for each pass of a viewport, as the pass pointer reads it: the
// pass's pointer events in the behaviour library's form, touches, the held press and its
// modifiers, buttons, slop, wheel and zoom, and the widgets the toolkit picked for the press.

#include <gui/event.hpp>
#include <gui/id.hpp>

#include <cstdint>
#include <optional>
#include <vector>

#include <tovrin_behavior/geom.hpp>
#include <tovrin_behavior/press.hpp>
#include <tovrin_keymap/chord.hpp>

#include "tovrin_ui_contract/runtime/pass_state.hpp"

namespace gui {
class Context;
struct Modifiers;
}  // namespace gui

namespace tovrin_ui_contract::runtime::toolkit::input {

struct Touch {
  std::uint64_t id = 0;
  tovrin_behavior::geom::Pos2 pos{};
  gui::TouchPhase phase = gui::TouchPhase::Start;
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
};

// The runtime's modifier set by the host rule: primary is Command on macOS, Control elsewhere.
tovrin_keymap::chord::Mods mods_of(const gui::Modifiers& m);

// Reads the viewport's pass input from the toolkit into its `RawState`; at the start of a pass.
void prepare_pointer(const gui::Context& ctx, gui::ViewportId viewport);

}  // namespace tovrin_ui_contract::runtime::toolkit::input
