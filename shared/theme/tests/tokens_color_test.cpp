/*
 * Pins the link between dotted colour paths, token ordinals and the slots of a ColorTokens table.
 * Paths are checked against fixed ordinals, then each token from all_tokens() is taken to its path
 * and back. The table tests write through set() and read back through get(), the named fields and
 * the stream output, so these views have to agree on one layout.
 */
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

#include "tovrin_theme/tokens/color.hpp"

namespace tokens_color_test {

namespace {

using tovrin_theme::color::Rgba;
using namespace tovrin_theme::tokens::color;

TEST(ColorTokenPaths, KnownOrdinals) {
  struct Case {
    const char* path;
    int ordinal;
  };
  // Most rows sit at the edge of a group, so a token added or moved inside a group shifts a later
  // ordinal: surface.shadow is 12 and text.normal 13, data.series.7 is 92 and data.red 93.
  const Case cases[] = {
      {"surface.background", 0}, {"surface.shadow", 12},   {"text.normal", 13},
      {"line.focus", 30},        {"accent.solid", 31},     {"status.good.fg", 41},
      {"status.info.solid_pressed", 64}, {"state.hover", 65}, {"overlay.trail", 84},
      {"data.series.0", 85},     {"data.series.7", 92},    {"data.red", 93},
      {"data.selection", 102},   {"caption.close_hover", 103}, {"edge.light", 109},
      {"edge.dark", 110},
  };
  for (const auto& c : cases) {
    auto t = from_path(c.path);
    // ASSERT ends the test here, because the next line dereferences the optional.
    ASSERT_TRUE(t.has_value()) << c.path;
    EXPECT_EQ(ordinal(*t), c.ordinal) << c.path;
  }
}

TEST(ColorTokenPaths, EveryPathRoundTripsAndIsUnique) {
  std::set<std::string_view> seen;
  std::size_t shortest = 100, longest = 0;
  for (ColorToken t : all_tokens()) {
    auto p = path(t);
    EXPECT_TRUE(seen.insert(p).second) << p;
    EXPECT_EQ(from_path(p), t) << p;
    shortest = std::min(shortest, p.size());
    longest = std::max(longest, p.size());
    for (char c : p) EXPECT_TRUE((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_') << p;
  }
  EXPECT_EQ(seen.size(), COLOR_TOKEN_COUNT);
  // data.red has 8 characters and status.info.solid_pressed has 25.
  EXPECT_EQ(shortest, 8u);
  EXPECT_EQ(longest, 25u);
}

TEST(ColorTokenPaths, RefusesEverythingElse) {
  // Group names alone, an index past 7, a padded index, capitals, outer blanks and stray dots are
  // all refused: matching is exact, with no trimming or case folding.
  for (const char* text : {"", "surface", "status.good", "data.series", "data.series.8", "data.series.10",
                           "data.series.00", "Surface.panel", "surface.Panel", " surface.panel", "surface.panel ",
                           "surface..panel", "surface.panel.", "surface_panel", "data.re", "edge", "a"}) {
    EXPECT_FALSE(from_path(text).has_value()) << '"' << text << '"';
  }
}

TEST(ColorTokensTable, SetChangesOnlyThatToken) {
  ColorTokens table{};
  const Rgba c = Rgba::rgba(1, 2, 3, 4);
  for (ColorToken t : all_tokens()) {
    // A fresh copy for each token keeps an earlier write from hiding a stray one.
    ColorTokens copy = table;
    copy.set(t, c);
    EXPECT_EQ(copy.get(t), c) << t;
    for (ColorToken other : all_tokens()) {
      if (other == t) continue;
      EXPECT_EQ(copy.get(other), Rgba{}) << t << " touched " << other;
    }
    EXPECT_NE(copy, table);
  }
  ColorTokens some{};
  some.set(*from_path("status.info.solid_pressed"), c);
  EXPECT_EQ(some.status.info.solid_pressed, c);
  some.set(*from_path("data.series.3"), c);
  EXPECT_EQ(some.data.series[3], c);
  some.set(*from_path("edge.dark"), c);
  EXPECT_EQ(some.edge.dark, c);
}

TEST(ColorTokensTable, PrintsNestedRecordsInDeclaredOrder) {
  ColorTokens table{};
  table.edge.dark = Rgba::rgb(9, 8, 7);
  std::ostringstream os;
  os << table;
  std::string s = os.str();
  // rfind with position 0 matches only at the start of the text.
  EXPECT_EQ(s.rfind("ColorTokens { surface: SurfaceColors { background: Rgba([0, 0, 0, 0])", 0), 0u) << s;
  EXPECT_NE(s.find("status: Status { good: StatusColors { fg: "), std::string::npos);
  EXPECT_NE(s.find("data: DataColors { series: [Rgba("), std::string::npos);
  EXPECT_NE(s.find("edge: EdgeColors { light: Rgba([0, 0, 0, 0]), dark: Rgba([9, 8, 7, 255]) } }"), std::string::npos) << s;
}

}  // namespace

}  // namespace tokens_color_test
