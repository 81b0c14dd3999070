/*
 * Settles a component's values and decides whether an edit means the pass must be discarded and
 * run again. ErasedPass::settle runs the shape's hook, then the values, and hands the outcome to
 * rerun_after_edit, which asks for a repaint, a discard or nothing. The other functions are small
 * operations on CxCore for edits, reveals, removal watches and cancels. They share core.steps, the
 * stage slots kept under the component's id, and core.press with core.part_results. A
 * take_deferred has to be followed by give_deferred_back before the next take.
 */
#include "tovrin_ui_contract/contract/steps/apply.hpp"

#include <gui/ui.hpp>

#include <array>
#include <string>
#include <variant>

#include <fmt/format.h>
#include <tovrin_log/log.hpp>

#include "tovrin_ui_contract/contract/overlay/popups.hpp"
#include "tovrin_ui_contract/contract/steps/scroll_owner.hpp"
#include "tovrin_ui_contract/runtime/access/scope.hpp"
#include "tovrin_ui_contract/runtime/edit.hpp"
#include "tovrin_ui_contract/runtime/focus.hpp"
#include "tovrin_ui_contract/runtime/lasting_facts.hpp"
#include "tovrin_ui_contract/runtime/measuring_runs.hpp"
#include "tovrin_ui_contract/runtime/reads.hpp"
#include "tovrin_ui_contract/runtime/toolkit/repaint.hpp"
#include "tovrin_ui_contract/runtime/toolkit/sizing.hpp"

