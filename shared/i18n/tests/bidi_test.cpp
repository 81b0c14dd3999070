/*
 * Checks bidi::wrap, which encloses a text in one isolate and balances the controls inside it, and
 * bidi::is_one_isolate, which recognises such a result. Many cases are ASCII sketches that u()
 * turns into the real controls, so failures print readable text. Fixed cases pin the repair rules,
 * then a generated set tries them on short mixes of controls.
 */
#include <gtest/gtest.h>
#include "bidi.hpp"

#include <string>
#include <vector>

namespace bidi_test {

namespace {

using namespace tovrin_i18n;

// Readable stand-ins for the controls: < LRI, > RLI, ^ FSI, / PDI, [ LRE, ] RLE, { LRO, } RLO, | PDF.
std::string u(std::string_view sketch) {
  std::string out;
  for (char c : sketch) {
    switch (c) {
      case '<': out += "\u2066"; break;
      case '>': out += "\u2067"; break;
      case '^': out += "\u2068"; break;
      case '/': out += "\u2069"; break;
      case '[': out += "\u202A"; break;
      case ']': out += "\u202B"; break;
      case '{': out += "\u202D"; break;
      case '}': out += "\u202E"; break;
      case '|': out += "\u202C"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

// The first opener must be matched by the very last control: "<a/<b/" is two isolates in a row and
// fails, as does text with an opener left over.
TEST(BidiIsOneIsolate, AnswersForBalancedAndUnbalancedTexts) {
  struct Case {
    std::string_view sketch;
    bool expected;
  } cases[] = {
      {"</", true},     {"<<a//", true},  {">abc/", true},  {"^x[y|/", true},
      {"<a/<b/", false}, {"<a", false},    {"", false},      {"a</", false},
      {"<a/b", false},   {"<a//", false},  {"/", false},     {"<<a/", false},
  };
  for (const auto& c : cases) EXPECT_EQ(bidi::is_one_isolate(u(c.sketch)), c.expected) << c.sketch;
}

// What is still open is closed before the outer PDI, while unmatched closers are dropped: in
// "a/b|c[d" both / and | go, and [ gains a |.
TEST(BidiWrap, BalancesWhatTheTextLeavesOpenOrUnmatched) {
  struct Case {
    char32_t initiator;
    std::string_view text;
    std::string_view expected;
  } cases[] = {
      {bidi::FSI, "}bad", "^}bad|/"},
      {bidi::FSI, "a/b|c[d", "^abc[d|/"},
      {bidi::LRI, "123", "<123/"},
      {bidi::FSI, "", "^/"},
      // A PDI closes the embeddings opened inside its isolate first.
      {bidi::FSI, "<a[b/c", "^<a[b|/c/"},
      // A PDF cannot close across an isolate.
      {bidi::RLI, "[a<b|c", ">[a<bc/|/"},
  };
  for (const auto& c : cases) EXPECT_EQ(bidi::wrap(c.initiator, u(c.text)), u(c.expected)) << c.text;
}

TEST(BidiWrap, KeepsOtherCharactersAndIllFormedBytes) {
  // U+202F and U+2065 lie right beside the control ranges, and the byte FF is not UTF-8; all must
  // come through unchanged.
  std::string text = "\u202F\u2065\xFF\u05D0";
  EXPECT_EQ(bidi::wrap(bidi::FSI, text), "\u2068" + text + "\u2069");
}

TEST(BidiWrap, DeepNestingIsClosedInOrder) {
  std::string open, close;
  for (int i = 0; i < 100; ++i) {
    open += (i % 2 == 0) ? "\u2066" : "\u202A";
    // Closers are put in front, so the last control opened is closed first.
    close = ((i % 2 == 0) ? std::string("\u2069") : std::string("\u202C")) + close;
  }
  std::string wrapped = bidi::wrap(bidi::FSI, open + "x");
  EXPECT_EQ(wrapped, "\u2068" + open + "x" + close + "\u2069");
  EXPECT_TRUE(bidi::is_one_isolate(wrapped));
}

TEST(BidiWrap, AnyMixOfControlsComesOutAsOneBalancedIsolate) {
  // Every sequence of up to four pieces from this alphabet; wrapping must always give one
  // isolate, and wrapping its content again must change nothing.
  const std::string_view alphabet[] = {"<", ">", "^", "/", "[", "]", "{", "}", "|", "a"};
  std::vector<std::string> texts{""};
  for (int length = 0; length < 4; ++length) {
    std::vector<std::string> longer;
    for (const auto& t : texts) {
      // Only texts of the current length grow, or shorter ones would be added again. Each piece is
      // one byte, so size counts pieces; the total is 1+10+100+1000+10000 = 11111.
      if (t.size() != static_cast<std::size_t>(length)) continue;
      for (auto piece : alphabet) longer.push_back(t + std::string(piece));
    }
    texts.insert(texts.end(), longer.begin(), longer.end());
  }
  for (const auto& sketch : texts) {
    std::string wrapped = bidi::wrap(bidi::FSI, u(sketch));
    ASSERT_TRUE(bidi::is_one_isolate(wrapped)) << sketch;
    EXPECT_EQ(bidi::wrap(bidi::FSI, bidi::isolate_content(wrapped)), wrapped) << sketch;
  }
}

}  // namespace

}  // namespace bidi_test
