/*
 * Pins the rule that a signed document may not replace a newer one, and the time parsing and
 * formatting that rule relies on. One test feeds pairs of a kept and a fresh stamp to
 * check_not_older and compares the whole refusal text. The other reads the time out of document
 * text with generated_at and turns instants back into text with format_instant.
 */
#include <gtest/gtest.h>

#include <string>

#include "palevo_launcher_core/freshness.hpp"

namespace freshness_test {

namespace {

using namespace palevo_launcher_core::freshness;

// FEB - JAN is 2,678,400 seconds, which is 31 days of 86,400.
constexpr std::int64_t JAN = 1'798'761'600;  // 2027-01-01T00:00:00Z
constexpr std::int64_t FEB = 1'801'440'000;  // 2027-02-01T00:00:00Z

TEST(Freshness, ASignedDocumentNeverGoesBack) {
  const struct {
    const char* what;
    Stamped kept;
    Stamped fresh;
    std::string refusal;  // empty: accepted
  } cases[] = {
      {"nothing kept yet", {std::nullopt, ""}, {JAN, "a"}, ""},
      {"kept without a time", {std::nullopt, "a"}, {std::nullopt, "b"}, ""},
      {"newer", {JAN, "a"}, {FEB, "b"}, ""},
      {"the same document again", {JAN, "a"}, {JAN, "a"}, ""},
      {"older", {FEB, "b"}, {JAN, "a"},
       "the signed release catalog of 2027-01-01T00:00:00Z is older than the one of 2027-02-01T00:00:00Z already "
       "accepted, so it was refused"},
      {"same time, other bytes", {JAN, "a"}, {JAN, "a "},
       "the signed release catalog of 2027-01-01T00:00:00Z differs from the one of the same time already accepted, "
       "so it was refused"},
      {"no time where the kept one has one", {JAN, "a"}, {std::nullopt, "b"},
       "the signed release catalog has no time of its own, but the one already accepted is of "
       "2027-01-01T00:00:00Z, so it was refused"},
  };
  for (const auto& c : cases) {
    const auto got = check_not_older("release catalog", c.kept, c.fresh);
    // An accepted pair maps to an empty string, so one comparison covers acceptance and the exact
    // wording of a refusal.
    EXPECT_EQ(got ? std::string() : got.error().text, c.refusal) << c.what;
  }
}

TEST(Freshness, TheTimeIsTheDocumentsOwn) {
  EXPECT_EQ(generated_at("generated_at = \"2027-02-01T00:00:00Z\"\n[[apps]]\n"), FEB);
  EXPECT_EQ(generated_at("generated_at = \"2027-02-01T01:00:00+01:00\"\n"), FEB);
  // The time must be a quoted string at the top level: a bare TOML date and a key below a table
  // header both give nothing.
  for (const char* none : {"", "generated_at = \"yesterday\"\n", "generated_at = 2027-02-01T00:00:00Z\n",
                           "[x]\ngenerated_at = \"2027-02-01T00:00:00Z\"\n", "generated_at = "})
    EXPECT_FALSE(generated_at(none)) << none;
  EXPECT_EQ(format_instant(0), "1970-01-01T00:00:00Z");
  // 3723 seconds are 1 h, 2 min and 3 s, so each clock field gets its own digit and a swap would
  // show.
  EXPECT_EQ(format_instant(FEB + 3723), "2027-02-01T01:02:03Z");
}

}  // namespace

}  // namespace freshness_test
