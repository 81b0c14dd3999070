#include "tovrin_ui_contract/runtime/access/text.hpp"

#include <algorithm>

#include "tovrin_ui_contract/runtime/access.hpp"
#include "tovrin_ui_contract/runtime/toolkit/memory.hpp"

namespace tovrin_ui_contract::runtime::access::text {

namespace {

using Data = tovrin_behavior::intent::AccessData;

constexpr std::uint8_t action_byte(gui::access::Action a) { return static_cast<std::uint8_t>(a); }

bool utf8_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Bytes of the first `n` characters, or the whole text when it has fewer.
std::size_t bytes_of_characters(std::string_view text, std::size_t n) {
  std::size_t at = 0;
  for (std::size_t seen = 0; at < text.size(); ++at) {
    if (!utf8_continuation(text[at])) {
      if (seen == n) return at;
      ++seen;
    }
  }
  return text.size();
}

std::optional<LinePosition> position_in(const std::vector<TableRun>& runs, std::uint64_t node, std::size_t character) {
  for (const auto& run : runs) {
    if (run.node.value() == node) return LinePosition{run.line, run.start + bytes_of_characters(run.text, character)};
  }
  return std::nullopt;
}

}  // namespace

gui::Id run_node(gui::Id owner, std::uint64_t line, std::size_t ordinal) {
  return owner.with(line).with(static_cast<std::uint64_t>(ordinal));
}

void replace_runs(const gui::Context& ctx, gui::Id owner, std::vector<TableRun> runs) {
  auto service = toolkit::memory::Service<Tables>::of(ctx);
  service.lock([&](Tables& t) noexcept { t.runs.insert_or_assign(owner.value(), std::move(runs)); });
}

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
  for (const auto& run : runs) {
    if (run.line != line) continue;
    chosen = &run;
    chosen_ordinal = ordinal++;
    if (run.end > offset) break;
  }
  if (chosen == nullptr) return std::nullopt;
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
