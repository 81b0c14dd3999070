#pragma once
// Motion, input, units and words: how values animate, the wheel and its notches, a value scrubbed
// by dragging, drag payloads, the bar and row values, units, and a family's words and the
// framework's common texts.

#include "tovrin_ui_contract/contract/steps/label.hpp"
#include "tovrin_ui_contract/leaf.hpp"
#include "tovrin_ui_contract/runtime/drag.hpp"
#include "tovrin_ui_contract/runtime/env/units.hpp"
#include "tovrin_ui_contract/runtime/env/values.hpp"
#include "tovrin_ui_contract/runtime/motion_level.hpp"
#include "tovrin_ui_contract/runtime/wheel.hpp"
#include "tovrin_ui_contract/runtime/word_sets/common.hpp"
#include "tovrin_ui_contract/runtime/word_sets/set.hpp"
#include "tovrin_ui_contract/widget_calls.hpp"

namespace tovrin_ui_contract::widget {

using runtime::motion::MotionLevel;
using runtime::toolkit::sizing::Rerun;  // why `rerun_pass` asks, a fixed text
// What `motion_driver` gives and its values take: how a value animates, and a list whose entries
// fade in and out by key.
using MotionDriver = runtime::motion::Driver;
using runtime::motion::AnimSpec;
using runtime::motion::MotionCategory;
using runtime::motion::Keyed;
using runtime::motion::KeyedState;
using runtime::motion::MotionSlot;
using PressPhase = runtime::sensing::Phase;  // a part's press, as the sense step found it
using WheelShare = runtime::wheel::Share;    // what `RunCx::value_wheel` takes
using WheelUnit = runtime::wheel::Unit;
using WheelTaker = runtime::wheel::Taker;  // what `take_wheel` registers
using runtime::wheel::WheelNotch;
// A value scrubbed by dragging: what a component's `scrub` answers, the press that drives it, the
// value kept at its start and the pointer warp at the window's edges.
using contract::steps::label::scrub_press;
using contract::steps::label::scrub_warp;
using contract::steps::label::ScrubPart;
using contract::steps::label::ScrubPress;
using contract::steps::label::ScrubSpec;
using contract::steps::label::ScrubStart;
using DragPayload = runtime::drag::Payload;
using runtime::env::values::InBar;
using runtime::env::values::RowPressed;
namespace units = runtime::env::units;
using runtime::type_id::fnv1a;  // a child's or a part's key from a name, at compile time
// A family's words: `word_set::word(key, english)`, then `label_in` or `template_in` its words.
namespace word_set = runtime::words::set;
// The framework's common texts: Cancel, OK, Close, the reset marks.
using runtime::words::common::CommonWords;

}  // namespace tovrin_ui_contract::widget
