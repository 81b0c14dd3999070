/*
 * Holds the fixed words of the pickers, as a table of ids with English texts and a list of the
 * label fields they fill. Table and list are matched purely by position, and building the words,
 * translating them and looking them up by index all go through that order. A new word therefore
 * needs an entry at the same place in both, and a COUNT that agrees.
 */
#include "tovrin_ui_widgets/pickers/words.hpp"

#include <array>
#include <utility>

namespace tovrin_ui_widgets::pickers::words {

namespace picker_words_local {

namespace set = tovrin_ui_contract::widget::word_set;

// The array's size is COUNT, so an entry too many does not compile. Two entries swapped here
// without the same swap in each_label do compile, and put the wrong words on both labels.
constexpr std::array<tovrin_i18n::words::Word, PickerWords::COUNT> PICKER_WORDS{
    set::word("select.mixed", "Mixed"),
    set::word("select.search", "Search"),
    set::word("select.noMatches", "No matches"),
    set::word("select.headerMenu", "More options"),
    set::word("comboBox.options", "Options"),
    set::word("treePicker.placeholder", "Choose\u2026"),
    set::word("datePicker.pick", "Pick a date"),
    set::word("datePicker.year", "Year"),
    set::word("datePicker.month", "Month"),
    set::word("datePicker.day", "Day"),
    set::word("datePicker.previous", "Previous"),
    set::word("datePicker.next", "Next"),
    set::word("datePicker.today", "Today"),
    set::word("datePicker.clear", "Clear"),
    set::word("datePicker.precision", "Pick by"),
    set::word("iconPicker.search", "Search icons"),
    set::word("iconPicker.all", "All"),
    set::word("iconPicker.noMatch", "No icons match your search."),
    set::word("referencePoint.topLeft", "Top left"),
    set::word("referencePoint.top", "Top"),
    set::word("referencePoint.topRight", "Top right"),
    set::word("referencePoint.left", "Left"),
    set::word("referencePoint.center", "Center"),
    set::word("referencePoint.right", "Right"),
    set::word("referencePoint.bottomLeft", "Bottom left"),
    set::word("referencePoint.bottom", "Bottom"),
    set::word("referencePoint.bottomRight", "Bottom right"),
};

// S may be const or not, so one list serves both filling the labels and reading them. The first
// field, select_mixed, gets entry 0, "select.mixed"; the last, reference_point_bottom_right, gets
// entry 26.
template <class S, class F>
void each_label(S& s, F&& f) {
  std::size_t i = 0;
  for (auto* l : {&s.select_mixed,
                  &s.select_search,
                  &s.select_no_matches,
                  &s.select_header_menu,
                  &s.combo_box_options,
                  &s.tree_picker_placeholder,
                  &s.date_picker_pick,
                  &s.date_picker_year,
                  &s.date_picker_month,
                  &s.date_picker_day,
                  &s.date_picker_previous,
                  &s.date_picker_next,
                  &s.date_picker_today,
                  &s.date_picker_clear,
                  &s.date_picker_precision,
                  &s.icon_picker_search,
                  &s.icon_picker_all,
                  &s.icon_picker_no_match,
                  &s.reference_point_top_left,
                  &s.reference_point_top,
                  &s.reference_point_top_right,
                  &s.reference_point_left,
                  &s.reference_point_center,
                  &s.reference_point_right,
                  &s.reference_point_bottom_left,
                  &s.reference_point_bottom,
                  &s.reference_point_bottom_right}) {
    f(*l, PICKER_WORDS[i++]);
  }
}

}  // namespace picker_words_local
using namespace picker_words_local;

PickerWords PickerWords::english() {
  PickerWords out;
  each_label(out, [](Label& l, const tovrin_i18n::words::Word& w) { l = Label::text(w.english); });
  return out;
}

// Each listed label is replaced, so the set passed in supplies only what the list does not cover.
// The generation is copied from the same words as the labels and tells which state of them this
// set was made from.
PickerWords PickerWords::localized_in(PickerWords english, const tovrin_i18n::words::Words& words) {
  PickerWords out = std::move(english);
  each_label(out, [&](Label& l, const tovrin_i18n::words::Word& w) { l = set::label_in(words, w); });
  out.generation = words.generation();
  return out;
}

const Label& PickerWords::at(std::size_t i) const {
  // Starting from the first label means that an index past the end gives select_mixed and not an
  // invalid reference. The walk visits every label and keeps the one whose count equals i, so
  // at(3) is select_header_menu.
  const Label* found = &select_mixed;
  std::size_t n = 0;
  each_label(*this, [&](const Label& l, const tovrin_i18n::words::Word&) {
    if (n++ == i) found = &l;
  });
  return *found;
}

// Uses the same numbering as at, but an index past the end gives an empty key here, where at falls
// back to the first label.
std::string_view PickerWords::key_at(std::size_t i) { return i < COUNT ? PICKER_WORDS[i].id : std::string_view{}; }

}  // namespace tovrin_ui_widgets::pickers::words
