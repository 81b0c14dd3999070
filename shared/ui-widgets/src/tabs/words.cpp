/*
 * Keeps the tab's and the strip's words with their English defaults and swaps in translated ones.
 * The english functions build a set at generation 0, localized_in replaces its texts and records
 * the generation of the words they came from, and the name methods put a tab's title into the
 * stored template.
 */
#include "tovrin_ui_widgets/tabs/words.hpp"

#include <utility>

#include <tovrin_i18n/message.hpp>

namespace tovrin_ui_widgets::tabs::words {

namespace tabs_words_local {

namespace set = tovrin_ui_contract::widget::word_set;

constexpr tovrin_i18n::words::Word CLOSE = set::word("tab.close", "Close {tab}");
constexpr tovrin_i18n::words::Word MODIFIED = set::word("tab.modified", "{tab}, modified");
constexpr tovrin_i18n::words::Word MORE = set::word("tabStrip.more", "More tabs");

// With the English template "Close {tab}" and the tab "Notes" this gives "Close Notes".
std::string filled(std::string_view templ, std::string_view tab) {
  return tovrin_i18n::message::fill(templ, {{"tab", tab}}, true, false);
}

}  // namespace tabs_words_local
using namespace tabs_words_local;

TabWords TabWords::english() { return TabWords{std::string(CLOSE.english), std::string(MODIFIED.english), 0}; }

TabWords TabWords::localized_in(TabWords english, const tovrin_i18n::words::Words& words) {
  TabWords out = std::move(english);
  out.close = set::template_in(words, CLOSE);
  out.modified = set::template_in(words, MODIFIED);
  // Taken from the same words as the templates, so a holder can compare it with the current
  // generation to notice stale texts.
  out.generation = words.generation();
  return out;
}

std::string TabWords::close_name(std::string_view tab) const { return filled(close, tab); }
std::string TabWords::modified_name(std::string_view tab) const { return filled(modified, tab); }

StripWords StripWords::english() { return StripWords{Label::text(MORE.english), 0}; }

StripWords StripWords::localized_in(StripWords english, const tovrin_i18n::words::Words& words) {
  StripWords out = std::move(english);
  out.more = set::label_in(words, MORE);
  out.generation = words.generation();
  return out;
}

}  // namespace tovrin_ui_widgets::tabs::words
