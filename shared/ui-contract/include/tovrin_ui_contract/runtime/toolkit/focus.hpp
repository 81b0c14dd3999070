#pragma once
// The toolkit's keyboard focus of the current viewport, as the focus runtime reads and writes it:
// the focused widget, giving and taking focus with the keys the widget keeps, the widgets that
// asked for focus this pass, and the toolkit's own popups and text edits.

#include <gui/geometry.hpp>
#include <gui/id.hpp>
#include <gui/shape.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace gui {
class Context;
}  // namespace gui

namespace tovrin_ui_contract::runtime::toolkit::focus {

// The navigation keys the focused widget keeps instead of letting the toolkit move focus with them.
struct KeyFilter {
  bool tab = false;
  bool horizontal = false;
  bool vertical = false;
  bool escape = false;
  friend constexpr bool operator==(KeyFilter, KeyFilter) = default;
};

std::optional<gui::Id> focused(const gui::Context& ctx);
bool has_focus(const gui::Context& ctx, gui::Id widget);
// The widget focused when the previous pass ended: the toolkit moves focus to a pressed widget
// before the pass starts, and the runtime plans the press from where focus was.
std::optional<gui::Id> focused_last_pass(const gui::Context& ctx);
// Focus to the widget, keeping the filter's keys.
void give(const gui::Context& ctx, gui::Id widget, KeyFilter filter);
// Drops focus only when the widget holds it.
void release(const gui::Context& ctx, gui::Id widget);
// Renews the focus of a widget that holds it with its own filter, so the toolkit carries on from it.
void hand_back(const gui::Context& ctx, gui::Id widget);
// Hands the widget's focus back to the toolkit's own focus handling, keeping the keys it keeps;
// nothing when another widget or none holds focus.
void leave_to_toolkit(const gui::Context& ctx, gui::Id widget);
// The focused widget keeps Tab from the toolkit's focus moves.
bool focused_keeps_tab(const gui::Context& ctx);

struct Drawn {
  bool enabled = true;
  bool focusable = false;
  gui::LayerId layer{};
  gui::Rect rect{};
  gui::Rect interact_rect{};
};
// The widget as drawn in this pass of the current viewport; none when it was not (a widget drawn
// only in the previous pass included).
std::optional<Drawn> drawn_widget(const gui::Context& ctx, gui::Id widget);
// The layer of the widget's last recorded response.
std::optional<gui::LayerId> layer_of(const gui::Context& ctx, gui::Id widget);
// The topmost layer at a point.
std::optional<gui::LayerId> layer_at(const gui::Context& ctx, gui::Pos2 pos);
// Whether the current viewport shows a modal layer; then, of `widgets`, those last drawn beneath
// it into `beneath`, and those not drawn at all (a part of a component) into `undrawn`.
bool beneath_modal(const gui::Context& ctx, std::span<const gui::Id> widgets, std::vector<gui::Id>& beneath,
                   std::vector<gui::Id>& undrawn);

// The widgets that asked for focus this pass from position `from` on, each with whether it is one
// of the toolkit's text edits; answers how many asked in all.
std::size_t interest_since(const gui::Context& ctx, std::size_t from, std::vector<std::pair<gui::Id, bool>>& out);
// Drops the focus move the keys of this pass asked of the toolkit.
void cancel_move(const gui::Context& ctx);
// The toolkit shows focus: a Tab press the key stage took from its events moved it.
void show_focus(const gui::Context& ctx);
// One of the toolkit's own popups is open.
bool popup_open(const gui::Context& ctx);
// One of the toolkit's text edits holds focus.
bool text_edit_focused(const gui::Context& ctx);
// The Tab presses of the pass that the focused widget does not keep, in order: 1 Tab, 0 Shift+Tab.
// Tab with Command, Control or Alt is no focus move.
void tab_presses(const gui::Context& ctx, std::vector<std::uint8_t>& out);
// Some pointer button is down in the current viewport.
bool any_button_down(const gui::Context& ctx);

}  // namespace tovrin_ui_contract::runtime::toolkit::focus
