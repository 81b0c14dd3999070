#pragma once
// Components as toolkit widgets: the run steps register a component's rectangle with the toolkit,
// which keeps hit testing, focus order and accessibility parents in step with the framework.

#include <gui/geometry.hpp>
#include <gui/id.hpp>
#include <gui/interact.hpp>
#include <gui/response.hpp>
#include <tovrin_behavior/sense.hpp>

namespace gui {
class Ui;
}  // namespace gui

namespace tovrin_ui_contract::runtime::toolkit::response {

// Registers the component as a widget of `area` for this pass and answers the toolkit's response.
// Of the senses only `CLICK`, `DRAG` (each also focusable) and `FOCUS` reach the toolkit.
// A rectangle with a coordinate that is not a number is rewritten, in the caller's storage too, to
// the empty rectangle, so it senses nothing. A disabled component with `FOCUS` stays in the Tab
// order and keeps the keyboard focus it held.
gui::Response widget(gui::Ui& area, gui::Id id, gui::Rect& rect, tovrin_behavior::sense::Sense sense);

// Registers a widget of this pass again with its sense widened; false (and nothing changed) when it
// was not registered in this pass, already senses all of `sense`, or has no area to sense in.
bool widen(const gui::Context& ctx, gui::Id id, gui::Sense sense);
// `widen` with a root's sense: click and drag each widen with focus too, focus alone with focus;
// the other senses never reach the toolkit.
bool widen(const gui::Context& ctx, gui::Id id, tovrin_behavior::sense::Sense sense);

}  // namespace tovrin_ui_contract::runtime::toolkit::response
