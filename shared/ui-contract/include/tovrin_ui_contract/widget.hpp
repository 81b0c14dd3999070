#pragma once
// The widget author's door: the names every component spells, in one namespace a widget's own
// namespace takes with `using namespace tovrin_ui_contract::widget;`, and the two lines that
// instantiate a component's generic code once:
//
//   TOVRIN_UI_COMPONENT(my::Badge);         // in the header, after the namespace
//   TOVRIN_UI_COMPONENT_SOURCE(my::Badge);  // in the source, which includes widget_source.hpp
//
// A container, a collection, an overlay or editable text also includes the contract's headers of
// its shape (contract/container.hpp, contract/items/, contract/overlay/, contract/text/).
//
// What a component asks of the frame beyond its run's context (focus, overlays, measuring runs,
// kept values, commands, the wheel) is in widget_calls.hpp, which this header brings.

#include <gui/ui.hpp>

#include "tovrin_ui_contract/contract/component.hpp"
#include "tovrin_ui_contract/contract/facts.hpp"
#include "tovrin_ui_contract/contract/held.hpp"
#include "tovrin_ui_contract/contract/memo.hpp"
#include "tovrin_ui_contract/contract/props.hpp"
#include "tovrin_ui_contract/contract/steps/label.hpp"
#include "tovrin_ui_contract/contract/steps/paint_children.hpp"
#include "tovrin_ui_contract/contract/steps/update.hpp"
#include "tovrin_ui_contract/contract/values.hpp"
#include "tovrin_ui_contract/layout/facts.hpp"
#include "tovrin_ui_contract/primitives/draw.hpp"
#include "tovrin_ui_contract/primitives/icon.hpp"
#include "tovrin_ui_contract/primitives/kit.hpp"
#include "tovrin_ui_contract/primitives/rule.hpp"
#include "tovrin_ui_contract/primitives/text/run.hpp"
#include "tovrin_ui_contract/primitives/text/words.hpp"
#include "tovrin_ui_contract/primitives/text_input.hpp"
#include "tovrin_ui_contract/runtime/access.hpp"
#include "tovrin_ui_contract/runtime/any_box.hpp"
#include "tovrin_ui_contract/runtime/drag.hpp"
#include "tovrin_ui_contract/runtime/env/env.hpp"
#include "tovrin_ui_contract/runtime/env/label.hpp"
#include "tovrin_ui_contract/runtime/env/units.hpp"
#include "tovrin_ui_contract/runtime/env/values.hpp"
#include "tovrin_ui_contract/runtime/focus/policy.hpp"
#include "tovrin_ui_contract/runtime/focus/registration.hpp"
#include "tovrin_ui_contract/runtime/memory/stage.hpp"
#include "tovrin_ui_contract/runtime/motion_level.hpp"
#include "tovrin_ui_contract/runtime/sensing.hpp"
#include "tovrin_ui_contract/runtime/theme/color.hpp"
#include "tovrin_ui_contract/runtime/theme/text_role.hpp"
#include "tovrin_ui_contract/runtime/wheel.hpp"
#include "tovrin_ui_contract/runtime/word_sets/common.hpp"
#include "tovrin_ui_contract/runtime/word_sets/set.hpp"
#include "tovrin_ui_contract/style/cache.hpp"
#include "tovrin_ui_contract/style/cx.hpp"
#include "tovrin_ui_contract/style/focus_ring.hpp"
#include "tovrin_ui_contract/style/look.hpp"
#include "tovrin_ui_contract/style/paint.hpp"
#include "tovrin_ui_contract/style/span.hpp"
#include "tovrin_ui_contract/style/surface.hpp"
#include "tovrin_ui_contract/widget_calls.hpp"

