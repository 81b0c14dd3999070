/*
 * Checks how launcher texts are looked up and filled in: plain and contextual lookups, counted
 * forms picked by a language's plural rule, placeholder filling, and finished messages matched
 * against templates. t, msg and msg_frame read the language from CURRENT, which each thread has
 * for itself, while tr_ctx, trn and message take it as an argument. Small catalogs parsed inside a
 * test pin down the rules apart from the shipped translations. The frame variants return views
 * into buffers that new_frame makes ready for reuse, so such a view must be read before the next
 * new_frame.
 */
#include <gtest/gtest.h>
#include <palevo_launcher_ui/i18n/translate.hpp>

#include <string>
#include <thread>
#include <vector>

namespace translate_test {

namespace {

using namespace palevo_launcher_ui::i18n;
using catalog::Catalog;
using lang::Lang;
using namespace translate;

// The result is dereferenced unchecked, so pass a code that from_code knows.
Lang L(std::string_view code) { return *Lang::from_code(code); }

// Restores English on the test thread.
struct CurrentGuard {
  // Index 0 is English. Tests run one after another on the same thread, so a language left set
  // would change what a later test gets from t or msg.
  ~CurrentGuard() { CURRENT = 0; }
};

TEST(Translate, PlainTextFollowsTheThreadsLanguage) {
  CurrentGuard guard;
  EXPECT_EQ(t("Install"), "Install");
  set_current(L("de"));
  EXPECT_EQ(t("Install"), "Installieren");
  EXPECT_EQ(t("Not in the catalog"), "Not in the catalog");
  std::string other_thread;
  // The new thread starts with its own CURRENT and so reads English while this one is set to
  // German. The join comes before the string is read.
  std::thread{[&] { other_thread = std::string{t("Install")}; }}.join();
  EXPECT_EQ(other_thread, "Install");
  // An index with no language behind it counts as English: lookups return the source text and
  // current() gives en.
  for (std::size_t index : {15u, 16u, 1000u}) {
    CURRENT = index;
    EXPECT_EQ(t("Install"), "Install");
    EXPECT_EQ(current(), L("en"));
    EXPECT_EQ(msg("Download cancelled"), "Download cancelled");
  }
}

TEST(Translate, PlainTextIsBorrowedNotCopied) {
  CurrentGuard guard;
  set_current(L("de"));
  std::string_view first = t("Settings");
  // Equal addresses show that both calls return a view of the same stored text. On a miss the
  // caller's own view comes back, so that result lives no longer than the argument's characters.
  EXPECT_EQ(first.data(), t("Settings").data());
  std::string_view mine = "Unknown label";
  EXPECT_EQ(t(mine).data(), mine.data());
}

TEST(Translate, ContextFallsBackToPlainThenEnglish) {
  EXPECT_EQ(tr_ctx(L("de"), "month", "May"), "Mai");
  EXPECT_EQ(tr_ctx(L("de"), "month", "Install"), "Installieren");  // no such row in the context
  EXPECT_EQ(tr_ctx(L("de"), "nosuch", "Settings"), "Einstellungen");
  EXPECT_EQ(tr_ctx(L("ja"), "month", "Jun"), "6月");
  EXPECT_EQ(tr_ctx(L("ja"), "month", "Smarch"), "Smarch");  // in no catalog: the English text
  EXPECT_EQ(tr_ctx(L("de"), "column", "Author"), "Autor");
  EXPECT_EQ(tr_ctx(L("en"), "month", "May"), "May");
}

// The counts sit on the edges of the plural rules. Russian 1 and 21 share a form, 3 takes the
// second and 11 the third; French treats 0 as singular where English and German use the plural.
// The largest 64-bit count must print in full, without turning negative or wrapping.
TEST(Translate, CountedTexts) {
  struct Case {
    std::string_view code;
    std::uint64_t n;
    std::string want;
  } cases[] = {
      {"en", 1, "1 day ago"},     {"en", 0, "0 days ago"},      {"de", 1, "vor 1 Tag"},
      {"de", 0, "vor 0 Tagen"},   {"ru", 1, "1 день назад"},    {"ru", 3, "3 дня назад"},
      {"ru", 11, "11 дней назад"}, {"ru", 21, "21 день назад"}, {"ja", 5, "5 日前"},
      {"fr", 0, "il y a 0 jour"}, {"bs", 5, "prije 5 dana"},
      {"en", 18446744073709551615ull, "18446744073709551615 days ago"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(trn(L(c.code), c.n, "{n} day ago", "{n} days ago"), c.want) << c.code;
    // The frame's form, in kept room, says the same.
    EXPECT_EQ(trn_frame(L(c.code), c.n, "{n} day ago", "{n} days ago"), c.want) << c.code;
  }
  // A counted text no catalog has: the English form by count.
  EXPECT_EQ(trn(L("bs"), 5, "{n} widget", "{n} widgets"), "5 widgets");
  EXPECT_EQ(trn(L("bs"), 1, "{n} widget", "{n} widgets"), "1 widget");
}

TEST(Translate, CountedTextsUseTheLanguagesRule) {
  auto catalog = Catalog::parse("@plural\t{n} day ago|{n} days ago\til y a {n} jour|il y a {n} jours\n",
                                [](const std::string&) {});
  // The row lists its source forms and its translated forms, each split by a bar. This rule gives
  // 0 and 1 the first form and 2 the second, hence "0 jour" but "2 jours".
  EXPECT_EQ(plural_in(catalog, lang::plural_zero_one, 0, "{n} day ago", "{n} days ago"), "il y a 0 jour");
  EXPECT_EQ(plural_in(catalog, lang::plural_zero_one, 2, "{n} day ago", "{n} days ago"), "il y a 2 jours");
}

TEST(Translate, ShortPluralListUsesItsLastForm) {
  // Russian row with two forms: the third index takes the second form.
  EXPECT_EQ(trn(L("ru"), 5, "{n} min ago", "{n} min ago"), "5 мин назад");
  auto catalog = Catalog::parse("@plural\ta|b\tone {n}|few {n}\n", [](const std::string&) {});
  // For 5 the Bosnian rule asks for the third form, one past the end of this row, so the lookup
  // stops at the last one, "few {n}".
  EXPECT_EQ(plural_in(catalog, lang::plural_bosnian, 5, "a", "b"), "few 5");
}

TEST(Translate, FmtFillsKnownPlaceholdersOnly) {
  struct Case {
    std::string_view text;
    std::vector<Value> values;
    std::string want;
  } cases[] = {
      {"by {name}", {{"name", "Lumetto"}}, "by Lumetto"},
      {"by {name}", {}, "by {name}"},
      {"open { brace", {{"name", "x"}}, "open { brace"},
      {"{a}{b}{a}", {{"a", "1"}, {"b", "2"}, {"a", "3"}}, "121"},
      {"{{name}}", {{"name", "x"}}, "{x}"},
      {"{unknown} and {name}", {{"name", "x"}}, "{unknown} and x"},
      {"{name", {{"name", "x"}}, "{name"},
      {"value {v}", {{"v", "{v}"}}, "value {v}"},
  };
  // Filling is one pass from left to right. In "{a}{b}{a}" the first value given for a wins both
  // times, so the result is 121 and the later 3 is ignored. A filled-in "{v}" isn't expanded
  // again, and braces that enclose no known name stay as text, which turns "{{name}}" into "{x}".
  for (const auto& c : cases) EXPECT_EQ(translate::fmt(c.text, c.values), c.want) << c.text;
}

TEST(Translate, FrameTextsStayUntilTheNextFrameAndReuseTheirRoom) {
  CurrentGuard guard;
  new_frame();
  std::vector<std::string_view> made;
  for (int i = 0; i < 100; ++i) {
    const std::string n = std::to_string(i);
    made.push_back(fmt_frame("a long enough text, item {n}", {{"n", n}}));
  }
  // The views are read after the whole batch is made, when n is long gone: each text must have its
  // own storage, and adding more must not move it.
  for (int i = 0; i < 100; ++i) EXPECT_EQ(made[i], "a long enough text, item " + std::to_string(i)) << "moved by a later text";
  const char* room = made[0].data();

  new_frame();
  const std::string_view again = frame_text("a long enough text, once more");
  EXPECT_EQ(again, "a long enough text, once more");
  EXPECT_EQ(again.data(), room) << "the next frame writes into the first buffer again";
  EXPECT_TRUE(frame_text().empty()) << "a buffer handed out is cleared";

  set_current(L("de"));
  EXPECT_EQ(msg_frame("Lumetto was removed"), "Lumetto wurde entfernt");
  EXPECT_EQ(msg_frame("Lumetto was removed"), "Lumetto wurde entfernt") << "from the last message's cache";
  EXPECT_EQ(msg_frame("Something else"), "Something else");
  new_frame();
}

TEST(Translate, MessagesMatchExactlyThenByTemplate) {
  EXPECT_EQ(message(L("de"), "Lumetto was removed"), "Lumetto wurde entfernt");
  EXPECT_EQ(message(L("de"), "This install request is only for Developer Builds; nothing was changed."),
            "Diese Installationsanfrage gilt nur für Entwickler-Builds; nichts wurde geändert.");
  EXPECT_EQ(message(L("de"), "Surfino updated to 2.0"), "Surfino aktualisiert auf 2.0");
  EXPECT_EQ(message(L("de"), " was removed"), " was removed");  // the value can't be empty
  EXPECT_EQ(message(L("de"), "Something else"), "Something else");
  EXPECT_EQ(message(L("en"), "Lumetto was removed"), "Lumetto was removed");
}

TEST(Translate, TemplateMatchingRules) {
  auto catalog = Catalog::parse(
      "@msg\t{a} and {b} done\tA={a} B={b}\n"
      "@msg\t{a} done\tonly {a}\n"
      "@msg\t{x} was removed\tliteral hit\n"
      "@msg\tfirst {x} was removed\tT {x}\n",
      [](const std::string&) {});
  // Longest literal first: the two-placeholder template wins over "{a} done".
  EXPECT_EQ(message_in(catalog, "x and y and z done"), "A=x B=y and z");
  // The first " and " starts right after the leading "and", which makes A "and" and B "y". A match
  // at the very start would have left A empty.
  EXPECT_EQ(message_in(catalog, "and and y done"), "A=and B=y");  // inner value has at least one character
  EXPECT_EQ(message_in(catalog, "q done"), "only q");
  // A message equal to a template's source is found by the exact lookup.
  EXPECT_EQ(message_in(catalog, "{x} was removed"), "literal hit");
  EXPECT_EQ(message_in(catalog, "first {x} was removed"), "T {x}");
}

TEST(Translate, EarlierTemplateOfTheSameSourceMatchesFirst) {
  auto catalog = Catalog::parse(
      "@msg\t{a} x\tfirst {a}\n"
      "@msg\t{a} x\tsecond {a}\n",
      [](const std::string&) {});
  // With two rows of one source, the exact lookup returns the later row with its placeholder
  // unfilled, while template matching tries rows of equal literal length in catalog order and
  // stops at the first.
  EXPECT_EQ(message_in(catalog, "{a} x"), "second {a}");
  EXPECT_EQ(message_in(catalog, "1 x"), "first 1");
}

TEST(Translate, MsgCachesPerLanguage) {
  CurrentGuard guard;
  set_current(L("de"));
  EXPECT_EQ(msg("Lumetto was removed"), "Lumetto wurde entfernt");
  EXPECT_EQ(msg("Lumetto was removed"), "Lumetto wurde entfernt");
  // The same message under another language must miss the cached German text, so the language has
  // to be part of what the cache compares.
  set_current(L("ja"));
  EXPECT_EQ(msg("Lumetto was removed"), "Lumetto を削除しました");
  set_current(L("en"));
  EXPECT_EQ(msg("Lumetto was removed"), "Lumetto was removed");
}

}  // namespace

}  // namespace translate_test
