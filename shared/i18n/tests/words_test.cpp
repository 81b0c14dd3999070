/*
 * Checks how Words finds the translation of an English text, and when it falls back to the
 * English. Most tests build a fresh service over one small German table and take a handle on it;
 * the others use the pseudo-locale or a handle without a service. Captured log lines, generations
 * and pointer comparisons show what is remembered, and what a copied handle shares with its
 * source.
 */
#include <gtest/gtest.h>
#include <tovrin_test_support/log_capture.hpp>
#include <tovrin_i18n/words.hpp>
#include <tovrin_log/log.hpp>

#include <atomic>
#include <optional>
#include <string>
#include <vector>

namespace words_test {

namespace {

using namespace tovrin_i18n;
using words::CountedWord;
using words::Word;
using words::Words;

const std::string PDI = "\u2069";
const std::string LRI = "\u2066";

// The first column is empty for a plain text, a context such as month, or a marker: @id rows are
// keyed by identifier, and @plural rows hold the singular and plural forms split by a bar. Close
// has two different translations, so a result tells which row answered.
const std::string DE_COMMON =
    "\tCancel\tAbbrechen\n"
    "\tSame\tSame\n"
    "@id\tcommon.close\tSchließen\n"
    "\tClose\tZu\n"
    "@id\ttable.headerTip\tSortieren nach {column}\n"
    "@id\ttable.count\t{n} Zeilen\n"
    "@id\tdemo.shown\tGezeigt {n}\n"
    "@id\tdemo.added\tPlus {x} und {extra}\n"
    "@id\tdemo.keep\tBehalte\n"
    "month\tMay\tMai\n"
    "@plural\t{n} style|{n} styles\t{n} Stil|{n} Stile\n";

std::shared_ptr<I18n> service() {
  I18n::Options options;
  // No preferred languages and a fixed region keep the results independent of the machine's
  // settings.
  options.preferred_languages = [] { return std::vector<std::string>{}; };
  options.region = region::Region::from_tag("en-US");
  static const std::vector<LocaleSource> SOURCES{{"de", DE_COMMON, ""}};
  return I18n::create(SOURCES, std::vector<std::string_view>{}, options).service;
}

constexpr Lang DE = 2;

TEST(Words, LookupKeysByIdentifierContextOrText) {
  // Each Word below is identifier, English text, context. An identifier without a row falls back
  // to the text's row, but a context does not fall back to the row without one.
  auto w = Words::from_i18n(service(), DE);
  struct Case {
    Word word;
    std::string want;
  } cases[] = {
      {{"common.close", "Close", ""}, "Schließen"},
      {{"common.unknown", "Close", ""}, "Zu"},
      {{"", "Close", ""}, "Zu"},
      {{"", "May", "month"}, "Mai"},
      {{"", "Cancel", "month"}, "Cancel"},  // a context finds only its own rows
      {{"", "Same", ""}, "Same"},
      {{"", "Missing", ""}, "Missing"},
  };
  for (const auto& c : cases) EXPECT_EQ(w.get(c.word).view(), c.want) << c.word.english;
  // Same has a row, but a translation equal to the English counts as none.
  EXPECT_FALSE(w.get({"", "Same", ""}).translated());
  EXPECT_TRUE(w.get({"", "Cancel", ""}).translated());
}

TEST(Words, PlaceholderGuardRejectsMissingAndAddedPlaceholdersOnce) {
  std::optional<tovrin_test_support::LogCapture> log{std::in_place};
  auto w = Words::from_i18n(service(), DE);
  EXPECT_EQ(w.get({"demo.shown", "Shown {count}", ""}).view(), "Shown {count}");
  EXPECT_EQ(w.get({"demo.shown", "Shown {count}", ""}).view(), "Shown {count}");
  // A new handle on a new service logs nothing more, so the memory of a reported refusal must
  // outlive both.
  EXPECT_EQ(Words::from_i18n(service(), DE).get({"demo.shown", "Shown {count}", ""}).view(), "Shown {count}");
  EXPECT_EQ(w.get({"demo.added", "Added {x}", ""}).view(), "Added {x}");
  // Neither {} nor {a b} is a guarded placeholder, so a translation without them is accepted.
  EXPECT_EQ(w.get({"demo.keep", "Keep {} and {a b}", ""}).view(), "Behalte");
  EXPECT_EQ(w.get({"table.headerTip", "Sort by {column}", ""}).view(), "Sortieren nach {column}");
  const auto lines = log->texts(" ");
  // Ends the capture, which is why the lines are copied out first.
  log.reset();
  EXPECT_EQ(lines, (std::vector<std::string>{"tovrin_i18n::words translation of \"demo.shown\" ignored: "
                                                   "\"Gezeigt {n}\" lacks a placeholder of \"Shown {count}\"",
                                                   "tovrin_i18n::words translation of \"demo.added\" ignored: "
                                                   "\"Plus {x} und {extra}\" adds a placeholder of \"Added {x}\""}));
  // Doubled braces are no escape here: {{c}} still yields c. Names may hold letters beyond ASCII.
  EXPECT_EQ(words::guarded_placeholders("{a} {b_1} {} {x y} {{c}} {ß}"),
            (std::vector<std::string_view>{"a", "b_1", "c", "ß"}));
}

TEST(Words, PseudoLocaleBracketsEverything) {
  auto w = Words::from_i18n(service(), PSEUDO);
  EXPECT_EQ(w.get({"common.cancel", "Cancel", ""}).view(), "\u27E6Cancel\u27E7");
  EXPECT_EQ(w.counted({{"", "{n} styles", ""}, "{n} style"}, 2, "2"), "\u27E62 styles\u27E7");
}

TEST(Words, DefaultHandleSpeaksEnglish) {
  Words w;
  EXPECT_EQ(w.get({"common.close", "Close", ""}).view(), "Close");
  EXPECT_EQ(w.translated_label({"", "Close", ""}), nullptr);
  CountedWord styles{{"", "{n} styles", ""}, "{n} style"};
  EXPECT_EQ(w.counted(styles, 1, "1"), "1 style");
  EXPECT_EQ(w.counted(styles, 0, "0"), "0 styles");
  // Without a service the count only picks the form, and the caller's text stands in for {n}.
  EXPECT_EQ(w.counted(styles, 1, "one"), "one style");
}

TEST(Words, CountedUsesTheServicesNumbersAndRules) {
  auto w = Words::from_i18n(service(), DE);
  CountedWord styles{{"", "{n} styles", ""}, "{n} style"};
  EXPECT_EQ(w.counted(styles, 1, "ignored"), "1 Stil");
  // With a service the number is formatted by the service: the comma follows the en-US region,
  // though the words are German.
  EXPECT_EQ(w.counted(styles, 1200, "ignored"), "1,200 Stile");
}

TEST(Words, TranslatedLabelIsMemoisedAndShared) {
  auto w = Words::from_i18n(service(), DE);
  auto first = w.translated_label({"", "Cancel", ""});
  ASSERT_TRUE(first);
  EXPECT_EQ(*first, "Abbrechen");
  Words copy = w;
  // Compares pointers, not texts: the copy returns the very string the first handle made.
  EXPECT_EQ(copy.translated_label({"", "Cancel", ""}), first);
  EXPECT_EQ(copy.generation(), w.generation());
  EXPECT_EQ(w.translated_label({"", "Same", ""}), nullptr);
  EXPECT_NE(Words::from_i18n(service(), DE).generation(), w.generation());
}

struct DemoWords {
  std::shared_ptr<const std::string> cancel;
  std::shared_ptr<const std::string> close;
  std::uint64_t generation = 0;
  // Runs on across tests, so a test must compare it with an earlier reading.
  static inline std::atomic<int> made{0};

