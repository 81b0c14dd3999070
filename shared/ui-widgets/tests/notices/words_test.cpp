// The notice words: keys and English defaults to the byte, a catalog's translations, a "more"
// translation that drops its placeholder, and one shared record per word handle.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <tovrin_i18n/i18n.hpp>
#include <tovrin_i18n/words.hpp>

#include "notices/words.hpp"

namespace notice_words_test {
namespace {

using tovrin_ui_widgets::notices::words::Label;
using tovrin_ui_widgets::notices::words::NoticeWords;

std::shared_ptr<const tovrin_i18n::I18n> catalog() {
  // The first literal is split after \x9F because the e that follows is itself a hex digit and
  // would be read as part of the escape. Three keys are translated here, one of them without its
  // placeholder; the remaining words have to fall back to English.
  static const std::string DE =
      "@id\tnotice.dismiss\tSchlie\xC3\x9F" "en\n"
      "@id\tnotice.more\t\xE2\x80\xA6und weitere\n"  // without "{n}": never used
      "@id\tsettingsNotices.readOnly\tEinstellungen werden nicht gesichert: {reason}\n";
  static const std::vector<tovrin_i18n::LocaleSource> SOURCES{{"de", DE, ""}};
  // Built on the first call and shared by later ones. The statics above are initialised before it,
  // in the order written, as creating the service reads them.
  static const auto SERVICE = [] {
    tovrin_i18n::I18n::Options options;
    options.preferred_languages = [] { return std::vector<std::string>{}; };
    options.region = tovrin_i18n::region::Region::from_tag("de-DE");
    return std::shared_ptr<const tovrin_i18n::I18n>(
        tovrin_i18n::I18n::create(SOURCES, std::vector<std::string_view>{}, options).service);
  }();
  return SERVICE;
}

// The view points into the label or the text it shares, so the label has to outlive it. A label of
// any other form gives "<empty>", which cannot be mistaken for a word with empty text.
std::string_view view(const Label& l) {
  if (const auto* s = std::get_if<Label::Static>(&l.variant())) return s->text;
  if (const auto* s = std::get_if<Label::Shared>(&l.variant())) return *s->text;
  return "<empty>";
}

TEST(NoticeWords, KeysAndEnglishDefaultsHaveTheirExactBytes) {
  const auto& words = tovrin_ui_widgets::notices::words::notice_words();
  const std::size_t key_bytes[] = {14, 27, 21, 29, 26, 11, 26, 28, 25, 26, 24};
  // Sizes are bytes, not characters. The English text for notice.more has 12 ASCII characters and
  // one ellipsis of three bytes, hence 15.
  const std::size_t english_bytes[] = {7, 7, 17, 26, 27, 15, 47, 88, 142, 63, 36};
  // Has to hold before the loop, which uses the same index for both arrays of eleven sizes.
  ASSERT_EQ(words.size(), 11U);
  for (std::size_t i = 0; i < words.size(); ++i) {
    EXPECT_EQ(words[i].id.size(), key_bytes[i]) << words[i].id;
    EXPECT_EQ(words[i].english.size(), english_bytes[i]) << words[i].id;
  }

  const NoticeWords en = NoticeWords::english();
  EXPECT_EQ(view(en.dismiss), "Dismiss");
  EXPECT_TRUE(std::holds_alternative<Label::Static>(en.dismiss.variant()));
  EXPECT_EQ(view(en.cant_save_title), "Preferences can't be saved");
  EXPECT_EQ(en.more, "\xE2\x80\xA6" "and {n} more");
  EXPECT_EQ(en.save_failed, "Couldn't save preferences: {error}. Retrying\xE2\x80\xA6");
  EXPECT_EQ(en.read_only, "Preferences won't be saved: {reason}");
  // Generation 0 belongs to the built-in English record; one made from a catalog is expected to
  // have another number.
  EXPECT_EQ(en.generation, 0U);
}

TEST(NoticeWords, ALanguageTranslatesWhatItHasAndKeepsEnglishForTheRest) {
  const auto de = std::make_shared<const tovrin_i18n::words::Words>(tovrin_i18n::words::Words::from_i18n(catalog(), 2));
  const auto record = de->set<NoticeWords>();
  EXPECT_EQ(view(record->dismiss), "Schlie\xC3\x9F" "en");
  // The variant tells where a word came from: Shared for a translation, Static for English text
  // that was kept, as with saved below.
  EXPECT_TRUE(std::holds_alternative<Label::Shared>(record->dismiss.variant()));
  EXPECT_EQ(record->more, "\xE2\x80\xA6" "and {n} more") << "a translation without {n} is not used";
  EXPECT_EQ(record->read_only, "Einstellungen werden nicht gesichert: {reason}");
  EXPECT_EQ(view(record->saved), "Preferences saved");
  EXPECT_TRUE(std::holds_alternative<Label::Static>(record->saved.variant()));
  EXPECT_EQ(record->generation, de->generation());
  EXPECT_NE(record->generation, 0U);
  // Compares addresses, not contents: asking the same handle again must give the same record, not
  // an equal one.
  EXPECT_EQ(de->set<NoticeWords>().get(), record.get()) << "one shared record per handle";

  // A language with none of the keys shows every English text exactly.
  const tovrin_i18n::words::Words english;
  const auto plain = english.set<NoticeWords>();
  const NoticeWords en = NoticeWords::english();
  EXPECT_EQ(view(plain->dismiss), view(en.dismiss));
  EXPECT_EQ(plain->more, en.more);
  EXPECT_EQ(plain->reset_body, en.reset_body);
}

}  // namespace
}  // namespace notice_words_test
