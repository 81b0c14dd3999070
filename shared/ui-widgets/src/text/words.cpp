/*
 * Fills the record of field words by walking two parallel arrays with one index: a table of keys
 * with English text, and pointers to the record's members. The English record is built from the
 * tables alone; the localized one starts from a given record and overwrites each word through the
 * handle.
 */
#include "text/words.hpp"

#include <array>
#include <utility>

namespace tovrin_ui_widgets::text::words {

namespace words_local {

namespace set = tovrin_ui_contract::widget::word_set;
using tovrin_i18n::words::Word;

// Row i is written through pointer i of labels(), so reordering one without the other still
// compiles but puts, say, "Clear" in presets.
constexpr std::array<Word, 5> LABELS{
    set::word("textField.clear", "Clear"),  set::word("textField.presets", "Presets"),
    set::word("textField.automatic", "Auto"), set::word("textField.slider", "Slider"),
    set::word("textField.mixed", "Mixed"),
};
constexpr std::array<Word, 4> TEMPLATES{
    set::word("textField.rangeInteger", "An integer between {low} and {high} is required. Closest value inserted."),
    set::word("textField.rangeValue", "A value between {low} and {high} is required. Closest value inserted."),
    set::word("textField.rangeNumber", "A number between {low} and {high} is required. Closest value inserted."),
    set::word("textField.rangeEnd", "{n} {unit}"),
};

// The pointers aim into w itself and hold only while that record lives.
std::array<Label*, 5> labels(TextWords& w) { return {&w.clear, &w.presets, &w.automatic, &w.slider, &w.mixed}; }
std::array<std::string*, 4> templates(TextWords& w) {
  return {&w.range_integer, &w.range_value, &w.range_number, &w.range_end};
}

}  // namespace words_local
using namespace words_local;

TextWords TextWords::english() {
  TextWords out;
  const auto ls = labels(out);
  for (std::size_t i = 0; i < ls.size(); ++i) *ls[i] = Label::text(LABELS[i].english);
  const auto ts = templates(out);
  for (std::size_t i = 0; i < ts.size(); ++i) *ts[i] = std::string(TEMPLATES[i].english);
  return out;
}

TextWords TextWords::localized_in(TextWords english, const tovrin_i18n::words::Words& words) {
  TextWords out = std::move(english);
  // Taken after the move, so the writes land in out, not in the moved-from argument.
  const auto ls = labels(out);
  for (std::size_t i = 0; i < ls.size(); ++i) *ls[i] = set::label_in(words, LABELS[i]);
  const auto ts = templates(out);
  for (std::size_t i = 0; i < ts.size(); ++i) *ts[i] = set::template_in(words, TEMPLATES[i]);
  // Without this the set would keep the incoming record's generation, 0 for one from english().
  out.generation = words.generation();
  return out;
}

}  // namespace tovrin_ui_widgets::text::words
