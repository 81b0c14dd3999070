/*
 * Publishes a text as one run per row and translates positions between byte offsets and the
 * character counts used by assistive technology. report_text writes the runs, the value and the
 * selection, then stores the runs in a table keyed by owner. requested_selection reads that table
 * to turn an incoming selection request back into rows and offsets, so it depends on an earlier
 * report. Both directions count UTF-8 characters by skipping continuation bytes.
 */
#include "tovrin_ui_contract/runtime/access/text.hpp"

#include <algorithm>

#include "tovrin_ui_contract/runtime/access.hpp"
#include "tovrin_ui_contract/runtime/keys/nodes.hpp"
#include "tovrin_ui_contract/runtime/toolkit/access.hpp"
#include "runtime/toolkit/access/text.hpp"
#include "tovrin_ui_contract/runtime/toolkit/memory.hpp"

namespace tovrin_ui_contract::runtime::access::text {

namespace {

using Data = tovrin_behavior::intent::AccessData;

constexpr std::uint8_t action_byte(gui::access::Action a) { return static_cast<std::uint8_t>(a); }

// Continuation bytes have the form 10xxxxxx, so the top two bits tell them apart: in "é" (C3 A9),
// A9 masked with C0 gives 80 and C3 does not.
bool utf8_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Bytes of the first `n` characters, or the whole text when it has fewer.
std::size_t bytes_of_characters(std::string_view text, std::size_t n) {
  // Stops at the lead byte of character n. In "aéb", n = 2 gives 3, since "é" takes two bytes; n =
  // 3 runs off the end and gives the size, 4.
  std::size_t at = 0;
  for (std::size_t seen = 0; at < text.size(); ++at) {
    if (!utf8_continuation(text[at])) {
      if (seen == n) return at;
      ++seen;
    }
  }
  return text.size();
}

// Turns a node and a character index into a row and a byte offset: start 5, text "éa" and
// character 1 give 5 + 2 = 7. A node not among the runs gives nothing, and an index past the end
// gives the end of the run.
std::optional<LinePosition> position_in(const std::vector<TableRun>& runs, std::uint64_t node, std::size_t character) {
  for (const auto& run : runs) {
    if (run.node.value() == node) return LinePosition{run.line, run.start + bytes_of_characters(run.text, character)};
  }
  return std::nullopt;
}

bool on_boundary(std::string_view text, std::size_t at) {
  // The end of the text counts as a boundary, but an offset past it does not. The size is tested
  // first, so text[at] stays in range.
  return at == text.size() || (at < text.size() && !utf8_continuation(text[at]));
}

std::size_t characters_before(std::string_view text, std::size_t at) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < at && i < text.size(); ++i) {
    if (!utf8_continuation(text[i])) ++n;
  }
  return n;
}

constexpr std::string_view BULLET = "\u2022";

}  // namespace

void report_text(const gui::Context& ctx, gui::Id owner, const TextReport& r) {
  toolkit::access::text::fold_widget(ctx, r.editor, owner);
  // Assistive technology on the bus could read a secret otherwise: only bullets leave.
  std::string masked;
  if (r.secret) {
    // One bullet per character, not per byte: "pä" has three bytes and gives two bullets.
    for (std::size_t i = 0, n = characters_before(r.text, r.text.size()); i < n; ++i) masked += BULLET;
  }
  // A row's text as published: none when an end falls inside a character.
  auto row_text = [&](const Line& line) -> std::optional<std::string_view> {
    // Checked before substr, so a reversed, out-of-range or mid-character row gives no text rather
    // than a broken slice.
    if (line.start > line.end || !on_boundary(r.text, line.start) || !on_boundary(r.text, line.end)) return std::nullopt;
    return r.text.substr(line.start, line.end - line.start);
  };

  std::vector<TableRun> runs;
  runs.reserve(r.lines.size());
  // A row without usable text still gets an empty run, so run i continues to stand for row i.
  // There is one run per row, hence ordinal 0, which agrees with the ordinals end_of counts.
  for (std::size_t i = 0; i < r.lines.size(); ++i) {
    TableRun run;
    run.node = run_node(owner, i, 0);
    run.line = i;
    if (const auto clear = row_text(r.lines[i])) {
      if (r.secret) {
        for (std::size_t c = 0, n = characters_before(*clear, clear->size()); c < n; ++c) run.text += BULLET;
      } else {
        run.text = std::string(*clear);
      }
    }
    // Measured on the published text, so for a secret row it counts the bytes of the bullets.
    // end_of compares offsets in the same measure.
    run.end = run.text.size();
    toolkit::access::text::write_run(
        ctx, toolkit::access::text::RunSpec{.node = run.node, .parent = owner, .text = run.text, .bounds = r.lines[i].rect});
    keys::nodes::register_node(ctx, run.node.value(), owner, std::nullopt, false);
    runs.push_back(std::move(run));
  }
  // A reader may type into a writable text, but never into a secret one.
  toolkit::access::set_text_value(ctx, owner, r.secret ? std::string_view(masked) : r.text, r.writable,
                                  r.writable && !r.secret);

  // A position within a row, moved onto the published run; none inside a character.
  auto published = [&](const LinePosition& at) -> std::optional<std::pair<gui::Id, std::size_t>> {
    if (at.line >= r.lines.size()) return std::nullopt;
    const auto clear = row_text(r.lines[at.line]);
    if (!clear || at.offset > clear->size() || !on_boundary(*clear, at.offset)) return std::nullopt;
    // A clear offset has to be restated in bullets, each three bytes long: offset 3 in "pä" covers
    // two characters and becomes 6.
    const std::size_t offset = r.secret ? characters_before(*clear, at.offset) * BULLET.size() : at.offset;
    return end_of(runs, owner, at.line, offset);
  };
  if (r.selection) {
    const auto anchor = published(r.selection->anchor);
    const auto focus = published(r.selection->focus);
    // Both ends must map onto published runs; if one does not, no selection is written.
    if (anchor && focus) {
      toolkit::access::set_text_selection(
          ctx, owner, toolkit::access::Selection{anchor->first, anchor->second, focus->first, focus->second});
    }
  }
  // Comes last because it moves `runs` away, and `published` still reads them for the selection.
  replace_runs(ctx, owner, std::move(runs));
}

