/*
 * Checks the translation catalog reader from single rows up to whole locales. A row has three
 * tab-separated columns: context, source text and translation. check_row reports a row's first
 * problem, read collects rows and numbered problems from a file's text, and parse_locale lays an
 * app file over a common one. Messages are compared word for word, so a new wording in the catalog
 * code must be repeated here.
 */
#include <gtest/gtest.h>
#include <tovrin_i18n/catalog.hpp>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include "tovrin_test_support/test_support.hpp"

namespace catalog_test {

namespace {

using namespace tovrin_i18n::catalog;

// Binary mode keeps line ends as stored. A missing file gives an empty string rather than an
// error, so callers must test for it.
std::string read_fixture(const std::string& name) {
  std::ifstream in{tovrin_test_support::test_path("test_dir").string() + "/tests/catalogs/" + name, std::ios::binary};
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Turns the outcome into one string, so tables can hold "ok" beside the error messages. forms is
// the number of plural forms a row must give.
std::string problem_of(std::string_view line, std::size_t forms = 2) {
  auto row = check_row(line, forms);
  return row ? "ok" : row.error();
}

// An @id row may have placeholders its source lacks, since the source is an identifier, and "{a}
// to {b}" may be reordered. A context without @ is free text, so "bogus" passes where "@bogus"
// fails.
TEST(CatalogCheck, RowProblemsInCheckOrder) {
  struct Case {
    // The literal with \x01 is split in two because the letters after it would be read as more hex
    // digits.
    std::string line;
    // The plural rows depend on this: five forms fail where six are needed, and so does an empty
    // one among three.
    std::size_t forms;
    std::string want;
  } cases[] = {
      {"\tCancel\tAbbrechen", 2, "ok"},
      {"\tCancel", 2, "2 columns; expected 3"},
      {"a\tb\tc\td", 2, "4 columns; expected 3"},
      {"\tCan\x01" "cel\tx", 2, "invisible character in the row"},
      {"\tCancel\tAb\u0085x", 2, "invisible character in the row"},
      {"\tCancel\t\uFEFFAbbrechen", 2, "invisible character in the row"},
      {"\tCan\\qcel\tx", 2, "unknown escape \\q"},
      {"\tCancel\tx\\\u00e9", 2, "unknown escape \\\u00e9"},
      {"\tCancel\tx\\", 2, "trailing backslash"},
      {"\\x\tCancel\tx\\", 2, "unknown escape \\x"},  // the context is unescaped first
      {"\t\tx", 2, "empty source text or translation"},
      {"@id\tcommon.cancel\tAbbrechen {anything}", 2, "ok"},
      {"@bogus\tCancel\tx", 2, "unknown reserved context \"@bogus\""},
      {"bogus\tCancel\tx", 2, "ok"},
      {"\t{n} files\t{count} Dateien", 2, "placeholders differ from the source text"},
      {"\t{a} to {b}\t{b} nach {a}", 2, "ok"},
      {"\tSearch…\tSuchen", 2, "trailing … differs from the source text"},
      {"\tSearch\tSuchen…", 2, "trailing … differs from the source text"},
      {"@msg\t{name}\t{name}", 2, "unmatchable message template"},
      {"@msg\t{a}{b} x\t{a}{b} y", 2, "unmatchable message template"},
      {"@msg\t{name} was installed\t{name} wurde installiert", 2, "ok"},
      {"@plural\t{n} style\tx", 2, "plural source text must be one|other"},
      {"@plural\t{n} style|{n} styles|x\tx", 2, "plural source text must be one|other"},
      {"@plural\t|{n} styles\tx|y", 2, "plural source forms must be nonempty with the same placeholders"},
      {"@plural\tone|{n} styles\tx|y", 2, "plural source forms must be nonempty with the same placeholders"},
      {"@plural\t{n} style|{n} styles\t{n} a|{n} b|{n} c|{n} d|{n} e", 6, "expected 6 nonempty plural forms"},
      {"@plural\t{n} style|{n} styles\t{n} a||{n} c", 3, "expected 3 nonempty plural forms"},
      {"@plural\t{n} style|{n} styles\t{n} a|{count} b", 2, "plural form placeholders differ from the source text"},
      {"@plural\t{n} style|{n} styles\t{n} Stil|{n} Stile", 2, "ok"},
      {"@msgplural\t{n} file|{n} files\t{n} a|{n} b", 2, "ok"},
      {"@msgplural\t{n}|{n}\t{n}|{n}", 2, "unmatchable message template"},
  };
  for (const auto& c : cases) EXPECT_EQ(problem_of(c.line, c.forms), c.want) << c.line;
}

TEST(CatalogCheck, PlaceholdersAreSortedWithRepetitions) {
  // Sorting lets two texts be compared whatever their order, while repetitions still count.
  // "{open" is not closed and gives nothing, but "{}" is a placeholder with an empty name.
  EXPECT_EQ(placeholders("{b} {a} {b} {open"), (std::vector<std::string>{"a", "b", "b"}));
  EXPECT_EQ(placeholders("{} x"), (std::vector<std::string>{""}));
  EXPECT_TRUE(placeholders("none").empty());
}

TEST(CatalogRead, ByteOrderMarkLineNumbersAndDuplicates) {
  auto read_back = read(
      "\xEF\xBB\xBF\tFirst\tErste\r\n"
      "# comment\n"
      "\n"
      "\tFirst\tnochmal\n"
      "\tTrailing \tBleibt \n"
      "\t\xEF\xBB\xBFInner\tx\n"
      "ctx\tFirst\tin context\n",
      2);
  ASSERT_EQ(read_back.rows.size(), 3u);
  EXPECT_EQ(read_back.rows[0], (Entry{"", "First", "Erste"}));
  EXPECT_EQ(read_back.rows[1], (Entry{"", "Trailing ", "Bleibt "}));
  EXPECT_EQ(read_back.rows[2], (Entry{"ctx", "First", "in context"}));
  EXPECT_EQ(read_back.problems,
            (std::vector<std::string>{"line 4: defined twice (same context and source text); the first is kept",
                                      "line 6: invisible character in the row"}));
}

// The app's "Cancel" wins silently, although a repeat within one file is a problem. Errors name
// the file and use its own line numbers, common before app; a bad row does not stop the others.
TEST(CatalogRead, AppRowsReplaceCommonRowsWithoutReport) {
  auto parsed = parse_locale("de", "\tCancel\tAbbrechen\n\tClose\tSchließen\nbad row\n",
                             "\tCancel\tVerwerfen\n@nope\tx\ty\n", 2);
  EXPECT_EQ(parsed.find("", "Cancel"), "Verwerfen");
  EXPECT_EQ(parsed.find("", "Close"), "Schließen");
  EXPECT_EQ(parsed.errors, (std::vector<std::string>{"de/common: line 3: 1 columns; expected 3",
                                                     "de/app: line 2: unknown reserved context \"@nope\""}));
}

TEST(CatalogRead, FixturesPassEveryCheck) {
  struct Case {
    const char* file;
    std::size_t forms;
  } cases[] = {{"ja.tsv", 1}, {"ar.tsv", 6}, {"de.tsv", 2}, {"ru.tsv", 3}};
  for (const auto& c : cases) {
    auto text = read_fixture(c.file);
    // Stops at once for a missing fixture, which reads as empty.
    ASSERT_FALSE(text.empty()) << c.file;
    auto result = read(text, c.forms);
    EXPECT_TRUE(result.problems.empty()) << c.file << ": " << (result.problems.empty() ? "" : result.problems[0]);
    // A fixture holding only comments would have no problems either, so rows must be present too.
    EXPECT_FALSE(result.rows.empty());
  }
  // Arabic rows with the Japanese number of forms are refused.
  EXPECT_FALSE(read(read_fixture("ar.tsv"), 1).problems.empty());
}

TEST(CatalogUnescape, Escapes) {
  EXPECT_EQ(unescape("a\\nb\\tc\\\\d"), "a\nb\tc\\d");
  EXPECT_EQ(unescape("a\\|b").error(), "unknown escape \\|");
  EXPECT_EQ(unescape("end\\").error(), "trailing backslash");
}

// The checks refuse what the window keeps as written; both read the known escapes alike.
TEST(CatalogUnescape, UnknownEscapesAreRefusedOrKeptAsAsked) {
  using tovrin_i18n::catalog::UnknownEscape;
  const struct {
    std::string_view field;
    // Holds either the text or the message. An unknown character is quoted whole, so é appears
    // with both its bytes.
    std::expected<std::string, std::string> refused;
    // With Keep the backslash stays as well: three backslashes give two, one from the pair and one
    // left trailing.
    std::string kept;
  } cases[] = {
      {"a\\nb\\tc", "a\nb\tc", "a\nb\tc"},
      {"\\\\n", "\\n", "\\n"},
      {"plain", "plain", "plain"},
      {"", "", ""},
      {"a\\|b", std::unexpected(std::string("unknown escape \\|")), "a\\|b"},
      {"\\\xc3\xa9", std::unexpected(std::string("unknown escape \\\xc3\xa9")), "\\\xc3\xa9"},
      {"end\\", std::unexpected(std::string("trailing backslash")), "end\\"},
      {"\\\\\\", std::unexpected(std::string("trailing backslash")), "\\\\"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(unescape(c.field, UnknownEscape::Refuse), c.refused) << c.field;
    EXPECT_EQ(unescape(c.field, UnknownEscape::Keep), c.kept) << c.field;
  }
}

}  // namespace

}  // namespace catalog_test
