// The fonts panel on the accessibility bus, used by an independent assistive client: the tab list
// and its tabs, the card list's rows named by their family, an Install press through the bus that
// asks for consent and a Cancel that closes the prompt; then the row's click, which opens the family's
// details.

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <tovrin_test_support/test_support.hpp>

namespace fonts_access_bus_test {
namespace {

std::string run_pair(tovrin_test_support::SessionEnd& end, const char* app = "fonts_access_app",
                     const char* client = "fonts_access_client") {
  tovrin_test_support::TempDir dir;
  const auto seen = dir / "seen.txt";
  end = tovrin_test_support::run_session(
      {.argv = {tovrin_test_support::test_path(app).string(), tovrin_test_support::test_path(client).string(),
                seen.string()},
       .runtime_dir = dir / "runtime"});
  return tovrin_test_support::read_file(seen);
}

// The fields after `kind` of each output line of that kind.
std::vector<std::vector<std::string>> lines_of(const std::string& text, std::string_view kind) {
  std::vector<std::vector<std::string>> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> fields;
    for (std::size_t at = 0; at != std::string::npos;) {
      const std::size_t tab = line.find('\t', at);
      fields.push_back(line.substr(at, tab == std::string::npos ? tab : tab - at));
      at = tab == std::string::npos ? tab : tab + 1;
    }
    if (fields.front() == kind) out.emplace_back(fields.begin() + 1, fields.end());
  }
  return out;
}

TEST(FontsAccessBus, TheTabsTheRowsAnInstallThatAsksAndACancel) {
  tovrin_test_support::SessionEnd end;
  const std::string text = run_pair(end);
  ASSERT_TRUE(end.ended) << text;
  EXPECT_TRUE(end.ok()) << text;
  for (const char* line : {"tabs\t1\t1\t1\n", "row\tInter, ", "app\tprompt\topen\n", "prompt\t1\n",
                           "app\tprompt\tclosed\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << "missing: " << line << "in:\n" << text;
  }
  EXPECT_EQ(text.find("error\t"), std::string::npos) << text;
}

// The consent prompt takes the page off the bus while it is up, so the client finds the row again
// once it has closed; the row's click then opens the family's details, a dialog named by it.
TEST(FontsAccessBus, TheRowsClickOpensTheFamilysDetails) {
  tovrin_test_support::SessionEnd end;
  const std::string text = run_pair(end);
  ASSERT_TRUE(end.ended) << text;
  for (const char* line : {"row actions\tclick", "app\tdetails\topen\n", "sheet\tInter"}) {
    EXPECT_NE(text.find(line), std::string::npos) << "missing: " << line << "in:\n" << text;
  }
}

// Two installed families, one drawing the Latin sample and one without its letters: each card's
// "Sample" carries the text its specimen draws, and the Lao family's details sheet names the text
// its specimens draw (its own letters), in the labels' own forms.
TEST(FontsAccessBus, EachSpecimenIsHeardAsItIsDrawn) {
  tovrin_test_support::SessionEnd end;
  const std::string text = run_pair(end, "fonts_heard_app", "fonts_heard_client");
  ASSERT_TRUE(end.ended) << text;
  EXPECT_TRUE(end.ok()) << text;
  std::vector<std::string> drawn;
  for (const auto& d : lines_of(text, "drawn")) drawn.push_back(d.at(0));
  // Drawn whole, or cut at the specimen's end with an ellipsis.
  const auto is_drawn = [&](const std::string& heard) {
    return std::ranges::any_of(drawn, [&](const std::string& d) {
      const std::string_view cut = "\u2026";
      return d == heard || (d.ends_with(cut) && heard.starts_with(std::string_view(d).substr(0, d.size() - cut.size())));
    });
  };
  const std::string lao = "\u0E81";
  const auto cards = lines_of(text, "card");
  ASSERT_EQ(cards.size(), 2U) << text;
  EXPECT_EQ(cards[0], (std::vector<std::string>{"Noto Serif", "Sample", "The quick brown fox jumps over the lazy dog"}));
  ASSERT_EQ(cards[1].size(), 3U);
  EXPECT_EQ(cards[1][1], "Sample");
  EXPECT_TRUE(cards[1][2].starts_with(lao)) << cards[1][2];
  for (const auto& card : cards) EXPECT_TRUE(is_drawn(card.back())) << card.back() << " in:\n" << text;

  for (const auto& [kind, lead] : {std::pair{"hero", "Noto Looped Lao: "}, std::pair{"style", "Noto Looped Lao Regular: "}}) {
    const auto heard = lines_of(text, kind);
    ASSERT_EQ(heard.size(), 1U) << kind << " in:\n" << text;
    ASSERT_EQ(heard[0].size(), 2U);
    const std::string& said = heard[0][1];
    EXPECT_EQ(heard[0][0], lead + said);
    EXPECT_TRUE(said.starts_with(lao)) << said;
    EXPECT_TRUE(is_drawn(said)) << said << " in:\n" << text;
  }
  EXPECT_EQ(lines_of(text, "hero").at(0).at(1), "\u0E81 \u0E82") << "two of its letters in place of Aa";
}

}  // namespace
}  // namespace fonts_access_bus_test
