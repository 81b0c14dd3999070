/*
 * Passes questions and requests about keyboard focus on to the toolkit's context, and answers
 * which layer a widget or a position belongs to. Several functions are a single context call. The
 * others look into the focus record, the drawn-widget tables or the event list of the current
 * viewport. Nothing is stored here, so an answer describes the context at the moment of the call,
 * and those read from the tables depend on what the pass has drawn so far.
 */
#include "tovrin_ui_contract/runtime/toolkit/focus.hpp"

#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui/context_state.hpp>
#include <gui/focus.hpp>

namespace tovrin_ui_contract::runtime::toolkit::focus {

std::optional<gui::Id> focused(const gui::Context& ctx) { return ctx.focused(); }

bool has_focus(const gui::Context& ctx, gui::Id widget) { return ctx.has_focus(widget); }

std::optional<gui::Id> focused_last_pass(const gui::Context& ctx) {
  return ctx.focus_mut(ctx.viewport_id(), [](gui::Focus& f) { return f.focused_last_pass(); });
}

void give(const gui::Context& ctx, gui::Id widget, KeyFilter filter) {
  ctx.request_focus_with(gui::FocusedWidget{
      widget, gui::EventFilter{filter.tab, filter.horizontal, filter.vertical, filter.escape},
      gui::FocusPolicy::SurrenderOnOutsidePress});
}

void release(const gui::Context& ctx, gui::Id widget) { ctx.surrender_focus(widget); }

void hand_back(const gui::Context& ctx, gui::Id widget) { leave_to_toolkit(ctx, widget); }

void leave_to_toolkit(const gui::Context& ctx, gui::Id widget) {
  ctx.focus_mut(ctx.viewport_id(), [&](gui::Focus& f) {
    const auto& held = f.focused_widget();
    // The held record itself is requested again, so its event filter and policy stay as the widget
    // had them. When another widget or none has the focus, nothing happens, so a late call cannot
    // take the focus from its new holder.
    if (held && held->id == widget) f.request_focus_with(*held);
  });
}

bool focused_keeps_tab(const gui::Context& ctx) {
  const auto held = ctx.focused_widget();
  return held && held->filter.tab;
}

std::optional<Drawn> drawn_widget(const gui::Context& ctx, gui::Id widget) {
  return ctx.read([&](const gui::ContextState& s) -> std::optional<Drawn> {
    const auto* vs = s.find_viewport(s.viewport_id());
    if (vs == nullptr) return std::nullopt;
    // Only this pass counts: a widget drawn in the previous pass but not yet in this one gives
    // none.
    const auto* w = vs->interaction.this_pass.get(widget);
    if (w == nullptr) return std::nullopt;
    return Drawn{w->enabled, w->sense.is_focusable(), w->layer_id, w->rect, w->interact_rect};
  });
}

bool beneath_modal(const gui::Context& ctx, std::span<const gui::Id> widgets, std::vector<gui::Id>& beneath,
                   std::vector<gui::Id>& undrawn) {
  // Both lists are emptied before the early return, so a caller that reuses its vectors finds no
  // old entries when the answer is false for want of a modal layer.
  beneath.clear();
  undrawn.clear();
  return ctx.read([&](const gui::ContextState& s) {
    const auto* vs = s.find_viewport(s.viewport_id());
    if (vs == nullptr || !vs->areas.modal_layer()) return false;
    for (const gui::Id widget : widgets) {
      const auto* w = vs->interaction.this_pass.get(widget);
      // A widget not reached yet in this pass is judged by its place in the previous one. Only a
      // widget missing from both tables lands in `undrawn`; one found above the modal layer lands
      // in neither list.
      if (w == nullptr) w = vs->interaction.prev_pass.get(widget);
      if (w == nullptr) {
        undrawn.push_back(widget);
      } else if (!vs->areas.is_above_modal_layer(w->layer_id)) {
        beneath.push_back(widget);
      }
    }
    return true;
  });
}

std::optional<gui::LayerId> layer_of(const gui::Context& ctx, gui::Id widget) {
  const auto r = ctx.widget_rect(widget);
  if (!r) return std::nullopt;
  return r->layer_id;
}

std::optional<gui::LayerId> layer_at(const gui::Context& ctx, gui::Pos2 pos) { return ctx.layer_id_at(pos); }

std::size_t interest_since(const gui::Context& ctx, std::size_t from, std::vector<std::pair<gui::Id, bool>>& out) {
  return ctx.focus_interest_since(from, out);
}

void cancel_move(const gui::Context& ctx) { ctx.cancel_focus_move(); }

void show_focus(const gui::Context& ctx) { ctx.show_focus(); }

bool popup_open(const gui::Context& ctx) { return gui::popup::any_open(ctx); }

bool text_edit_focused(const gui::Context& ctx) { return ctx.text_edit_focused(); }

void tab_presses(const gui::Context& ctx, std::vector<std::uint8_t>& out) {
  out.clear();
  const auto held = ctx.focused_widget();
  // A focused widget whose filter keeps Tab receives the key itself, so no presses are reported.
  if (held && held->filter.tab) return;
  ctx.input([&](const gui::InputState& in) {
    for (const auto& event : in.events) {
      const auto* key = std::get_if<gui::event::Key>(&event);
      if (key == nullptr || !key->pressed || key->key != gui::Key::Tab) continue;
      const auto& m = key->modifiers;
      if (m.command || m.ctrl || m.alt || m.mac_cmd) continue;
      // One entry per press in event order, 1 for forward and 0 for Shift: Tab, Tab, Shift+Tab
      // gives 1, 1, 0. Repeats count as presses too.
      out.push_back(m.shift ? 0 : 1);
    }
  });
}

bool any_button_down(const gui::Context& ctx) {
  return ctx.input([](const gui::InputState& in) { return in.pointer.any_down(); });
}

}  // namespace tovrin_ui_contract::runtime::toolkit::focus
