/*
 * Exercises the I18n service from creation to lookup: which locales it accepts, how find and trn
 * fall back, how a tag or the system's preferences select a language, and what is made or logged
 * on first use. Helpers fix the region and the preferred languages, so results do not depend on
 * the machine. Tests address locales by index; English and the pseudo locale come first, which
 * puts the first accepted source at index 2.
 */
#include <gtest/gtest.h>
#include <tovrin_test_support/log_capture.hpp>
#include <tovrin_i18n/i18n.hpp>
#include <tovrin_log/log.hpp>

#include <fstream>
#include <sstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>
#include "tovrin_test_support/test_support.hpp"

namespace service_test {

namespace {

using namespace tovrin_i18n;

const std::string LRI = "\u2066";
const std::string PDI = "\u2069";

// Binary mode keeps the line endings as stored. A file that cannot be opened gives an empty string
// and no error here, so a wrong path shows up later as missing translations.
std::string fixture(const std::string& name) {
  std::ifstream in{tovrin_test_support::test_path("test_dir").string() + "/tests/catalogs/" + name, std::ios::binary};
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The catalogs outlive every service, as the program's embedded texts do.
const std::string& JA = *new std::string(fixture("ja.tsv"));
const std::string& AR = *new std::string(fixture("ar.tsv"));
const std::string& DE = *new std::string(fixture("de.tsv"));
const std::string& RU = *new std::string(fixture("ru.tsv"));

I18n::Options us_options(std::vector<std::string> preferred = {}) {
  I18n::Options options;
  // The list is captured by copy, because the service may call this function after us_options has
  // returned.
  options.preferred_languages = [preferred] { return preferred; };
  options.region = region::Region::from_tag("en-US");
  return options;
}

// Keeps the service together with the warnings from its creation, so tests can look at both.
struct Service {
  std::shared_ptr<I18n> i18n;
  std::vector<std::string> warnings;
  Lang lang(std::string_view tag) const {
    for (Lang i = 0; i < i18n->locales().size(); ++i) {
      if (i18n->locales()[i]->tag == tag) return i;
    }
    // An index beyond any locale used here. An unknown tag thus acts as an invalid language, which
    // trn answers in English; the xx-unknown row relies on this.
    return 999;
  }
};

Service make(std::vector<LocaleSource> sources, std::vector<std::string_view> matchable,
             std::vector<std::string> preferred = {}) {
  auto created = I18n::create(sources, matchable, us_options(std::move(preferred)));
  return {created.service, created.warnings};
}

// Arabic is loaded but left out of the matchable tags. It can be used by index, yet a request for
// ar-EG must not select it.
Service standard() {
  return make({{"ja", JA, ""}, {"ar", AR, ""}, {"de", DE, ""}, {"ru", RU, ""}}, {"ja", "de", "ru"});
}

// Tags are compared in lower case, so EN collides with the built-in English and JA with the
// earlier ja. The first catalog is kept, which the check of common confirms. A locale without
// plural rules is still accepted, with a single form and English plurals.
TEST(Service, ReservedDuplicateAndUnknownTags) {
  auto s = make({{"EN", "", ""}, {"Pseudo", "", ""}, {"ja", JA, ""}, {"JA", "", ""}, {"xx", "", ""}}, {});
  EXPECT_EQ(s.warnings, (std::vector<std::string>{"en: reserved or embedded twice; skipped",
                                                  "pseudo: reserved or embedded twice; skipped",
                                                  "ja: reserved or embedded twice; skipped",
                                                  "xx: no plural rules; plurals show in English"}));
  ASSERT_EQ(s.i18n->locales().size(), 4u);
  EXPECT_EQ(s.i18n->locales()[2]->tag, "ja");
  EXPECT_EQ(s.i18n->locales()[2]->common, JA);
  EXPECT_EQ(s.i18n->locales()[3]->plural_count, 1u);
  EXPECT_EQ(s.i18n->trn(3, 2, "{n} style", "{n} styles"), "2 styles");
}

// The count is the number of forms that a plural row must supply. Russian needs three, since whole
// numbers never reach its fourth category.
TEST(Service, PluralCountsFollowTheRules) {
  auto s = standard();
  EXPECT_TRUE(s.warnings.empty());
  EXPECT_EQ(s.i18n->locales()[s.lang("ja")]->plural_count, 1u);
  EXPECT_EQ(s.i18n->locales()[s.lang("ar")]->plural_count, 6u);
  EXPECT_EQ(s.i18n->locales()[s.lang("ru")]->plural_count, 3u);
}

// A fallback list starts with the locale itself and may add the parent found by dropping the
// region. The script is never dropped: zh-hant-tw falls back to zh-hant, but zh-hant does not go
// on to zh. English has an empty list.
TEST(Service, FallbackToTheRegionlessParentOnly) {
  static const std::string PT = "\tCancel\tCancelar\n\tClose\tFechar\n";
  static const std::string PT_BR = "\tCancel\tCancelar (BR)\n";
  auto s = make({{"pt", PT, ""}, {"pt-BR", PT_BR, ""}, {"zh", "", ""}, {"zh-Hant", "", ""}, {"zh-Hant-TW", "", ""}},
                {});
  const auto& locales = s.i18n->locales();
  EXPECT_EQ(locales[s.lang("pt-br")]->fallbacks, (std::vector<Lang>{s.lang("pt-br"), s.lang("pt")}));
  EXPECT_EQ(locales[s.lang("zh-hant-tw")]->fallbacks, (std::vector<Lang>{s.lang("zh-hant-tw"), s.lang("zh-hant")}));
  EXPECT_EQ(locales[s.lang("zh-hant")]->fallbacks, (std::vector<Lang>{s.lang("zh-hant")}));
  EXPECT_TRUE(locales[ENGLISH]->fallbacks.empty());
  EXPECT_EQ(s.i18n->find(s.lang("pt-br"), {Key{"", "Cancel"}}), "Cancelar (BR)");
  EXPECT_EQ(s.i18n->find(s.lang("pt-br"), {Key{"", "Close"}}), "Fechar");

  auto alone = make({{"pt-BR", PT_BR, ""}}, {});
  // With no pt loaded, the lookup ends empty and does not supply the English text itself.
  EXPECT_EQ(alone.i18n->find(2, {Key{"", "Close"}}), std::nullopt);
}

// The first key exists just in de and the second just in de-AT. Getting the Austrian text proves
// that the search tries all keys in one locale before moving to the parent. Searching key by key
// would return "Abbrechen".
TEST(Service, FindTriesEveryKeyInALocaleBeforeItsParent) {
  static const std::string DE_ = "\tCancel\tAbbrechen\n";
  static const std::string DE_AT = "@id\tcommon.cancel\tAbbrechen (AT)\n";
  auto s = make({{"de", DE_, ""}, {"de-AT", DE_AT, ""}}, {});
  Lang at = s.lang("de-at");
  EXPECT_EQ(s.i18n->find(at, {Key{"", "Cancel"}, Key{"@id", "common.cancel"}}), "Abbrechen (AT)");
  for (Lang none : {ENGLISH, PSEUDO, Lang{99}}) EXPECT_EQ(s.i18n->find(none, {Key{"", "Cancel"}}), std::nullopt);
}

// {n} is replaced by the number as the en-US region writes it, hence the commas in 1,234,567. The
// form follows the language's rules: Russian 11 takes the many form although it ends in 1, and
// Japanese has one form for every count.
TEST(Service, CountedWords) {
  auto s = standard();
  struct Case {
    std::string_view tag;
    std::uint64_t n;
    std::string want;
  } cases[] = {
      {"en", 1, "1 style"},
      {"en", 0, "0 styles"},
      {"en", 2, "2 styles"},
      {"en", 1234567, "1,234,567 styles"},
      {"de", 1, "1 Stil"},
      {"de", 3, "3 Stile"},
      {"ru", 1, "1 стиль"},
      {"ru", 3, "3 стиля"},
      {"ru", 11, "11 стилей"},
      {"ja", 1, "1 スタイル"},
      {"ja", 12, "12 スタイル"},
      {"xx-unknown", 2, "2 styles"},
  };
  for (const auto& c : cases) {
    Lang lang = c.tag == "en" ? ENGLISH : s.lang(c.tag);
    EXPECT_EQ(s.i18n->trn(lang, c.n, "{n} style", "{n} styles"), c.want) << c.tag << " " << c.n;
  }
  // Arabic text keeps the number isolated; the Arabic region writes its own digits.
  std::string arabic = s.i18n->trn(s.lang("ar"), 2, "{n} style", "{n} styles");
  EXPECT_EQ(arabic, LRI + "2" + PDI + " نمطان");
  EXPECT_EQ(s.i18n->trn(PSEUDO, 2, "{n} style", "{n} styles"), "\u27E62 styles\u27E7");
}

// A refused row is refused as a whole. Ukrainian has no parent here, so even count 1, for which
// the short row has a form, is answered in English.
TEST(Service, MissingPluralRowGoesToTheParentThenEnglish) {
  // ru-UA's row has too few forms and is refused when read; its parent's row answers.
  static const std::string RU_SHORT = "@plural\t{n} style|{n} styles\t{n} стиль|{n} стиля\n";
  auto s = make({{"ru", RU, ""}, {"ru-UA", RU_SHORT, ""}, {"uk", RU_SHORT, ""}}, {});
  EXPECT_EQ(s.i18n->trn(s.lang("ru-ua"), 5, "{n} style", "{n} styles"), "5 стилей");
  EXPECT_EQ(s.i18n->trn(s.lang("uk"), 5, "{n} style", "{n} styles"), "5 styles");
  EXPECT_EQ(s.i18n->trn(s.lang("uk"), 1, "{n} style", "{n} styles"), "1 style");
  EXPECT_EQ(s.i18n->trn(Lang{99}, 1, "{n} style", "{n} styles"), "1 style");
}

TEST(Service, MarkStoresPseudoTexts) {
  auto s = standard();
  std::string_view first = s.i18n->mark("Cancel");
  EXPECT_EQ(first, "\u27E6Cancel\u27E7");
  // Comparing the data pointers shows that the second call returns the stored text and not an
  // equal new one. Each line of a text gets its own pair of brackets, and an empty text still gets
  // one.
  EXPECT_EQ(s.i18n->mark("Cancel").data(), first.data());
  EXPECT_EQ(s.i18n->mark("a\nb\nc"), "\u27E6a\u27E7\n\u27E6b\u27E7\n\u27E6c\u27E7");
  EXPECT_EQ(s.i18n->mark(""), "\u27E6\u27E7");
}

// The tag is trimmed and may carry a region or codeset. C and POSIX count as English. Languages
// that are loaded but not matchable, the pseudo locale, and empty or overlong tags give no match.
TEST(Service, MatchTag) {
  auto s = standard();
  struct Case {
    std::string tag;
    std::optional<Lang> want;
  } cases[] = {
      {"  ja-JP  ", s.lang("ja")}, {"ar-EG", std::nullopt},  {"C", ENGLISH},         {"POSIX", ENGLISH},
      {"pseudo", std::nullopt},    {"EN_us.UTF-8", ENGLISH}, {"de_AT.UTF-8", s.lang("de")},
      {"", std::nullopt},          {"ru", s.lang("ru")},     {std::string(129, 'a'), std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(s.i18n->match_tag(c.tag), c.want) << c.tag;
}

// ar-EG is preferred first but Arabic is not matchable here, so the search moves on to ja-JP. When
// no preference matches, the result is English.
TEST(Service, SystemLanguageIsTheFirstMatchingPreference) {
  auto s = make({{"ja", JA, ""}, {"ar", AR, ""}}, {"ja"}, {"ar-EG", "ja-JP", "en-US"});
  EXPECT_EQ(s.i18n->system_lang(), s.lang("ja"));
  auto none = make({{"ja", JA, ""}}, {"ja"}, {"fr", "nb"});
  EXPECT_EQ(none.i18n->system_lang(), ENGLISH);
}

TEST(Service, FormatsAreMadeOnceAndShared) {
  auto s = standard();
  std::vector<std::shared_ptr<const format::Format>> seen(4);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < seen.size(); ++i) threads.emplace_back([&, i] { seen[i] = s.i18n->format(); });
  for (auto& t : threads) t.join();
  // Equality of shared_ptr compares addresses, so this requires one Format object for all threads,
  // not merely equal ones.
  for (const auto& f : seen) EXPECT_EQ(f, seen[0]);
  EXPECT_EQ(s.i18n->dates(), s.i18n->dates());
  EXPECT_EQ(s.i18n->dates()->tag, "en-US");
}

TEST(Service, CatalogProblemsAreLoggedOnceOnFirstUse) {
  static const std::string BAD = "\tCancel\n\tOK\tOK\n";
  // Held in an optional so that the capture can be ended by reset before the assertion runs. The
  // lines are copied out first.
  std::optional<tovrin_test_support::LogCapture> log{std::in_place};
  auto s = make({{"de", BAD, ""}}, {});
  EXPECT_TRUE(log->lines().empty());  // nothing is read at creation
  // The first lookup reads the catalog and logs the bad row, whose line has an empty context and a
  // key but no translation. The second lookup must add no further line.
  s.i18n->find(2, {Key{"", "OK"}});
  s.i18n->find(2, {Key{"", "OK"}});
  const auto lines = log->texts(" ");
  log.reset();
  EXPECT_EQ(lines,
            (std::vector<std::string>{"tovrin_i18n translation catalog: de/common: line 1: 2 columns; expected 3; row skipped"}));
}

}  // namespace

}  // namespace service_test