namespace tovrin_ui_contract::contract {

namespace {
[[noreturn]] void apply_fatal_deferred_twice() {
  tovrin_log::fatal("tovrin_ui_contract::contract::steps::apply", "the deferred edits are borrowed once at a time");
}
}  // namespace

void StepsState::clear() {
  popups.clear();
  deferred_stops.clear();
  lent.lent.clear();
  lent.lent_scroll.reset();
  claims.clear();
  deferred_edits.clear();
  // Dropped with the rest, so a borrow that was never given back does not trip the fatal in
  // take_deferred after a clear.
  deferred_borrowed = false;
  queued_reveal.reset();
  fallback_moves.clear();
  part_click_seen = 0;
  invalid = false;
  stamped = false;
  stamp_nodes.clear();
  hover = 0.0F;
  press = 0.0F;
  on = 0.0F;
  mode = tovrin_theme::stateful::State::Rest;
  inverse_ink = false;
  state_ran = false;
  // With no ui, rerun_after_edit cannot remeasure and goes by reads.measured instead.
  ui = nullptr;
  roving_entry.reset();
  roving_parent.reset();
}

// The shape strategy settles first, so that edits it leaves for the component are folded in with
// the component's own and the rerun check sees them.
void ErasedPass::settle() {
  hooks_settle();
  const ApplyOutcome out = settle_values();
  steps::apply::rerun_after_edit(*this, out, shape() == Shape::Leaf);
}

namespace steps::apply {

namespace {

constexpr std::string_view APPLY_RERUN_TARGET = "tovrin_ui::rerun";

// A press in one of these four phases still occupies the component; a cancelled one does not.
bool busy_phase(tovrin_ui_contract::runtime::sensing::Phase p) {
  using tovrin_ui_contract::runtime::sensing::Phase;
  return p == Phase::Pressed || p == Phase::Held || p == Phase::DragStarted || p == Phase::Dragging;
}

std::string key_text(const runtime::reads::BindKey& key) {
  namespace k = runtime::reads::key;
  return std::visit(
      [](const auto& v) -> std::string {
        using K = std::decay_t<decltype(v)>;
        // The final else takes whatever alternative is not named above it and reads its edit
        // member, so a new key kind without that member fails to compile here.
        if constexpr (std::is_same_v<K, k::Place>) {
          return fmt::format("Place({:#x})", v.place);
        } else if constexpr (std::is_same_v<K, k::Tracked>) {
          // The end is exclusive: start 4 with size 3 prints as 4..7.
          return fmt::format("Tracked({:#x}, {}..{})", v.owner, v.start, v.start + v.size);
        } else if constexpr (std::is_same_v<K, k::Record>) {
          return fmt::format("Record({:016x})", v.widget.value());
        } else if constexpr (std::is_same_v<K, k::Kept>) {
          return fmt::format("Kept({:016x})", v.widget.value());
        } else if constexpr (std::is_same_v<K, k::Saved>) {
          return fmt::format("Saved({:016x})", v.widget.value());
        } else if constexpr (std::is_same_v<K, k::Command>) {
          return fmt::format("Command({})", v.command);
        } else {
          return fmt::format("FocusedEdit({})", v.edit);
        }
      },
      key);
}

void discard_for_edit(const gui::Context& ctx, gui::Id id, const runtime::reads::BindKey& key, bool read_by_other) {
  // The key text is built just for the log, so its cost is paid only at debug level; the discard
  // below is requested either way.
  if (tovrin_log::enabled(tovrin_log::Level::Debug, APPLY_RERUN_TARGET)) {
    const std::string k = key_text(key);
    tovrin_log::write(tovrin_log::Level::Debug, APPLY_RERUN_TARGET,
                      read_by_other
                          ? fmt::format("{:016x} wrote {}, which another component read earlier in the pass",
                                        id.value(), k)
                          : fmt::format("{:016x} changed {}, which an earlier measure in the pass took its size from",
                                        id.value(), k));
  }
  runtime::toolkit::sizing::request_discard(ctx, runtime::toolkit::sizing::Rerun::Edit{});
}

// The room of an earlier measure as the content measure takes it.
run::CallRoom room_of(const tovrin_behavior::sizing::Proposal& p) {
  using P = tovrin_behavior::sizing::Proposal;
  // Min carries no numbers over, Width fills the first and Size fills both; any other proposal
  // falls through to a default CallRoom.
  if (std::holds_alternative<P::Min>(p.kind)) return {run::RoomKind::Least, 0.0F, 0.0F};
  if (const auto* w = std::get_if<P::Width>(&p.kind)) return {run::RoomKind::Width, w->width, 0.0F};
  if (const auto* s = std::get_if<P::Size>(&p.kind)) return {run::RoomKind::Size, s->width, s->height};
  return {};
}

gui::Rect gui_rect_of(const tovrin_ui_contract::runtime::sensing::Rect& r) { return gui::Rect{{r.min.x, r.min.y}, {r.max.x, r.max.y}}; }

// The id of the watch slot beside the gesture's.
gui::Id watch_id(gui::Id component) { return component.with(std::string_view("removal_watch")); }

// A null watch means that no removal is being watched; watch_removal compares against exactly
// that.
struct WatchSlot {
  std::shared_ptr<runtime::edit::RemovalWatch> watch{};
};

}  // namespace

// Without an environment nothing refuses; otherwise a disabled or a locked one is enough.
bool refuses_edits(const CxCore& core) {
  if (core.env == nullptr || !*core.env) return false;
  return !(*core.env)->enabled || values::locked(**core.env);
}

// The root counts by its phase alone, while a part also counts through its held flag, whatever its
// phase is.
bool held_now(const CxCore& core) {
  if (busy_phase(core.press.phase)) return true;
  for (const auto& [part, result] : core.part_results) {
    if (busy_phase(result.press.phase) || result.held) return true;
  }
  return false;
}

// The facts win over the response; with neither, the result is a default id.
gui::Id component_id(const CxCore& core) {
  if (core.facts != nullptr) return core.facts->id;
  return core.response ? core.response->id() : gui::Id{};
}

GestureId next_gesture(const CxCore& core) { return runtime::edit::next_gesture_id(core.ctx); }

tovrin_behavior::value::EditSource edit_origin(const CxCore& core) {
  if (core.env == nullptr || !*core.env) return {};
  const auto* origin = core.env->inherited().values.find<runtime::edit::EditOrigin>();
  if (origin == nullptr) return {};
  return {origin->text, origin->first, origin->second};
}

// Brings the stored watch in line with `open`. Repeated calls with the same value change nothing,
// and a missing or read-only stage is left untouched.
void watch_removal(const CxCore& core, bool open) {
  if (core.stage == nullptr || core.stage->read_only()) return;
  const gui::Id id = component_id(core);
  const WatchSlot seen = core.stage->recall<WatchSlot>(watch_id(id));
  // Open with a watch present, or closed with none, is already settled. Past this line the slot
  // holds a watch exactly when `open` is false, so the else branch may dereference it.
  if (open == (seen.watch != nullptr)) return;
  WatchSlot& slot = core.stage->shown<WatchSlot>(watch_id(id));
  if (open) {
    slot.watch = std::make_shared<runtime::edit::RemovalWatch>(id);
    slot.watch->arm(core.ctx);
  } else {
    // Disarm comes first, because the reset gives up this slot's share and leaves nothing here to
    // call it through.
    slot.watch->disarm();
    slot.watch.reset();
  }
}

void note_running(const CxCore& core) { runtime::edit::note_running(core.ctx); }

// A written value that another component read earlier discards the pass outright. Otherwise the
// pass is discarded only if an earlier measure of this component is out of date.
void rerun_after_edit(ErasedPass& pass, const ApplyOutcome& outcome, bool leaf) {
  CxCore& core = pass.core();
  const gui::Context& ctx = core.ctx;
  if (outcome.repaint_only) {
    runtime::toolkit::repaint::request(ctx);
    return;
  }
  // Without a key there is nothing to look earlier reads up by. A change that is merely shown goes
  // on to the size check but skips the steps for written values.
  if (!outcome.key || !(outcome.written || outcome.shown_changed)) return;
  const gui::Id id = component_id(core);
  if (outcome.written) runtime::lazy::note_edit(ctx, *outcome.key);
  const runtime::reads::EarlierReads reads = runtime::reads::earlier(ctx, *outcome.key, id);
  if (outcome.written && reads.others) {
    discard_for_edit(ctx, id, *outcome.key, true);
    return;
  }
  bool stale = false;
  // A leaf can be measured again at once, so each earlier sample is repeated in its own room. If a
  // sample took 40 by 20 and now gives 44 by 20, the pass is stale; if all sizes match, the edit
  // costs no rerun.
  if (leaf && core.steps.ui != nullptr) {
    for (const runtime::reads::Sample& s : reads.samples) {
      const run::ContentRoom room{id, s.room, core.env, room_of(s.proposal), {}, false};
      const gui::Vec2 now = pass.remeasure(*core.steps.ui, room);
      // Exact: the sample was taken by the same arithmetic.
      if (now.x != s.took[0] || now.y != s.took[1]) {
        stale = true;
        break;
      }
    }
  } else {
    // No remeasure is possible here, so any earlier measure that read the key counts as stale,
    // even if the size would have come out the same.
    stale = reads.measured;
  }
  if (stale) discard_for_edit(ctx, id, *outcome.key, false);
}

void queue_reveal(CxCore& core, gui::Rect rect) { core.steps.queued_reveal = rect; }

// Picks one rectangle and queues it with the scroll owner. A request from focus wins over the
// rectangle left by queue_reveal.
void settle_reveal(CxCore& core, bool in_flow) {
  const gui::Id id = component_id(core);
  std::optional<gui::Rect> rect;
  // Two optionals are nested: the outer one says that a reveal was asked for, the inner one names
  // a part. With no part, or one that has no result, the whole component's rectangle stands.
  if (const auto asked = runtime::focus::take_reveal_of(core.ctx, id)) {
    rect = core.response ? core.response->rect() : core.rect;
    if (*asked) {
      if (const auto it = core.part_results.find(**asked); it != core.part_results.end()) {
        rect = gui_rect_of(it->second.rect);
      }
    }
  } else {
    rect = core.steps.queued_reveal;
  }
  // Emptied before the checks below, so a reveal that finds no scroll owner is dropped and does
  // not turn up in a later call.
  core.steps.queued_reveal.reset();
  if (!rect || !in_flow || core.env == nullptr || !*core.env) return;
  const auto owner = (*core.env)->room.scroll_owner;
  if (!owner) return;
  scroll_owner::queue_reveal(core.ctx, *owner, {{rect->min.x, rect->min.y}, {rect->max.x, rect->max.y}});
  runtime::toolkit::repaint::request(core.ctx);
}

void write_popups(CxCore& core) {
  if (core.stage != nullptr) overlay::popups::write_open(*core.stage, component_id(core));
}

void register_reset(const CxCore& core, std::optional<std::string> text, bool differs) {
  runtime::access::scope::register_reset(core.ctx, std::move(text), component_id(core), differs);
}

void defer_edit(CxCore& core, runtime::AnyBox event) { core.steps.deferred_edits.push_back(std::move(event)); }

// Moves the edits out and marks them borrowed. Edits deferred in the meantime collect in the now
// empty list and wait for the next take, which is fatal until give_deferred_back has run.
std::vector<runtime::AnyBox> take_deferred(CxCore& core) {
  if (core.steps.deferred_borrowed) apply_fatal_deferred_twice();
  core.steps.deferred_borrowed = true;
  return std::exchange(core.steps.deferred_edits, {});
}

void give_deferred_back(CxCore& core) { core.steps.deferred_borrowed = false; }

// Maps a press's numeric reason through the table: 0 gives Escaped, 3 gives Gone, and a number
// past the end, such as 9, gives Lost.
CancelReason press_end_reason(std::uint8_t ended) {
  using enum CancelReason;
  constexpr std::array<CancelReason, 5> TABLE{Escaped, Lost, Lost, Gone, HostMoved};
  return ended < TABLE.size() ? TABLE[ended] : Lost;
}

// The root is asked before the parts. A cancelled part that carries no cancel record is passed
// over, and nullopt means no ended press was found. The result is the number press_end_reason
// takes.
std::optional<std::uint8_t> ended_press(const CxCore& core) {
  using tovrin_ui_contract::runtime::sensing::Phase;
  // The root's press keeps no reason of its own: it ended as a plain cancel.
  if (core.press.phase == Phase::Cancelled) return std::uint8_t{0};
  for (const auto& [part, result] : core.part_results) {
    if (result.press.phase == Phase::Cancelled && result.press.cancel) return result.press.cancel->reason;
  }
  return std::nullopt;
}

// Takes at most one Dismiss per call and marks it as taken, so two waiting ones need two calls.
// While the component holds an anchored layer, the intents are left as they are.
bool take_cancel_intent(CxCore& core) {
  if (runtime::focus::holds_anchored_layer(core.ctx, component_id(core))) return false;
  for (auto& [intent, taken] : core.intents.items) {
    if (taken || !std::holds_alternative<tovrin_behavior::intent::Intent::Dismiss>(intent.kind)) continue;
    taken = true;
    return true;
  }
  return false;
}

}  // namespace steps::apply
}  // namespace tovrin_ui_contract::contract
