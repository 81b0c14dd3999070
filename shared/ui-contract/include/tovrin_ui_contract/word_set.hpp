#pragma once
// The door of a word set's author: a set's words with their English texts, the labels and
// templates read from the translations, and the framework's common texts (Cancel, OK, Close, ...),
// in the namespace widget.hpp fills.
//
//   constexpr std::array<Word, 2> WORDS{word("my.close", "Close"), word("my.open", "Open")};
//   out.close = label_in(words, WORDS[0]);

#include "tovrin_ui_contract/runtime/word_sets/common.hpp"
#include "tovrin_ui_contract/runtime/word_sets/set.hpp"

namespace tovrin_ui_contract::widget {

using runtime::words::common::CommonWords;
using runtime::words::set::label_in;
using runtime::words::set::template_in;
using runtime::words::set::word;
using runtime::words::set::Word;
using runtime::words::set::Words;

}  // namespace tovrin_ui_contract::widget
