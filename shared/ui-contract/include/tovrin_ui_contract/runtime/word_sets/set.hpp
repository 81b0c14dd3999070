#pragma once
// What every word set of the framework does with one of its texts: a label stays the program's own
// static text while the English default comes back, and becomes shared text for a translation; a
// template comes back as an owned string with its placeholders kept for the caller.

#include <string>

#include <tovrin_i18n/words.hpp>

#include "tovrin_ui_contract/runtime/env/label.hpp"

namespace tovrin_ui_contract::runtime::words::set {

using tovrin_i18n::words::Word;
using tovrin_i18n::words::Words;

// A word with the runtime's empty context.
constexpr Word word(std::string_view key, std::string_view english) { return Word{key, english, {}}; }

env::label::Label label_in(const Words& words, const Word& word);
std::string template_in(const Words& words, const Word& word);

}  // namespace tovrin_ui_contract::runtime::words::set
