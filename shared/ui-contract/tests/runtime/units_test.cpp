// Unit words and quantity readers: spellings, factors, length readers and scales.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <tovrin_i18n/words.hpp>

#include "env_support.hpp"
#include "tovrin_ui_contract/runtime/env/units.hpp"

namespace units_test {
namespace {

using namespace tovrin_ui_contract::runtime::env::units;
using tovrin_behavior::quantity::Reader;

// Both word sources are English here: the fixed English words and a default-built Words that holds
// no translation. That is why a spelling can turn up twice in a reader. `traditional` selects the
// points per inch, 72.27 instead of 72.
Units english_units(bool traditional = false) {
  return Units::new_(nullptr, english_words(), std::make_shared<const tovrin_i18n::words::Words>(), traditional);
}

struct Entry {
  std::string spelling;
  double factor;
  std::optional<double> then;
};

// Matches the spelling exactly and keeps the reader's order, duplicates included, so the size of
// the result tells how often a spelling is listed. It is empty for an unknown spelling, so check
// the size before indexing.
std::vector<Entry> entries_of(const Reader& r, const std::string& spelling) {
  std::vector<Entry> out;
  for (const auto& u : r.units) {
    if (u.spelling == spelling) out.push_back({u.spelling, u.factor, u.then});
  }
  return out;
}

TEST(Units, MillimetreReaderKnowsEveryLength) {
  for (const bool traditional : {false, true}) {
    // One point is 25.4 / 72 = 0.35278 mm, or 25.4 / 72.27 = 0.35146 mm in the traditional system.
    // Only pt, pica and p depend on this value.
    const double ppi = traditional ? 72.27 : 72.0;
    const Reader r = *english_units(traditional).reader(MILLIMETRES);
    struct Case {
      const char* spelling;
      double factor;
    };
    for (const Case c : {Case{"in", 25.4}, Case{"cm", 10.0}, Case{"mm", 1.0}, Case{"pt", 25.4 / ppi},
                         Case{"pica", 25.4 * 12.0 / ppi}, Case{"ft", 25.4 * 12.0}, Case{"m", 1000.0}, Case{"q", 0.25}}) {
      const auto found = entries_of(r, c.spelling);
      ASSERT_EQ(found.size(), 2U) << c.spelling;  // the local and the English spelling
      EXPECT_DOUBLE_EQ(found[0].factor, c.factor) << c.spelling;
      EXPECT_FALSE(found[0].then);
    }
    // "p" carries two factors: the main one is a pica, 12 points or 4.2333 mm at 72 per inch, and
    // `then` is a single point.
    const auto p = entries_of(r, "p");
    ASSERT_EQ(p.size(), 1U);
    EXPECT_DOUBLE_EQ(p[0].factor, 25.4 * 12.0 / ppi);
    ASSERT_TRUE(p[0].then);
    EXPECT_DOUBLE_EQ(*p[0].then, 25.4 / ppi);
    EXPECT_TRUE(entries_of(r, "px").empty());  // pixels are no length here
    EXPECT_EQ(r.default_factor, 1.0);
  }
}

TEST(Units, ReadersOfOtherUnits) {
  const Units u = english_units();
  const Reader percent = *u.reader(PERCENT);
  ASSERT_EQ(percent.units.size(), 2U);
  EXPECT_EQ(percent.units[0].spelling, "%");
  EXPECT_EQ(percent.units[1].spelling, "%");
  EXPECT_EQ(percent.units[0].factor, 1.0);
  // A unit without spellings still yields a reader that can be dereferenced; its list is just
  // empty.
  EXPECT_TRUE(u.reader(TIMES)->units.empty());  // "×" is no unit spelling
  EXPECT_TRUE(u.reader(NO_UNIT)->units.empty());
  const Reader px = *u.reader(PIXELS);
  ASSERT_EQ(px.units.size(), 2U);
  EXPECT_EQ(px.units[0].spelling, "px");
  EXPECT_EQ(px.units[0].tag, PIXELS);
  // One reader, built once and shared.
  EXPECT_EQ(u.reader(PERCENT), u.reader(PERCENT));
  // The line above compares the two returned handles; this one compares the contents with the copy
  // taken earlier.
  EXPECT_EQ(*u.reader(PERCENT), percent);
}

TEST(Units, LengthReadersAndScales) {
  const Units u = english_units();
  // The factors lead to the last unit named, inches: 96 px and 25.4 mm both come to 1. The default
  // factor equals the one for "mm".
  const Reader r = u.length_reader({96.0, MILLIMETRES, POINTS, INCHES});
  const auto px = entries_of(r, "px");
  ASSERT_EQ(px.size(), 2U);
  EXPECT_DOUBLE_EQ(px[0].factor, 1.0 / 96.0);
  EXPECT_DOUBLE_EQ(entries_of(r, "mm")[0].factor, 1.0 / 25.4);
  EXPECT_DOUBLE_EQ(r.default_factor, 1.0 / 25.4);  // typed numbers are inches, the scale is in millimetres
  // No factors can be formed when the target is no length, or when it is pixels and the pixels per
  // inch are 0. The reader then comes back empty instead of holding infinite factors.
  EXPECT_TRUE(u.length_reader({96.0, MILLIMETRES, POINTS, PERCENT}).units.empty());
  EXPECT_TRUE(u.length_reader({0.0, MILLIMETRES, POINTS, PIXELS}).units.empty());

  // The scale goes from the third member to the fourth: 1 pt = 25.4 / 72 mm. The 0.0 pixels per
  // inch does no harm because neither side is pixels.
  EXPECT_NEAR(*u.length_scale({0.0, NO_UNIT, POINTS, MILLIMETRES}), 0.35277777777, 1e-9);
  EXPECT_FALSE(u.length_scale({0.0, NO_UNIT, PERCENT, MILLIMETRES}));
  EXPECT_FALSE(u.length_scale({std::nan(""), NO_UNIT, MILLIMETRES, PIXELS}));
  EXPECT_DOUBLE_EQ(*u.length_scale({96.0, NO_UNIT, INCHES, PIXELS}), 96.0);
}

TEST(Units, SymbolsAffixesAndLocalWords) {
  const Units en = english_units();
  EXPECT_EQ(en.symbol(Q), "Q");
  EXPECT_EQ(entries_of(*en.reader(Q), "q").size(), 2U);
  EXPECT_EQ(en.symbol(PERCENT), "%");
  // The pair is the text before and after the number, with any space kept as part of it.
  EXPECT_EQ(en.affixes(PERCENT), (std::pair<std::string, std::string>{"", "%"}));
  EXPECT_EQ(en.affixes(PIXELS), (std::pair<std::string, std::string>{"", " px"}));
  EXPECT_EQ(english_words()->templates[9], "{n} s");
  EXPECT_EQ(english_words()->template_of(COLUMNS), "{n} col");
  EXPECT_EQ(english_words()->generation, 0U);

  const auto de = std::make_shared<const tovrin_i18n::words::Words>(env_support::german());
  const auto words = de->set<UnitWords>();
  EXPECT_EQ(words->generation, de->generation());
  const Units u = Units::new_(nullptr, words, de, false);
  EXPECT_EQ(u.symbol(MILLIMETRES), "Millimeter");
  EXPECT_EQ(words->names[MILLIMETRES].text(*de), "Millimeter");
  EXPECT_EQ(u.symbol(INCHES), "in");  // no translation: the English template
  EXPECT_EQ(u.affixes(PERCENT), (std::pair<std::string, std::string>{"", " %"}));
  const Reader mm = *u.reader(MILLIMETRES);
  // Local and English spellings are both listed. They differ for millimetres, so each occurs once,
  // while "in" is the same in both and occurs twice. The reader holds "millimeter" in lower case
  // although the symbol is "Millimeter".
  EXPECT_EQ(entries_of(mm, "millimeter").size(), 1U);
  EXPECT_EQ(entries_of(mm, "mm").size(), 1U);
  EXPECT_EQ(entries_of(mm, "in").size(), 2U);
  EXPECT_EQ(entries_of(mm, "qu").size(), 1U);
}

}  // namespace
}  // namespace units_test
