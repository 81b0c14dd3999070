// A component's text: the values it edits (the resolver and the value operations) and the
// preparation around the text adapter (focus, caret, colour, selection requests, arrival,
// accessibility facts, open edits).

#include "tovrin_ui_contract/contract/text/prepare.hpp"
#include "tovrin_ui_contract/contract/text/value.hpp"

#include <gui/context.hpp>
#include <gui/input_state.hpp>
#include <gui/painter.hpp>
#include <gui/ui.hpp>

#include <algorithm>
#include <concepts>
#include <cmath>
#include <memory>
#include <utility>

#include <tovrin_behavior/intent.hpp>

#include "tovrin_ui_contract/contract/internal/driver.hpp"
#include "tovrin_ui_contract/contract/overlay/popups.hpp"
#include "tovrin_ui_contract/runtime/access/text.hpp"
#include "tovrin_ui_contract/runtime/env/env.hpp"
#include "tovrin_ui_contract/runtime/focus.hpp"
#include "tovrin_ui_contract/runtime/keys/intents.hpp"
#include "tovrin_ui_contract/runtime/memory/stage.hpp"
#include "runtime/memory/sub.hpp"
#include "tovrin_ui_contract/runtime/motion.hpp"
#include "tovrin_ui_contract/runtime/pointer.hpp"
#include "tovrin_ui_contract/runtime/journal.hpp"
#include "tovrin_ui_contract/runtime/toolkit/access.hpp"
#include "tovrin_ui_contract/runtime/toolkit/repaint.hpp"
#include "runtime/toolkit/text_edit.hpp"
#include "tovrin_ui_contract/runtime/theme/color.hpp"

#include <tovrin_utf8/text.hpp>

