/*
 * Checks the text side of the tool search: splitting a query into words, lower-casing, scoring a
 * tool against those words and shortening descriptions. Scores add up over the query's words, and
 * long texts are cut before they are matched. Non-ASCII samples run through the cases because
 * limits count characters while `size()` counts bytes.
 */
#include "search.hpp"

#include <tovrin_i18n/case.hpp>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace search_test {

namespace search = tovrin_ai_mcp::apps::search;
using Json = nlohmann::json;

TEST(ToolSearch, SplitsQueriesIntoLowerCaseWords) {
  EXPECT_EQ(search::words("Export PDF, new-layer_2"), (std::vector<std::string>{"export", "pdf", "new", "layer", "2"}));
  EXPECT_TRUE(search::words("").empty());
  EXPECT_TRUE(search::words(" -_/.,!").empty());
  // Greek capitals lower-case with a final sigma at the end of the word.
  EXPECT_EQ(search::words("ΟΔΟΣ ΧΑΡΤΗΣ"), (std::vector<std::string>{"οδος", "χαρτης"}));
  // Number characters outside ASCII belong to words too, and the Roman numeral is lower-cased.
  EXPECT_EQ(search::words("½ Ⅻ x²"), (std::vector<std::string>{"½", "ⅻ", "x²"}));
}

TEST(ToolSearch, LowerCaseIsUnicodes) {
  const std::pair<std::string, std::string> cases[] = {
      {"Gaussian_BLUR-2 @Z", "gaussian_blur-2 @z"},
      {"\u212Aelvin", "kelvin"},  // the Kelvin sign lowers to an ASCII k
      {"\u0130", "i\u0307"},      // a dotted capital I lowers to two code points
      {"\xC3\x89T\xC3\x89", "\xC3\xA9t\xC3\xA9"},
      {"", ""},
  };
  for (const auto& [text, lowered] : cases) EXPECT_EQ(tovrin_i18n::utf8::lower(text), lowered) << text;
}

TEST(ToolSearch, ScoresByTheFirstRuleThatApplies) {
  const std::vector<std::string> blur = {"blur"};
  struct Case {
    Json tool;
    std::uint32_t score;
  };
  // A whole word in the name or title gives 3, a part of one gives 2, and the start of a word in
  // the description gives 1. So `deblur` in a description gives nothing. A name that is not a
  // string is skipped and the title still counts.
  const Case cases[] = {
      {{{"name", "gaussian_blur"}}, 3},
      {{{"name", "blurry"}}, 2},
      {{{"name", "unblurred"}}, 2},
      {{{"name", "soften"}, {"title", "Blurry edges"}}, 2},
      {{{"name", "soften"}, {"description", "Keeps blurring the picture"}}, 1},
      {{{"name", "soften"}, {"description", "Use deblur"}}, 0},
      {{{"name", 5}, {"title", "Blur"}}, 3},
      {Json::array(), 0},
  };
  for (const auto& c : cases) EXPECT_EQ(search::score(blur, c.tool), c.score) << c.tool.dump();
  // Each query word scores on its own, 3 + 3 here, and a repeated word counts twice.
  EXPECT_EQ(search::score({"new", "layer"}, {{"name", "new_layer"}}), 6u);
  EXPECT_EQ(search::score({"blur", "blur"}, {{"name", "blur"}}), 6u);
  // An empty query gives every tool 1, even a malformed one, so that it lists tools instead of
  // finding none.
  EXPECT_EQ(search::score({}, Json::array()), 1u);
  EXPECT_EQ(search::score({}, {{"name", "x"}}), 1u);
  // Only the head of a long text is read.
  EXPECT_EQ(search::score(blur, {{"name", "x"}, {"description", std::string(2000, 'a') + " blur"}}), 0u);
}

TEST(ToolSearch, Summaries) {
  EXPECT_EQ(search::summary("Blur the image. Uses a kernel."), "Blur the image.");
  EXPECT_EQ(search::summary("  Adds a layer\non top. "), "Adds a layer");
  // A full stop followed by a space ends the sentence, even after an abbreviation.
  EXPECT_EQ(search::summary("Approx. two steps"), "Approx.");
  EXPECT_EQ(search::summary(""), "");
  EXPECT_EQ(search::summary(std::string(160, 'x')), std::string(160, 'x'));
  // Exactly 160 characters stay whole; longer text keeps 159 and gets an ellipsis, 160 again.
  EXPECT_EQ(search::summary(std::string(200, 'x')), std::string(159, 'x') + "\u2026");
  std::string accents;
  for (int i = 0; i < 170; ++i) accents += "\xC3\xA9";
  const auto s = search::summary(accents);
  // 159 two-byte letters and the three-byte ellipsis make 321 bytes, so the limit counts
  // characters.
  EXPECT_EQ(s.size(), 159u * 2 + 3);
  EXPECT_EQ(search::head(accents).size(), accents.size());
  std::string long_text;
  for (int i = 0; i < 2100; ++i) long_text += "\xC3\xA9";
  // 2100 letters are cut to 2000, which is 4000 bytes.
  EXPECT_EQ(search::head(long_text).size(), 4000u);
}

}  // namespace search_test