// Derived purely from owner, row and ordinal, so the same row has the same node id in each pass
// and a request can be matched to stored runs.
gui::Id run_node(gui::Id owner, std::uint64_t line, std::size_t ordinal) {
  return owner.with(line).with(static_cast<std::uint64_t>(ordinal));
}

void replace_runs(const gui::Context& ctx, gui::Id owner, std::vector<TableRun> runs) {
  auto service = toolkit::memory::Service<Tables>::of(ctx);
  // Replaces the owner's whole list, so rows that have since disappeared can no longer be matched.
  service.lock([&](Tables& t) noexcept { t.runs.insert_or_assign(owner.value(), std::move(runs)); });
}

// The action and the kind of data must agree: a SetValue request carrying selection data is
// refused.
bool is_text_request(const AccessRequest& request) {
  if (!request.data) return false;
  if (request.action == action_byte(gui::access::Action::SetTextSelection)) {
    return std::holds_alternative<Data::SetTextSelection>(request.data->kind);
  }
  if (request.action == action_byte(gui::access::Action::SetValue)) {
    return std::holds_alternative<Data::Value>(request.data->kind);
  }
  return false;
}

std::optional<LineSelection> requested_selection(const gui::Context& ctx, gui::Id owner, const AccessRequest& request) {
  if (request.action != action_byte(gui::access::Action::SetTextSelection) || !request.data) return std::nullopt;
  const auto* sel = std::get_if<Data::SetTextSelection>(&request.data->kind);
  if (sel == nullptr) return std::nullopt;
  auto service = toolkit::memory::Service<Tables>::of(ctx);
  return service.lock([&](Tables& t) noexcept -> std::optional<LineSelection> {
    auto it = t.runs.find(owner.value());
    if (it == t.runs.end()) return std::nullopt;
    // Resolved against the runs last stored for this owner. If either end names a node not among
    // them, the whole request gives nothing.
    auto anchor = position_in(it->second, sel->anchor.node, sel->anchor.character);
    auto focus = position_in(it->second, sel->focus.node, sel->focus.character);
    if (!anchor || !focus) return std::nullopt;
    return LineSelection{*anchor, *focus};
  });
}

std::optional<std::pair<gui::Id, std::size_t>> end_of(std::span<const TableRun> runs, gui::Id owner, std::uint64_t line,
                                                      std::size_t offset) {
  const TableRun* chosen = nullptr;
  std::size_t ordinal = 0;
  std::size_t chosen_ordinal = 0;
  // Picks the row's first run that ends after the offset, else its last. With runs ending at 4 and
  // 9, offset 4 belongs to the second and offset 9 stays on the second as its end. The ordinal
  // counts this row's runs only, since run_node needs it.
  for (const auto& run : runs) {
    if (run.line != line) continue;
    chosen = &run;
    chosen_ordinal = ordinal++;
    if (run.end > offset) break;
  }
  if (chosen == nullptr) return std::nullopt;
  // Clamped at both ends: an offset before the run's start becomes 0 and one past its text becomes
  // the text's size.
  const std::size_t within = std::min(offset > chosen->start ? offset - chosen->start : 0, chosen->text.size());
  std::size_t characters = 0;
  for (std::size_t i = 0; i < within; ++i) {
    if (!utf8_continuation(chosen->text[i])) ++characters;
  }
  // Inside a multi-byte character: the whole run.
  if (within < chosen->text.size() && utf8_continuation(chosen->text[within])) {
    characters = 0;
    for (char c : chosen->text) {
      if (!utf8_continuation(c)) ++characters;
    }
  }
  return std::pair{run_node(owner, line, chosen_ordinal), characters};
}

}  // namespace tovrin_ui_contract::runtime::access::text
