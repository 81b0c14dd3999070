#pragma once
// A leaf's door: the names a leaf component spells, in `tovrin_ui_contract::leaf`, which
// `tovrin_ui_contract::widget` takes whole. A leaf's namespace takes them with
// `using namespace tovrin_ui_contract::widget;`, and the header declares the leaf's generic code,
// which its source (including widget_source.hpp) defines:
//
//   TOVRIN_UI_COMPONENT(my::Badge);         // in the header, after the namespace
//   TOVRIN_UI_COMPONENT_SOURCE(my::Badge);  // in the source
//
// Past these names, a widget includes the header named for what it needs: widget_styles.hpp (the
// theme's looks), widget_drawing.hpp (text, icons and stamps), widget_run.hpp (parts, values and
// what a run gives back), widget_reports.hpp (what a run reports and keeps), widget_input.hpp
// (motion, the wheel, scrubbing, units and words) and widget_calls.hpp (what it asks of the frame);
// widget.hpp brings them all.

#include <gui/ui.hpp>

#include "tovrin_ui_contract/contract/component.hpp"
#include "tovrin_ui_contract/contract/facts.hpp"
#include "tovrin_ui_contract/contract/props.hpp"
#include "tovrin_ui_contract/contract/steps/paint_children.hpp"
#include "tovrin_ui_contract/contract/values.hpp"
#include "tovrin_ui_contract/primitives/draw.hpp"
#include "tovrin_ui_contract/runtime/access.hpp"
#include "tovrin_ui_contract/runtime/env/label.hpp"
#include "tovrin_ui_contract/style/cache.hpp"
#include "tovrin_ui_contract/style/cx.hpp"
#include "tovrin_ui_contract/style/look.hpp"

namespace tovrin_ui_contract::leaf {

// Its facts: the component, its type's facts and their flags.
using contract::Component;
using contract::Flag;
using contract::Flags;
using contract::TypeFacts;
// Its style: the style function's context and result, the style's base and what it holds.
using style::cache::Styled;
using style::cx::StyleCx;
using style::look::StateColors;
using style::look::StyleMetrics;
using style::look::StyleOf;
// The steps' contexts: measure, update and paint, and how the component was activated.
using contract::Activation;
using contract::Cx;
using contract::MeasureCx;
using contract::steps::paint::PaintUi;
// Its label and value, and what its run gives back.
using contract::EditResponse;
using contract::Response;
using contract::values::Bind;
using contract::values::BindMut;
using runtime::env::label::Label;
// Drawing: the kit `PaintUi::draw()` hands out, and the state a look resolves in.
using primitives::draw::Draw;
using primitives::draw::LookState;
// What it reports to assistive technology.
using runtime::access::Access;

}  // namespace tovrin_ui_contract::leaf

namespace tovrin_ui_contract::widget {
using namespace leaf;
}  // namespace tovrin_ui_contract::widget

// A component's generic code, compiled once in its own source: the header declares it, the
// source (including widget_source.hpp) defines it.
#define TOVRIN_UI_COMPONENT(...) TOVRIN_UI_CONTRACT_RUN(extern, __VA_ARGS__)
