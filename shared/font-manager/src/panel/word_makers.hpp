#pragma once
// Makes each kind of word, in English or in a handle's language, so that a word set lists its
// words once for both.

#include <string>
#include <string_view>

#include "tovrin_font_manager/panel/word_kinds.hpp"

namespace tovrin_font_manager::panel::word_makers {

using tovrin_i18n::words::Word;
using tovrin_i18n::words::Words;
using word_kinds::Counted;
using word_kinds::Label;

struct English {
  Label label(const Word& w) const { return Label::text(w.english); }
  std::string text(const Word& w) const { return std::string{w.english}; }
  Counted counted(const Word& w, std::string_view one) const { return {{w, one}, Words{}}; }
};

struct Localized {
  const Words& words;

  // The handle's memo shares one allocation per translated word.
  Label label(const Word& w) const {
    if (auto shared = words.translated_label(w)) return Label::shared(std::move(shared));
    return Label::text(w.english);
  }
  std::string text(const Word& w) const { return std::string{words.get(w).view()}; }
  Counted counted(const Word& w, std::string_view one) const { return {{w, one}, words}; }
};

}  // namespace tovrin_font_manager::panel::word_makers
