/*
 * Lays out, edits and paints a text field in a single pass, with its state kept between passes
 * under the field's id. `show` loads that state, clamps it to the text, lays the text out, applies
 * the pointer and then the queued events, and ends by painting, reporting to the input method and
 * writing the record that text_field_info reads. Positions are character indices, turned into byte
 * offsets just before a string is cut. A composition stays out of the edited text until it is
 * committed, so `to_shown` and `from_shown` translate between the two. Insertions and deletions
 * hand the undoer the state before and the text after.
 */
#include "gui/text_edit.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <utility>

#include "gui/ime.hpp"
#include "gui/painter.hpp"

namespace gui {

namespace tc = text_cursor;

// ---- Undo ----

void TextEditUndoer::record(const Entry& before, EditKind kind, double time) {
  // An edit joins the step before it when it is of the same kind, follows closely and starts from
  // exactly the text in `last_after_`. Nothing is pushed then, so the entry from before the first
  // edit of the run stays the one to return to.
  const bool continues = kind != EditKind::Other && kind == last_kind_ && time - last_time_ < GROUP_SECONDS &&
                         last_after_ && *last_after_ == before.text && !undos_.empty();
  last_kind_ = kind;
  // Refreshed by joined edits too, so the limit applies to each pause, not to the whole run.
  last_time_ = time;
  // Any new edit, joined or not, makes the undone states unreachable.
  redos_.clear();
  if (continues) return;
  if (!undos_.empty() && undos_.back() == before) return;
  undos_.push_back(before);
  // Past the limit the oldest step is lost.
  if (undos_.size() > MAX_UNDOS) undos_.erase(undos_.begin());
}

// Gives the state to return to, or nothing when no differing state is left. The current state
// moves to the redo stack, and the kind becomes Other so that typing after an undo starts a step
// of its own.
std::optional<TextEditUndoer::Entry> TextEditUndoer::undo(const Entry& current) {
  // A state equal to the current one undoes nothing the user could see.
  while (!undos_.empty() && undos_.back().text == current.text) undos_.pop_back();
  if (undos_.empty()) return std::nullopt;
  Entry e = std::move(undos_.back());
  undos_.pop_back();
  redos_.push_back(current);
  last_kind_ = EditKind::Other;
  last_after_ = e.text;
  return e;
}

// Mirror of `undo`: the current state goes back on the undo stack, and the next edit starts a new
// step.
std::optional<TextEditUndoer::Entry> TextEditUndoer::redo(const Entry& current) {
  if (redos_.empty()) return std::nullopt;
  Entry e = std::move(redos_.back());
  redos_.pop_back();
  undos_.push_back(current);
  last_kind_ = EditKind::Other;
  last_after_ = e.text;
  return e;
}

void TextEditUndoer::clear() { *this = TextEditUndoer{}; }

// ---- Stored state ----

std::optional<TextEditState> TextEditState::load(const Context& ctx, Id id) {
  return ctx.read([&](const ContextState& s) { return s.memory.data.get_temp<TextEditState>(id); });
}

TextEditState TextEditState::load_or_default(const Context& ctx, Id id) {
  return load(ctx, id).value_or(TextEditState{});
}

void TextEditState::store(const Context& ctx, Id id) const {
  auto old = ctx.data_mut([&](IdTypeMap& d) { return d.insert_temp(id, *this); });
  // The replaced value is dropped here, outside the lock.
}

// Works through the stored state alone, so it takes effect when the field is next shown. The
// indices are not checked here; `show` clamps them to the text. The range last reported to the
// input method is forgotten only if the new one covers a different span.
void text_edit_select(const Context& ctx, Id id, std::size_t anchor, std::size_t caret) {
  auto state = TextEditState::load_or_default(ctx, id);
  const auto range = CCursorRange::two(anchor, caret);
  if (!(state.cursor_range && state.cursor_range->same_span(range))) state.ime_cursor_range.reset();
  state.cursor_range = range;
  state.store(ctx, id);
}

namespace {

// Keeps the accessibility record under an id separate from the field's own.
const Id INFO_SALT = Id::make("gui.text_field_info");

// One bullet for each character, so character indices mean the same in the masked text as in the
// real one. A bullet takes three bytes in UTF-8.
std::string mask(std::size_t chars) {
  std::string out;
  out.reserve(chars * 3);
  for (std::size_t i = 0; i < chars; ++i) out += "\u2022";
  return out;
}

float align_factor(Align a) {
  switch (a) {
    case Align::Min:
      return 0.0F;
    case Align::Center:
      return 0.5F;
    case Align::Max:
      return 1.0F;
  }
  return 0.0F;
}

// Nothing when the viewport is not found; `show` then uses positions as they are.
std::optional<TSTransform> layer_transform(const Context& ctx, LayerId layer) {
  return ctx.read([&](const ContextState& s) -> std::optional<TSTransform> {
    const auto* vs = s.find_viewport(s.viewport_id());
    return vs != nullptr ? vs->areas.transform(layer) : std::nullopt;
  });
}

Rect translate(Rect r, Vec2 d) { return {r.min + d, r.max + d}; }

// Line breaks do not belong in a single-line field: each becomes a space.
std::string single_line(std::string_view s) {
  // Characters are replaced one for one, so "a\r\nb" becomes a, two spaces and b, and its length
  // in characters stays the same.
  std::string out(s);
  std::replace(out.begin(), out.end(), '\r', ' ');
  std::replace(out.begin(), out.end(), '\n', ' ');
  return out;
}

}  // namespace

// Returns what the field's latest `show` wrote.
std::optional<TextFieldInfo> text_field_info(const Context& ctx, Id id) {
  return ctx.read([&](const ContextState& s) { return s.memory.data.get_temp<TextFieldInfo>(id.with(INFO_SALT)); });
}

// ---- The widget ----

TextEditOutput TextEdit::show(const Context& ctx, LayerId layer, Rect max_rect, Rect clip) {
  // Without an id of its own a field is known by where it stands.
  const Id id = id_.value_or(Id::make("text_edit")
                                 .with(static_cast<std::uint64_t>(std::bit_cast<std::uint32_t>(max_rect.min.x)))
                                 .with(static_cast<std::uint64_t>(std::bit_cast<std::uint32_t>(max_rect.min.y))));
  // Without a string to write to, the field is read-only: the caret, selection and copying still
  // work, while the edit paths return early.
  const bool editable = text_ != nullptr;
  // Read through a view; only an editable text changes, and is viewed again after each change.
  std::string_view text = editable ? std::string_view(*text_) : read_only_text_;
  const bool interactive = interactive_ && enabled_;
  const ViewportId viewport = ctx.viewport_id();
  const double now = ctx.input([](const InputState& i) { return i.time; });
  const Color32 text_color = text_color_.value_or(style_.text_color);
  const auto transform = layer_transform(ctx, layer);

  auto state = TextEditState::load_or_default(ctx, id);
  // Compared with the state at the end, so that a pass in which nothing happened stores nothing.
  const auto initial_state = state;
  bool changed = false;

  const float width = std::max(desired_width_.value_or(max_rect.width()), min_size_.x);
  const float content_width = std::max(0.0F, width - margin_.left - margin_.right);
  const float wrap_width = multiline_ ? content_width : std::numeric_limits<float>::infinity();

  // The owner may have shortened the text since the last pass, which would leave stored indices
  // beyond its end. Run again after the events.
  auto clamp_range = [&] {
    // Only a cursor or a composition is clamped: a long text no one has clicked is not counted.
    if (!state.cursor_range && !state.composition) return;
    const auto n = tc::char_count(text);
    if (state.cursor_range) {
      state.cursor_range->primary.index = std::min(state.cursor_range->primary.index, n);
      state.cursor_range->secondary.index = std::min(state.cursor_range->secondary.index, n);
    }
    if (state.composition) state.composition->start = std::min(state.composition->start, n);
  };
  clamp_range();

  // What is shown: the text with the composition spliced in, masked in a password field. Indices
  // of the text map to the shown text past the composition.
  auto composition_chars = [&]() -> std::size_t {
    return state.composition ? tc::char_count(state.composition->preedit) : 0;
  };
  // With "abcd", a composition at 2 and the preedit "xyz", "abxyzcd" is shown: index 3 becomes 6,
  // while 2 stays 2, before the preedit.
  auto to_shown = [&](std::size_t i) -> std::size_t {
    if (state.composition && i > state.composition->start) return i + composition_chars();
    return i;
  };
  auto from_shown = [&](std::size_t i) -> std::size_t {
    if (!state.composition || i <= state.composition->start) return i;
    const auto n = composition_chars();
    // A position inside the preedit has no counterpart in the text and falls back to where the
    // composition starts: in the example above 4 gives 2, and 6 gives 3.
    return i <= state.composition->start + n ? state.composition->start : i - n;
  };
  auto shown_text = [&]() -> std::string {
    std::string s(text);
    // Spliced in before masking, so the preedit of a password is masked as well.
    if (state.composition) s.insert(tc::byte_of_char(s, state.composition->start), state.composition->preedit);
    if (password_) return mask(tc::char_count(s));
    return s;
  };
  auto do_layout = [&]() -> std::shared_ptr<const Galley> {
    // Only a composition or a mask changes the text; otherwise it is laid out as it is.
    std::string spliced;
    const bool as_is = !state.composition && !password_;
    if (!as_is) spliced = shown_text();
    const std::string_view s = as_is ? text : std::string_view(spliced);
    // The caller's key stands for its text only until the editor changes it.
    if (layouter_) return layouter_(ctx, s, wrap_width, as_is && !changed ? content_key_ : 0);
    auto job = multiline_ ? LayoutJob::simple(std::string(s), font_, text_color, wrap_width)
                          : LayoutJob::single_line(std::string(s), font_, text_color);
    return layout(ctx, job);
  };

  // Laid out before the widget is created, since the field's height depends on it. The pointer is
  // also tested against this layout, the one made before this pass's edits.
  auto galley = do_layout();
  const float row_height = fonts(ctx)->row_height(font_, ctx.pixels_per_point());

  auto field_rect = [&](const Galley& g) {
    // The tallest demand wins: three desired rows of 16 with margins of 4 above and below ask for
    // at least 56. An unbounded `max_rect` makes the height infinite, and then the text alone
    // decides.
    float h = std::max({max_rect.height(), min_size_.y, g.rect.height() + margin_.top + margin_.bottom});
    if (desired_rows_) h = std::max(h, static_cast<float>(*desired_rows_) * row_height + margin_.top + margin_.bottom);
    if (!std::isfinite(h)) h = g.rect.height() + margin_.top + margin_.bottom;
    return Rect::from_min_size(max_rect.min, {width, h});
  };
  // Fixed for the rest of the pass: a row added by an edit below makes the field taller the next
  // time it is shown.
  const Rect rect = field_rect(*galley);

  const Sense sense = interactive ? Sense::click_and_drag() : Sense::hover();
  Response response =
      ctx.create_widget(WidgetRect{id, access_parent_, layer, rect, rect.intersect(clip), sense, enabled_, true}, true);

  if (interactive) ctx.mark_text_input(id);
  // Read before a press can give focus or Enter can take it away, for `enter_pressed` in the
  // output.
  const bool focused_before = ctx.has_focus(id);
  const Rect content{{rect.min.x + margin_.left, rect.min.y + margin_.top},
                     {rect.max.x - margin_.right, rect.max.y - margin_.bottom}};

  // Also resets the stored scroll offset once a one-line text fits, so calling it can change the
  // state.
  auto galley_pos_of = [&](const Galley& g) -> Pos2 {
    const Vec2 size = g.rect.size();
    float x = content.min.x + (content.width() - size.x) * align_factor(halign_);
    if (!multiline_ && size.x > content.width()) x = content.min.x - state.singleline_offset;
    if (!multiline_ && size.x <= content.width()) state.singleline_offset = 0.0F;
    const Align valign = valign_.value_or(multiline_ ? Align::Min : Align::Center);
    // Text taller than the content starts at the top whatever the alignment, since the free space
    // is never taken as negative.
    const float y = content.min.y + std::max(0.0F, content.height() - size.y) * align_factor(valign);
    return {x, y};
  };
  Pos2 galley_pos = galley_pos_of(*galley);

  // Pointer positions come in before the layer's transform, while the galley is placed in the
  // layer's own coordinates, hence the inverse.
  auto pointer_to_layer = [&](Pos2 p) { return transform ? transform->inverse().apply(p) : p; };

  auto drop_composition = [&](bool reset) {
    // Without a composition there is nothing to cancel, so the input method is not disturbed.
    if (!state.composition) return;
    state.composition.reset();
    if (reset) ime::request_reset(ctx, viewport, id);
  };

  // ---- Pointer ----
  if (interactive) {
    if (response.hovered()) ctx.set_cursor_icon(CursorIcon::Text);
    const auto pointer = ctx.input([](const InputState& i) { return i.pointer; });
    auto cursor_at = [&](Pos2 layer_pos) { return from_shown(cursor_from_pos(*galley, layer_pos - galley_pos).index); };
    // A press of this pass: still held, or already a click when it came up within the pass.
    std::optional<Pos2> press_at;
    if (pointer.button_pressed(PointerButton::Primary)) {
      if (response.is_pointer_button_down_on() && pointer.press_origin()) {
        press_at = pointer_to_layer(*pointer.press_origin());
      } else if (response.clicked()) {
        press_at = response.interact_pointer_pos();
      }
    }
    if (press_at) {
      ctx.request_focus_with(FocusedWidget{id, filter_, FocusPolicy::SurrenderOnOutsidePress});
      drop_composition(true);
      const auto at = cursor_at(*press_at);
      const bool shift = ctx.input([](const InputState& i) { return i.modifiers.shift; });
      if (shift && state.cursor_range) {
        // Only the moving end follows a shift-click; the anchor stays, which extends the
        // selection.
        state.cursor_range->primary = CCursor{at};
      } else {
        state.cursor_range = CCursorRange::one(at);
      }
      // The blink counts from this time, so the caret is visible straight after an interaction.
      state.last_interaction_time = now;
    } else if (response.dragged() && pointer.hover_pos()) {
      const auto at = cursor_at(pointer_to_layer(*pointer.hover_pos()));
      if (!state.cursor_range) state.cursor_range = CCursorRange::one(at);
      state.cursor_range->primary = CCursor{at};
      state.last_interaction_time = now;
    }
    if (response.double_clicked() || response.triple_clicked()) {
      // The press has already placed the caret, and the word or line around it is taken. A double
      // click at 5 in "hi, you" selects 4 to 7.
      const auto at = state.cursor_range ? state.cursor_range->primary.index : 0;
      // A password's words would tell its shape: any multiple click takes it whole.
      std::pair<std::size_t, std::size_t> span =
          password_ ? std::pair<std::size_t, std::size_t>{0, tc::char_count(text)}
                    : (response.triple_clicked() ? tc::line_at(text, at) : tc::word_at(text, at));
      state.cursor_range = CCursorRange::two(span.first, span.second);
    }
  }

  bool focused = ctx.has_focus(id);
  // A field that was disabled while focused gives the focus back, so the events below do not reach
  // it.
  if (focused && !interactive) {
    ctx.surrender_focus(id);
    focused = false;
  }
  if (focused) ctx.set_focus_lock_filter(id, filter_);

  // ---- Keyboard and input method ----
  bool enter_pressed = false;
  if (focused) {
    // Copied out, because the handlers call back into `ctx` to copy, lay out and give up focus,
    // which must not happen inside the input callback.
    const auto events = ctx.input([](const InputState& i) { return i.events; });
    const std::size_t limit = char_limit_.value_or(std::numeric_limits<std::size_t>::max());
    // Focus can arrive without a click; the caret then starts at the end of the text.
    if (!state.cursor_range) state.cursor_range = CCursorRange::one(tc::char_count(text));

    // Refers into the optional, so `state.cursor_range` has to keep its value for the whole loop;
    // the handlers assign through `range` and do not reset it.
    auto& range = *state.cursor_range;
    auto current_entry = [&] { return TextEditUndoer::Entry{range, std::string(text)}; };

    auto delete_range = [&](std::size_t lo, std::size_t hi, TextEditUndoer::EditKind kind) {
      // An empty span records no undo step, so Backspace at the start of the text leaves the
      // history alone.
      if (lo >= hi || !editable) return;
      // Must come before the erase, since the entry copies the text and selection as they are now.
      state.undoer.record(current_entry(), kind, now);
      const auto a = tc::byte_of_char(text, lo);
      const auto b = tc::byte_of_char(text, hi);
      text_->erase(a, b - a);
      // The view still has the old length, and the string may have moved, so it is taken anew
      // before anything reads `text`.
      text = *text_;
      range = CCursorRange::one(lo);
      state.undoer.settle(*text_);
      changed = true;
    };
    // Replaces the selection; the caret ends after what was inserted. The limit cuts the insertion.
    auto replace_selection = [&](std::string_view insert, TextEditUndoer::EditKind kind) {
      std::string s = multiline_ ? std::string(insert) : single_line(insert);
      const auto lo = range.min();
      const auto hi = range.max();
      // The characters being replaced free their room. With a limit of 5, "abcd" and two
      // characters selected, 2 are kept and 3 fit, so inserting "wxyz" puts in "wxy".
      const auto kept = tc::char_count(text) - (hi - lo);
      const auto room = kept >= limit ? 0 : limit - kept;
      // Cut at a character's first byte, so no UTF-8 sequence is split.
      if (tc::char_count(s) > room) s.resize(tc::byte_of_char(s, room));
      if ((s.empty() && lo == hi) || !editable) return;
      state.undoer.record(current_entry(), kind, now);
      const auto a = tc::byte_of_char(text, lo);
      const auto b = tc::byte_of_char(text, hi);
      text_->replace(a, b - a, s);
      text = *text_;
      // Counts `s` rather than `insert`, which may have been longer than the limit allowed.
      range = CCursorRange::one(lo + tc::char_count(s));
      state.undoer.settle(*text_);
      changed = true;
    };
    auto move_to = [&](std::size_t index, bool extend) {
      range.primary = CCursor{index};
      // The secondary end is the anchor: left alone it extends the selection, set to the primary
      // it collapses it.
      if (!extend) range.secondary = range.primary;
    };
    auto apply_entry = [&](const TextEditUndoer::Entry& e) {
      // Records nothing: `undo` or `redo` has already moved the current state to the other stack.
      if (!editable) return;
      *text_ = e.text;
      text = *text_;
      range = e.range;
      changed = true;
    };
    // A row move in the laid-out text, keeping the caret's x.
    auto row_move = [&](std::size_t from, float rows) -> std::size_t {
      // An earlier event of this pass may have changed the text, so the galley is brought up to
      // date before it is measured.
      galley = do_layout();
      const Rect at = pos_from_cursor(*galley, CCursor{to_shown(from)});
      const float h = std::max(at.height(), 1.0F);
      // Aims at the middle of the target row. With rows of 16, down from the first row goes from y
      // 8 to 24, in the second; up goes to -8, above the text, which means its start.
      const Vec2 target{at.min.x, at.center().y + rows * h};
      if (target.y < 0.0F) return 0;
      if (target.y > galley->rect.height()) return tc::char_count(text);
      return from_shown(cursor_from_pos(*galley, target).index);
    };
    auto row_edge = [&](std::size_t from, bool end) -> std::size_t {
      if (!multiline_) return end ? tc::char_count(text) : 0;
      galley = do_layout();
      const auto shown = to_shown(from);
      // Rows are those of the layout, so a wrapped line has several edges. An index equal to a
      // row's `char_end` counts as in that row, and the last row takes whatever is left.
      for (std::size_t r = 0; r < galley->rows.size(); ++r) {
        const auto& row = galley->rows[r];
        if (shown <= row.char_end || r + 1 == galley->rows.size())
          return from_shown(end ? row.char_end : row.char_begin);
      }
      return from;
    };

    for (const auto& event : events) {
      if (const auto* k = std::get_if<event::Key>(&event); k != nullptr && k->pressed && k->key == Key::Enter) {
        enter_pressed = true;
      }
      // While the input method composes, the keys are its own and typed text is its commit.
      if (state.composition) {
        if (std::holds_alternative<event::Key>(event)) continue;
        if (const auto* t = std::get_if<event::Text>(&event)) {
          if (!editable) continue;
          // The start has to be read before the composition is reset. The text then goes in where
          // the preedit was shown, as an undo step of its own.
          range = CCursorRange::one(state.composition->start);
          state.composition.reset();
          replace_selection(t->text, TextEditUndoer::EditKind::Other);
          continue;
        }
      }
      if (std::holds_alternative<event::Copy>(event)) {
        if (!password_ && !range.is_empty()) ctx.copy_text(tc::char_slice(text, range.min(), range.max()));
      } else if (std::holds_alternative<event::Cut>(event)) {
        // A password is never copied; cutting it would lose it, so nothing happens.
        if (!password_ && editable && !range.is_empty()) {
          ctx.copy_text(tc::char_slice(text, range.min(), range.max()));
          delete_range(range.min(), range.max(), TextEditUndoer::EditKind::Other);
        }
      } else if (const auto* p = std::get_if<event::Paste>(&event)) {
        if (editable && !p->text.empty()) replace_selection(p->text, TextEditUndoer::EditKind::Other);
      } else if (const auto* t = std::get_if<event::Text>(&event)) {
        // Enter and Tab are inserted by their key events below; taking their text as well would
        // insert them twice.
        if (editable && !t->text.empty() && t->text != "\n" && t->text != "\r" && t->text != "\t") {
          replace_selection(t->text, TextEditUndoer::EditKind::Typing);
          state.last_interaction_time = now;
        }
      } else if (std::holds_alternative<event::ImeEnabled>(event)) {
        state.ime_enabled = true;
      } else if (const auto* pe = std::get_if<event::ImePreedit>(&event)) {
        if (!editable) continue;
        // An empty preedit ends the composition without a commit. The text needs no repair, as the
        // preedit was never in it.
        if (pe->text.empty()) {
          state.composition.reset();
          continue;
        }
        if (!state.composition) {
          // The selection is removed first, because this moves the caret to where the composition
          // has to start.
          if (!range.is_empty()) delete_range(range.min(), range.max(), TextEditUndoer::EditKind::Other);
          state.composition = ImeComposition{{}, range.primary.index, std::nullopt};
        }
        state.composition->preedit = pe->text;
        state.composition->cursor.reset();
        // The input method counts in bytes, the layout in characters: in "né" byte 3 becomes 2.
        // Offsets past the end are cut to it.
        if (pe->cursor) {
          const auto& pt = pe->text;
          auto chars_before = [&](std::size_t byte) {
            return tc::char_count(std::string_view(pt).substr(0, std::min(byte, pt.size())));
          };
          state.composition->cursor = std::pair{chars_before(pe->cursor->first), chars_before(pe->cursor->second)};
        }
        state.ime_enabled = true;
        state.last_interaction_time = now;
      } else if (const auto* c = std::get_if<event::ImeCommit>(&event)) {
        if (!editable) continue;
        // A commit lands where the composition started; one that comes without a composition
        // replaces the selection. Empty text just ends the composition.
        if (state.composition) {
          range = CCursorRange::one(state.composition->start);
          state.composition.reset();
        }
        if (!c->text.empty()) replace_selection(c->text, TextEditUndoer::EditKind::Other);
        state.last_interaction_time = now;
      } else if (std::holds_alternative<event::ImeDisabled>(event)) {
        state.composition.reset();
        state.ime_enabled = false;
      } else if (const auto* k = std::get_if<event::Key>(&event); k != nullptr && k->pressed) {
        const Modifiers m = k->modifiers;
        // Alt or Ctrl moves by words and the Mac command key by lines; with both held, the line
        // wins.
        const bool word = (m.alt || m.ctrl) && !m.mac_cmd;
        const bool line = m.mac_cmd;
        const bool shift = m.shift;
        // Taken before this key acts. They stay valid because each case below changes the text at
        // most once.
        const auto n = tc::char_count(text);
        const auto caret = range.primary.index;
        // In a password, word moves run to the ends of the text, as stopping between words would
        // reveal where they are.
        auto word_left = [&](std::size_t i) { return password_ ? 0 : tc::prev_word_start(text, i); };
        auto word_right = [&](std::size_t i) { return password_ ? n : tc::next_word_end(text, i); };
        switch (k->key) {
          case Key::A:
            if (m.command) range = CCursorRange::two(0, n);
            break;
          case Key::Z:
            if (m.command && editable) {
              // The current entry is handed over so that the opposite command can come back to it.
              auto e = shift ? state.undoer.redo(current_entry()) : state.undoer.undo(current_entry());
              if (e) apply_entry(*e);
            }
            break;
          case Key::Y:
            if (m.command && editable && !m.mac_cmd) {
              if (auto e = state.undoer.redo(current_entry())) apply_entry(*e);
            }
            break;
          case Key::Backspace:
            if (!editable) break;
            // A selection is deleted whole, whatever modifiers are held.
            if (!range.is_empty()) {
              delete_range(range.min(), range.max(), TextEditUndoer::EditKind::Deleting);
            } else if (line) {
              // At the start of a row both ends are equal, so nothing is deleted.
              delete_range(row_edge(caret, false), caret, TextEditUndoer::EditKind::Deleting);
            } else {
              delete_range(word ? word_left(caret) : tc::prev_grapheme(text, caret), caret,
                           TextEditUndoer::EditKind::Deleting);
            }
            state.last_interaction_time = now;
            break;
          case Key::Delete:
            if (!editable) break;
            if (!range.is_empty()) {
              delete_range(range.min(), range.max(), TextEditUndoer::EditKind::Deleting);
            } else if (line) {
              delete_range(caret, row_edge(caret, true), TextEditUndoer::EditKind::Deleting);
            } else {
              delete_range(caret, word ? word_right(caret) : tc::next_grapheme(text, caret),
                           TextEditUndoer::EditKind::Deleting);
            }
            state.last_interaction_time = now;
            break;
          case Key::ArrowLeft:
          case Key::ArrowRight: {
            const bool left = k->key == Key::ArrowLeft;
            std::size_t to = 0;
            // Without modifiers an arrow first collapses the selection to the edge on its side:
            // with 2 to 5 selected, left gives 2 and right gives 5.
            if (!range.is_empty() && !shift && !word && !line) {
              to = left ? range.min() : range.max();
            } else if (line) {
              to = row_edge(caret, !left);
            } else if (word) {
              to = left ? word_left(caret) : word_right(caret);
            } else {
              to = left ? tc::prev_grapheme(text, caret) : tc::next_grapheme(text, caret);
            }
            move_to(to, shift);
            state.last_interaction_time = now;
            break;
          }
          case Key::ArrowUp:
          case Key::ArrowDown:
          case Key::PageUp:
          case Key::PageDown: {
            const bool up = k->key == Key::ArrowUp || k->key == Key::PageUp;
            std::size_t to = 0;
            // A one-line field has no rows to move through, so up goes to the start and down to
            // the end.
            if (!multiline_ || line) {
              to = up ? 0 : n;
            } else {
              const bool page = k->key == Key::PageUp || k->key == Key::PageDown;
              // Whole rows that fit the content: a height of 100 with rows of 16 moves 6. At least
              // one, so a very low field still moves.
              const float rows =
                  page ? std::max(1.0F, std::floor(content.height() / std::max(row_height, 1.0F))) : 1.0F;
              to = row_move(caret, up ? -rows : rows);
            }
            move_to(to, shift);
            state.last_interaction_time = now;
            break;
          }
          case Key::Home:
          case Key::End: {
            const bool end = k->key == Key::End;
            // With Ctrl or the command modifier the whole text is meant, otherwise the caret's
            // row.
            move_to(m.ctrl || m.command ? (end ? n : 0) : row_edge(caret, end), shift);
            state.last_interaction_time = now;
            break;
          }
          case Key::Enter:
            if (multiline_ && return_key_ && m.matches_logically(*return_key_)) {
              if (editable) replace_selection("\n", TextEditUndoer::EditKind::Other);
            } else if (!multiline_ && editable) {
              // Enter ends editing in a one-line field; the caller learns of it from
              // `enter_pressed` in the output.
              ctx.surrender_focus(id);
            }
            break;
          case Key::Tab:
            // Tab is inserted only if the field's filter claims it, and without modifiers.
            if (multiline_ && filter_.tab && editable && !m.any())
              replace_selection("\t", TextEditUndoer::EditKind::Typing);
            break;
          default:
            break;
        }
      }
    }
    // Moving the caret or selection alone does not alter what is laid out.
    if (changed || state.composition != initial_state.composition) galley = do_layout();
    // Asked again because Enter may have given up the focus in the loop.
    focused = ctx.has_focus(id);
  }

  // Focus gone while composing: the composition is dropped and the input method told so.
  if (!focused && state.composition) drop_composition(true);
  if (!focused) state.ime_enabled = false;
  clamp_range();
  if (state.composition) galley = do_layout();

  // ---- Placement after the edits ----
  const auto caret_shown = [&]() -> CCursor {
    if (state.composition) {
      // While composing, the caret follows the second end of the input method's own cursor, or
      // stands after the preedit if none was given.
      const auto c = state.composition->cursor ? state.composition->cursor->second : composition_chars();
      return CCursor{state.composition->start + c};
    }
    return CCursor{to_shown(state.cursor_range ? state.cursor_range->primary.index : 0),
                   state.cursor_range ? state.cursor_range->primary.prefer_next_row : false};
  };
  if (!multiline_ && galley->rect.width() > content.width()) {
    const float caret_x = pos_from_cursor(*galley, caret_shown()).min.x;
    float& off = state.singleline_offset;
    // Scrolls just far enough to show the caret. With a content width of 100, a caret at 130 moves
    // the offset from 0 to 30; going back to x 10 moves it to 10.
    if (caret_x - off > content.width()) off = caret_x - content.width();
    if (caret_x - off < 0.0F) off = caret_x;
    // Keeps the text's end from pulling away from the right edge after a deletion. The condition
    // above ensures the upper bound is not below zero, as std::clamp needs.
    off = std::clamp(off, 0.0F, galley->rect.width() - content.width());
  }
  // Computed again, since the edits may have changed the galley's size and the lines above the
  // offset.
  galley_pos = galley_pos_of(*galley);
  const Rect text_clip = clip_text_ ? rect.intersect(clip) : clip;

  // ---- Painting ----
  Painter painter(ctx, layer, clip);
  if (!enabled_) painter.multiply_opacity(style_.disabled_opacity);
  if (frame_) {
    painter.rect_filled(rect, style_.corner_radius, style_.background);
    painter.rect_stroke(rect, style_.corner_radius, focused ? style_.focused_frame_stroke : style_.frame_stroke,
                        StrokeKind::Inside);
  }
  const Painter text_painter = painter.with_clip_rect(text_clip);
  const Vec2 offset = galley_pos - Pos2{};
  // The range outlives the focus, for the field's return; drawn, it would tell of a selection
  // nothing acts on.
  if (focused && state.cursor_range && !state.cursor_range->is_empty()) {
    const auto lo = to_shown(state.cursor_range->min());
    const auto hi = to_shown(state.cursor_range->max());
    for (const auto& row : galley->rows) {
      const auto a = std::max(lo, row.char_begin);
      const auto b = std::min(hi, row.char_end);
      // A selected newline has no width of its own, so it is shown by a strip a quarter of the
      // row's height. With 0 to 5 selected, an empty row from 3 to 3 that ends in a newline would
      // otherwise show nothing.
      const bool through_newline = row.ends_with_newline && hi > row.char_end && lo <= row.char_end;
      if (a > b || (a == b && !through_newline)) continue;
      // At a wrap the same index can end one row and begin the next; preferring the next row gives
      // this row's left edge.
      const float x0 = pos_from_cursor(*galley, CCursor{a, a == row.char_begin}).min.x;
      float x1 = pos_from_cursor(*galley, CCursor{b, false}).min.x;
      if (through_newline) x1 += row.rect.height() * 0.25F;
      const Rect sel{{x0, row.rect.min.y}, {x1, row.rect.max.y}};
      text_painter.rect_filled(translate(sel, offset), CornerRadius{}, style_.selection_fill);
    }
  }
  const std::optional<std::string_view> hint = hint_ ? std::optional<std::string_view>(*hint_) : hint_view_;
  const bool show_hint = text.empty() && !state.composition && hint;
  if (show_hint) {
    const FontId& hint_font = hint_font_ ? *hint_font_ : font_;
    // Only the job this field lays out, refilled in place: a hint shown every pass copies into
    // room the job already has.
    thread_local LayoutJob job;
    job.text.assign(*hint);
    job.sections.clear();
    job.sections.push_back({0.0F, 0, job.text.size(), TextFormat{.font_id = hint_font, .color = style_.hint_color}});
    // The job is shared by the fields drawn on this thread, so whatever an earlier hint may have
    // set has to be set again.
    job.wrap = TextWrapping{};
    job.wrap.max_width = multiline_ ? wrap_width : std::numeric_limits<float>::infinity();
    // A one-line hint wider than the field ends in "…" where the field ends, not cut bare.
    if (!multiline_ && content.width() > 0.0F) {
      job.wrap.max_width = content.width();
      job.wrap.max_rows = 1;
      job.wrap.break_anywhere = true;
    }
    job.break_on_newline = multiline_;
    job.halign = Align::Min;
    job.first_row_min_height = 0.0F;
    job.round_output_to_gui = true;
    job.right_to_left.reset();
    auto hint_galley = layout(ctx, job);
    text_painter.galley(galley_pos_of(*hint_galley), hint_galley, style_.hint_color);
  }
  text_painter.galley(galley_pos, galley, text_color);
  if (state.composition && !state.composition->preedit.empty()) {
    const auto a = state.composition->start;
    const auto b = a + composition_chars();
    for (const auto& row : galley->rows) {
      const auto lo = std::max(a, row.char_begin);
      const auto hi = std::min(b, row.char_end);
      // Skips rows the preedit does not reach; one that wraps gets a line under each of its parts.
      if (lo >= hi) continue;
      const float x0 = pos_from_cursor(*galley, CCursor{lo, lo == row.char_begin}).min.x;
      const float x1 = pos_from_cursor(*galley, CCursor{hi, false}).min.x;
      const float y = row.rect.max.y - 1.0F;
      text_painter.line_segment(Pos2{x0, y} + offset, Pos2{x1, y} + offset, Stroke{1.0F, text_color});
    }
  }

  std::optional<Rect> caret_rect;
  // Worked out even when the caret is hidden, because the input method needs its place.
  if (focused && editable) caret_rect = translate(pos_from_cursor(*galley, caret_shown()), offset);
  if (caret_rect && caret_visible_ && interactive) {
    const auto& cs = style_.text_cursor;
    bool visible = true;
    // A positive on time and a non-negative off time keep the period above zero, which std::fmod
    // needs.
    if (cs.blink && cs.on_duration > 0.0F && cs.off_duration >= 0.0F) {
      const double period = static_cast<double>(cs.on_duration) + cs.off_duration;
      // With 0.5 s on and 0.5 s off, 1.2 s after the last interaction the phase is 0.2: the caret
      // is visible and the next repaint is due in 0.3 s.
      const double phase = std::fmod(std::max(0.0, now - state.last_interaction_time), period);
      visible = phase < cs.on_duration;
      const double until = visible ? cs.on_duration - phase : period - phase;
      ctx.request_repaint_after(delay_from_secs(until));
    }
    if (visible) {
      const float x = caret_rect->min.x;
      text_painter.line_segment({x, caret_rect->min.y}, {x, caret_rect->max.y}, cs.stroke);
    }
  }

  // ---- Input method output ----
  if (focused && editable && interactive && caret_rect) {
    ImeOutput out;
    out.owner = id;
    // The rectangles leave the layer here, so its transform is applied.
    out.rect = transform ? transform->apply(rect) : rect;
    out.cursor_rect = transform ? transform->apply(*caret_rect) : *caret_rect;
    out.composing = state.composition.has_value();
    out.secret = password_;
    // A password's text is not passed to the input method, not even as context.
    if (!password_ && state.cursor_range) {
      // Only the caret's line is passed on, with byte offsets counted from its start. An anchor on
      // another line is moved to the nearer edge: in "ab\ncde" with the caret at 5 and the anchor
      // at 0, the cursor is 2 and the anchor 0.
      const auto [ls, le] = tc::line_at(text, state.cursor_range->primary.index);
      const auto line_start_byte = tc::byte_of_char(text, ls);
      ImeSurrounding sur;
      sur.text = tc::char_slice(text, ls, le);
      auto clamp_in = [&](std::size_t i) { return tc::byte_of_char(text, std::clamp(i, ls, le)) - line_start_byte; };
      sur.cursor = clamp_in(state.cursor_range->primary.index);
      sur.anchor = clamp_in(state.cursor_range->secondary.index);
      out.surrounding = std::move(sur);
    }
    ime::set_output(ctx, viewport, out);
    ime::observe_context(ctx, viewport, ImeContext{id, password_, multiline_});
    // Kept so that text_edit_select can tell a new selection from the one reported here.
    state.ime_cursor_range = state.cursor_range;
  }

  // ---- What assistive technology reads ----
  // Written over the last pass's record, whose text keeps its room.
  ctx.data_mut([&](IdTypeMap& d) {
    TextFieldInfo& info = d.get_temp_mut_or_default<TextFieldInfo>(id.with(INFO_SALT));
    // Read before it is overwritten: turning masking on or off has to rewrite the value even under
    // the same key.
    const bool written_masked = info.password;
    info.password = password_;
    info.multiline = multiline_;
    info.read_only = !editable;
    // A keyed text the record was written from last pass is there already.
    const std::uint64_t key = changed ? 0 : content_key_;
    if (key == 0 || info.content_key != key || written_masked != password_) {
      info.characters = tc::char_count(text);
      if (password_) {
        info.value = mask(info.characters);
      } else {
        info.value.assign(text);
      }
    }
    info.content_key = key;
    // Anchor first, caret second, so the direction of the selection is kept.
    info.selection.reset();
    if (state.cursor_range)
      info.selection = std::pair{state.cursor_range->secondary.index, state.cursor_range->primary.index};
  });

  if (changed) response.mark_changed();
  // Has to come before the state is moved into the output below.
  if (state != initial_state) state.store(ctx, id);
  TextEditOutput output{response};
  output.galley = galley;
  output.galley_pos = galley_pos;
  output.text_clip_rect = text_clip;
  output.cursor_range = state.cursor_range;
  output.state = std::move(state);
  // Enter counts only if the field had focus when the pass began, not when a click in this same
  // pass gave it.
  output.enter_pressed = enter_pressed && focused_before;
  return output;
}

}  // namespace gui
