// The text adapter's run: one pass of one editable text, from the working text to the report.

#include <gui/context.hpp>
#include <gui/input_state.hpp>
#include <gui/ui.hpp>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include <tovrin_behavior/intent.hpp>
#include <tovrin_i18n/utf8.hpp>

#include "tovrin_ui_contract/fonts/stack/install.hpp"
#include "primitives/text/pieces.hpp"
#include "tovrin_ui_contract/primitives/text_adapter.hpp"
#include "tovrin_ui_contract/runtime/env/env.hpp"
#include "tovrin_ui_contract/runtime/focus.hpp"
#include "runtime/ime/engine.hpp"
#include "tovrin_ui_contract/runtime/keys/intents.hpp"
#include "runtime/keys/route.hpp"
#include "runtime/memory/sub.hpp"
#include "tovrin_ui_contract/runtime/pointer.hpp"
#include "tovrin_ui_contract/runtime/journal.hpp"
#include "runtime/toolkit/prepare.hpp"
#include "tovrin_ui_contract/runtime/toolkit/pass.hpp"
#include "tovrin_ui_contract/runtime/toolkit/repaint.hpp"
#include "runtime/toolkit/text_edit.hpp"
#include "tovrin_ui_contract/runtime/wheel.hpp"
#include "tovrin_ui_contract/runtime/windows/shell.hpp"

