/*
 * Feeds text straight to Flags::from_parts, so neither the disk nor the real environment is
 * involved. The tests take the variable's syntax first, then names and limits, then the file and
 * how the two sources combine, and last the escaping used in warnings. Most compare exact warning
 * texts, so a change of wording in the reader has to be made here too.
 */
#include "tovrin_flags/flags.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fmt/format.h>

namespace flags_test {

namespace {

using tovrin_flags::Flags;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StartsWith;

// An absent source and an empty one must behave alike: empty text is a valid TOML document without
// a `flags` table, and an empty variable has no items.
TEST(FlagsFromParts, NothingSetGivesNoValueAndNoWarnings) {
  const auto flags = Flags::from_parts(std::nullopt, std::nullopt);
  EXPECT_EQ(flags.lookup("AI-MCP"), std::nullopt);
  EXPECT_THAT(flags.warnings, IsEmpty());
  EXPECT_THAT(Flags::from_parts("", "").warnings, IsEmpty());
}

// Each row goes through the variable alone and must set or leave AI-MCP without any warning.
TEST(FlagsFromParts, EnvironmentItemsSetFlags) {
  struct Case {
    const char* text;
    std::optional<bool> ai_mcp;
  };
  // The rows cover the bare name, the leading dash, the switch words in mixed case, whitespace
  // around a value, and empty items between separators. With "AI-MCP,-AI-MCP" and its reverse the
  // later item wins. "OTHER" alone sets a flag, but not the one looked up.
  const Case cases[] = {
      {"AI-MCP", true},          {"-AI-MCP", false},        {"AI-MCP=Off", false},    {"AI-MCP=1", true},
      {"AI-MCP=YES", true},      {"AI-MCP=on", true},       {"AI-MCP=TrUe", true},    {"AI-MCP=0", false},
      {"AI-MCP=no", false},      {"AI-MCP=FALSE", false},   {"AI-MCP=\ton\t", true},  {" , ;AI-MCP;; ", true},
      {"OTHER,AI-MCP", true},    {"AI-MCP,-AI-MCP", false}, {"-AI-MCP AI-MCP", true}, {"OTHER", std::nullopt},
      {"\tAI-MCP\n", true},
  };
  for (const auto& c : cases) {
    const auto flags = Flags::from_parts(std::nullopt, c.text);
    EXPECT_EQ(flags.lookup("AI-MCP"), c.ai_mcp) << c.text;
    EXPECT_THAT(flags.warnings, IsEmpty()) << c.text;
  }
  // Uses all three separators in one text: comma, semicolon and space.
  const auto several = Flags::from_parts(std::nullopt, "A,B;C D=off");
  EXPECT_EQ(several.environment_flags, (tovrin_flags::FlagMap{{"A", true}, {"B", true}, {"C", true}, {"D", false}}));
}

// The B after each bad item proves that reading goes on after a refusal.
TEST(FlagsFromParts, ABadItemWarnsAndChangesNothingElse) {
  struct Case {
    const char* text;
    const char* warning;
  };
  // "-" and "=1" both leave an empty name. The tab in "A\tB=1" does not split the item, so it
  // stays in the name and shows up escaped in the warning. É is refused as a name but printed as
  // it is, because it is a visible character.
  const Case cases[] = {
      {"ai-mcp,B", "`ai-mcp` in TOVRIN_FLAGS is not a flag setting"},
      {"AI-MCP=maybe,B", "`AI-MCP=maybe` in TOVRIN_FLAGS is not a flag setting"},
      {"=1,B", "`=1` in TOVRIN_FLAGS is not a flag setting"},
      {"-,B", "`-` in TOVRIN_FLAGS is not a flag setting"},
      {"A\tB=1,B", "`A\\tB=1` in TOVRIN_FLAGS is not a flag setting"},
      {"\"Q\",B", "`\\\"Q\\\"` in TOVRIN_FLAGS is not a flag setting"},
      {"X\x01,B", "`X\\u{1}` in TOVRIN_FLAGS is not a flag setting"},
      {"X\u202E,B", "`X\\u{202e}` in TOVRIN_FLAGS is not a flag setting"},
      {"É,B", "`É` in TOVRIN_FLAGS is not a flag setting"},
  };
  for (const auto& c : cases) {
    const auto flags = Flags::from_parts(std::nullopt, c.text);
    // Stops the test here when the list is empty, since front() on an empty vector is undefined.
    ASSERT_FALSE(flags.warnings.empty()) << c.text;
    EXPECT_EQ(flags.warnings.front(), c.warning);
    EXPECT_EQ(flags.lookup("B"), true) << c.text;
    EXPECT_EQ(flags.lookup("AI-MCP"), std::nullopt) << c.text;
  }
  // A space splits items, so "=1" stands alone.
  const auto spaced = Flags::from_parts(std::nullopt, "AI-MCP =0");
  // The bare name before the space is an item of its own and switches the flag on; the "=0" that
  // follows has no name and cannot switch it off.
  EXPECT_EQ(spaced.lookup("AI-MCP"), true);
  EXPECT_THAT(spaced.warnings, ElementsAre("`=0` in TOVRIN_FLAGS is not a flag setting"));
}

// Tests the length limit on the function itself and then through both sources, whose warnings
// differ in wording.
TEST(FlagsFromParts, NamesAreUppercaseDigitsAndDashesUpToForty) {
  const std::string forty(40, 'F');
  const std::string forty_one(41, 'F');
  EXPECT_TRUE(tovrin_flags::is_flag_name(forty));
  EXPECT_TRUE(tovrin_flags::is_flag_name("X-1"));
  EXPECT_FALSE(tovrin_flags::is_flag_name(forty_one));
  EXPECT_FALSE(tovrin_flags::is_flag_name(""));
  EXPECT_FALSE(tovrin_flags::is_flag_name("A_B"));

  auto env = Flags::from_parts(std::nullopt, forty + "," + forty_one);
  EXPECT_EQ(env.lookup(forty), true);
  EXPECT_EQ(env.lookup(forty_one), std::nullopt);
  EXPECT_THAT(env.warnings, ElementsAre(fmt::format("`{}` in TOVRIN_FLAGS is not a flag setting", forty_one)));

  auto file = Flags::from_parts(fmt::format("[flags]\n{} = true\n{} = true\n", forty, forty_one), std::nullopt);
  EXPECT_EQ(file.lookup(forty), true);
  EXPECT_EQ(file.lookup(forty_one), std::nullopt);
  EXPECT_THAT(file.warnings, ElementsAre(fmt::format("`{}` in the flags file is not a flag name", forty_one)));
}

// The doubled commas put an empty item after each name. If empty items counted, only 128 flags
// would fit into the 256; the test expects F1 to F256, and no warning for the 44 names dropped.
TEST(FlagsFromParts, OnlyTheFirst256EnvironmentItemsCount) {
  std::string text;
  for (int i = 1; i <= 300; ++i) text += fmt::format("F{},,", i);
  const auto flags = Flags::from_parts(std::nullopt, text);
  EXPECT_EQ(flags.environment_flags.size(), 256u);
  EXPECT_EQ(flags.lookup("F256"), true);
  EXPECT_EQ(flags.lookup("F257"), std::nullopt);
  EXPECT_THAT(flags.warnings, IsEmpty());
}

// Mixes good and bad entries in one file. The keys outside `[flags]` are ignored without a
// warning, and the good entries after the bad ones still count.
TEST(FlagsFromParts, FileEntriesAndTheirProblems) {
  const auto flags = Flags::from_parts(R"(
title = "not a flag"
[flags]
AI-MCP = "yes"
ai-mcp = true
"BAD\nNAME" = false
SIDEBAR = false
NIGHTLY = true
[other]
IGNORED = true
)",
                                       std::nullopt);
  EXPECT_EQ(flags.lookup("AI-MCP"), std::nullopt);
  EXPECT_EQ(flags.lookup("SIDEBAR"), false);
  EXPECT_EQ(flags.lookup("NIGHTLY"), true);
  EXPECT_EQ(flags.lookup("IGNORED"), std::nullopt);
  // The order is that of the file. Sorted by key, `BAD\nNAME` would come before `ai-mcp`, since
  // capitals sort before small letters.
  EXPECT_THAT(flags.warnings, ElementsAre("`AI-MCP` in the flags file is not true or false",
                                          "`ai-mcp` in the flags file is not a flag name",
                                          "`BAD\\nNAME` in the flags file is not a flag name"));
}

// The file is written as an inline table, which counts as a table just like a `[flags]` section.
// The file's own value for AI-MCP stays in file_flags; only lookup prefers the variable.
TEST(FlagsFromParts, TheEnvironmentWinsFlagByFlag) {
  const auto flags = Flags::from_parts("flags = { AI-MCP = true, SIDEBAR = true }", "-AI-MCP,NIGHTLY");
  EXPECT_EQ(flags.lookup("AI-MCP"), false);
  EXPECT_EQ(flags.lookup("SIDEBAR"), true);
  EXPECT_EQ(flags.lookup("NIGHTLY"), true);
  EXPECT_EQ(flags.file_flags.at("AI-MCP"), true);
}

TEST(FlagsFromParts, AFileThatCannotBeUsedDropsOnlyTheFileFlags) {
  struct Case {
    std::string text;
    std::string warning_start;
  };
  // `True` is not a TOML boolean and a repeated key is an error, so both fail in the parser.
  // `[[flags]]` parses but makes an array of tables. The last row is valid TOML that is refused
  // for its size alone.
  const Case cases[] = {
      {"[flags]\nAI-MCP = True\n", "the flags file does not parse, so every flag is at its default: "},
      {"[flags]\nAI-MCP = true\nAI-MCP = false\n", "the flags file does not parse, so every flag is at its default: "},
      {"flags = true\n", "`flags` in the flags file is not a table"},
      {"[[flags]]\nAI-MCP = true\n", "`flags` in the flags file is not a table"},
      {"[flags]\nAI-MCP = true\n#" + std::string(65536, 'x'),
       "the flags file is larger than 65536 bytes, so every flag is at its default"},
  };
  for (const auto& c : cases) {
    const auto flags = Flags::from_parts(c.text, "NIGHTLY");
    EXPECT_EQ(flags.lookup("AI-MCP"), std::nullopt) << c.text.substr(0, 40);
    EXPECT_EQ(flags.lookup("NIGHTLY"), true);
    // Exactly one warning: a problem with the whole file must not be followed by others about its
    // entries.
    ASSERT_EQ(flags.warnings.size(), 1u) << c.text.substr(0, 40);
    EXPECT_THAT(flags.warnings[0], StartsWith(c.warning_start));
  }
  // The reader's own description follows the colon.
  const auto broken = Flags::from_parts("[flags\n", std::nullopt);
  ASSERT_EQ(broken.warnings.size(), 1u);
  EXPECT_GT(broken.warnings[0].size(), std::string_view("the flags file does not parse, so every flag is at its default: ").size());
}

// The first 256 names written are F300 down to F045, so F044 is the first one left out. Sorted by
// name, F001 to F256 would have been kept instead.
TEST(FlagsFromParts, AtMost256FileFlagsInDocumentOrder) {
  // Names descend, so a sorted walk would keep the wrong ones.
  std::string text = "[flags]\n";
  for (int i = 300; i >= 1; --i) text += fmt::format("F{:03} = true\n", i);
  const auto flags = Flags::from_parts(text, std::nullopt);
  EXPECT_EQ(flags.file_flags.size(), 256u);
  EXPECT_EQ(flags.lookup("F300"), true);
  EXPECT_EQ(flags.lookup("F045"), true);
  EXPECT_EQ(flags.lookup("F044"), std::nullopt);
  EXPECT_THAT(flags.warnings, ElementsAre("more than 256 flags in the file; the rest are left out"));

  // Entries that are refused do not use up the 256.
  std::string mixed = "[flags]\n";
  // Ten refused names come before 256 good ones. All the good ones must fit, and the ten warnings
  // are for the names alone, with none about the limit.
  for (int i = 0; i < 10; ++i) mixed += fmt::format("bad{} = true\n", i);
  for (int i = 0; i < 256; ++i) mixed += fmt::format("G{} = false\n", i);
  const auto m = Flags::from_parts(mixed, std::nullopt);
  EXPECT_EQ(m.file_flags.size(), 256u);
  EXPECT_EQ(m.warnings.size(), 10u);
}

TEST(FlagsEscape, ShowsWhatCouldHideInAName) {
  EXPECT_EQ(tovrin_flags::escape("plain"), "plain");
  EXPECT_EQ(tovrin_flags::escape("a\\b'c\"d"), "a\\\\b\\'c\\\"d");
  // The explicit length keeps the NUL in the view; built from the pointer alone, it would end
  // before it.
  EXPECT_EQ(tovrin_flags::escape(std::string_view("\t\r\n\0", 4)), "\\t\\r\\n\\0");
  // Only the escape byte of the colour sequence is replaced; the "[31m" after it is ordinary text
  // and stays readable.
  EXPECT_EQ(tovrin_flags::escape("\x1b[31m\x7f\u200b\uFEFF"), "\\u{1b}[31m\\u{7f}\\u{200b}\\u{feff}");
  // Printable characters of several bytes pass through unchanged.
  EXPECT_EQ(tovrin_flags::escape("Grüße ✓"), "Grüße ✓");
}

}  // namespace

}  // namespace flags_test
