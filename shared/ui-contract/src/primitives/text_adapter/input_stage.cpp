// The text adapter's input stage: input-method text, insertions, routed edit commands, a picked
// completion and the component's replace request, each applied to the run's working text.

#include <gui/context.hpp>

#include <algorithm>
#include <string>
#include <string_view>

#include <tovrin_behavior/intent.hpp>
#include <tovrin_i18n/utf8.hpp>

#include "tovrin_ui_contract/primitives/text_adapter.hpp"
#include "runtime/commands/board/resolve.hpp"
#include "runtime/ime/engine.hpp"
#include "tovrin_ui_contract/runtime/keys/intents.hpp"
#include "runtime/keys/route.hpp"
#include "runtime/toolkit/clipboard.hpp"
#include "runtime/toolkit/text_edit.hpp"

namespace tovrin_ui_contract::primitives::text_adapter {

namespace tc = runtime::toolkit::text_edit;
using tovrin_behavior::intent::EditCommand;
using tovrin_behavior::intent::Intent;

void replace_selection(const gui::Context& ctx, gui::Id editor, std::string& text, std::size_t a, std::size_t b,
                       std::string_view replacement) {
  const std::size_t lo_byte = tc::byte_of_char(text, std::min(a, b));
  const std::size_t hi_byte = tc::byte_of_char(text, std::max(a, b));
  const std::size_t lo = tc::char_count(std::string_view(text).substr(0, lo_byte));
  text.replace(lo_byte, hi_byte - lo_byte, replacement);
  const std::size_t caret = lo + tc::char_count(replacement);
  runtime::toolkit::text_edit::select(ctx, editor, caret, caret);
}

std::optional<std::size_t> caret_byte(const gui::Context& ctx, gui::Id editor, std::string_view text) {
  const auto range = runtime::toolkit::text_edit::selection(ctx, editor);
  if (!range) return std::nullopt;
  return tc::byte_of_char(text, range->caret);
}

namespace input_stage {

namespace {

bool char_boundary_in(std::string_view text, std::size_t at) {
  if (at > text.size()) return false;
  if (at == text.size()) return true;
  return (static_cast<unsigned char>(text[at]) & 0xC0U) != 0x80U;
}

std::optional<runtime::toolkit::text_edit::Selection> stored_range(const gui::Context& ctx, gui::Id editor) {
  return runtime::toolkit::text_edit::selection(ctx, editor);
}

// What fits of `with` in place of the characters between a and b: the field's limit counts the
// characters kept and those put in, as the toolkit's own editor counts them, so a text already at
// or past it takes nothing more. Only the room is walked, however long `with` is.
std::string_view within_limit(const Stage& s, std::size_t a, std::size_t b, std::string_view with) {
  const std::optional<std::size_t>& limit = s.request.decl->char_limit;
  if (!limit) return with;
  const std::size_t chars = tc::char_count(s.text);
  const std::size_t lo = std::min({a, b, chars});
  const std::size_t hi = std::min(std::max(a, b), chars);
  const std::size_t kept = chars - (hi - lo);
  const std::size_t room = kept >= *limit ? 0 : *limit - kept;
  return with.substr(0, tc::byte_of_char(with, room));
}

// A paste into one line keeps the text on it: every line break character becomes a space.
std::string one_line(std::string_view pasted) {
  std::string out(pasted);
  std::replace(out.begin(), out.end(), '\r', ' ');
  std::replace(out.begin(), out.end(), '\n', ' ');
  return out;
}

// Every change of the input stage: `with`, cut to the limit, in place of the characters between a
// and b. An insertion the limit leaves no room for changes nothing, as in the toolkit's editor.
// The cut comes before line breaks are turned into spaces, so a paste far past the limit is never
// copied whole.
void replace_within_limit(Stage& s, std::size_t a, std::size_t b, std::string_view with, bool on_one_line = false) {
  const std::string_view fits = within_limit(s, a, b, with);
  if (fits.empty() && !with.empty() && a == b) return;
  replace_selection(*s.request.ctx, s.editor, s.text, a, b, on_one_line ? one_line(fits) : std::string(fits));
  s.changed = true;
}

// The selection (caret, anchor), or the end when the editor has no cursor.
std::pair<std::size_t, std::size_t> selection_or_end(const Stage& s) {
  if (const auto r = stored_range(*s.request.ctx, s.editor)) return {r->caret, r->anchor};
  const std::size_t end = tc::char_count(s.text);
  return {end, end};
}

// Replaces the selection, or appends when the editor has no cursor.
void replace_or_append(Stage& s, std::string_view with) {
  const auto [a, b] = selection_or_end(s);
  replace_within_limit(s, a, b, with);
}

void insert_at(Stage& s, std::size_t at, std::string_view with) { replace_within_limit(s, at, at, with); }

void leaving_text(Stage& s) {
  const auto left = runtime::ime::take_leaving(*s.request.ctx, s.editor);
  if (!left || left->empty()) return;
  std::size_t at = tc::char_count(s.text);
  if (s.state.composition) {
    at = s.state.composition->start;
    s.state.composition.reset();
  }
  insert_at(s, at, *left);
}

void insertion(Stage& s) {
  if (s.request.decl->insert) replace_or_append(s, *s.request.decl->insert);
}

void ime_inputs(Stage& s) {
  using tovrin_behavior::editor::EditorInput;
  const gui::Context& ctx = *s.request.ctx;
  for (const auto& [input, order] : runtime::ime::take_placed(ctx, s.editor, s.request.read_only)) {
    (void)order;
    if (const auto* commit = std::get_if<EditorInput::Commit>(&input.kind)) {
      if (s.state.composition) {
        const std::size_t at = s.state.composition->start;
        s.state.composition.reset();
        insert_at(s, at, commit->text.str());
      } else {
        replace_or_append(s, commit->text.str());
      }
    } else if (const auto* preedit = std::get_if<EditorInput::Preedit>(&input.kind)) {
      if (preedit->text.str().empty()) {
        s.state.composition.reset();
      } else if (s.state.composition) {
        s.state.composition->preedit = preedit->text.str();
      } else {
        const auto r = stored_range(ctx, s.editor);
        const std::size_t n = tc::char_count(s.text);
        s.state.composition = Composition{preedit->text.str(), r ? std::min(r->anchor, n) : n};
      }
    }
  }
}

void delete_selection(Stage& s) {
  const auto r = stored_range(*s.request.ctx, s.editor);
  if (!r || r->empty()) return;
  replace_selection(*s.request.ctx, s.editor, s.text, r->caret, r->anchor, "");
  s.changed = true;
}

void paste(Stage& s) {
  const gui::Context& ctx = *s.request.ctx;
  const auto content = runtime::keys::route::pasted(ctx, s.request.id);
  if (!content || !content->text) return;
  const std::string& pasted = *content->text;
  const TextOptions& o = *s.request.decl;
  if (o.paste_replaces && *o.paste_replaces && (*o.paste_replaces)(pasted)) {
    replace_within_limit(s, 0, tc::char_count(s.text), tovrin_i18n::utf8::trim_unicode(pasted));
    return;
  }
  const auto [a, b] = selection_or_end(s);
  replace_within_limit(s, a, b, pasted, !o.multiline());
}

void history(Stage& s, bool undo) {
  const gui::Context& ctx = *s.request.ctx;
  const EditCommand command = undo ? EditCommand::Undo : EditCommand::Redo;
  auto yielded = runtime::toolkit::text_edit::step_history(ctx, s.editor, s.text, undo);
  if (!yielded) {
    runtime::commands::fall_through(ctx, command);
    return;
  }
  s.text = std::move(*yielded);
  s.changed = true;
}

void edit_intents(Stage& s) {
  if (s.request.intents == nullptr) return;
  const gui::Context& ctx = *s.request.ctx;
  const bool read_only = s.request.read_only;
  const bool secret = s.request.decl->password;
  for (auto& [intent, taken] : s.request.intents->items) {
    if (taken) continue;
    const auto* edit = std::get_if<Intent::Edit>(&intent.kind);
    if (edit == nullptr) continue;
    taken = true;
    const auto act = static_cast<std::uint8_t>(edit->command);
    // A password field's text never reaches the clipboard.
    if (secret && (act == action::CUT || act == action::COPY)) continue;
    if (read_only) {
      if (act == action::COPY || act == action::SELECT_ALL) select_or_copy(ctx, s.editor, s.text, act);
      continue;
    }
    switch (act) {
      case action::CUT: {
        const auto r = stored_range(ctx, s.editor);
        if (!r || r->empty()) break;
        runtime::toolkit::clipboard::copy_text(ctx, tc::char_slice(s.text, r->min(), r->max()));
        delete_selection(s);
        break;
      }
      case action::COPY:
      case action::SELECT_ALL: select_or_copy(ctx, s.editor, s.text, act); break;
      case action::PASTE: paste(s); break;
      case action::UNDO: history(s, true); break;
      case action::REDO: history(s, false); break;
      case action::DELETE: delete_selection(s); break;
      default: break;
    }
  }
}

void picked_completion(Stage& s) {
  auto& c = s.state.completions;
  const auto pick = std::exchange(c.pick, std::nullopt);
  if (!pick || !c.open || c.query != s.text || !c.range || *pick >= c.candidates.size()) return;
  const auto [start, end] = *c.range;
  if (start > end || !char_boundary_in(s.text, start) || !char_boundary_in(s.text, end)) return;
  const std::string insert = c.candidates[*pick].insert;
  c.accepted = s.text.substr(0, start) + insert + s.text.substr(end);
  c.close();
  const std::string_view t(s.text);
  replace_within_limit(s, tc::char_count(t.substr(0, start)), tc::char_count(t.substr(0, end)), insert);
}

}  // namespace

void apply(Stage& s) {
  leaving_text(s);
  insertion(s);
  ime_inputs(s);
  edit_intents(s);
  picked_completion(s);
  auto request = std::exchange(s.state.replace_request, ReplaceRequest{});
  if (std::holds_alternative<ReplaceRequest::Revert>(request.kind)) {
    s.state.outcome = Outcome::Reverted;
  } else if (auto* r = std::get_if<ReplaceRequest::Replace>(&request.kind)) {
    replace_within_limit(s, 0, tc::char_count(s.text), r->text);
  }
}

}  // namespace input_stage

}  // namespace tovrin_ui_contract::primitives::text_adapter
