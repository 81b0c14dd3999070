/*
 * Fills the key names and the hold template of the display word set, in English or from a loaded
 * set of words. Both factories walk `KEY_WORDS` and the pointers from `key_fields` in step, so a
 * name reaches its field by position alone.
 */
#include "display/words.hpp"

#include <array>

namespace tovrin_ui_widgets::display::words {

namespace {

namespace set = tovrin_ui_contract::widget::word_set;
using tovrin_i18n::words::Word;

// The order must match `key_fields`. Swapping two entries in just one of the lists still compiles,
// but puts the text for Up on Down.
constexpr std::array<Word, 15> KEY_WORDS{
    set::word("kbd.up", "Up"),
    set::word("kbd.down", "Down"),
    set::word("kbd.left", "Left"),
    set::word("kbd.right", "Right"),
    set::word("kbd.pageUp", "Page Up"),
    set::word("kbd.pageDown", "Page Down"),
    set::word("kbd.enter", "Enter"),
    set::word("kbd.escape", "Escape"),
    set::word("kbd.tab", "Tab"),
    set::word("kbd.space", "Space"),
    set::word("kbd.backspace", "Backspace"),
    set::word("kbd.delete", "Delete"),
    set::word("kbd.insert", "Insert"),
    set::word("kbd.home", "Home"),
    set::word("kbd.end", "End"),
};
constexpr Word HOLD = set::word("kbd.hold", "Hold {chord}");

// The fifteen labels in field order.
std::array<Label*, 15> key_fields(DisplayWords& w) {
  return {&w.up,    &w.down,   &w.left,      &w.right,  &w.page_up, &w.page_down, &w.enter, &w.escape,
          &w.tab,   &w.space,  &w.backspace, &w.delete_, &w.insert, &w.home,      &w.end};
}

}  // namespace

DisplayWords DisplayWords::english() {
  DisplayWords out;
  // The pointers refer to members of `out`, so the loop writes straight into the object being
  // returned.
  const auto fields = key_fields(out);
  for (std::size_t i = 0; i < fields.size(); ++i) *fields[i] = Label::text(KEY_WORDS[i].english);
  out.hold = std::string(HOLD.english);
  return out;
}

DisplayWords DisplayWords::localized_in(DisplayWords english, const tovrin_i18n::words::Words& words) {
  DisplayWords out = std::move(english);
  const auto fields = key_fields(out);
  for (std::size_t i = 0; i < fields.size(); ++i) *fields[i] = set::label_in(words, KEY_WORDS[i]);
  out.hold = set::template_in(words, HOLD);
  // Records which generation of the words these labels came from; the English set keeps 0.
  out.generation = words.generation();
  return out;
}

}  // namespace tovrin_ui_widgets::display::words
