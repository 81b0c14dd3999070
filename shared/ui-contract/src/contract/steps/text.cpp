// The text step: prepare, the text adapter, the completions popup, the outcome, focus after a
// submit, the Escape hold and the facts assistive technology reads, in the run's order.

#include "tovrin_ui_contract/contract/steps/text.hpp"

#include <gui/ui.hpp>

#include <concepts>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include <tovrin_behavior/intent.hpp>

#include "tovrin_ui_contract/contract/overlay/popups.hpp"
#include "contract/steps/text_surface.hpp"
#include "tovrin_ui_contract/runtime/focus.hpp"
#include "tovrin_ui_contract/runtime/frame/services.hpp"
#include "tovrin_ui_contract/runtime/keys/claims.hpp"
#include "tovrin_ui_contract/runtime/memory/registry.hpp"
#include "tovrin_ui_contract/runtime/memory/stage.hpp"
#include "runtime/memory/sub.hpp"

namespace tovrin_ui_contract::contract::steps::text {

namespace {

namespace popups = overlay::popups;
using primitives::text_adapter::TextState;

// The Enter a submit took goes back, so it can still reach a default button behind the text.
void give_back_enter(runtime::keys::intents::Intents& intents) {
  // Only the first taken Activate is released; any others stay taken.
  for (auto& [intent, taken] : intents.items) {
    if (taken && std::holds_alternative<tovrin_behavior::intent::Intent::Activate>(intent.kind)) {
      taken = false;
      return;
    }
  }
}

// Opens the popup while completions are wanted and closes it when not; a popup dismissed from
// outside drops its completions, which stay away until the text changes.
void completions_step(const gui::Context& ctx, runtime::memory::MemoryStage* stage, gui::Id component,
                      TextState& state) {
  const gui::Id popup = completions_popup(component);
  popups::register_popup(ctx, component, popup);
  // Without a stage the popup counts as closed.
  const bool open = stage != nullptr && popups::open_now(*stage, popup);
  // An empty candidate list counts as not wanted, so the popup closes when the last candidate
  // goes.
  const bool wanted = state.completions.open && !state.completions.candidates.empty();
  // Wished holds what the previous call wanted. The first wanted call queues Open and sets it; if
  // a later call still wants the popup but finds it closed, it was dismissed from outside. This
  // needs a queued Open to have taken effect by the next call.
  if (state.completions_wished && wanted && !open) {
    state.completions.accepted = state.edit_text;
    state.completions.close();
    state.completions_wished = false;
    popups::queue(ctx, popup, popups::PopupRequest::Close);
    return;
  }
  // Queued only when the wish and the popup differ, so a steady state sends no requests.
  if (wanted != open) popups::queue(ctx, popup, wanted ? popups::PopupRequest::Open : popups::PopupRequest::Close);
  state.completions_wished = wanted;
}

// The navigation move the text keeps, so that a caret move does not also scroll or move focus.
void keep_first_move(runtime::keys::intents::Intents& intents) {
  for (auto& [intent, taken] : intents.items) {
    // Moves already taken are passed over, and those after the first free one stay free for
    // others.
    if (!taken && std::holds_alternative<tovrin_behavior::intent::Intent::Move>(intent.kind)) {
      taken = true;
      return;
    }
  }
}

}  // namespace

gui::Id completions_popup(gui::Id component) { return runtime::memory::sub(component, {"popup", "completions"}); }

// A request is used up even when its value type does not match: nothing runs and the caller gets
// nothing back.
std::optional<Ran> run(CxCore& core, gui::Ui& ui, std::optional<TextJob>& request, const TextParams& p) {
  if (!request) return std::nullopt;
  TextJob job = std::move(*request);
  // An optional that was moved from still holds a value, so without the reset a second call would
  // run an emptied job.
  request.reset();
  if (!(job.value_type == p.value_type)) return std::nullopt;
  const gui::Context& ctx = core.ctx;
  const gui::Id id = apply::component_id(core);

  // The state is moved out for the pass; a component back after a pass away starts afresh.
  // Staged in place (not taken): taking would drop the slot's registry record and make the
  // write-back register it again, every pass.
  TextState state;
  // From here until the write-back near the end the slot holds a moved-from state, so nothing
  // between may read it, and a return added between would lose the text's state.
  if (core.stage != nullptr) state = std::move(core.stage->slot<runtime::memory::TRANSIENT, TextState>(id));
  if (!runtime::memory::shown_last_pass(ctx, id)) state = TextState{};

  // Done before prepare, so the text is laid out from a state that has already met this pass's
  // value.
  job.decl.value_ops(state, p.current);

  ct::TextCore tc;
  tc.core = &core;
  tc.enabled = p.enabled;
  tc.read_only = p.read_only;
  tc.senses_presses = p.senses_presses;
  tc.press = p.press;
  tc.disabled_focusable = p.disabled_focusable;
  tc.focus_on_part = [&core] { return core.focus.part.has_value(); };
  ct::StepInput input;
  input.rect = p.rect;
  input.caret_colour = p.caret_colour;
  input.caret_width = p.caret_width;
  input.primary_color = p.primary_color;
  const ct::Prepared prepared = ct::prepare(tc, ui, job.decl, state, input, p.commit_request);
  if (tc.shape_slot) paint::keep_text_slot(core, ui.layer_id(), *tc.shape_slot);

  if (job.completions) completions_step(ctx, core.stage, id, state);

  Ran ran;
  if (job.decl.resolver) ran.resolved = job.decl.resolver(state, p.current, prepared.commit,
                                                         job.escape_keeps || job.decl.options.keep_on_escape);
  const ct::Resolved& r = ran.resolved;
  // The result below reports r.submitted as it came, so a disabled component can show a submit
  // there that does not apply.
  ran.submit_applies = p.enabled && job.submits && r.submitted;

  // A job that holds after submit keeps both the Enter and the focus, and holds Escape further
  // down.
  if (ran.submit_applies && !job.holds_after_submit) {
    give_back_enter(core.intents);
    runtime::focus::surrender_after_scopes(ctx, id);
  }
  if (r.outcome.typing) runtime::frame::refuse(ctx);
  // The first baseline set in the pass stands; a later text does not move it.
  if (!core.paint.baseline) core.paint.baseline = prepared.run.first_baseline;

  core.text_facts = ct::facts(ctx, state, prepared.text_id, prepared, job.decl.offset, job.decl.options.password);
  if (core.text_facts) core.text_facts->label = std::move(job.access_label);
  core.text_step.message = std::move(job.message);
  // completions_step has already updated the wish, so a popup first asked for in this pass counts.
  core.text_step.anchored_layer = state.completions_wished || prepared.holds_anchored_layer;

  const bool composing = state.composition.has_value();
  // With escape_holds, an empty text that is not composing leaves Escape free, unless a submit
  // that holds has just applied.
  if (composing || (job.escape_holds && !prepared.shown().empty()) || (ran.submit_applies && job.holds_after_submit)) {
    runtime::keys::claims::hold_escape(ctx, id);
  }

  TextResult result;
  result.part = job.decl.name;
  result.caret = primitives::text_adapter::caret_byte(ctx, prepared.text_id, prepared.shown());
  result.submit_mods = {r.submit_mods.primary, r.submit_mods.ctrl, r.submit_mods.alt, r.submit_mods.shift};
  result.submitted = r.submitted;
  result.left_by_tab = r.left_by_tab;
  result.tab = prepared.run.tab.has_value();
  // Needs an edit that was under way before prepare, so a text that was never being edited does
  // not report a loss.
  result.focus_lost = !prepared.run.focused && prepared.editing_before;
  result.composing = composing;
  result.tabbed_off = runtime::focus::tabbed_off(ctx, prepared.text_id);
  result.completions = state.completions.candidates.size();
  core.text_step.result = result;

  // The next pass hands both back to job.current, which uses them to tell whether the value
  // changed. They must be set before the state is moved into the slot.
  state.synced_value = p.current;
  state.synced_from = p.current_from;
  if (core.stage != nullptr) core.stage->slot<runtime::memory::TRANSIENT, TextState>(id) = std::move(state);
  // Gathered with or, so a second text run in the same pass does not erase the submit or Escape of
  // the first, whereas result holds only the latest run.
  core.text_step.submitted = core.text_step.submitted || ran.submit_applies;
  core.text_step.escaped = core.text_step.escaped || r.escaped;
  if (p.takes_move && job.keeps_move) keep_first_move(core.intents);
  return ran;
}

}  // namespace tovrin_ui_contract::contract::steps::text

