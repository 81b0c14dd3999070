/*
 * Recognises input-method events and turns those that carry something to act on into raw records
 * for the IME runtime. Preedit and commit text is cut to a character limit on the way, while a
 * finished reset passes on its context and serial.
 */
#include "tovrin_ui_contract/runtime/toolkit/least_ime_raw.hpp"

#include <cstddef>
#include <string>
#include <variant>

namespace tovrin_ui_contract::runtime::toolkit::least_ime {

namespace {

constexpr std::size_t LEAST_IME_TEXT_LIMIT = 1'048'576;

// Cuts at a character boundary after at most the limit's characters.
std::string least_ime_cut(const std::string& text) {
  std::size_t chars = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    // Bytes of the form 10xxxxxx continue a UTF-8 character and are not counted. The cut therefore
    // falls on the first byte of the character past the limit, and no character is split.
    if ((static_cast<unsigned char>(text[at]) & 0xC0U) == 0x80U) continue;
    if (chars == LEAST_IME_TEXT_LIMIT) return text.substr(0, at);
    ++chars;
  }
  return text;
}

}  // namespace

bool is_ime_event(const gui::Event& event) {
  return std::holds_alternative<gui::event::ImeEnabled>(event) || std::holds_alternative<gui::event::ImePreedit>(event) ||
         std::holds_alternative<gui::event::ImeCommit>(event) || std::holds_alternative<gui::event::ImeDisabled>(event) ||
         std::holds_alternative<gui::event::ImeResetDone>(event);
}

std::optional<runtime::ime::Raw> raw_of(const gui::Event& event) {
  using K = runtime::ime::Raw::Kind;
  if (const auto* p = std::get_if<gui::event::ImePreedit>(&event)) {
    runtime::ime::Raw r{p->cursor ? K::PreeditRange : K::Preedit, least_ime_cut(p->text), 0, 0, {}};
    if (p->cursor) {
      r.start = p->cursor->first;
      r.end = p->cursor->second;
    }
    return r;
  }
  if (const auto* c = std::get_if<gui::event::ImeCommit>(&event)) return runtime::ime::Raw{K::Commit, least_ime_cut(c->text), 0, 0, {}};
  if (const auto* a = std::get_if<gui::event::ImeResetDone>(&event)) {
    return runtime::ime::Raw{K::Acknowledged, {}, 0, 0, {a->id.context, a->id.serial}};
  }
  // Enabled and disabled events also end here: is_ime_event is true for them, but they have no raw
  // record.
  return std::nullopt;
}

}  // namespace tovrin_ui_contract::runtime::toolkit::least_ime
