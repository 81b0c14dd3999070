// Overlay dismissal: the rules that close a layer, tried in a fixed order.

#include "contract/overlay/dismissal.hpp"

#include <gui/context.hpp>

#include <tovrin_behavior/intent.hpp>

#include "tovrin_ui_contract/runtime/sensing.hpp"
#include "tovrin_ui_contract/runtime/focus.hpp"
#include "tovrin_ui_contract/runtime/frame/services.hpp"
#include "tovrin_ui_contract/runtime/inputs.hpp"
#include "tovrin_ui_contract/runtime/keys/intents.hpp"
#include "tovrin_ui_contract/runtime/overlay_books.hpp"
#include "tovrin_ui_contract/runtime/pointer.hpp"
#include "tovrin_ui_contract/runtime/journal.hpp"
#include "tovrin_ui_contract/runtime/sampler_hole.hpp"
#include "tovrin_ui_contract/runtime/toolkit/pass.hpp"
#include "tovrin_ui_contract/runtime/toolkit/repaint.hpp"

namespace tovrin_ui_contract::contract::overlay::dismissal {

namespace {

using Intent = tovrin_behavior::intent::Intent;
using runtime::focus::policy::Initial;

// The scope Escape's answer that closes the scope.
inline constexpr std::uint8_t ESCAPE_DISMISSES = 4;

// The focus is inside the layer; none when the focus runtime has no answer.
std::optional<bool> focus_inside(const gui::Context& ctx, gui::Id layer) {
  // The scope is asked first; when it says no, the focus stop kept for the layer still counts as
  // inside if it is the one focused now. No kept stop gives false, not an empty answer, because
  // the scope did answer.
  const std::optional<bool> in_scope = runtime::focus::focus_in_scope(ctx, layer);
  if (!in_scope) return std::nullopt;
  if (*in_scope) return true;
  const auto kept = runtime::focus::focus_in_layer(ctx, layer);
  return kept && kept == runtime::focus::focused_stop(ctx);
}

// Decides whether an Escape is this layer's business. Focus inside always qualifies; with focus
// elsewhere only modals, popups and layers with an Anchored initial focus go on to the check of
// who holds the focus.
bool escape_concerns(const gui::Context& ctx, const Overlay& overlay, const FocusPolicy& focus, bool inside) {
  if (inside) return true;
  using K = runtime::overlay::Rank::Kind;
  const bool anchored = focus.initial == Initial::Anchored;
  if (overlay.rank.kind != K::Modal && overlay.rank.kind != K::Popup && !anchored) return false;
  const auto focused = runtime::focus::focused_rec(ctx);
  if (!focused) return true;
  // If a scope around the focused element has an overlay entry, the focus belongs to an overlay
  // and this layer leaves the key alone. With no focus at all the layer takes it.
  for (const gui::Id scope : runtime::focus::scope_chain(ctx, *focused)) {
    if (runtime::overlay::entry(ctx, scope)) return false;
  }
  return true;
}

bool escape_closes(const gui::Context& ctx, gui::Id layer, const Overlay& overlay, const FocusPolicy& focus) {
  tovrin_ui_contract::runtime::journal::note_input(ctx, runtime::inputs::Kind::Escapes);
  // An eager popup menu also closes on an Escape that cancelled a gesture in its own toolkit
  // layer, unless the pointer runtime reports a cancel in this pass. Every other case falls
  // through to the focus scope's answer.
  if (overlay.rank.kind == runtime::overlay::Rank::Kind::Popup && focus.escape_mode == runtime::focus::policy::EscapeMode::Eager &&
      focus.role == runtime::focus::policy::ScopeRole::Menu && !runtime::pointer::cancel_of_pass(ctx)) {
    if (const auto toolkit_layer = runtime::overlay::current_toolkit_layer(ctx, layer);
        toolkit_layer && escape(ctx, *toolkit_layer)) {
      return true;
    }
  }
  return runtime::keys::intents::scope_escape(ctx, focus.escape_mode, runtime::pointer::press_captured(ctx), false) ==
         ESCAPE_DISMISSES;
}

}  // namespace

bool escape(const gui::Context& ctx, gui::LayerId layer) { return tovrin_ui_contract::runtime::sensing::escape_cancelled_in_layer(ctx, layer); }

bool press_outside(const gui::Context& ctx, gui::Id layer, gui::Rect layer_rect, gui::Rect anchor_rect) {
  tovrin_ui_contract::runtime::journal::note_input(ctx, runtime::inputs::Kind::Presses);
  const auto handled = runtime::pointer::with_pass_raw(ctx, [](const runtime::pointer::PassPointer& p) {
    return p.presses_cancelled;
  });
  const runtime::pointer::PointerFrame frame = runtime::pointer::frame_raw(ctx);
  if (!frame.press || handled) return false;
  const gui::Pos2 p{frame.press->pos.x, frame.press->pos.y};
  // The anchor counts as part of the layer, so a press on the opener's rectangle is not taken as a
  // press outside.
  if (runtime::overlay::holds(layer_rect, p) || runtime::overlay::holds(anchor_rect, p)) return false;
  // The overlays opened from this one belong to it: a press in a submenu is not outside.
  for (const gui::Id member : runtime::overlay::family(ctx, layer)) {
    if (const auto entry = runtime::overlay::entry(ctx, member); entry && runtime::overlay::holds(entry->rect, p)) {
      return false;
    }
  }
  const auto toolkit_layer = runtime::overlay::current_toolkit_layer(ctx, layer);
  if (!toolkit_layer) return true;
  // With a sampler hole through this layer, a press the sampler admitted at that point was meant
  // for what lies below, so it does not count as outside. Without a hole the press counts.
  if (!runtime::sampler::through(ctx, runtime::toolkit::pass::current_viewport(ctx), *toolkit_layer)) return true;
  return !runtime::sampler::admitted_press(ctx, p.x, p.y);
}

// The order of the rules is their precedence: the first that applies returns its reason and the
// later ones do not run in that pass. If Escape and a press outside arrive together, the result is
// Escape.
std::optional<CloseReason> dismissal(const gui::Context& ctx, gui::Id layer, const Overlay& overlay,
                                     gui::Rect layer_rect, gui::Rect anchor_rect, const std::optional<FocusPolicy>& focus,
                                     LayerMemory& remembered) {
  const std::optional<bool> inside_now = focus_inside(ctx, layer);
  // The old value is saved before the update because the focus-leave rule below needs both sides
  // of the change. An unknown answer leaves the remembered value as it was.
  const bool inside_before = remembered.focus_inside;
  if (inside_now) remembered.focus_inside = *inside_now;
  // Escape and the two key intents are limited to the top layer, so one key does not close a whole
  // stack of overlays.
  const bool top = runtime::overlay::top(ctx) == std::optional<gui::Id>(layer);

  if (focus && focus->escape_mode != runtime::focus::policy::EscapeMode::Off && top && escape_concerns(ctx, overlay, *focus, inside_now.value_or(false))) {
    if (escape_closes(ctx, layer, overlay, *focus)) return CloseReason::Escape;
  }

  const props::Dismiss& d = overlay.dismiss;
  if (d.on_opener_gone && overlay.opener) {
    // The test is whether the active opener is enabled; a disabled one closes the layer as
    // Requested.
    if (!opener::active(ctx, *overlay.opener, std::nullopt).opener->enabled) return CloseReason::Requested;
  }
  switch (d.outside) {
    case props::Outside::Absorb:
      tovrin_ui_contract::runtime::journal::note_input(ctx, runtime::inputs::Kind::Presses);
      // Absorb relies on the press recorded by the overlay runtime and compares no rectangles,
      // unlike Close and Note.
      if (runtime::overlay::absorbed_press_raw(ctx)) return CloseReason::PressOutside;
      break;
    case props::Outside::Close:
      if (press_outside(ctx, layer, layer_rect, anchor_rect)) return CloseReason::PressOutside;
      break;
    case props::Outside::Note:
      // The layer stays; the host shakes it.
      if (press_outside(ctx, layer, layer_rect, anchor_rect)) runtime::overlay::note_pressed_outside(ctx, layer);
      break;
  }
  if (d.on_pick && runtime::overlay::closed_by_activation(ctx, layer)) {
    runtime::focus::return_from_pick(ctx, layer);
    return CloseReason::Activated;
  }
  // take_untaken stands last so that short-circuiting keeps it from running for a layer that is
  // not on top or has no focus policy. The Confirm rule below depends on the same order.
  if (d.on_intent && focus && top && runtime::keys::intents::take_untaken(ctx, Intent{Intent::Move{}})) {
    return CloseReason::IntentTaken;
  }
  if (d.on_enter && focus && top && runtime::keys::intents::take_untaken(ctx, Intent{Intent::Confirm{}})) {
    return CloseReason::IntentTaken;
  }
  // Only a known change from inside to outside counts. If the focus was inside and the answer is
  // now empty, nothing closes and the remembered true stays, so a later definite false can still
  // close the layer.
  if (d.on_focus_leave && focus && focus->role != runtime::focus::policy::ScopeRole::Plain && inside_before && inside_now &&
      !*inside_now && runtime::overlay::is_open(ctx, layer)) {
    return runtime::focus::move_this_pass(ctx) ? CloseReason::FocusMoved : CloseReason::FocusLeft;
  }
  if (d.after) {
    const double now = runtime::frame::clock(ctx);
    // The clock starts in the first pass that gets this far and then stays fixed in the layer's
    // memory. With a start of 10, an after of 4 and now at 12.5, the layer is due at 14 and a
    // repaint is asked for in 1.5; without that request an idle interface might run no pass at the
    // due time.
    if (!remembered.timer.running) remembered.timer = {true, now};
    const double due = remembered.timer.start + static_cast<double>(*d.after);
    if (now >= due) return CloseReason::TimedOut;
    runtime::toolkit::repaint::request_after(ctx, runtime::toolkit::pass::current_viewport(ctx), due - now);
  }
  return std::nullopt;
}

}  // namespace tovrin_ui_contract::contract::overlay::dismissal
