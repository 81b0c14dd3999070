#pragma once
// The sense steps' decisions that need no pass: what a component senses, the wheel taker it
// registers, what a declared scroll bar proposes, and the environment settings they read.

#include <cstdint>
#include <gui/id.hpp>
#include <optional>
#include <tovrin_behavior/sense.hpp>
#include <tovrin_behavior/wheel.hpp>
#include <utility>

#include "tovrin_ui_contract/contract/cx/decls.hpp"
#include "tovrin_ui_contract/contract/erased.hpp"
#include "tovrin_ui_contract/runtime/env/env.hpp"
#include "tovrin_ui_contract/runtime/wheel.hpp"
#include "tovrin_ui_contract/style/paint.hpp"

namespace tovrin_ui_contract::contract::run::sense {

using tovrin_behavior::sense::Sense;

// Whether wheel takers accept the wheel: as their flags say, never, or always.
enum class WheelSetting : std::uint8_t { ByFlags, Refuse, Accept };

// What the environment tells the sense steps.
struct SenseSettings {
  bool fill_rows = false;          // components that fill their width fill their row's cell
  std::optional<gui::Id> inert{};  // senses no clicks and takes no focus this pass
  WheelSetting wheel = WheelSetting::ByFlags;
  style::paint::Ink ink = style::paint::Ink::Normal;  // the caret's colour
  friend bool operator==(const SenseSettings&, const SenseSettings&) = default;
};

struct FlagInputs {
  Sense slot{};  // what the `sense` slot answers
  Sense comp{};  // what the component itself senses
  bool shows_nothing = false;
  bool enabled = true;
  bool keeps_focus = false;   // the resolved command keeps focus where it is
  bool disabled_tip = false;  // a tooltip with a text for the disabled state
  bool command_note = false;  // a resolved command with a note
  bool inert = false;
};
Sense sense_flags(const FlagInputs& in);

struct WheelInputs {
  gui::Id id{};
  gui::Rect rect{};
  Shape shape = Shape::Leaf;
  bool shows_nothing = false;
  Sense flags{};
  std::pair<NotchKind, tovrin_behavior::wheel::WheelNotch> notch{NotchKind::Notch,
                                                                  tovrin_behavior::wheel::WheelNotch::points(40.0F)};
  bool bound = false;
  bool wheel_passes = false;
  bool text_editor = false;
  WheelSetting setting = WheelSetting::ByFlags;
};
// None when the component registers no taker this pass.
std::optional<runtime::wheel::Taker> wheel_taker(const WheelInputs& in);

// The proposal of one bar from its track's and thumb's results (null: not sensed).
cx::ScrollProposal scroll_proposal(const cx::ScrollBarDecl& bar, const cx::PartResult* track,
                                   const cx::PartResult* thumb);

// The caret a component's text is drawn with: the theme colour the ink setting chooses
// (premultiplied) and the theme's caret width; none without theme tokens.
struct Caret {
  gui::Color32 colour{};
  float width = 0.0F;
  friend bool operator==(const Caret&, const Caret&) = default;
};
std::optional<Caret> caret(const runtime::env::Env& env, style::paint::Ink ink);

// A component's key facts and the key settings its stops carry, as a text or an editor it declared
// adjusts its own: the stop hosts a toolkit text editor; an editable one is a text entry, unless
// the component said what kind of keys it takes; and it offers the edit commands it can carry out:
// all of them when it can edit, else copy and select all, and a secret text never cut or copy.
enum class Hosted : std::uint8_t { Nothing, Text, Editor };
struct Keys {
  runtime::focus::registration::KeyFacts facts{};
  runtime::focus::registration::KeySettings settings{};
};
Keys declared_keys(runtime::focus::registration::KeyFacts own, Hosted hosted, bool editable, bool secret);
// The same from the key settings the component (or its shape) declared.
Keys declared_keys(runtime::focus::registration::KeyFacts own, runtime::focus::registration::KeySettings settings,
                   Hosted hosted, bool editable, bool secret);

// A press that counts as a repeated click: a second or later click of a run that did not end a drag.
bool repeat_press(const tovrin_ui_contract::runtime::sensing::PressState& press);

}  // namespace tovrin_ui_contract::contract::run::sense