namespace tovrin_ui_contract::primitives::text_adapter {

namespace {

namespace tc = runtime::toolkit::text_edit;
using tovrin_behavior::intent::Intent;

// A multi-line editor's scroll, kept in the toolkit's temporary memory under the editor id.
struct ScrollPair {
  float offset = 0.0F;
  float max = 0.0F;
};

std::optional<runtime::toolkit::text_edit::Selection> adapter_range(const gui::Context& ctx, gui::Id editor) {
  return runtime::toolkit::text_edit::selection(ctx, editor);
}

template <class F>
auto with_events(const gui::Context& ctx, F&& f) {
  using R = std::invoke_result_t<F&, std::vector<gui::Event>&>;
  std::optional<R> out;
  runtime::toolkit::input::with_current_input(ctx, [&](gui::InputState& in) { out.emplace(f(in.events)); });
  return std::move(*out);
}

bool key_pressed_in(const std::vector<gui::Event>& events, std::initializer_list<gui::Key> keys) {
  for (const gui::Event& e : events) {
    const auto* k = std::get_if<gui::event::Key>(&e);
    if (k == nullptr || !k->pressed) continue;
    if (std::find(keys.begin(), keys.end(), k->key) != keys.end()) return true;
  }
  return false;
}

gui::Modifiers held_mods(const gui::Context& ctx) {
  return ctx.input([](const gui::InputState& i) { return i.modifiers; });
}

// Cuts the first typed text that holds a commit character at that character; true when one did.
bool take_commit_char(std::vector<gui::Event>& events, const std::vector<char32_t>& commits) {
  for (auto it = events.begin(); it != events.end(); ++it) {
    auto* t = std::get_if<gui::event::Text>(&*it);
    if (t == nullptr) continue;
    for (std::size_t at = 0, next = 0; next < t->text.size(); at = next) {
      const char32_t c = tovrin_i18n::utf8::next(t->text, next);
      if (std::find(commits.begin(), commits.end(), c) == commits.end()) continue;
      if (at == 0) {
        events.erase(it);
      } else {
        t->text.resize(at);
      }
      return true;
    }
  }
  return false;
}

bool take_cancel(runtime::keys::intents::Intents* intents, bool mark) {
  if (intents == nullptr) return false;
  for (auto& [intent, taken] : intents->items) {
    if (!taken && std::holds_alternative<Intent::Dismiss>(intent.kind)) {
      if (mark) taken = true;
      return true;
    }
  }
  return false;
}

void take_activate(runtime::keys::intents::Intents* intents) {
  if (intents == nullptr) return;
  for (auto& [intent, taken] : intents->items) {
    if (!taken && std::holds_alternative<Intent::Activate>(intent.kind)) {
      taken = true;
      return;
    }
  }
}

bool escape_leaves_field(const runtime::env::Env& env) {
  return env && env.inherited().carried[runtime::env::root::CARRIED_ESCAPE_LEAVES] != 0;
}

bool secondary_event(const gui::Context& ctx) {
  using tovrin_behavior::press::PointerButton;
  using tovrin_behavior::press::PointerEvent;
  const auto pointer = runtime::pointer::pass_pointer(ctx);
  if (!pointer) return false;
  for (const PointerEvent& e : pointer->events) {
    if (const auto* p = std::get_if<PointerEvent::Pressed>(&e.kind); p && p->button == PointerButton::Secondary) return true;
    if (const auto* r = std::get_if<PointerEvent::Released>(&e.kind); r && r->button == PointerButton::Secondary) return true;
  }
  return false;
}

// Step 5: Escape.
void escape(const RunRequest& r, TextState& state, gui::Id editor, const std::string& text,
            const runtime::env::Env& env) {
  const TextOptions& o = *r.decl;
  const gui::Context& ctx = *r.ctx;
  const bool f = r.focused;
  const bool c = state.composition.has_value();
  const bool e = state.edit_text.has_value();
  const bool p = state.completions.open;
  const bool k = r.anchored_layer_held;
  const bool cl = o.escape_clears;
  const bool force = o.escape_forced && r.editable && !r.read_only && !cl;
  const bool move = !cl && escape_leaves_field(env);
  if (f && !force && !c && !cl && take_cancel(r.intents, false)) {
    if (const auto dialog = runtime::focus::escaping_dialog(ctx)) {
      if (e) state.outcome = dialog->second.flag_a ? Outcome::FocusLost : Outcome::Escaped;
      return;
    }
  }
  bool takes = false;
  if (f && !p) {
    if (force && !k) {
      takes = true;
    } else if (cl && (!text.empty() || c)) {
      takes = true;
    } else if (!force && !cl && !k && ((e && !runtime::keys::route::focus_in_modal_dialog(ctx)) || c || move)) {
      takes = true;
    }
  }
  if (!takes || !take_cancel(r.intents, true)) return;
  if (e || !c) {
    state.outcome = Outcome::Escaped;
    if (move) {
      runtime::focus::Acts acts;
      acts.push_back(runtime::focus::Act::release(editor));
      runtime::focus::apply(ctx, acts);
    }
  }
  state.composition.reset();
}

// A run's working and display texts. Their room is kept on the thread, so that a field whose text
// is long copies it each pass without allocating; a run within a run gets strings of its own. The
// kept texts carry the content key they were last left holding, so that a keyed text unchanged
// since it was left there is not copied again.
class RunTexts {
 public:
  RunTexts() : kept_(store()), lent_(!kept_.in_use) {
    if (!lent_) return;
    kept_.in_use = true;
    // Whatever this run writes, the keys stand again only once it says so at its end.
    held_text_ = std::exchange(kept_.text_key, 0);
    held_display_ = std::exchange(kept_.display_key, 0);
  }
  ~RunTexts() {
    if (lent_) kept_.in_use = false;
  }
  RunTexts(const RunTexts&) = delete;
  RunTexts& operator=(const RunTexts&) = delete;
  std::string& text() { return lent_ ? kept_.text : own_text_; }
  std::string& display() { return lent_ ? kept_.display : own_display_; }
  // The working text and display text hold the content of `key` from an earlier run.
  bool text_holds(std::uint64_t key) const { return key != 0 && held_text_ == key; }
  bool display_holds(std::uint64_t key) const { return key != 0 && held_display_ == key; }
  // The run leaves the texts holding the content of these keys (0: none).
  void leave(std::uint64_t text_key, std::uint64_t display_key) {
    if (!lent_) return;
    kept_.text_key = text_key;
    kept_.display_key = display_key;
  }

