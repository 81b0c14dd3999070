/*
 * Supplies the header cell tip, either as the English constant with generation 0 or as looked up
 * in a catalogue and stamped with that catalogue's generation.
 */
#include "runtime/word_sets/header.hpp"

#include "tovrin_ui_contract/runtime/word_sets/set.hpp"

namespace tovrin_ui_contract::runtime::words::header {

namespace {
constexpr auto HEADER_TIP =
    set::word("table.headerTip", "Click to sort, drag to move the column. Drag its edge to resize it.");
}  // namespace

HeaderWords HeaderWords::english() { return HeaderWords{env::label::Label::text(HEADER_TIP.english), 0}; }

HeaderWords HeaderWords::localized_in(HeaderWords /*english*/, const tovrin_i18n::words::Words& words) {
  return HeaderWords{set::label_in(words, HEADER_TIP), words.generation()};
}

}  // namespace tovrin_ui_contract::runtime::words::header