namespace tovrin_ui_contract::contract::text {

namespace {

using primitives::text_adapter::Outcome;

// Each call makes a new box, so two equal values can have different pointers. That is why ops_with
// treats equal pointers as a shortcut and still compares contents afterwards.
template <class V>
SharedValue share_value(V v) {
  return std::make_shared<const runtime::AnyBox>(runtime::AnyBox::of(std::move(v)));
}

// The codec's value of a text; none when the text does not parse.
std::optional<std::string> parse_value(const tovrin_behavior::codec::PlainText&, const std::string& text,
                                       const std::string&) {
  // Plain text parses whatever it holds, so a commit or an outside change in resolve_with cannot
  // fail for this codec.
  return text;
}
// The two optional layers mean different things. The outer one is empty when the text does not
// parse; an engaged outer one around an empty inner one means the field was emptied, which is a
// valid value. Flattening them would turn clearing a number field into a parse failure.
template <class C>
  requires std::same_as<typename C::Value, std::optional<double>>
std::optional<std::optional<double>> parse_value(const C& codec, const std::string& text,
                                                 const std::optional<double>& base) {
  using P = tovrin_behavior::codec::Parsed;
  const P parsed = codec.parse_tagged(text, base);
  if (const auto* v = std::get_if<P::Value>(&parsed.kind)) return std::optional<double>(v->value);
  if (std::holds_alternative<P::Empty>(parsed.kind)) return std::optional<double>();
  return std::nullopt;
}

// Cuts a text to at most `max` characters, at a character boundary.
std::string cut_to(std::string text, std::optional<std::size_t> max, bool& cut) {
  cut = false;
  if (!max) return text;
  // The limit counts characters while the string is resized in bytes. With "añb" and a limit of 2,
  // the cut falls at byte 3 of 4, because "ñ" takes two bytes in UTF-8, leaving "añ" and setting
  // cut.
  const std::size_t at = runtime::toolkit::text_edit::byte_of_char(text, *max);
  if (at < text.size()) {
    text.resize(at);
    cut = true;
  }
  return text;
}

// Turns one pass of typing state into events for the binding. It takes the run and the one-pass
// signals out of the state, decides whether the run is proposed, committed, cancelled or kept,
// then writes the remaining run back. Both codec kinds and NumberRule share this path, so C must
// offer Value and format, and suit a parse_value overload.
template <class C>
Resolved resolve_with(const C& codec, const ResolverSettings<typename C::Value>& settings, TextState& state,
                      const SharedValue& bound, bool commit_requested, bool escape_keeps) {
  using V = typename C::Value;
  Resolved r;
  r.outcome.words = settings.words;

  // 1. The value the edit started from, borrowed: a long text is not copied each pass.
  const V* base = &settings.fallback;
  // The value held since the run began wins over the bound one, so a number is parsed against its
  // starting point even if the binding has moved on. A box of another type is passed over. base
  // points into the state, the binding or the settings, so held_value must not be released before
  // the write-back.
  if (state.held_value && state.held_value->holds<V>()) {
    base = state.held_value->get<V>();
  } else if (bound && bound->holds<V>()) {
    base = bound->get<V>();
  }

  // 2. The typing run.
  std::optional<std::string> run = std::move(state.edit_text);
  // Moving from an optional leaves it engaged around a moved-from string, so it has to be emptied
  // explicitly.
  state.edit_text.reset();
  bool typing = state.edited;

  // 3. A text set from outside (assistive technology).
  bool cut = false;
  // Reading the flag also clears it, so one outside change is handled in one pass. When
  // access_requests set the text, it also stored the Committed signal; if that is still in place
  // below, a Commit event follows this Propose.
  const bool external = std::exchange(state.replaced_externally, false);
  if (run && external) {
    *run = cut_to(std::move(*run), settings.max_chars, cut);
    typing = false;
    if (auto v = parse_value(codec, *run, *base)) {
      r.events.push_back({TextEvent::Kind::Propose, share_value(std::move(*v))});
    }
  }

  // 4. The signal and modifiers of this pass.
  const SubmitMods mods = std::exchange(state.submit_mods, SubmitMods{});
  const Outcome signal = std::exchange(state.outcome, Outcome::None);

  bool commit = false;
  switch (signal) {
    // An outside commit request counts only when there is no signal in this pass; with a signal
    // present, its own case decides.
    case Outcome::None: commit = run && commit_requested; break;
    case Outcome::Submitted:
      commit = run.has_value();
      // A submit is reported even with no run open, so pressing submit on an unchanged field still
      // reaches the caller, without a Commit event.
      r.submitted = true;
      r.submit_mods = mods;
      break;
    case Outcome::FocusLost:
    case Outcome::Committed: commit = run.has_value(); break;
    case Outcome::Escaped:
      r.escaped = true;
      // The order of these tests is the priority: keeping the text on Escape beats clearing it,
      // and clearing beats cancelling. Clearing commits the empty value even when nothing was
      // typed, while cancelling needs an open run to report.
      if (escape_keeps) {
        commit = run.has_value();
      } else if (settings.escape_clears) {
        run.reset();
        typing = false;
        state.pending_text = codec.format(V{});
        r.events.push_back({TextEvent::Kind::Commit, share_value(V{})});
      } else if (run) {
        run.reset();
        r.events.push_back({TextEvent::Kind::Cancel, nullptr, tovrin_behavior::value::CancelReason::Escaped});
      }
      break;
    case Outcome::Reverted:
      run.reset();
      if (!settings.escape_clears) r.events.push_back({TextEvent::Kind::Cancel, nullptr, tovrin_behavior::value::CancelReason::Escaped});
      break;
    case Outcome::Tab:
    case Outcome::TabLeft:
      if (run) {
        // Leaving by Tab does not commit here. The run stays and is written back below, and
        // left_by_tab tells the caller that text is still waiting.
        typing = false;
        r.left_by_tab = true;
      }
      break;
    default: break;
  }
  r.tab_or_cut = signal == Outcome::Tab || cut;

  // 6. Commit.
  if (commit && run) {
    // A run that does not parse is not dropped: it goes back into the state, no Commit event is
    // sent and the outcome is not marked Committed, so the user's text stays in place.
    if (auto v = parse_value(codec, *run, *base)) {
      // The text is formatted before the value is moved into the event; the other way round would
      // format a moved-from value.
      state.pending_text = codec.format(*v);
      r.events.push_back({TextEvent::Kind::Commit, share_value(std::move(*v))});
      run.reset();
      typing = false;
      r.outcome.kind = TextOutcome::Kind::Committed;
    }
  }

  // 7. A plain text is its own value, so the text still being typed is proposed as it stands and
  // the binding follows each keystroke; a text the binding already holds needs no proposal.
  if constexpr (std::same_as<C, tovrin_behavior::codec::PlainText>) {
    // An outside change was already proposed in step 3, and a committed run has been reset by now,
    // so neither is proposed a second time here.
    if (run && !external && !(bound && bound->holds<V>() && *bound->get<V>() == *run)) {
      r.events.push_back({TextEvent::Kind::Propose, share_value(*run)});
    }
  }

  // 8. Write back.
  r.outcome.pending = run;
  r.outcome.typing = typing;
  // base may point into the very box held_value owns. share_value copies it into a new box before
  // the assignment releases the old one. The held value exists exactly while a run is kept, which
  // is what run_open tests.
  state.held_value = run ? share_value(*base) : nullptr;
  state.edit_text = std::move(run);
  state.edited = typing;
  return r;
}

// An empty field and a number are never equal, so empty and 0 count as a change, while two empty
// fields are the same.
bool same_number(const std::optional<double>& a, const std::optional<double>& b) {
  if (!a || !b) return a.has_value() == b.has_value();
  // Two NaNs are one value: a field bound to NaN keeps what the user types.
  if (std::isnan(*a) && std::isnan(*b)) return true;
  return *a == *b;
}

// Builds the check that drops an open edit when the bound value has changed from elsewhere. It
// compares the last synced value with the current one and leaves the state alone if either is
// missing, of another type or equal. It does not update synced_value itself.
template <class V, class Eq>
ValueOps ops_with(Eq eq) {
  return ValueOps{[eq](TextState& state, const SharedValue& current) {
    if (!state.synced_value || !current || state.synced_value == current) return;
    const V* seen = state.synced_value->get<V>();
    const V* now = current->get<V>();
    if (seen == nullptr || now == nullptr || eq(*seen, *now)) return;
    // These fields describe one edit and are cleared together. Leaving held_value behind would
    // make run_open report a run that no longer has text.
    state.edit_text.reset();
    state.held_value.reset();
    state.pending_text.reset();
    state.edited = false;
    state.replaced_externally = false;
  }};
}

}  // namespace

// The codec and settings are captured by value, so the resolver can be kept after the caller's
// copies are gone. The typing state and bound value arrive with each call.
Resolver resolver(tovrin_behavior::codec::PlainText codec, ResolverSettings<std::string> settings) {
  return [codec, settings](TextState& s, const SharedValue& bound, bool commit, bool keeps) {
    return resolve_with(codec, settings, s, bound, commit, keeps);
  };
}

Resolver resolver(tovrin_behavior::codec::NumberCodec codec, ResolverSettings<std::optional<double>> settings) {
  return [codec = std::move(codec), settings](TextState& s, const SharedValue& bound, bool commit, bool keeps) {
    return resolve_with(codec, settings, s, bound, commit, keeps);
  };
}

Resolver resolver(NumberRule rule, ResolverSettings<std::optional<double>> settings) {
  return [rule = std::move(rule), settings](TextState& s, const SharedValue& bound, bool commit, bool keeps) {
    return resolve_with(rule, settings, s, bound, commit, keeps);
  };
}

template <>
ValueOps ValueOps::of<std::string>() {
  const ValueOps base = ops_with<std::string>([](const std::string& a, const std::string& b) { return a == b; });
  // A bound text equal to the text being typed is the text's own proposal, not a change from
  // elsewhere: the edit goes on.
  return ValueOps{[base](TextState& state, const SharedValue& current) {
    // Example: the synced value is "ab", the user types "abc" and step 7 of the resolver proposes
    // it. When the binding returns "abc", comparing it with "ab" would look like an outside change
    // and wipe the run; the match with edit_text stops that.
    if (state.edit_text && current) {
      if (const auto* now = current->get<std::string>(); now != nullptr && *now == *state.edit_text) return;
    }
    base(state, current);
  }};
}

template <>
ValueOps ValueOps::of<std::optional<double>>() {
  return ops_with<std::optional<double>>(same_number);
}



namespace {

namespace tc = runtime::toolkit::text_edit;
namespace adapter = primitives::text_adapter;
using tovrin_behavior::intent::AccessData;
using tovrin_behavior::intent::AccessRequest;

// The byte offset moved back to the start of the character it falls in.
std::size_t boundary_at_or_before(std::string_view text, std::size_t at) {
  return tovrin_utf8::boundary_at_or_before(text, at);
}

// The byte offset must lie on a character boundary, so callers pass it through
// boundary_at_or_before first.
std::size_t chars_to(std::string_view text, std::size_t byte) { return tc::char_count(text.substr(0, byte)); }

// Without an environment the caret blinks.
bool blink_off(const runtime::env::Env& env) {
  namespace root = runtime::env::root;
  return env && env.inherited().carried[root::CARRIED_CARET_BLINK] == root::CARET_BLINK_OFF;
}

// The theme's text colour the declaration names, else its normal text colour; a text that is not
// interactive now is drawn disabled.
gui::Color32 text_colour(const runtime::env::Env& env, const gui::Ui& ui, const TextDecl& decl, bool interactive_now) {
  // Without theme tokens the toolkit's own text colour is used, and neither the ink choice nor the
  // disabled state changes it.
  if (!env || !env.inherited().tokens || !env.inherited().tokens->tokens) return ui.visuals().text_color();
  using runtime::theme::color::ColorToken;
  const auto& t = *env.inherited().tokens->tokens;
  ColorToken c = ColorToken::TextNormal;
  if (decl.options.ink == primitives::text_input::TextInk::Muted) c = ColorToken::TextMuted;
  if (decl.options.ink == primitives::text_input::TextInk::Faint) c = ColorToken::TextFaint;
  // Tested last so that the disabled colour overrides a muted or faint ink.
  if (!interactive_now) c = ColorToken::TextDisabled;
  return runtime::theme::color::token(t, c);
}

// Applies requests from assistive technology before the text adapter runs. The selection is
// resolved before a new value is stored, because its positions are measured against the text as it
// stands on entry.
void access_requests(CxCore& core, gui::Id text_id, const TextDecl& decl, TextState& state, bool read_only,
                     bool focusable) {
  const gui::Context& ctx = core.ctx;
  const gui::Id id = core.response ? core.response->id() : gui::Id{};
  // The node stands for the component, whose keys go to its editor: the toolkit alone would focus
  // the component's own widget, and the text would never hold a caret for the client to read.
  auto is_focus = [](const AccessRequest& r) {
    return !r.part && r.action == static_cast<std::uint8_t>(gui::access::Action::Focus);
  };
  // The request is taken before focusable is tested, so a component that cannot hold focus
  // consumes it without acting on it.
  if (core.intents.take_access_where(is_focus) && focusable && id != gui::Id{}) {
    runtime::focus::request_now(ctx, runtime::focus::policy::stop(id, std::nullopt));
  }
  // This view may point into edit_text, so it must not be used after the value branch below
  // replaces that string.
  const std::string_view text = state.edit_text ? std::string_view(*state.edit_text) : std::string_view(decl.shown_text());
  auto is_selection = [](const AccessRequest& r) {
    return r.data && std::holds_alternative<AccessData::SetTextSelection>(r.data->kind);
  };
  if (const auto r = core.intents.take_access_where(is_selection)) {
    if (const auto sel = runtime::access::text::requested_selection(ctx, id, *r)) {
      auto to_char = [&](const runtime::access::text::LinePosition& p) {
        std::size_t start = 0;
        if (state.access_rows && !state.access_rows->starts.empty()) {
          const auto& starts = state.access_rows->starts;
          start = starts[std::min<std::size_t>(p.line, starts.size() - 1)];
        }
        // The comparison catches an unsigned sum that wrapped around; such a huge offset means the
        // end of the text.
        const std::size_t byte = start + p.offset < start ? text.size() : start + p.offset;
        return chars_to(text, boundary_at_or_before(text, byte));
      };
      runtime::toolkit::text_edit::select(ctx, text_id, to_char(sel->anchor), to_char(sel->focus));
    }
  }
  auto is_value = [](const AccessRequest& r) { return r.data && std::holds_alternative<AccessData::Value>(r.data->kind); };
  if (const auto r = core.intents.take_access_where(is_value)) {
    // A read-only or inactive text keeps its value.
    if (!read_only) {
      // Held to the field's own limit, as a paste is, before the editor lays it out.
      std::string_view given = std::get<AccessData::Value>(r->data->kind).text.str();
      if (const auto& limit = decl.options.char_limit) given = given.substr(0, tc::byte_of_char(given, *limit));
      state.edit_text = std::string(given);
      // resolve_with reads this flag to propose the new text and end the typing state, and the
      // Committed outcome asks it to commit as well.
      state.replaced_externally = true;
      state.outcome = adapter::Outcome::Committed;
    }
  }
}

}  // namespace

// Chooses the selection when focus reaches the text. Keyboard arrival selects everything, even
// with the pointer inside, unless keep_selection_on_keyboard stops the origin from being looked
// up. An explicit caret_at beats caret_to_end, since prepare has already placed that caret. When
// no case applies, the selection is left as it is.
void arrive(const gui::Context& ctx, gui::Id text_id, gui::Id component, const TextDecl& decl, TextState& state,
            bool pointer_inside, bool select_all_done) {
  const std::size_t n = tc::char_count(decl.shown_text());
  std::optional<runtime::focus::FocusOrigin> origin;
  if (!decl.options.keep_selection_on_keyboard) origin = runtime::focus::facts(ctx, component).origin;
  const bool keyboard = origin == runtime::focus::FocusOrigin::Keyboard;
  if (pointer_inside && !keyboard && decl.options.select_all_on_pointer) {
    if (select_all_done) {
      runtime::toolkit::text_edit::select(ctx, text_id, 0, n);
    } else {
      // Selecting is put off until the click: step 20 of prepare does it once the adapter reports
      // focus and a press, and drops it if the pointer or the focus is gone.
      state.pointer_arrival_pending = true;
    }
  } else if (select_all_done || keyboard) {
    runtime::toolkit::text_edit::select(ctx, text_id, 0, n);
  } else if (decl.options.caret_to_end && !decl.options.caret_at) {
    runtime::toolkit::text_edit::select(ctx, text_id, n, n);
  }
}

// Runs one pass of a text. Everything before the adapter call settles focus, colours and selection
// requests in the state; everything after it reads the result and decides on commit and late
// arrival. The facts function needs the layout this leaves in the result.
Prepared prepare(TextCore& tcore, gui::Ui& ui, const TextDecl& decl, TextState& state, const StepInput& input,
                 bool commit_request) {
  CxCore& core = *tcore.core;
  const gui::Context& ctx = core.ctx;
  const gui::Id id = core.response ? core.response->id() : gui::Id{};
  const gui::Rect area = core.response ? core.response->rect() : input.rect;
  const runtime::env::Env env = core.env != nullptr ? *core.env : runtime::env::Env::of(ui);
  const auto& o = decl.options;

  Prepared out;
  // 1-2.
  out.text_id = adapter::editor_id(id, decl.name);
  out.holds_anchored_layer = runtime::focus::holds_anchored_layer(ctx, id);
  bool has_focus = ctx.has_focus(out.text_id);
  // Taken before the adapter runs, as that call and step 17 may change the state. It tells an edit
  // already going on from focus that has just arrived.
  const bool editing = state.keep_focus;
  out.editing_before = editing;

  // 3. Caret blink.
  const double now = ctx.input([](const gui::InputState& i) { return i.time; });
  if (has_focus && !blink_off(env)) {
    // The caret shows in even half periods. For an epoch of 10 and a time of 10 plus 2.5 halves, n
    // is 2, so the caret is visible and the next wake is at 10 plus 3 halves. An epoch in the
    // future counts as no time elapsed.
    const double n = std::floor(std::max(now - state.blink_epoch, 0.0) / BLINK_HALF);
    runtime::motion::wake_at(ctx, state.blink_epoch + (n + 1.0) * BLINK_HALF);
    out.caret_visible = std::fmod(n, 2.0) == 0.0;
  }

  // 4.
  out.interactive_now = tcore.enabled && o.interactive;
  // Wider than interactive_now: a disabled text may still take focus if the component allows it,
  // but a declaration that is not interactive may not.
  const bool focusable = o.interactive && (tcore.enabled || tcore.disabled_focusable);

  // 5. In edit before the press.
  if (tcore.senses_presses && core.stage != nullptr) {
    auto& slot = core.stage->template slot<runtime::memory::TRANSIENT, InEditBeforePress>(id);
    const bool under = tcore.press == TextPress::UnderWay;
    const bool ended = tcore.press == TextPress::Ended;
    // The slot holds whether the text had focus in the last pass without a press. If it had none,
    // the focus a press brought is given up when the press ends. While the press is under way the
    // slot stays frozen, otherwise that focus would look like an earlier edit.
    if (ended && !slot.value) {
      runtime::focus::Acts acts;
      acts.push_back(runtime::focus::Act::release(out.text_id));
      runtime::focus::apply(ctx, acts);
      // The local copy is corrected by hand, so blocks further down, such as idle text and
      // arrival, do not act on focus just released.
      has_focus = false;
    }
    if (!under && !ended) slot.value = has_focus;
    tcore.in_edit = slot.value || (has_focus && !ended);
  } else {
    tcore.in_edit = true;
  }

  // 6-7.
  out.read_only = tcore.read_only || !out.interactive_now;
  const gui::Color32 ink = text_colour(env, ui, decl, out.interactive_now);

  // 8. The edit menu.
  const gui::Id popup = runtime::memory::sub(id, {"popup", "edit"});
  overlay::popups::register_popup(ctx, id, popup);
  out.menu_open = core.stage != nullptr && overlay::popups::open_now(*core.stage, popup);

  // 9. Shown text.
  const bool idle = o.idle_text && !state.edit_text && !has_focus && !out.menu_open;
  const std::string& shown = idle ? *o.idle_text : decl.shown_text();

  // 10. Focus comes back here after a menu.
  const bool returns = (editing || state.completions.open) && tcore.focus_returns;

  // 11. Caret request.
  bool caret_placed = false;
  // A caret request waits while a composition is in progress. No selection is issued if the caret
  // already stands there, but caret_placed is set either way so that the adapter reveals it.
  if (!state.composition && o.caret_at) {
    const std::string_view t = state.edit_text ? std::string_view(*state.edit_text) : std::string_view(decl.shown_text());
    const std::size_t at = chars_to(t, boundary_at_or_before(t, *o.caret_at));
    const auto es = runtime::toolkit::text_edit::selection(ctx, out.text_id);
    const bool there = es && es->caret == at && es->empty();
    if (!there) runtime::toolkit::text_edit::select(ctx, out.text_id, at, at);
    caret_placed = true;
  }

  // 12. Requests from assistive technology.
  access_requests(core, out.text_id, decl, state, out.read_only, focusable);

  // 13. Select all.
  bool select_all_done = false;
  const bool pending_all = std::exchange(state.select_all_pending, false);
  if ((pending_all || o.select_all) && !state.composition) {
    // Read after step 12, so a value set by assistive technology in this pass is selected over its
    // new length.
    const std::string_view t = state.edit_text ? std::string_view(*state.edit_text) : std::string_view(shown);
    runtime::toolkit::text_edit::select(ctx, out.text_id, 0, tc::char_count(t));
    select_all_done = true;
  }

  // 14. A slot for the surface beneath the text.
  tcore.shape_slot = ui.painter().add(gui::Shape{gui::shape::Noop{}}).index;

  // 15. Arrival.
  const bool on_part = tcore.focus_on_part && tcore.focus_on_part();
  const auto pointer = runtime::pointer::frame_raw(ctx).pos;
  const bool inside = pointer && area.contains(gui::Pos2{pointer->x, pointer->y});
  // Covers focus that is already held before the adapter runs while no edit was going on. An open
  // menu, open completions or focus on another part of the component does not count as arriving in
  // the text.
  const bool arrival_due = has_focus && !editing && !out.menu_open && !state.completions.open && !on_part;
  if (arrival_due) arrive(ctx, out.text_id, id, decl, state, inside, select_all_done);

  // 16. The text adapter.
  adapter::RunRequest r;
  r.rect = gui::Rect{{input.rect.min.x + decl.offset.x, input.rect.min.y + decl.offset.y},
                     {input.rect.max.x + decl.offset.x, input.rect.max.y + decl.offset.y}};
  // A view of the label's own text: a placeholder shown every pass copies nothing.
  std::shared_ptr<const std::string> placeholder_kept;
  // The view may refer to text owned by placeholder_kept, so that owner is declared at function
  // level and lives past the adapter call.
  std::string_view placeholder;
  if (o.placeholder && env && env.inherited().words)
    placeholder = o.placeholder->view(env.inherited().words.get(), placeholder_kept);
  r.placeholder_text = placeholder;
  r.name = decl.name;
  r.value_text = shown;
  // A shared text keeps its key while the declaration shares the same one; any other text is a new key.
  if (decl.shared_text == nullptr) {
    state.keyed_text.reset();
    state.text_key = 0;
  } else if (state.keyed_text != decl.shared_text || state.text_key == 0) {
    state.keyed_text = decl.shared_text;
    state.text_key = runtime::toolkit::text_edit::new_content_key();
  }
  // Idle text is not the shared text, so it must not travel under that text's key.
  if (!idle) r.value_key = state.text_key;
  r.time = now;
  r.ctx = &ctx;
  r.ui = &ui;
  r.id = id;
  r.decl = &o;
  r.intents = &core.intents;
  r.ink = ink;
  r.caret_colour = input.caret_colour;
  r.caret_width = input.caret_width;
  r.primary_color = input.primary_color;
  r.read_only = out.read_only;
  r.editable = o.editable_option && !out.read_only;
  r.display_enabled = out.interactive_now;
  r.interactive = focusable;
  r.right_to_left = ui.layout().prefer_right_to_left();
  r.focused = has_focus;
  r.popup_open = out.menu_open;
  // The selection also has to survive the pass in which focus returns from a menu or the
  // completions.
  r.keep_selection = out.menu_open || returns;
  r.anchored_layer_held = out.holds_anchored_layer;
  r.caret_visible = out.caret_visible;
  r.reveal_caret = caret_placed;
  const bool busy_before = state.completions.open;
  out.run = adapter::run(r, state);
  if (state.edit_text) {
    out.edited = *state.edit_text;
  } else {
    out.unedited = shown;
  }

  // 17.
  if (out.run.focused && tcore.focus_on_part && tcore.focus_on_part()) {
    state.keep_focus = false;
    out.moved_to_part = true;
  }
  // 18. Commit.
  if (editing) out.press_cancelled = runtime::pointer::cancel_of_pass(ctx).has_value();
  // Moving to another part of the component during an edit commits like a request from the caller,
  // and a cancelled press blocks both.
  out.commit = (commit_request || (editing && out.moved_to_part)) && !out.press_cancelled;

  // 19. A select-all that could not be done yet is tried again once focus is held.
  if (o.select_all && select_all_done && !out.run.focused) {
    state.select_all_pending = true;
    tovrin_ui_contract::runtime::journal::note_unsettled(ctx);
    runtime::toolkit::repaint::request(ctx);
  } else if (out.run.focused && !editing && !out.moved_to_part && !arrival_due &&
             !(busy_before && !state.completions.open)) {
    arrive(ctx, out.text_id, id, decl, state, inside, select_all_done);
  }

  // 20. Pointer arrival completes with the click.
  if (state.pointer_arrival_pending) {
    if (out.run.focused && out.run.pressed) {
      const std::string_view t = state.edit_text ? std::string_view(*state.edit_text) : std::string_view(shown);
      runtime::toolkit::text_edit::select(ctx, out.text_id, 0, tc::char_count(t));
      state.pointer_arrival_pending = false;
    } else if (!pointer || !out.run.focused) {
      state.pointer_arrival_pending = false;
    }
  }
  return out;
}

// Builds what assistive technology reads from the layout in prepared, so prepare must have run
// first. When no node can be created, the stored rows are dropped too, so that later requests do
// not use old positions.
std::optional<TextFacts> facts(const gui::Context& ctx, TextState& state, gui::Id text_id, const Prepared& prepared,
                               gui::Vec2 offset, bool password) {
  if (!runtime::toolkit::access::create_node(ctx, text_id)) {
    state.access_rows.reset();
    return std::nullopt;
  }
  const std::string_view value = prepared.shown();
  // A password field publishes one bullet per character; rows and offsets are over the mask.
  std::string masked;
  if (password) {
    for (std::size_t i = 0, n = tc::char_count(value); i < n; ++i) masked += "\u2022";
  }
  const std::string_view text = password ? std::string_view(masked) : value;

  adapter::Rows rows;
  std::size_t at = 0;
  const auto& laid = prepared.run.layout.laid_out;
  if (laid) {
    for (std::size_t i = 0; i < laid->rows.size(); ++i) {
      const auto& row = laid->rows[i];
      const std::size_t end_char = row.char_end + (row.ends_with_newline ? 1 : 0);
      // With a first row ending at character 2 plus a newline and a second ending at 5, "ab\ncd"
      // gives byte ranges 0 to 3 and 3 to 5: the newline belongs to the row it ends. The maximum
      // keeps a range from running backwards.
      const std::size_t end = std::max(at, tc::byte_of_char(text, end_char));
      const gui::Rect rect{{row.rect.min.x + offset.x, row.rect.min.y + offset.y},
                           {row.rect.max.x + offset.x, row.rect.max.y + offset.y}};
      rows.lines.push_back({at, end, rect});
      rows.starts.push_back(at);
      at = end;
    }
  }
  // Without a layout, one row covers the whole text, so starts is never empty and the row lookup
  // below can index it.
  if (rows.lines.empty()) {
    rows.lines.push_back({0, text.size(), gui::Rect{}});
    rows.starts.push_back(0);
  }

  TextFacts f;
  f.value = text;
  f.id = text_id;
  f.writable = !prepared.read_only;
  f.disabled = !prepared.interactive_now;
  f.secret = password;
  if (const auto es = runtime::toolkit::text_edit::selection(ctx, text_id)) {
    auto place = [&](std::size_t chr) {
      const std::size_t byte = tc::byte_of_char(text, chr);
      std::size_t row = 0;
      // The last row starting at or before the byte wins. With starts {0, 3}, byte 3 is row 1 at
      // offset 0, not the end of row 0.
      for (std::size_t i = 0; i < rows.starts.size(); ++i) {
        if (rows.starts[i] <= byte) row = i;
      }
      return std::pair{row, byte - std::min<std::size_t>(byte, rows.starts[row])};
    };
    // The caret comes first and the anchor second, so the direction of the selection is kept.
    f.selection = std::pair{place(es->caret), place(es->anchor)};
  }
  f.rows = rows.lines;
  // The rows are moved out last, after the facts have copied the lines and the selection has been
  // placed from the starts.
  state.access_rows = std::move(rows);
  return f;
}

bool run_open(runtime::memory::MemoryStage& stage, gui::Id id) {
  return stage.template recall<TextState>(id).held_value != nullptr;
}

}  // namespace tovrin_ui_contract::contract::text