  static DemoWords english() {
    ++made;
    return {std::make_shared<const std::string>("Cancel"), std::make_shared<const std::string>("Close"), 0};
  }
  static DemoWords localized_in(DemoWords set, const Words& words) {
    // The field's English text serves as the lookup key and stays in place, still shared, when
    // there is no translation.
    auto field = [&](std::shared_ptr<const std::string>& text, std::string_view id) {
      auto got = words.get({id, *text, ""});
      if (got.translated()) text = std::make_shared<const std::string>(std::string{got.view()});
    };
    // demo.cancel has no row and is found by its text; common.close is found by identifier, giving
    // Schließen, not Zu.
    field(set.cancel, "demo.cancel");
    field(set.close, "common.close");
    set.generation = words.generation();
    return set;
  }
};
static_assert(words::WordSet<DemoWords>);

TEST(Words, WordSetsAreMadeOncePerHandle) {
  auto w = Words::from_i18n(service(), DE);
  int before = DemoWords::made;
  auto set = w.set<DemoWords>();
  EXPECT_EQ(*set->cancel, "Abbrechen");
  EXPECT_EQ(*set->close, "Schließen");
  EXPECT_EQ(set->generation, w.generation());
  EXPECT_EQ(w.set<DemoWords>(), set);
  Words copy = w;
  // Unlike a translated label, a word set is not shared with a copy, so english() runs twice in
  // all.
  EXPECT_NE(copy.set<DemoWords>(), set);
  EXPECT_EQ(DemoWords::made - before, 2);
}

}  // namespace

}  // namespace words_test
