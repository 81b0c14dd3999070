/*
 * Builds the menus' label set from one table of keys and English texts, either in plain English or
 * through a translation handle. The fields and the table are walked in step, so english,
 * localized_in, at and key_at all share one order.
 */
#include "menu/words.hpp"

#include <array>
#include <utility>

namespace tovrin_ui_widgets::menu::words {

namespace menu_words_local {

namespace set = tovrin_ui_contract::widget::word_set;

constexpr std::array<tovrin_i18n::words::Word, MenuWords::COUNT> MENU_WORDS{
    set::word("menu.barMore", "\u2026"),
    set::word("menu.barAll", "Menu"),
    set::word("menu.barCompanion", "Menu bar"),
    set::word("menu.barSearch", "Search menus"),
    set::word("menu.barNoMatches", "No matching commands"),
    set::word("menu.edit", "Edit"),
    set::word("menu.panelMoveTo", "Move Panel To"),
    set::word("menu.panelAutoCollapse", "Auto-Collapse Iconic Panels"),
    set::word("menu.panelMinimize", "Minimize"),
    set::word("menu.panelExpand", "Expand"),
    set::word("menu.panelCollapseToIcons", "Collapse to Icons"),
    set::word("menu.panelExpandPanels", "Expand Panels"),
};

// S may be const or not, so the same walk serves reading and writing. Pairing is by position
// alone: a new label needs its field, its table row and COUNT changed together, at the same place
// in the order.
template <class S, class F>
void each_label(S& s, F&& f) {
  std::size_t i = 0;
  for (auto* l : {&s.bar_more, &s.bar_all, &s.bar_companion, &s.bar_search, &s.bar_no_matches, &s.edit,
                  &s.panel_move_to, &s.panel_auto_collapse, &s.panel_minimize, &s.panel_expand,
                  &s.panel_collapse_to_icons, &s.panel_expand_panels}) {
    f(*l, MENU_WORDS[i++]);
  }
}

}  // namespace menu_words_local
using namespace menu_words_local;

MenuWords MenuWords::english() {
  MenuWords out;
  each_label(out, [](Label& l, const tovrin_i18n::words::Word& w) { l = Label::text(w.english); });
  return out;
}

// Overwrites every label of the set passed in, then stamps it with the handle's generation.
MenuWords MenuWords::localized_in(MenuWords english, const tovrin_i18n::words::Words& words) {
  MenuWords out = std::move(english);
  each_label(out, [&](Label& l, const tovrin_i18n::words::Word& w) { l = set::label_in(words, w); });
  out.generation = words.generation();
  return out;
}

// An index past the end gives bar_more, while key_at gives an empty view.
const Label& MenuWords::at(std::size_t i) const {
  const Label* found = &bar_more;
  std::size_t n = 0;
  each_label(*this, [&](const Label& l, const tovrin_i18n::words::Word&) {
    if (n++ == i) found = &l;
  });
  return *found;
}

std::string_view MenuWords::key_at(std::size_t i) { return i < COUNT ? MENU_WORDS[i].id : std::string_view{}; }

}  // namespace tovrin_ui_widgets::menu::words
