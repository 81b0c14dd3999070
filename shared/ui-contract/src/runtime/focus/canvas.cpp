// Document canvases: large editing surfaces that take focus as one stop and keep most keys.

#include <algorithm>

#include "tovrin_ui_contract/runtime/focus.hpp"

namespace tovrin_ui_contract::runtime::focus {

namespace {

// The pointer leads into the list itself and holds only while the list is unchanged, so callers
// copy the record before with_state returns.
const StopRec* first_canvas(const std::vector<StopRec>& list) {
  const auto it = std::find_if(list.begin(), list.end(), [](const StopRec& r) { return r.key_facts.canvas; });
  return it == list.end() ? nullptr : &*it;
}

}  // namespace

std::optional<registration::Stop> canvas_stop(const gui::Context& ctx) {
  return with_state(ctx, [](State& s) noexcept -> std::optional<registration::Stop> {
    if (const auto* r = first_canvas(s.stops)) return static_cast<const registration::Stop&>(*r);
    return std::nullopt;
  });
}

// Reads the last pass's stops, where canvas_stop reads this pass's, and copies the whole record
// instead of its registration part.
std::optional<StopRec> document_canvas(const gui::Context& ctx) {
  return with_state(ctx, [](State& s) noexcept -> std::optional<StopRec> {
    if (const auto* r = first_canvas(s.last_stops)) return *r;
    return std::nullopt;
  });
}

// Without a widget, or with one that no editor canvas stop of the last pass carries, nothing stays
// held.
CanvasHold hold_canvas_focus(const gui::Context& ctx, std::optional<gui::Id> widget) {
  return with_state(ctx, [&](State& s) noexcept {
    const gui::Id w = widget.value_or(gui::Id{});
    gui::Id held{};
    if (w != gui::Id{} && std::any_of(s.last_stops.begin(), s.last_stops.end(), [&](const StopRec& r) {
          return r.editor && r.key_facts.canvas && r.widget == w;
        })) {
      held = w;
    }
    const gui::Id old = std::exchange(s.held_canvas, held);
    CanvasHold out;
    if (held != gui::Id{}) out.held = held;
    // A release is told only when the focus is still on the widget that was held: with 7 held, a
    // call for 7 whose canvas stop is gone gives released 7, while a call for 9 gives none.
    if (held == gui::Id{} && w == old && old != gui::Id{}) out.released = old;
    return out;
  });
}

// Only the stop named by the focused record can be a member, and settle leaves that record's
// widget empty for a stop that is its own widget.
bool is_canvas_member(const gui::Context& ctx, const StopRec& stop) {
  return with_state(ctx, [&](State& s) noexcept {
    const auto& rec = s.record;
    if (rec.stop == gui::Id{} || rec.stop != stop.id || rec.widget == gui::Id{}) return false;
    for (const auto* list : {&s.stops, &s.last_stops}) {
      const bool shared = std::any_of(list->begin(), list->end(), [&](const StopRec& r) {
        return r.key_facts.canvas && r.widget == rec.widget;
      });
      if (shared) return true;
    }
    return false;
  });
}

absl::InlinedVector<gui::Id, 1> report_undrawn_canvases(const gui::Context& ctx) {
  return with_state(ctx, [](State& s) noexcept { return s.canvases; });
}

}  // namespace tovrin_ui_contract::runtime::focus
