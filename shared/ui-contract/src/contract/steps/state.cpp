// The apply and state steps: the key business of the pass settled, the edits applied, and the
// component's visual state worked out for painting.
#include "tovrin_ui_contract/contract/steps/state.hpp"

#include <gui/ui.hpp>

#include "tovrin_ui_contract/contract/cx/parts.hpp"
#include "tovrin_ui_contract/contract/cx/pointer.hpp"
#include "tovrin_ui_contract/contract/overlay/popups.hpp"
#include "tovrin_ui_contract/contract/run.hpp"
#include "tovrin_ui_contract/contract/steps/access.hpp"
#include "tovrin_ui_contract/contract/steps/apply.hpp"
#include "tovrin_ui_contract/contract/steps/env.hpp"
#include "contract/steps/steps.hpp"
#include "tovrin_ui_contract/contract/steps/scroll_owner.hpp"
#include "tovrin_ui_contract/contract/steps/update.hpp"
#include "tovrin_ui_contract/runtime/commands/board/scopes.hpp"
#include "tovrin_ui_contract/runtime/commands/records.hpp"
#include "tovrin_ui_contract/runtime/frame/services.hpp"
#include "tovrin_ui_contract/runtime/keys/claims.hpp"
#include "tovrin_ui_contract/runtime/keys/intents.hpp"
#include "tovrin_ui_contract/runtime/measuring_runs.hpp"
#include "tovrin_ui_contract/runtime/memory/stage.hpp"
#include "tovrin_ui_contract/runtime/motion.hpp"
#include "tovrin_ui_contract/style/look.hpp"

#include <tovrin_theme/scale.hpp>

