#pragma once
// The theme's looks a component's style reads and paints with, past the leaf's own: colour tokens,
// focus rings, surfaces, icon and text looks, the control size, and divider and border rules.

#include "tovrin_ui_contract/leaf.hpp"
#include "tovrin_ui_contract/primitives/rule.hpp"
#include "tovrin_ui_contract/runtime/theme/color.hpp"
#include "tovrin_ui_contract/style/focus_ring.hpp"
#include "tovrin_ui_contract/style/paint.hpp"
#include "tovrin_ui_contract/style/surface.hpp"

namespace tovrin_ui_contract::widget {

using runtime::theme::color::ColorToken;
using runtime::theme::color::premultiply;
using runtime::theme::color::token;
using style::cx::ControlSize;  // what `StyleCx::size()` gives
using style::focus_ring::FocusRing;
using style::look::IconLook;
using style::look::StyleColor;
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
// The list's scroll bar, for content that keeps clear of it.
using style::paint::list_scroll_bar_look_of;

}  // namespace tovrin_ui_contract::widget