namespace tovrin_ui_contract::contract::cx {

void text_slot(CxCore& core, gui::Ui& ui, TextStep& step, const TextParams& params,
               runtime::type_id::TypeId value_type, void* edits) {
  if (!step.text) return;
  // The job is consumed by the run; its typed half is kept for the outcome.
  const auto outcome = step.text->outcome;
  TextParams p = params;
  p.rect = step.at;
  p.value_type = value_type;
  // The edits pointer carries no type, so this match is what allows the job's functions to cast
  // it. With a null pointer the text still runs on the value in params, but no outcome is applied.
  const bool typed = step.text->value_type == value_type && edits != nullptr;
  if (typed && step.text->current != nullptr) {
    using primitives::text_adapter::TextState;
    contract::text::SharedValue last;
    if (core.stage != nullptr) {
      // Both values are copied out here because run moves the state from this same slot.
      const TextState& state = core.stage->slot<runtime::memory::TRANSIENT, TextState>(steps::apply::component_id(core));
      last = state.synced_value;
      p.current_from = state.synced_from;
    }
    // The source pointer is updated in place, and run then stores it as synced_from.
    p.current = step.text->current(edits, last, p.current_from);
  }
  const std::optional<Ran> ran = steps::text::run(core, ui, step.text, p);
  if (ran && typed && outcome != nullptr) outcome(core, edits, *ran, p.enabled, p.read_only);
}

}  // namespace tovrin_ui_contract::contract::cx

