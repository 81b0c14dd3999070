/*
 * Signs small TOML documents with a fixture key and checks which notices come out of them at one
 * fixed moment. Each document goes through the same clock and key, so a difference in the result
 * comes from its text. A fault inside a row costs only that row or that link, while a fault in the
 * document as a whole gives an error and no notices. The last test also pins the order of the
 * checks: byte limit, then signature, then content.
 */
#include <gtest/gtest.h>

#include <string>

#include "palevo_launcher_core/notices.hpp"
#include "signing_fixture.hpp"

namespace notices_test {

namespace {

using namespace palevo_launcher_core;
using notices::Notices;

// The number and the text name the same second and must change together. Verification gets the
// number, while the boundary rows are built from the text or, for "future", written by hand one
// second later.
constexpr std::int64_t NOW = 1'800'000'000;  // 2027-01-15T08:00:00Z
constexpr const char* NOW_TEXT = "2027-01-15T08:00:00Z";

class NoticesVerify : public ::testing::Test {
 protected:
  // Signs exactly the bytes it passes on, so an error seen through this helper is not caused by a
  // mismatched signature.
  std::expected<Notices, palevo_launcher_core::hosted_catalog::Error> verify(const std::string& doc) {
    return Notices::verify_with_key(doc, signer_.sign(doc), NOW, signer_.key());
  }
  // Uses EXPECT because ASSERT cannot be used in a function that returns a value. After a failure
  // the caller goes on with an empty Notices.
  Notices ok(const std::string& doc) {
    auto r = verify(doc);
    EXPECT_TRUE(r.has_value()) << (r ? "" : r.error().text) << "\n" << doc;
    return r ? *r : Notices{};
  }
  fixtures::SigningKey signer_;
};

std::string row(const std::string& list, const std::string& body) { return "[[" + list + "]]\n" + body + "\n"; }

std::vector<std::string> ids(const std::vector<notices::Notice>& list) {
  std::vector<std::string> out;
  for (const auto& n : list) out.push_back(n.id);
  return out;
}

TEST_F(NoticesVerify, KeepsOnlyRowsSafeToShowNow) {
  std::string doc = "version = 3\n";
  doc += row("announcements", R"(id = "welcome"
title = "  Welcome  "
body = "Hello"
link = "https://brevant.ai/news"
published = "2027-01-01T00:00:00Z"
expires = "2027-02-01T00:00:00Z")");
  // The row counts from its published second up to, but not including, its expires second. One
  // second ahead is too early, expiring at NOW is too late, and starting at NOW is shown.
  doc += row("announcements", "id = \"future\"\ntitle = \"x\"\npublished = \"2027-01-15T08:00:01Z\"");
  doc += row("announcements", std::string("id = \"ends-now\"\ntitle = \"x\"\nexpires = \"") + NOW_TEXT + "\"");
  doc += row("announcements", std::string("id = \"starts-now\"\nbody = \"x\"\npublished = \"") + NOW_TEXT + "\"");
  // A date that is present but unusable drops the row instead of counting as no date. That holds
  // for month 13 and for a bare TOML date-time where a string is expected.
  doc += row("announcements", "id = \"month13\"\ntitle = \"x\"\npublished = \"2027-13-01T00:00:00Z\"");
  doc += row("announcements", "id = \"bare-date\"\ntitle = \"x\"\npublished = 2027-01-01T00:00:00Z");
  doc += row("announcements", "id = \"has space\"\ntitle = \"x\"");
  doc += row("announcements", "id = \"\"\ntitle = \"x\"");
  // 81 characters are one too many for an id. The next row has 76 + 4 = 80 and stays, which also
  // shows that dot, underscore and hyphen are allowed.
  doc += row("announcements", "id = \"" + std::string(81, 'a') + "\"\ntitle = \"x\"");
  doc += row("announcements", "id = \"" + std::string(76, 'a') + ".b_-\"\ntitle = \"x\"");
  // TOML turns the escapes into a tab, an ideographic space and a newline. Trimming leaves neither
  // title nor body, and a row needs at least one of them.
  doc += row("announcements", "id = \"blank\"\ntitle = \" \\t\\u3000\"\nbody = \"\\n\"");
  doc += row("announcements", "title = \"no id\"");
  // Only the link is lost here; the row itself is kept.
  doc += row("announcements", "id = \"insecure\"\ntitle = \"x\"\nlink = \"http://brevant.ai/\"");
  doc += row("announcements", "id = \"welcome\"\ntitle = \"second\"");
  doc += row("announcements", "id = \"numeric\"\ntitle = 5");
  // Ids are compared within one list, so this "welcome" does not clash with the announcement of
  // that name.
  doc += row("alerts", "id = \"welcome\"\nbody = \"also an alert\"");
  // An expired row does not claim its id, so the next row with the same id is still accepted.
  doc += row("alerts", "id = \"old\"\ntitle = \"gone\"\nexpires = \"2026-01-01T00:00:00Z\"");
  doc += row("alerts", "id = \"old\"\ntitle = \"current\"");
  // Makes sure the text is valid TOML as a whole, so that rows missing below were dropped for
  // their content.
  ASSERT_TRUE(fixtures::tomllib_verdicts({doc})[0]);

  const Notices n = ok(doc);
  EXPECT_EQ(ids(n.announcements), (std::vector<std::string>{"announcement:welcome", "announcement:starts-now",
                                                             "announcement:" + std::string(76, 'a') + ".b_-",
                                                             "announcement:insecure"}));
  const notices::Notice& w = n.announcements[0];
  EXPECT_EQ(w.title, "Welcome");
  EXPECT_EQ(w.link, "https://brevant.ai/news");
  EXPECT_TRUE(w.published && w.expires);
  EXPECT_EQ(n.announcements[1].published, NOW);
  EXPECT_FALSE(n.announcements[3].link);
  EXPECT_EQ(ids(n.alerts), (std::vector<std::string>{"alert:welcome", "alert:old"}));
  EXPECT_EQ(n.alerts[1].title, "current");
}

TEST_F(NoticesVerify, CutsLongTextsAndCapsLists) {
  std::string doc;
  // Of 25 valid rows the first 20 stay, n0 to n19.
  for (int i = 0; i < 25; ++i) doc += row("announcements", "id = \"n" + std::to_string(i) + "\"\ntitle = \"t\"");
  // The title limit counts bytes. The two bytes of "é" are numbers 200 and 201, so the cut moves
  // back to 199 before the ellipsis is added. The plain ASCII title keeps its full 200.
  const std::string title = std::string(199, 'a') + "\u00e9" + "tail";  // the cut falls inside "é"
  doc += row("alerts", "id = \"long\"\ntitle = \"" + title + "\"\nbody = \"" + std::string(4001, 'b') + "\"");
  doc += row("alerts", "id = \"ascii\"\ntitle = \"" + std::string(250, 'c') + "\"");
  const Notices n = ok(doc);
  ASSERT_EQ(n.announcements.size(), 20u);
  EXPECT_EQ(n.announcements.back().id, "announcement:n19");
  ASSERT_EQ(n.alerts.size(), 2u);
  EXPECT_EQ(n.alerts[0].title, std::string(199, 'a') + "\u2026");
  EXPECT_EQ(n.alerts[0].body, std::string(4000, 'b') + "\u2026");
  EXPECT_EQ(n.alerts[1].title, std::string(200, 'c') + "\u2026");
}

TEST_F(NoticesVerify, DocumentFaults) {
  // One of the two lists is enough, even when empty, and unknown keys are ignored.
  EXPECT_EQ(ok("announcements = []\n"), Notices{});
  EXPECT_EQ(ok("alerts = []\nother = [1]\n"), Notices{});
  const struct {
    std::string doc;
    std::string error;
  } cases[] = {
      {"announcements = \"x\"\n", "invalid notices TOML: "},
      {"alerts = { id = \"x\" }\n", "invalid notices TOML: "},
      {"announcements = []\nannouncements = []\n", "invalid notices TOML: "},
      {"title = \"caf\xe9\"\n", "notices file is not UTF-8"},
      // Documents of another kind signed with the same key: the catalog, and nothing at all.
      {"generated_at = \"2027-01-01T00:00:00Z\"\n[[apps]]\nid = \"lumetto\"\n",
       "invalid notices TOML: missing \"announcements\" and \"alerts\""},
      {"# nothing\n", "invalid notices TOML: missing \"announcements\" and \"alerts\""},
  };
  // The expected text is a prefix, since the parser's own detail may follow the colon.
  for (const auto& c : cases) {
    const auto r = verify(c.doc);
    ASSERT_FALSE(r.has_value()) << c.doc;
    EXPECT_TRUE(r.error().text.starts_with(c.error)) << r.error();
    EXPECT_GT(r.error().text.size(), c.error.size() - 1);
  }
  // Nothing is read before the signature is good, and the limit comes first of all.
  const std::string doc = row("announcements", "id = \"a\"\ntitle = \"x\"");
  // The signature covers one extra space, so a single byte of difference is enough to be refused.
  EXPECT_EQ(Notices::verify_with_key(doc, signer_.sign(doc + " "), NOW, signer_.key()).error().text,
            "signature does not match the pinned key");
  EXPECT_EQ(Notices::verify(doc, signer_.sign(doc), NOW).error().text, "signature does not match the pinned key");
  // Pads with a TOML comment to exactly 65536 bytes; the extra 1 taken off is the "#". One byte
  // more, sent with a junk signature, must report the limit and not the signature.
  std::string at_limit = doc + "#" + std::string(65536 - doc.size() - 1, 'x');
  ASSERT_EQ(at_limit.size(), 65536u);
  EXPECT_EQ(ok(at_limit).announcements.size(), 1u);
  EXPECT_EQ(Notices::verify_with_key(at_limit + "x", "junk", NOW, signer_.key()).error().text,
            "signed file or signature exceeds its byte limit");
}

}  // namespace

}  // namespace notices_test
