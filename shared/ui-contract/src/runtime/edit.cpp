/*
 * Keeps the bookkeeping for edit gestures in the context's pass state: it hands out gesture ids,
 * counts running gestures and holds the slots whose outer edit is still going. RemovalWatch ties a
 * gesture to its widget. When a watch fires while the context is alive, it notes the removal,
 * takes the widget out of the outer slots and asks for a repaint.
 */
#include "tovrin_ui_contract/runtime/edit.hpp"

#include <algorithm>

#include "tovrin_ui_contract/runtime/frame/services.hpp"
#include "tovrin_ui_contract/runtime/measuring_runs.hpp"
#include "tovrin_ui_contract/runtime/journal.hpp"
#include "tovrin_ui_contract/runtime/toolkit/repaint.hpp"

namespace tovrin_ui_contract::runtime::edit {

tovrin_behavior::value::GestureId next_gesture_id(const gui::Context& ctx) {
  return pass_state::with<Gestures>(ctx, [](Gestures& g) noexcept { return ++g.next; });
}

void note_running(const gui::Context& ctx) {
  // A measuring run leaves the count alone, so only real runs add to it.
  if (measure::active(ctx)) return;
  pass_state::with<Gestures>(ctx, [](Gestures& g) noexcept { g.running += 1; });
}

void outer_began(const gui::Context& ctx, gui::Id slot) {
  pass_state::with<Gestures>(ctx, [&](Gestures& g) noexcept {
    // A slot is held once however often it begins, so outer_running does not depend on how many
    // begins were noted.
    if (std::find(g.outer.begin(), g.outer.end(), slot) == g.outer.end()) g.outer.push_back(slot);
  });
}

void outer_ended(const gui::Context& ctx, gui::Id slot) {
  pass_state::with<Gestures>(ctx, [&](Gestures& g) noexcept { std::erase(g.outer, slot); });
}

bool outer_running(const gui::Context& ctx) {
  return pass_state::with<Gestures>(ctx, [](Gestures& g) noexcept { return !g.outer.empty(); });
}

std::pair<std::uint64_t, std::optional<tovrin_behavior::value::CancelReason>> latest(const gui::Context& ctx) {
  return pass_state::with<CancelAll>(ctx, [](CancelAll& c) noexcept { return std::pair(c.serial, c.reason); });
}

RemovalWatch& RemovalWatch::operator=(RemovalWatch&& other) noexcept {
  if (this != &other) {
    // The widget watched so far must be reported before its fields are overwritten, or its removal
    // would be lost.
    fire();
    context_ = std::exchange(other.context_, std::nullopt);
    widget_ = other.widget_;
  }
  return *this;
}

void RemovalWatch::fire() noexcept {
  // Disarms before doing anything else, so a second call finds no context and returns.
  const auto weak = std::exchange(context_, std::nullopt);
  if (!weak) return;
  const auto ctx = weak->lock();
  if (!ctx) return;
  frame::note_removed_gesture(*ctx, widget_);
  // A watched outer edit ends with its slot.
  outer_ended(*ctx, widget_);
  tovrin_ui_contract::runtime::journal::note_unsettled(*ctx);
  // The toolkit's current viewport, not the running pass's: the watch may go with memory dropped
  // between passes.
  toolkit::repaint::request(*ctx);
}

}  // namespace tovrin_ui_contract::runtime::edit
