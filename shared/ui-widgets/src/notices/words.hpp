#pragma once
// The notice library's word set: the dismiss button's name and the template of the hidden detail
// lines' count, and the texts that report on saving an app's preferences (no notice step reads
// those; they live here with their keys and English defaults).

#include <array>
#include <cstdint>
#include <string>

#include <tovrin_i18n/words.hpp>

#include <tovrin_ui_contract/widget.hpp>

namespace tovrin_ui_widgets::notices::words {

using namespace tovrin_ui_contract::widget;

using tovrin_i18n::words::Word;

struct NoticeWords {
  Label dismiss;
  Label app_fallback;
  Label saved;
  Label cant_save_title;
  Label reset_title;
  std::string more;           // "{n}"
  std::string save_failed;    // "{error}"
  std::string cant_save_body; // "{app}"
  std::string reset_body;     // "{app}", "{paths}"
  std::string moved_aside;    // "{path}"
  std::string read_only;      // "{reason}"
  std::uint64_t generation = 0;

  static NoticeWords english();
  static NoticeWords localized_in(NoticeWords english, const tovrin_i18n::words::Words& words);
};

// The eleven words in field order, with their keys and English defaults.
const std::array<Word, 11>& notice_words();

}  // namespace tovrin_ui_widgets::notices::words