namespace tovrin_ui_contract::widget {

// ---- The component and its run ----
using contract::Component;
using contract::Flag;
using contract::Flags;
using contract::TypeFacts;
namespace role = contract::role;
using contract::Activation;
using contract::Cx;
using contract::EditResponse;
using contract::MeasureCx;
using contract::Motion;
using contract::OutputOf;
using contract::BodyCx;  // what a container's hooks get
using contract::BoxedPiece;
using contract::HostedPiece;  // content a component hosts and paints
using contract::PartActivation;
using contract::Placement;
using contract::Response;
using contract::RunCx;
using contract::show_leaf;
using contract::show_leaf_in_flow;
using contract::cx::PartKey;
using contract::cx::PartRef;
using contract::cx::PartResult;
using contract::cx::PartsCx;
using contract::cx::PartState;
using contract::cx::measure::MeasureBase;
using contract::steps::paint::PaintUi;
using runtime::commands::ResolvedCommand;  // what `RunCx::command()` gives; complete in widget_source.hpp
// The id a component takes and its size, for an owner that needs them before the run; the id of a
// component's popup, as every shower and closer derives it; the roving group its members move in.
using contract::id_of;
using contract::measure_held;
using contract::steps::update::popup_id;
using contract::steps::update::roving_group_id;
// What a component's memoised run is keyed by.
using contract::memo::MemoKey;
using runtime::commands::Via;              // how a fired command was set off

// ---- Labels and values ----
using runtime::env::label::Label;
namespace values = contract::values;
using values::Bind;
using values::BindMut;
using values::EditEvent;
using values::Entry;
using values::Item;

// ---- Styles ----
using style::cache::Styled;
using runtime::theme::color::ColorToken;
using runtime::theme::color::premultiply;
using runtime::theme::color::token;
using style::cx::StyleCx;
using style::focus_ring::FocusRing;
using style::look::IconLook;
using style::look::StateColors;
using style::look::StyleColor;
using style::look::StyleMetrics;
using style::look::StyleOf;
using style::look::StyleView;
using style::look::SurfaceLook;
using style::look::TextLook;
using style::surface::SurfaceKind;
// Divider and border rules from the tokens, drawn snapped to the pixel grid by `Rule::shapes`.
using primitives::rule::Rule;
using style::paint::rule_look;
using style::paint::RuleFill;
using style::paint::RuleKind;
using style::paint::RuleLine;
using style::paint::RuleLook;
using style::paint::state_layer_look;

// ---- Drawing and text ----
using primitives::draw::DataMode;
using primitives::draw::Draw;
using primitives::draw::Ink;
using primitives::draw::LookState;
using primitives::draw::PaintShape;
using primitives::draw::PlacedRect;
using primitives::draw::SharedNotes;
using primitives::kit::DashPattern;
using primitives::kit::dashed;
using primitives::icon::IconSource;
using primitives::icon::IconSpec;
using primitives::text::Align;
using primitives::text::Overflow;
using primitives::text::RunLook;
using primitives::text::TextLayout;
using primitives::text::TextRun;
using runtime::theme::TextRole;
using style::span::Span;
namespace overflow = primitives::text::overflow;
using primitives::text::words::each_word;
// Editable text's description and the completions it offers.
using primitives::text_input::Completion;
using primitives::text_input::TextOptions;

// ---- What a run reports and keeps ----
using gui::access::Role;
using runtime::AnyBox;
using runtime::access::Access;
using runtime::access::SubNode;
using runtime::access::ValueFacts;
using runtime::env::Env;
using runtime::env::app_values::AppValues;
using runtime::env::app_values::KeySink;
using runtime::env::app_values::write_le;
using runtime::focus::policy::EscapeMode;
using runtime::focus::policy::FocusPolicy;
using runtime::focus::policy::Initial;
using runtime::focus::policy::ScopeRole;
using runtime::focus::registration::KeptKeys;
using runtime::focus::registration::KeyFacts;
using runtime::focus::registration::KeySettings;
using runtime::memory::MemoryStage;

// ---- Layout ----
// The environment lays out right to left.
inline bool right_to_left(const Env& env) { return layout::facts::right_to_left(*env); }
// What a measuring row asks of its children (`MeasureBase::room.report_kind`).
using layout::facts::ShrinkMode;

// ---- Input, units and words ----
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

// A component's generic code, compiled once in its own source: the header declares it, the
// source (including widget_source.hpp) defines it.
#define TOVRIN_UI_COMPONENT(...) TOVRIN_UI_CONTRACT_RUN(extern, __VA_ARGS__)
