/*
 * Fills and reads a set of section labels through two parallel tables, one with each word's id and
 * English text, the other with the member that holds its label. Building the English set,
 * localizing it and reading by position all use the same index, so the tables must keep one order.
 */
#include "tovrin_ui_panels/sections/words.hpp"

#include <array>
#include <utility>
#include <variant>

#include <tovrin_ui_contract/word_set.hpp>

namespace tovrin_ui_panels::sections::words {

namespace section_words_local {

constexpr std::array<tovrin_i18n::words::Word, SectionWords::COUNT> WORDS{
    word("sections.titleRowClose", "Close"),
    word("sections.titleRowMenu", "More actions"),
    word("sections.titleRowFloat", "Float"),
    word("sections.titleRowGate", "Enable"),
    word("sections.footerBarActions", "Actions"),
};

// Index 1 pairs "sections.titleRowMenu" with title_row_menu; reordering one table alone would put
// texts in the wrong fields.
Label SectionWords::*const FIELDS[SectionWords::COUNT] = {
    &SectionWords::title_row_close, &SectionWords::title_row_menu, &SectionWords::title_row_float,
    &SectionWords::title_row_gate, &SectionWords::footer_bar_actions};

}  // namespace section_words_local
using namespace section_words_local;

SectionWords SectionWords::english() {
  SectionWords out;
  for (std::size_t i = 0; i < COUNT; ++i) out.*FIELDS[i] = Label::text(WORDS[i].english);
  return out;
}

SectionWords SectionWords::localized_in(SectionWords english, const tovrin_i18n::words::Words& words) {
  SectionWords out = std::move(english);
  for (std::size_t i = 0; i < COUNT; ++i) out.*FIELDS[i] = label_in(words, WORDS[i]);
  out.generation = words.generation();
  return out;
}

// An index past the end falls back to the first label, since a reference must be returned; key_at
// gives an empty view instead.
const Label& SectionWords::at(std::size_t i) const { return this->*FIELDS[i < COUNT ? i : 0]; }

std::string_view SectionWords::key_at(std::size_t i) { return i < COUNT ? WORDS[i].id : std::string_view{}; }

}  // namespace tovrin_ui_panels::sections::words