namespace tovrin_ui_contract::contract::steps {

namespace {

using tovrin_theme::stateful::State;

// Waiting key intents and claims are settled first, then the pass applies its values, and only
// then are the state flags gathered, so they describe the values as just edited. The flags,
// together with the enabled, hover and press facts, give one discrete mode and three amounts
// (hover, press, on), all left in core.steps. What has to last between passes, the animation
// channels and the previous hover, lives in the stage under the component's id.
constexpr std::uint32_t STATE_EXPANDED = 0x8;
constexpr std::uint32_t STATE_OPEN = 0x10;
constexpr std::uint32_t STATE_INVALID = 0x20;

bool state_busy(tovrin_ui_contract::runtime::sensing::Phase p) {
  return p != tovrin_ui_contract::runtime::sensing::Phase::None;
}

// Intents first: moves and reveals for the owners, what the component left back to the stage, the
// lent ones to their sources, and the claims asked this pass.
void settle_keys(run::RunRecord& run, const runtime::env::Env& env, CxCore& core) {
  scroll_owner::route_to_scroll_owner(core, env);
  const runtime::keys::NodeKey node{run.id};
  runtime::keys::intents::settle(run.ctx, node, core.intents);
  if (!core.steps.lent.lent.empty() || core.steps.lent.lent_scroll) {
    runtime::keys::intents::give_back(run.ctx, node, core.steps.lent);
    // Emptied once given back, so a later pass cannot return the same loans twice.
    core.steps.lent = {};
  }
  // Claims count for this pass only: the component asks again in every pass it wants the chord.
  for (const auto& [kind, chord] : core.steps.claims) {
    (void)kind;
    // The kind stored beside the chord plays no part here; the claim is made for the run's id and
    // the chord alone.
    runtime::keys::claims::claim(run.ctx, run.id, chord);
  }
  core.steps.claims.clear();
}

// Popup ids are derived from the response's id, so core.response must be set; the caller tests it
// first in the same condition.
bool any_popup_shown(const CxCore& core) {
  for (const PopupDecl& d : core.steps.popups) {
    if (overlay::popups::popup_shown(core.ctx, update::popup_id(core.response->id(), d.name, d.at))) return true;
  }
  return false;
}

// The first call for a component, and any call outside full motion, puts the channels straight at
// their targets. A component first seen selected therefore shows its on amount at 1 at once, and
// eases only when that target later changes.
void animate(CxCore& core, const runtime::env::Env& env, state::ShownState& shown, std::array<float, 3> targets) {
  const auto& motion = env.inherited().motion.hover;
  const double duration = static_cast<double>(motion.millis) / 1000.0;
  const double now = runtime::frame::clock(core.ctx);
  if (!shown.animating || env.inherited().motion_mode != runtime::motion::MotionLevel::Full) {
    for (std::size_t i = 0; i < 3; ++i) shown.channels[i] = {0.0, targets[i], targets[i], targets[i]};
  } else {
    const auto ease = [&](double t) { return tovrin_theme::scale::at(motion.easing, static_cast<float>(t)); };
    bool moving = false;
    for (std::size_t i = 0; i < 3; ++i) {
      state::advance(shown.channels[i], targets[i], now, duration, ease);
      // Compared after the advance, so the pass in which a channel reaches its target no longer
      // counts as moving.
      moving = moving || shown.channels[i].current != shown.channels[i].target;
    }
    if (moving && core.stage != nullptr && !core.stage->read_only()) runtime::motion::note_unsettled(core.ctx);
  }
  // Set on both paths, so a component that began under reduced motion eases from where it stands
  // once full motion returns.
  shown.animating = true;
}

// The last kind that applies wins: the base kind, then the on kind, then the pressed kind. A
// selected surface with an Accent on kind gives true, but pressing it gives false if its pressed
// kind is neither Scrim nor Accent. Mixed cancels the on kind even when checked is set too.
bool inverse_ink(const style::look::StyleView* view, std::uint32_t flags, State mode) {
  const style::look::SurfaceLook* surface = view != nullptr ? view->surface() : nullptr;
  if (surface == nullptr) return false;
  std::optional<style::look::SurfaceKind> kind = surface->kind;
  const bool on = (flags & (cx::STATE_SELECTED | cx::STATE_CHECKED)) != 0 && (flags & cx::STATE_MIXED) == 0;
  if (on && surface->on_kind) kind = surface->on_kind;
  if (mode == State::Pressed && surface->pressed_kind) kind = surface->pressed_kind;
  if (!kind) return false;
  return *kind == style::look::SurfaceKind::Scrim || *kind == style::look::SurfaceKind::Accent;
}

}  // namespace

void state_steps(run::RunRecord& run, gui::Ui& ui, const runtime::env::Env& env, run::HostStep&) {
  ErasedPass& pass = *run.pass;
  CxCore& core = pass.core();
  settle_keys(run, env, core);

  // Apply.
  run::record(run.ctx, run.id, run.inspecting, run.shape, run::Step::Apply);
  // Set before the pass's own calls below, which are given no ui argument.
  core.steps.ui = &ui;
  const ApplyOutcome applied = pass.apply_values();
  apply::rerun_after_edit(pass, applied, pass.shape() == Shape::Leaf);
  pass.apply();
  pass.register_reset();

  // State.
  run::record(run.ctx, run.id, run.inspecting, run.shape, run::Step::State);
  const bool enabled = run.run_facts == nullptr || run.run_facts->enabled;
  std::uint32_t flags = pass.value_flags(env);
  if (run.facts.flags.has(Flag::Overlay) && core.response && any_popup_shown(core)) flags |= STATE_OPEN;
  if (pass.expanded()) flags |= STATE_EXPANDED;
  // Flags are only added: an unchecked command does not clear a checked bit the value already set.
  if (core.command && core.command->checked.value_or(false)) flags |= cx::STATE_CHECKED;
  if (core.steps.invalid) flags |= STATE_INVALID;
  // A collection's row takes the state its collection gave it (selected, lead, current, ...).
  if (env) {
    // Components drawn inside a row can inherit the same owner value, so the id test keeps the
    // states to the row itself.
    if (const auto* item = env.inherited().values.find<report::ItemOwner>(); item != nullptr && item->component == run.id) {
      flags |= item->states;
    }
  }
  const FocusCache& focus = cx::focus_facts(core);
  if (focus.focused) flags |= cx::STATE_FOCUSED;
  if (focus.focused && focus.visible) flags |= cx::STATE_FOCUS_VISIBLE;

  const bool veiled = core.veiled;
  const bool hovered = !veiled && core.response && core.response->hovered();
  const bool pressed = !veiled && state_busy(core.press.phase);
  State mode = State::Rest;
  if (enabled) {
    // An open popup holds the Pressed mode with no press under way, while the press target below
    // stays 0, since it follows the press alone.
    mode = (flags & STATE_OPEN) != 0 || pressed ? State::Pressed : hovered ? State::Hovered : State::Rest;
  } else {
    // A veiled component rests even when disabled.
    mode = veiled ? State::Rest : State::Disabled;
  }

  // Indices 0, 1 and 2 are hover, press and on, the order in which the channels and amounts are
  // read below.
  const std::array<float, 3> targets{hovered ? 1.0F : 0.0F, pressed ? 1.0F : 0.0F,
                                     (flags & (cx::STATE_SELECTED | cx::STATE_CHECKED | cx::STATE_MIXED)) != 0 ? 1.0F : 0.0F};
  // These stand as they are, without easing, when there is no stage or response, or when the
  // component is stamped.
  std::array<float, 3> amounts = targets;
  if (core.stage != nullptr && core.response) {
    const gui::Id id = apply::component_id(core);
    const state::ShownState seen = core.stage->recall<state::ShownState>(id);
    state::ShownState next = seen;
    const bool was = seen.hovered;
    const bool clicked = core.response->clicked();
    next.hovered = hovered;
    next.focus_visible = focus.visible;
    // A click is remembered until the hover ends: leaving clears it, and coming back does not
    // restore it.
    next.clicked_hovered = hovered && (clicked || seen.clicked_hovered);
    if (!core.steps.stamped) {
      // The second and third values mark the edges of a hover. Entering gives true, true, false;
      // the next pass gives true, false, false and so writes once more; after that nothing differs
      // until the pointer leaves or clicks.
      const cx::pointer::Hover h{hovered, hovered && !was, was && !hovered, next.clicked_hovered};
      if (!(core.stage->recall<cx::pointer::Hover>(cx::pointer::hover_key(id)) == h)) {
        core.stage->shown<cx::pointer::Hover>(cx::pointer::hover_key(id)) = h;
      }
      animate(core, env, next, targets);
      for (std::size_t i = 0; i < 3; ++i) amounts[i] = next.channels[i].current;
    }
    // Staged only when something changed, so a steady component writes no memory.
    if (!(next == seen)) core.stage->shown<state::ShownState>(id) = next;
  }

  core.state_flags = flags;
  core.steps.hover = amounts[0];
  core.steps.press = amounts[1];
  core.steps.on = amounts[2];
  core.steps.mode = mode;
  core.steps.inverse_ink = inverse_ink(run.style, flags, mode);
  core.steps.state_ran = true;

  // The focused component tells the board its command chain; the board works out where focus
  // returns when it leaves menus or bars.
  if ((flags & cx::STATE_FOCUSED) != 0 && !runtime::measure::active(run.ctx)) {
    // With no commands in the environment the chain stays empty, but the focus is still noted.
    runtime::commands::CommandChain chain;
    if (const auto* c = env.inherited().values.find<env::Commands>()) chain = c->chain;
    runtime::commands::board::note_focus(run.ctx, run.id, std::move(chain));
  }
}

namespace state {

// The claim waits in the core until settle_keys runs at the start of the state steps, so one added
// later in a pass is not made until the next settling.
void claim_key(CxCore& core, std::uint8_t kind, tovrin_keymap::chord::Chord chord) {
  core.steps.claims.emplace_back(kind, std::move(chord));
}

}  // namespace state

}  // namespace tovrin_ui_contract::contract::steps
