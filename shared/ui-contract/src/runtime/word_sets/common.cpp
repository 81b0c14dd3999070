/*
 * Builds the set of shared interface words in two ways: from the English text held in the
 * constants, or by looking the same constants up in a `Words` catalogue. Both builders fill the
 * aggregate by position, so the values have to follow the field order of `CommonWords`: six
 * labels, two template strings, then a generation. The English set carries generation 0, the
 * localized one the generation of the catalogue it was read from.
 */
#include "tovrin_ui_contract/runtime/word_sets/common.hpp"

#include "tovrin_ui_contract/runtime/word_sets/set.hpp"

namespace tovrin_ui_contract::runtime::words::common {

namespace {

using set::word;
constexpr auto CANCEL = word("common.cancel", "Cancel");
constexpr auto OK = word("common.ok", "OK");
constexpr auto CLOSE = word("common.close", "Close");
constexpr auto DONT_SHOW_AGAIN = word("common.dontShowAgain", "Don't show again");
constexpr auto RESET_TO_DEFAULT = word("common.resetToDefault", "Reset to default");
constexpr auto PATH_SEPARATOR = word("common.pathSeparator", " \u203A ");
// Stored as a plain string, not a label, because `{value}` is still unfilled when the set is
// built. `CAPTION` is handled the same way.
constexpr auto RESET_TO_VALUE = word("common.resetToValue", "Reset to default: {value}");
constexpr auto CAPTION = word("common.caption", "{caption}:");

}  // namespace

CommonWords CommonWords::english() {
  using env::label::Label;
  return CommonWords{Label::text(CANCEL.english),
                     Label::text(OK.english),
                     Label::text(CLOSE.english),
                     Label::text(DONT_SHOW_AGAIN.english),
                     Label::text(RESET_TO_DEFAULT.english),
                     Label::text(PATH_SEPARATOR.english),
                     std::string(RESET_TO_VALUE.english),
                     std::string(CAPTION.english),
                     0};
}

CommonWords CommonWords::localized_in(CommonWords /*english*/, const tovrin_i18n::words::Words& words) {
  return CommonWords{set::label_in(words, CANCEL),
                     set::label_in(words, OK),
                     set::label_in(words, CLOSE),
                     set::label_in(words, DONT_SHOW_AGAIN),
                     set::label_in(words, RESET_TO_DEFAULT),
                     set::label_in(words, PATH_SEPARATOR),
                     set::template_in(words, RESET_TO_VALUE),
                     set::template_in(words, CAPTION),
                     words.generation()};
}

}  // namespace tovrin_ui_contract::runtime::words::common
