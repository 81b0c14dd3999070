/*
 * Keeps the key and English default of each notice text in one table and fills a NoticeWords from
 * it, in English or from a translation. Two pointer arrays reach the fields, labels first and
 * templates second, and position alone ties a field to its table entry. Labels use entries 0 to 4
 * and templates 5 to 10, so the table and both arrays must be changed together.
 */
#include "notices/words.hpp"

#include <utility>

namespace tovrin_ui_widgets::notices::words {

namespace {

namespace set = tovrin_ui_contract::widget::word_set;

constexpr std::array<Word, 11> WORDS{
    set::word("notice.dismiss", "Dismiss"),
    set::word("settingsNotices.appFallback", "The app"),
    set::word("settingsNotices.saved", "Preferences saved"),
    set::word("settingsNotices.cantSaveTitle", "Preferences can't be saved"),
    set::word("settingsNotices.resetTitle", "Some preferences were reset"),
    set::word("notice.more", "\u2026and {n} more"),
    set::word("settingsNotices.saveFailed", "Couldn't save preferences: {error}. Retrying\u2026"),
    set::word("settingsNotices.cantSaveBody",
              "{app} keeps retrying; until a save succeeds, preference changes are lost when it closes."),
    set::word("settingsNotices.resetBody",
              "The preferences file held values {app} can't read for {paths}. Those settings are back to their "
              "defaults; the rest of your preferences loaded."),
    set::word("settingsNotices.movedAside", "Preferences were reset; the unreadable file was kept as {path}."),
    set::word("settingsNotices.readOnly", "Preferences won't be saved: {reason}"),
};

std::array<Label*, 5> labels(NoticeWords& w) {
  return {&w.dismiss, &w.app_fallback, &w.saved, &w.cant_save_title, &w.reset_title};
}
std::array<std::string*, 6> templates(NoticeWords& w) {
  return {&w.more, &w.save_failed, &w.cant_save_body, &w.reset_body, &w.moved_aside, &w.read_only};
}

}  // namespace

const std::array<Word, 11>& notice_words() { return WORDS; }

NoticeWords NoticeWords::english() {
  NoticeWords out;
  const auto ls = labels(out);
  for (std::size_t i = 0; i < ls.size(); ++i) *ls[i] = Label::text(WORDS[i].english);
  const auto ts = templates(out);
  // Templates start right after the labels: index 2 reads entry 5 + 2 = 7, the body for failed
  // saving.
  for (std::size_t i = 0; i < ts.size(); ++i) *ts[i] = std::string(WORDS[ls.size() + i].english);
  return out;
}

NoticeWords NoticeWords::localized_in(NoticeWords english, const tovrin_i18n::words::Words& words) {
  // The move comes before the pointer arrays are taken, so that they point into the object being
  // returned.
  NoticeWords out = std::move(english);
  const auto ls = labels(out);
  const auto ts = templates(out);
  // The notice's own two texts first, then the preference texts in table order.
  out.dismiss = set::label_in(words, WORDS[0]);
  // Entry 5 is the first template. With both first entries done here, the loops below start at 1.
  out.more = set::template_in(words, WORDS[5]);
  for (std::size_t i = 1; i < ls.size(); ++i) *ls[i] = set::label_in(words, WORDS[i]);
  for (std::size_t i = 1; i < ts.size(); ++i) *ts[i] = set::template_in(words, WORDS[ls.size() + i]);
  // Records which generation of the translations these texts were made from; english() leaves it
  // at 0.
  out.generation = words.generation();
  return out;
}

}  // namespace tovrin_ui_widgets::notices::words