namespace tovrin_ui_contract::contract::cx {

namespace {

// V is known only inside the two lambdas, which cast the untyped edits back to EditState<V>;
// value_type records which V they expect.
template <class V>
TextJob typed_text_job(contract::text::TextDecl decl) {
  TextJob job;
  job.decl = std::move(decl);
  job.value_type = runtime::type_id::of<V>();
  job.current = [](const void* edits, const contract::text::SharedValue& last,
                   std::shared_ptr<const void>& from) -> contract::text::SharedValue {
    const auto& s = *static_cast<const steps::apply::EditState<V>*>(edits);
    // Mixed or absent values have no single text to show, so the result is null and the source is
    // forgotten.
    if (s.mixed || !s.current) {
      from.reset();
      return nullptr;
    }
    // The same object as last time means the same box, with no comparison of values. Because from
    // shares ownership, the old object stays alive and a new value cannot turn up at its address.
    if (last != nullptr && from == s.current) return last;
    // Updated before the values are compared, so an equal value in a new object takes the shortcut
    // above next time.
    from = s.current;
    if constexpr (std::equality_comparable<V>) {
      if (last != nullptr) {
        // If 2.5 arrives in a new object while the last box holds 2.5, that box is returned; 3.0
        // gets a new one. Types without equality are boxed whenever the object changes.
        if (const V* was = last->template get<V>(); was != nullptr && *was == *s.current) return last;
      }
    }
    return std::make_shared<const runtime::AnyBox>(runtime::AnyBox::of(*s.current));
  };
  job.outcome = [](CxCore& core, void* edits, const Ran& ran, bool enabled, bool read_only) {
    steps::text::apply_edits<V>(core, *static_cast<steps::apply::EditState<V>*>(edits), ran, enabled, read_only);
  };
  return job;
}

}  // namespace

// Each value type needs its own specialization here, since typed_text_job is visible only in this
// file.
template <>
TextJob TextJob::of<std::string>(contract::text::TextDecl decl) {
  return typed_text_job<std::string>(std::move(decl));
}

template <>
TextJob TextJob::of<std::optional<double>>(contract::text::TextDecl decl) {
  return typed_text_job<std::optional<double>>(std::move(decl));
}

}  // namespace tovrin_ui_contract::contract::cx
