/*
 * Pairs each text of the list widgets with its key and English wording, and builds the whole set
 * either in English or for one words handle. One constant table holds the keys and wording, and a
 * single walk visits a record's labels beside the table's entries. Building and indexed lookup
 * both go through that walk, so they share one order. The functions at the end put a row's name
 * into a template, such as one taken from this set.
 */
#include "list/words.hpp"

#include <array>
#include <utility>

#include <tovrin_i18n/message.hpp>

#include "tovrin_ui_contract/widget.hpp"

namespace tovrin_ui_widgets::list::words {

using namespace tovrin_ui_contract::widget;

namespace words_local {

namespace set = tovrin_ui_contract::widget::word_set;

// Only position ties an entry to its label: entry i belongs to the i-th label that each_label
// visits. A new text needs its entry here and its field in that list at the same place, and COUNT
// raised by one.
constexpr std::array<tovrin_i18n::words::Word, ListWords::COUNT> LIST_WORDS{
    set::word("findingsList.noFindings", "No findings"),
    set::word("listRow.clipped", "Clipped to the layer below"),
    set::word("thumbSize.none", "None"),
    set::word("thumbSize.small", "Small"),
    set::word("thumbSize.medium", "Medium"),
    set::word("thumbSize.large", "Large"),
    set::word("toggleCell.visibility", "Visibility {row}"),
    set::word("toggleCell.lock", "Lock {row}"),
    set::word("list.labelNone", "None"),
    set::word("list.labelRed", "Red"),
    set::word("list.labelOrange", "Orange"),
    set::word("list.labelYellow", "Yellow"),
    set::word("list.labelGreen", "Green"),
    set::word("list.labelSeafoam", "Seafoam"),
    set::word("list.labelBlue", "Blue"),
    set::word("list.labelIndigo", "Indigo"),
    set::word("list.labelMagenta", "Magenta"),
    set::word("list.labelFuchsia", "Fuchsia"),
    set::word("list.labelViolet", "Violet"),
    set::word("list.labelGray", "Gray"),
    set::word("listRow.expand", "Expand {row}"),
    set::word("listRow.collapse", "Collapse {row}"),
    set::word("listRow.expandTip", "Expand (Alt-click: all groups)"),
    set::word("listRow.collapseTip", "Collapse (Alt-click: all groups)"),
    set::word("listRow.more", "More ({row})"),
};

// The record's labels in table order.
template <class S, class F>
void each_label(S& s, F&& f) {
  std::size_t i = 0;
  // S is deduced as const when at() passes *this, so one list serves both writing and reading. It
  // must name exactly COUNT labels, because i indexes the table with no bounds check.
  for (auto* l : {&s.no_findings,   &s.clipped,      &s.thumb_none,     &s.thumb_small,   &s.thumb_medium,
                  &s.thumb_large,   &s.toggle_visibility, &s.toggle_lock, &s.label_none,  &s.label_red,
                  &s.label_orange,  &s.label_yellow, &s.label_green,    &s.label_seafoam, &s.label_blue,
                  &s.label_indigo,  &s.label_magenta, &s.label_fuchsia, &s.label_violet,  &s.label_gray,
                  &s.expand,        &s.collapse,     &s.expand_tip,     &s.collapse_tip,  &s.more}) {
    f(*l, LIST_WORDS[i++]);
  }
}

}  // namespace words_local
using namespace words_local;

ListWords ListWords::english() {
  ListWords out;
  each_label(out, [](Label& l, const tovrin_i18n::words::Word& w) { l = Label::text(w.english); });
  return out;
}

ListWords ListWords::localized_in(ListWords english, const tovrin_i18n::words::Words& words) {
  // Each label taken over from `english` is overwritten below; the table entry, not this record,
  // gives label_in the English wording.
  ListWords out = std::move(english);
  // A translation whose placeholders differ from the English text's comes back as the English text.
  each_label(out, [&](Label& l, const tovrin_i18n::words::Word& w) { l = set::label_in(words, w); });
  out.generation = words.generation();
  return out;
}

const Label& ListWords::at(std::size_t i) const {
  // An index past the end gives no_findings: at(25) visits all 25 labels, matches none and keeps
  // this starting value.
  const Label* found = &no_findings;
  std::size_t n = 0;
  each_label(*this, [&](const Label& l, const tovrin_i18n::words::Word&) {
    if (n++ == i) found = &l;
  });
  return *found;
}

// Out of range this gives an empty view, where at() gives a label.
std::string_view ListWords::key_at(std::size_t i) { return i < COUNT ? LIST_WORDS[i].id : std::string_view{}; }

}  // namespace tovrin_ui_widgets::list::words

namespace tovrin_ui_widgets::list::row::show {

using namespace tovrin_ui_contract::widget;

std::string named(std::string_view templ, std::string_view name) {
  return tovrin_i18n::message::fill(templ, {{"row", name}}, true, false);
}

std::string named(const Label& templ, const tovrin_i18n::words::Words& words, std::string_view name) {
  return named(templ.text(words), name);
}

}  // namespace tovrin_ui_widgets::list::row::show