 private:
  struct Kept {
    std::string text;
    std::string display;
    std::uint64_t text_key = 0;
    std::uint64_t display_key = 0;
    bool in_use = false;
  };
  static Kept& store() {
    thread_local Kept kept;
    return kept;
  }
  Kept& kept_;
  bool lent_;
  std::uint64_t held_text_ = 0;
  std::uint64_t held_display_ = 0;
  std::string own_text_;
  std::string own_display_;
};

}  // namespace

gui::Id editor_id(gui::Id component, std::string_view name) {
  return runtime::memory::sub(component, {"text", name});
}

RunReport run(const RunRequest& r, TextState& state) {
  const gui::Context& ctx = *r.ctx;
  gui::Ui& ui = *r.ui;
  const TextOptions& o = *r.decl;
  const gui::Id editor = editor_id(r.id, r.name);
  const bool multiline = o.multiline();
  const runtime::env::Env env = runtime::env::Env::of(ui);
  RunReport report;

  // 2. Held selection.
  if (r.keep_selection) {
    if (!state.held_selection) {
      if (const auto range = adapter_range(ctx, editor)) {
        state.held_selection = std::pair{range->caret, range->anchor};
      }
    }
  } else if (r.focused && state.held_selection) {
    const auto [caret, anchor] = *state.held_selection;
    runtime::toolkit::text_edit::select(ctx, editor, anchor, caret);
    state.held_selection.reset();
  } else if (!r.focused && !state.keep_focus) {
    state.held_selection.reset();
  }

  // 3. Working text.
  RunTexts texts;
  std::string& text = texts.text();
  // The content key stands while the working text is the declared value as it was declared.
  std::uint64_t key = 0;
  if (state.edit_text) {
    text.assign(*state.edit_text);
  } else if (state.pending_text) {
    text = std::move(*state.pending_text);
    state.pending_text.reset();
  } else if (o.idle_text && !r.focused && !r.popup_open && !o.insert && state.replace_request.is_none()) {
    text.assign(*o.idle_text);
  } else {
    key = o.password ? 0 : r.value_key;
    if (!texts.text_holds(key)) text.assign(r.value_text);
  }
  bool changed = false;

  // 4. Input stage.
  {
    input_stage::Stage stage{r, state, editor, text, changed};
    input_stage::apply(stage);
  }

  if (changed) key = 0;
  const std::uint64_t text_key = key;

  // 5. Escape.
  escape(r, state, editor, text, env);

  // 6. Display text, with the composition spliced in.
  std::string& display = texts.display();
  if (state.composition) key = 0;
  if (!texts.display_holds(key)) display.assign(text);
  std::optional<std::pair<std::size_t, std::size_t>> preedit_range;
  if (state.composition) {
    const std::size_t at = tc::byte_of_char(display, state.composition->start);
    display.insert(at, state.composition->preedit);
    preedit_range = std::pair{at, at + state.composition->preedit.size()};
  }

  // 7. Keys for the focused editor, before the toolkit sees them.
  bool commit_typed = false;
  if (r.focused) {
    if (o.arrows_from_end) {
      const gui::Modifiers m = held_mods(ctx);
      const bool arrow = with_events(ctx, [](std::vector<gui::Event>& ev) {
        return key_pressed_in(ev, {gui::Key::ArrowLeft, gui::Key::ArrowRight});
      });
      if (!m.any() && arrow) {
        const std::size_t n = tc::char_count(text);
        const auto range = adapter_range(ctx, editor);
        if (n > 0 && range && range->min() == 0 && range->max() == n) runtime::toolkit::text_edit::select(ctx, editor, n, n);
      }
    }
    if (!state.composition && !r.read_only && !o.commit_chars.empty()) {
      commit_typed = with_events(ctx, [&](std::vector<gui::Event>& ev) { return take_commit_char(ev, o.commit_chars); });
    }
    if (!state.composition) {
      if (o.tab_mode == text_input::TabMode::Reported) {
        const auto tab = with_events(ctx, [](std::vector<gui::Event>& ev) { return runtime::toolkit::input::take_tab(ev); });
        if (tab) report.tab = *tab;
      } else if (o.tab_mode == text_input::TabMode::EndsEdit && !r.read_only) {
        const auto tab = with_events(ctx, [](std::vector<gui::Event>& ev) { return runtime::toolkit::input::take_tab(ev); });
        if (tab) state.outcome = Outcome::Tab;
      }
    }
  }

  // 8. Multi-line scroll.
  ScrollPair scroll;
  if (multiline) {
    scroll = ctx.data_mut([&](gui::IdTypeMap& d) { return d.get_temp<ScrollPair>(editor).value_or(ScrollPair{}); });
    if (const auto share = runtime::wheel::take(ctx, editor)) {
      scroll.offset = std::min(scroll.max, std::max(0.0F, scroll.offset - share->wheel.delta.y));
    }
  }
  const float offset_before = scroll.offset;

  // 9. Single-line baseline.
  std::optional<float> baseline;
  if (!multiline && env) {
    const text::RunLook look{env.inherited().tokens.get(), r.ink, runtime::font_facts::stack_facts(ctx),
                             ui.layout().prefer_right_to_left()};
    baseline = text::line_baseline(ctx, look, o.role, (r.rect.min.y + r.rect.max.y) * 0.5F);
  }

  // 10. A context click inside a selection keeps it.
  std::optional<runtime::toolkit::text_edit::Selection> guarded;
  if (secondary_event(ctx)) {
    if (const auto range = adapter_range(ctx, editor); range && !range->empty()) guarded = range;
  }

  // 11. Show.
  runtime::toolkit::text_edit::Spec spec;
  spec.char_limit = o.char_limit;
  spec.underlined = preedit_range;
  spec.baseline = baseline;
  spec.id = editor;
  spec.text = &display;
  spec.content_key = key;
  spec.rect = r.rect;
  if (!r.placeholder_text.empty()) spec.hint = r.placeholder_text;
  spec.color = r.ink;
  spec.scroll = scroll.offset;
  spec.read_only = r.read_only;
  spec.primary_color = r.primary_color;
  spec.enabled = r.display_enabled;
  spec.interactive = r.interactive && r.editable;
  spec.multiline = multiline;
  spec.password = o.password;
  spec.mono = o.monospace;
  if (multiline) spec.return_modifiers = gui::Modifiers{.shift = o.plain_enter_submits};
  spec.caret_visible = r.caret_visible;
  spec.caret_colour = r.caret_colour;
  spec.caret_width = r.caret_width;
  spec.align_centre = o.centered;
  spec.align_end = o.align_end;
  spec.mirrored = r.right_to_left;
  spec.style_kind = o.role;
  const runtime::toolkit::text_edit::Shown shown =
      runtime::toolkit::text_edit::show(ui, env ? env.inherited().tokens.get() : nullptr, spec);
  runtime::pointer::record_text_widget(ctx, editor, r.id);
  if (guarded) {
    const auto now = adapter_range(ctx, editor);
    if (now && now->caret >= guarded->min() && now->caret <= guarded->max()) {
      runtime::toolkit::text_edit::select(ctx, editor, guarded->anchor, guarded->caret);
    }
  }
  const auto range_after = adapter_range(ctx, editor);
  const std::optional<std::size_t> caret = range_after ? std::optional(range_after->caret) : std::nullopt;

  // 12. Keep the caret in view.
  if (multiline) {
    const bool reveal = changed || shown.changed || caret != state.last_caret || r.reveal_caret || state.reveal_pending;
    if (reveal && shown.caret) {
      if (shown.caret->min.y < r.rect.min.y) {
        scroll.offset -= r.rect.min.y - shown.caret->min.y;
      } else if (shown.caret->max.y > r.rect.max.y) {
        scroll.offset += shown.caret->max.y - r.rect.max.y;
      }
    }
    // Until the text is whole the caret stands where its first piece ends: it is brought into
    // view again on the pass that lays out the rest.
    state.reveal_pending = reveal && !shown.whole;
    scroll.max = std::max(0.0F, shown.height - r.rect.height());
    scroll.offset = std::min(scroll.max, std::max(0.0F, scroll.offset));
    // Written in place: a fresh box each pass would cost a steady editor an allocation.
    ctx.data_mut([&](gui::IdTypeMap& d) { d.get_temp_mut_or_default<ScrollPair>(editor) = scroll; });
    if (scroll.offset != offset_before) {
      tovrin_ui_contract::runtime::journal::note_unsettled(ctx);
      runtime::toolkit::repaint::request(ctx);
    }
    if (scroll.max > 0.0F) {
      runtime::wheel::Taker taker;
      taker.owner = editor;
      taker.rect = {{r.rect.min.x, r.rect.min.y}, {r.rect.max.x, r.rect.max.y}};
      const std::size_t rows = shown.laid_out ? shown.laid_out->rows.size() : 0;
      const float height = shown.laid_out ? shown.laid_out->rect.height() : 0.0F;
      taker.notch = tovrin_behavior::wheel::WheelNotch::points(height / static_cast<float>(std::max<std::size_t>(rows, 1)));
      // A positive delta moves the text down, shrinking the offset.
      taker.room = tovrin_behavior::wheel::WheelRoom{{0.0F, scroll.offset}, {0.0F, scroll.max - scroll.offset}};
      taker.vertical = true;
      taker.field = true;
      runtime::wheel::register_taker(ctx, taker);
    }
  }

  // 13. The input method's caret.
  if (shown.focused && shown.caret) runtime::ime::note_caret(ctx, editor, r.rect, *shown.caret, o.password);

  // 14. Record the text.
  auto write_edit = [&](std::string value) {
    state.edit_text = std::move(value);
    state.edited = true;
    state.blink_epoch = r.time;
  };
  if (shown.changed) {
    if (!state.composition) {
      write_edit(display);
    } else if (changed) {
      write_edit(text);
    }
  } else if (changed) {
    write_edit(text);
  }
  if (caret != state.last_caret) {
    state.last_caret = caret;
    state.blink_epoch = r.time;
  }

  // 15. Offer completions.
  auto& comp = state.completions;
  if (!r.read_only && !state.composition && state.edit_text && shown.focused) {
    bool closed_by_accept = false;
    if (comp.accepted) {
      if (*comp.accepted == *state.edit_text) {
        closed_by_accept = true;
      } else {
        comp.accepted.reset();
      }
    }
    std::vector<text_input::Completion> offered;
    std::optional<std::pair<std::size_t, std::size_t>> range;
    if (!closed_by_accept && o.completion_source && *o.completion_source) {
      const std::size_t at = caret ? tc::byte_of_char(*state.edit_text, *caret) : state.edit_text->size();
      range = (*o.completion_source)(*state.edit_text, at, offered);
    }
    if (range && !offered.empty()) {
      comp.candidates = std::move(offered);
      comp.range = range;
      comp.query = *state.edit_text;
      comp.open = true;
    } else {
      comp.close();
    }
  } else {
    comp.close();
  }

  // 16. Vertical keys commit a single line.
  bool vertical_commit = false;
  if (o.vertical_keys_commit && !r.read_only && shown.focused && !multiline && !state.composition && state.edit_text) {
    vertical_commit = with_events(ctx, [](std::vector<gui::Event>& ev) {
      return key_pressed_in(ev, {gui::Key::ArrowUp, gui::Key::ArrowDown, gui::Key::PageUp, gui::Key::PageDown});
    });
  }

  // 17. Submit.
  // The toolkit gives up a single-line editor's focus on Enter; the press still counts as the
  // editor's when the editor had focus as the pass began.
  bool submitted = false;
  if (shown.enter && (shown.focused || r.focused)) {
    const gui::Modifiers m = held_mods(ctx);
    const bool mac = runtime::windows::shell::os_of(ctx) == tovrin_host::target::Os::MacOs;
    SubmitMods mods;
    mods.primary = mac ? (m.mac_cmd || m.command) : (m.ctrl || m.command);
    mods.ctrl = mac && m.ctrl;
    mods.alt = m.alt;
    mods.shift = m.shift;
    submitted = !multiline || (o.multiline_submit && (o.plain_enter_submits ? !mods.shift : mods.primary));
    if (submitted) {
      state.outcome = Outcome::Submitted;
      state.submit_mods = mods;
      if (multiline) take_activate(r.intents);
    }
  }
  if (!submitted) {
    if (commit_typed || (state.outcome == Outcome::None && vertical_commit)) {
      state.outcome = Outcome::Committed;
    } else if (state.outcome == Outcome::None && state.edit_text && shown.lost_focus && !r.popup_open) {
      state.outcome = Outcome::FocusLost;
    }
  }

  // 18.
  state.keep_focus = shown.focused || r.popup_open;

  // 19. Report.
  // The editor changed nothing of a keyed text: a laid-out text of its length is the whole of it.
  if (shown.changed) key = 0;
  texts.leave(text_key != 0 && !changed ? text_key : 0, key);
  const bool keyed_whole = key != 0 && shown.laid_out && !display.empty() && shown.laid_out->text.size() == display.size();
  std::shared_ptr<const std::string> full;
  if (!shown.laid_out || (!keyed_whole && shown.laid_out->text != display)) full = std::make_shared<const std::string>(display);
  // An editor's report is made anew every pass and seldom asked for its runs, so it gets no runs
  // cell up front as a made layout does.
  if (shown.laid_out && !shown.laid_out->rows.empty()) {
    const auto& row = shown.laid_out->rows.front();
    report.layout.baseline = row.glyphs.empty() ? row.rect.max.y : row.glyphs.front().pos.y;
  }
  report.layout.laid_out = shown.laid_out;
  report.layout.full_text = std::move(full);
  if (!display.empty()) report.first_baseline = shown.laid_out_pos.y + report.layout.baseline;
  report.focused = shown.focused;
  report.pressed = shown.clicked;
  return report;
}

}  // namespace tovrin_ui_contract::primitives::text_adapter
