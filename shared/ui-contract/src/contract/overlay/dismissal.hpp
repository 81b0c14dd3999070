#pragma once
// Whether an overlay layer closes in this pass, and why: its opener went away, a press outside,
// a pick inside, a key intent, the focus leaving, Escape, or its time running out. Reasons are
// returned; the host records them. UI thread only, once per shown pass after the layer is recorded.

#include <gui/geometry.hpp>
#include <gui/id.hpp>

#include <optional>

#include "tovrin_ui_contract/contract/overlay/props.hpp"

namespace gui {
class Context;
}  // namespace gui

namespace tovrin_ui_contract::contract::overlay::dismissal {

using props::LayerMemory;
using props::Overlay;
using runtime::focus::policy::FocusPolicy;
using runtime::overlay::CloseReason;

// `focus` is the layer's focus policy when it is not the default one.
std::optional<CloseReason> dismissal(const gui::Context& ctx, gui::Id layer, const Overlay& overlay,
                                     gui::Rect layer_rect, gui::Rect anchor_rect, const std::optional<FocusPolicy>& focus,
                                     LayerMemory& remembered);

// This frame's press lies outside the layer, its anchor and the overlays opened from it.
bool press_outside(const gui::Context& ctx, gui::Id layer, gui::Rect layer_rect, gui::Rect anchor_rect);

// An Escape already cancelled a gesture in the toolkit layer in this pass.
bool escape(const gui::Context& ctx, gui::LayerId layer);

}  // namespace tovrin_ui_contract::contract::overlay::dismissal
