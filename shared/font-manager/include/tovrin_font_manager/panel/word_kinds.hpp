#pragma once
// The kinds of word in the font manager's word sets: labels for plain words, owned strings for
// templates, and counted words that keep the handle whose language picks their form.

#include <cstdint>
#include <string>
#include <string_view>
#include <tovrin_i18n/words.hpp>
#include <tovrin_ui_contract/widget.hpp>

namespace tovrin_font_manager::panel::word_kinds {

using namespace tovrin_ui_contract::widget;

struct Counted {
  tovrin_i18n::words::CountedWord word;
  // A clone, so its set memo is its own; in English sets an English-only handle.
  tovrin_i18n::words::Words words;

  // `written_n` is used only where the handle has no plural rule of its own.
  std::string text(std::uint64_t n, std::string_view written_n) const { return words.counted(word, n, written_n); }
};

}  // namespace tovrin_font_manager::panel::word_kinds
