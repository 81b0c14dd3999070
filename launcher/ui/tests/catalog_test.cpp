/*
 * Parses small catalog texts written in place and checks the tables, templates and warnings that
 * come out. Most tests collect the warnings through a callback, while one leaves it out and finds
 * them in the log. Backslash escapes are tested alone and then inside a row. At the end, three
 * catalogs are read from disk and must give no warning.
 */
#include <gtest/gtest.h>
#include <tovrin_test_support/log_capture.hpp>
#include <palevo_launcher_ui/i18n/catalog.hpp>
#include <tovrin_log/log.hpp>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include "tovrin_test_support/test_support.hpp"

namespace catalog_test {

namespace {

using palevo_launcher_ui::i18n::catalog::Catalog;
using palevo_launcher_ui::i18n::catalog::unescape;

struct Parsed {
  Catalog catalog;
  std::vector<std::string> warnings;
};

// Hands the parser a callback, so that a test can compare the warnings word for word and in order.
Parsed parse(std::string_view text) {
  Parsed out;
  out.catalog = Catalog::parse(text, [&](const std::string& w) { out.warnings.push_back(w); });
  return out;
}

TEST(CatalogParse, ReadsEachKindOfRow) {
  auto p = parse(
      "# comment\n"
      "\n"
      "\tInstall\tInstallieren\r\n"
      "@id\tapp.install\tInstallieren (Befehl)\n"
      "@msg\tDownload cancelled\tDownload abgebrochen\n"
      "@msg\t{name} was removed\t{name} wurde entfernt\n"
      "@plural\t{n} app|{n} apps\t{n} App|{n} Apps\n"
      "month\tMay\tMai\n"
      "column\tName\tBezeichnung\n"
      "\tLast\tLetzte");  // no final line feed
  EXPECT_TRUE(p.warnings.empty());
  EXPECT_EQ(p.catalog.plain("Install"), "Installieren");
  EXPECT_EQ(p.catalog.plain("Last"), "Letzte");
  // A row with an id is kept apart in ids and can't be found as plain text.
  EXPECT_EQ(p.catalog.plain("app.install"), std::nullopt);
  EXPECT_EQ(p.catalog.ids.at("app.install"), "Installieren (Befehl)");
  // Both @msg rows can be looked up exactly, but only the one with a placeholder also becomes a
  // template.
  EXPECT_EQ(p.catalog.messages.size(), 2u);
  ASSERT_EQ(p.catalog.templates.size(), 1u);
  // The literals stand around the names, one more than there are names. Nothing precedes {name},
  // so the first is empty.
  EXPECT_EQ(p.catalog.templates[0].literals, (std::vector<std::string>{"", " was removed"}));
  EXPECT_EQ(p.catalog.templates[0].names, (std::vector<std::string>{"name"}));
  // The key is the whole source with its '|', and only the translation is split into forms.
  EXPECT_EQ(p.catalog.plurals.at("{n} app|{n} apps"), (std::vector<std::string>{"{n} App", "{n} Apps"}));
  EXPECT_EQ(p.catalog.contexts.at("month").at("May"), "Mai");
  EXPECT_EQ(p.catalog.contexts.at("column").at("Name"), "Bezeichnung");
}

TEST(CatalogParse, RefusedRowsWarnWithTheirLineNumbers) {
  auto p = parse(
      "# header\n"
      "\n"
      "ctx\tsource\t \t\n"            // 3: trailing white space trimmed, two fields left
      " #not a comment\n"            // 4: one field
      "@plural\ta|b\t1|2|3|4\n"      // 5: four forms
      "@msg\tbad {open\tx\n"         // 6: no closing brace
      "@msg\t{a}{b}\tx\n"            // 7: adjacent placeholders
      "\tdup\tfirst\n"               // 8
      "\tdup\tsecond\n"              // 9
      "k\t\"q\\\\\"\tone\n"          // 10
      "k\t\"q\\\\\"\ttwo\n");        // 11
  EXPECT_EQ(p.warnings, (std::vector<std::string>{
                            "i18n catalog: line 3: expected 3 tab-separated fields, got 2",
                            "i18n catalog: line 4: expected 3 tab-separated fields, got 1",
                            "i18n catalog: line 5: @plural expects 1 to 3 forms separated by '|', got 4",
                            "i18n catalog: line 6: @msg template can't be matched: \"bad {open\"",
                            "i18n catalog: line 7: @msg template can't be matched: \"{a}{b}\"",
                            "i18n catalog: line 9: duplicate key \"\" \"dup\"",
                            "i18n catalog: line 11: duplicate key \"k\" \"\\\"q\\\\\\\"\"",
                        }));
  // The later of two duplicate rows wins, although it is the one warned about.
  EXPECT_EQ(p.catalog.plain("dup"), "second");
  // The file holds "q\\" with its quotes, which unescapes to "q\" as the key. The warning quotes
  // and escapes that key once more.
  EXPECT_EQ(p.catalog.contexts.at("k").at("\"q\\\""), "two");
  // Refused templates still translate exactly.
  EXPECT_EQ(p.catalog.messages.at("bad {open"), "x");
  EXPECT_EQ(p.catalog.messages.at("{a}{b}"), "x");
  EXPECT_TRUE(p.catalog.templates.empty());
  // A plural row with too many forms is dropped whole, not cut down to three.
  EXPECT_FALSE(p.catalog.plurals.contains("a|b"));
}

TEST(CatalogParse, TrimsUnicodeWhiteSpaceOnlyAtTheEnd) {
  // Spaces at the start of the source belong to it and stay. The wide and no-break spaces after
  // the translation go, together with the space and tab.
  auto p = parse("\t  Lead\tÜbersetzt\u3000\u00A0 \t\n");
  EXPECT_TRUE(p.warnings.empty());
  EXPECT_EQ(p.catalog.plain("  Lead"), "Übersetzt");
}

TEST(CatalogParse, PluralRowsTakeOneToThreeForms) {
  auto p = parse(
      "@plural\ta|as\tone\n"
      "@plural\tb|bs\tone|two\n"
      "@plural\tc|cs\tone|two|three\n");
  EXPECT_TRUE(p.warnings.empty());
  EXPECT_EQ(p.catalog.plurals.at("a|as").size(), 1u);
  EXPECT_EQ(p.catalog.plurals.at("c|cs").size(), 3u);
}

TEST(CatalogParse, TemplatesSortByLiteralLengthKeepingCatalogOrder) {
  auto p = parse(
      "@msg\t{a} x\tfirst short\n"
      "@msg\tLonger text {a} here\tlong\n"
      "@msg\t{a} y\tsecond short\n"
      "@msg\t{a} x\tduplicate source\n");
  // The longest literal text comes first: "Longer text " and " here" make 17 characters, " x" only
  // 2. Equal lengths keep the order of their rows. A repeated source stays twice among the
  // templates, while messages holds just the later one.
  ASSERT_EQ(p.catalog.templates.size(), 4u);
  EXPECT_EQ(p.catalog.templates[0].translation, "long");
  EXPECT_EQ(p.catalog.templates[1].translation, "first short");
  EXPECT_EQ(p.catalog.templates[2].translation, "second short");
  EXPECT_EQ(p.catalog.templates[3].translation, "duplicate source");
  EXPECT_EQ(p.catalog.messages.at("{a} x"), "duplicate source");
}

TEST(CatalogUnescape, HandlesKnownAndUnknownEscapes) {
  struct Case {
    std::string_view field;
    std::string_view want;
  } cases[] = {
      {"a\\nb", "a\nb"}, {"a\\tb", "a\tb"}, {"a\\\\b", "a\\b"}, {"a\\|b", "a\\|b"},
      {"end\\", "end\\"}, {"\\\\n", "\\n"}, {"plain", "plain"},
  };
  for (const auto& c : cases) EXPECT_EQ(unescape(c.field), c.want) << c.field;
}

TEST(CatalogParse, FieldsAreSplitBeforeUnescaping) {
  // The source holds a backslash and a t, not a real tab, so the row still has three fields.
  auto p = parse("\ta\\tb\tc\\nd\n");
  EXPECT_TRUE(p.warnings.empty());
  EXPECT_EQ(p.catalog.plain("a\tb"), "c\nd");
}

TEST(CatalogParse, LogsWarningsUnderItsTarget) {
  std::vector<std::string> lines;
  {
    tovrin_test_support::LogCapture log;
    Catalog::parse("x\ty\n");
    // Copied out while the capture is still alive.
    lines = log.texts(" ");
  }
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0],
            "palevo_launcher_ui::i18n::catalog i18n catalog: line 1: expected 3 tab-separated fields, got 2");
}

TEST(CatalogParse, ShippedCatalogsReadWithoutWarnings) {
  for (const char* code : {"de", "ru", "ja"}) {
    // Binary mode passes the file's bytes on without any change to line ends.
    std::ifstream in{tovrin_test_support::test_path("test_dir").string() + "/catalogs/" + code + ".tsv", std::ios::binary};
    std::ostringstream text;
    text << in.rdbuf();
    // A file that can't be opened reads as empty, and empty text parses without a warning, so it
    // has to fail here.
    ASSERT_FALSE(text.str().empty()) << code;
    auto p = parse(text.str());
    EXPECT_TRUE(p.warnings.empty()) << code << ": " << (p.warnings.empty() ? "" : p.warnings[0]);
  }
}

}  // namespace

}  // namespace catalog_test
