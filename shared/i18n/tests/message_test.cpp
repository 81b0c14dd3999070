/*
 * Checks the splitting of message templates and the filling of their placeholders with text that
 * may run right to left. Template::parse gives literal and placeholder pieces, while fill takes
 * the raw text, name and value pairs, and two flags: one for isolating values with Unicode
 * direction controls, one for reading doubled braces as escapes. fill_into does the same over a
 * string the caller keeps. The last tests lay filled sentences out with ICU's bidirectional
 * algorithm and look at where each value lands.
 */
#include <gtest/gtest.h>
#include <tovrin_i18n/message.hpp>
#include <unicode/ubidi.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace message_test {

namespace {

using namespace tovrin_i18n;
using message::Literal;
using message::Piece;
using message::Placeholder;
using message::Template;

const std::string LRI = "\u2066";
const std::string RLI = "\u2067";
const std::string FSI = "\u2068";
const std::string PDI = "\u2069";
const std::string RLO = "\u202E";
const std::string PDF = "\u202C";
const std::string HEBREW = "\u05E9\u05DC\u05D5\u05DD";           // shalom
const std::string ARABIC = "\u0645\u0644\u0641";                 // "file"

using Owned = std::vector<std::pair<std::string, std::string>>;

std::string fill(std::string_view text, const Owned& owned, bool isolate, bool escapes) {
  std::vector<message::Value> values(owned.begin(), owned.end());
  return message::fill(text, values, isolate, escapes);
}

TEST(TemplateParse, SplitsLiteralsAndPlaceholders) {
  // Doubled braces are read first: {{{n}}} is an escaped brace, the placeholder n and an escaped
  // brace. }}} is one escaped brace and one that stands alone, so two come out. A name runs to the
  // first closing brace, so {a{b} is named a{b, and an opening brace that is never closed stays
  // text.
  struct Case {
    std::string_view message;
    std::vector<Piece> pieces;
  } cases[] = {
      {"Hello {name}!", {Literal{"Hello "}, Placeholder{"name"}, Literal{"!"}}},
      {"{{x}}", {Literal{"{x}"}}},
      {"a{b", {Literal{"a{b"}}},
      {"a {b c} d", {Literal{"a "}, Placeholder{"b c"}, Literal{" d"}}},
      {"x{}", {Literal{"x"}, Placeholder{""}}},
      {"}}}", {Literal{"}}"}}},
      {"{a{b} c", {Placeholder{"a{b"}, Literal{" c"}}},
      {"{a}, {b}", {Placeholder{"a"}, Literal{", "}, Placeholder{"b"}}},
      {"{{{n}}}", {Literal{"{"}, Placeholder{"n"}, Literal{"}"}}},
  };
  for (const auto& c : cases) {
    auto t = Template::parse(c.message);
    ASSERT_TRUE(t) << c.message;
    EXPECT_EQ(t->pieces, c.pieces) << c.message;
    EXPECT_EQ(t->source, c.message);
    // literal_len counts bytes after unescaping, so {{x}} adds 3, not 5; source keeps the message
    // as written.
    std::size_t literal = 0;
    for (const auto& p : c.pieces) {
      if (const auto* l = std::get_if<Literal>(&p)) literal += l->text.size();
    }
    EXPECT_EQ(t->literal_len, literal) << c.message;
  }
}

TEST(TemplateParse, RefusesMessagesWithoutLiteralTextOrWithAdjacentPlaceholders) {
  for (std::string_view m : {"", "{n}", "{a}{b}", "x {a}{b} y"}) {
    EXPECT_FALSE(Template::parse(m)) << m;
  }
  // An escaped brace is literal text, so it separates placeholders.
  EXPECT_TRUE(Template::parse("{a}{{{b}"));
}

TEST(Fill, FillsAndLeavesUnknownOrMalformedPlaceholdersAsWritten) {
  // Without escapes a name starts right after the first brace, so {{a}} looks for a value named
  // {a: with one it gives X}, without one the text stays whole. With escapes it gives {a}. The
  // first of two values with the same name wins, and an isolate pair the caller put round a value
  // is dropped in a sentence with no right-to-left text.
  struct Case {
    std::string_view text;
    Owned values;
    bool escapes;
    std::string expected;
  } cases[] = {
      {"Hello {name}!", {{"name", "World"}}, false, "Hello World!"},
      {"x {b} y", {{"a", "1"}}, false, "x {b} y"},
      {"x {a", {{"a", "1"}}, false, "x {a"},
      {"{a}{a}", {{"a", "1"}}, false, "11"},
      {"a}}b}", {}, false, "a}}b}"},
      {"a}}b}", {}, true, "a}b}"},
      {"{{a}} {a}", {{"a", "1"}}, true, "{a} 1"},
      {"{{a}} {a}", {{"a", "1"}}, false, "{{a}} 1"},
      {"{{a}} {a}", {{"{a", "X"}, {"a", "1"}}, false, "X} 1"},
      {"{a} and {a}", {{"a", "first"}, {"a", "second"}}, false, "first and first"},
      {"{n} styles", {{"n", LRI + "123" + PDI}}, false, "123 styles"},
      {"{n}", {{"n", ""}}, false, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fill(c.text, c.values, true, c.escapes), c.expected) << c.text;
    // Written over kept room, nothing of what it held stays.
    std::string kept = "an earlier and much longer message {a}";
    const std::vector<message::Value> values(c.values.begin(), c.values.end());
    message::fill_into(kept, c.text, values, true, c.escapes);
    EXPECT_EQ(kept, c.expected) << c.text;
  }
}

TEST(Fill, IsolatesEveryValueOfASentenceWithRightToLeftLetters) {
  // An override opened inside a value is closed by PDF before the PDI, so it ends with the value.
  // A value that comes with its own isolate pair is not wrapped a second time.
  struct Case {
    std::string text;
    Owned values;
    std::string expected;
  } cases[] = {
      {"Hello {name}!", {{"name", HEBREW}}, "Hello " + FSI + HEBREW + PDI + "!"},
      {HEBREW + " {name}", {{"name", "World"}}, HEBREW + " " + FSI + "World" + PDI},
      // A plain number is isolated too once the sentence holds right-to-left letters.
      {"{n} " + ARABIC, {{"n", "3"}}, FSI + "3" + PDI + " " + ARABIC},
      // A value the caller isolated keeps its own initiator.
      {"{n} " + ARABIC, {{"n", LRI + "123" + PDI}}, LRI + "123" + PDI + " " + ARABIC},
      {"{n} " + ARABIC, {{"n", RLI + "a" + RLO + "b" + PDI}}, RLI + "a" + RLO + "b" + PDF + PDI + " " + ARABIC},
      // An empty value leaves nothing.
      {ARABIC + " {a}.", {{"a", ""}}, ARABIC + " ."},
      // Controls inside a value force isolation even in an English sentence.
      {"File {f} saved", {{"f", RLO + "txt.exe"}}, "File " + FSI + RLO + "txt.exe" + PDF + PDI + " saved"},
      {"File {f} saved", {{"f", "a" + std::string("\u200F")}}, "File " + FSI + "a\u200F" + PDI + " saved"},
  };
  for (const auto& c : cases) EXPECT_EQ(fill(c.text, c.values, true, false), c.expected) << c.text;
}

TEST(Fill, WithoutTheIsolationFlagCopiesValues) {
  EXPECT_EQ(message::fill("Hello {name}!", {{"name", HEBREW}}, false, false), "Hello " + HEBREW + "!");
  EXPECT_EQ(message::fill("x {f}", {{"f", RLO + "a"}}, false, false), "x " + RLO + "a");
  // Even without the flag an isolate pair round the whole value is taken off, though right-to-left
  // letters stand in the sentence.
  EXPECT_EQ(message::fill(ARABIC + " {n}", {{"n", LRI + "1" + PDI}}, false, false), ARABIC + " 1");
}

TEST(Fill, RightToLeftLettersInAPlaceholderNameWithAValueDoNotCount) {
  // The name is replaced and does not reach the output, which leaves no right-to-left letter to
  // isolate against.
  EXPECT_EQ(message::fill("x {" + HEBREW + "}", {{HEBREW, "1"}}, true, false), "x 1");
  // Without a value the name stays as text, and then it does count.
  EXPECT_EQ(message::fill("x {" + HEBREW + "} {n}", {{"n", "1"}}, true, false),
            "x {" + HEBREW + "} " + FSI + "1" + PDI);
}

TEST(Fill, ManyPiecesAndValues) {
  std::string text;
  std::string expected;
  std::vector<std::string> names;
  for (int i = 0; i < 40; ++i) names.push_back("v" + std::to_string(i));
  std::vector<message::Value> values;
  for (int i = 0; i < 40; ++i) {
    text += "<{" + names[static_cast<std::size_t>(i)] + "}>";
    values.emplace_back(names[static_cast<std::size_t>(i)], names[static_cast<std::size_t>(i)]);
    expected += "<" + FSI + names[static_cast<std::size_t>(i)] + PDI + ">";
  }
  // The Hebrew stands after the last value, so the choice to isolate cannot be made piece by piece
  // from the left.
  text += HEBREW;
  expected += HEBREW;
  EXPECT_EQ(message::fill(text, values, true, false), expected);
}

// ICU's implementation of the bidirectional algorithm lays the filled sentence out; each value
// must come out as one block that reads as the value does on its own.
class BidiLayout {
 public:
  // ubidi_setPara keeps a pointer to the text and does not copy it, but the map is filled here, so
  // visual needs only map_. UBIDI_DEFAULT_LTR takes the direction from the first strong letter,
  // and left to right when there is none.
  explicit BidiLayout(const icu::UnicodeString& text) : bidi_(ubidi_open(), ubidi_close) {
    UErrorCode status = U_ZERO_ERROR;
    ubidi_setPara(bidi_.get(), text.getBuffer(), text.length(), UBIDI_DEFAULT_LTR, nullptr, &status);
    EXPECT_TRUE(U_SUCCESS(status));
    // ICU writes one entry for each UTF-16 unit, so the vector needs its full size before the
    // call.
    map_.resize(static_cast<std::size_t>(text.length()));
    ubidi_getLogicalMap(bidi_.get(), map_.data(), &status);
    EXPECT_TRUE(U_SUCCESS(status));
  }
  std::int32_t visual(std::int32_t logical) const { return map_[static_cast<std::size_t>(logical)]; }

 private:
  std::unique_ptr<UBiDi, void (*)(UBiDi*)> bidi_;
  std::vector<std::int32_t> map_;
};

std::u16string visual_order(const icu::UnicodeString& text) {
  BidiLayout layout(text);
  std::u16string out(static_cast<std::size_t>(text.length()), u' ');
  // Units are moved but not mirrored, so brackets keep their code; shows_intact does the same, and
  // the two can be compared.
  for (std::int32_t i = 0; i < text.length(); ++i) out[static_cast<std::size_t>(layout.visual(i))] = text[i];
  return out;
}

// Whether the value shows as one block, in the order it shows on its own.
bool shows_intact(const std::string& sentence, const std::string& value) {
  auto text = icu::UnicodeString::fromUTF8(sentence);
  auto v = icu::UnicodeString::fromUTF8(value);
  std::int32_t at = text.indexOf(v);
  EXPECT_GE(at, 0);
  BidiLayout layout(text);
  // Pairs start with the visual position, so sorting puts the units in the order they show from
  // left to right.
  std::vector<std::pair<std::int32_t, char16_t>> placed;
  for (std::int32_t i = 0; i < v.length(); ++i) placed.emplace_back(layout.visual(at + i), v[i]);
  std::sort(placed.begin(), placed.end());
  // Units in one block span exactly the value's length: positions 4, 5 and 6 give 6 - 4 + 1 = 3.
  // Anything standing between them makes the span longer. A value must not be empty, as both ends
  // of placed are read.
  if (placed.back().first - placed.front().first + 1 != v.length()) return false;
  std::u16string seen;
  for (const auto& p : placed) seen.push_back(p.second);
  return seen == visual_order(v);
}

std::int32_t visual_start(const std::string& sentence, const std::string& value) {
  auto text = icu::UnicodeString::fromUTF8(sentence);
  std::int32_t at = text.indexOf(icu::UnicodeString::fromUTF8(value));
  // Positions count from the left, so in a right-to-left sentence the larger one is read first.
  return BidiLayout(text).visual(at);
}

TEST(FillBidiPeer, ValuesStayIntactInHebrewAndArabicSentences) {
  struct Case {
    std::string text;
    Owned values;
  } cases[] = {
      {"\u05D4\u05E7\u05D5\u05D1\u05E5 {name} \u05E0\u05DE\u05D7\u05E7", {{"name", "1 abc"}}},
      {"\u05D4\u05E7\u05D5\u05D1\u05E5 {name} \u05E0\u05DE\u05D7\u05E7", {{"name", "C++!"}}},
      {"\u0646\u0633\u062E {a} \u0625\u0644\u0649 {b}", {{"a", "report 2.pdf"}, {"b", "2024 Documents"}}},
      {"\u0646\u0633\u062E {a} - {b}", {{"a", "abc"}, {"b", "def"}}},
      {"Copy {a} to {b}", {{"a", ARABIC + " 2"}, {"b", "\u05D0 (x)"}}},
      {"{n} " + ARABIC, {{"n", LRI + "1,234.5" + PDI}}},
  };
  for (const auto& c : cases) {
    std::string filled = fill(c.text, c.values, true, false);
    for (const auto& [name, value] : c.values) {
      // The caller's LRI and PDI are cut off, three UTF-8 bytes at each end, so that the value
      // itself is looked for.
      std::string inner = value.starts_with(LRI) ? value.substr(3, value.size() - 6) : value;
      EXPECT_TRUE(shows_intact(filled, inner)) << c.text << " / " << name;
    }
  }
}

TEST(FillBidiPeer, WithoutIsolationTheLayoutBreaksValuesApart) {
  // The same cases unisolated fail, which shows that the check above can see the fault.
  std::string text = "\u05D4\u05E7\u05D5\u05D1\u05E5 {name} \u05E0\u05DE\u05D7\u05E7";
  // Unisolated, the 1 follows Hebrew and the space after it takes the sentence's direction, so the
  // value shows as abc 1: still one block, but in another order.
  EXPECT_FALSE(shows_intact(message::fill(text, {{"name", "1 abc"}}, false, false), "1 abc"));
  EXPECT_TRUE(shows_intact(message::fill(text, {{"name", "1 abc"}}, true, false), "1 abc"));
}

TEST(FillBidiPeer, ValuesKeepTheSentenceOrderOfARightToLeftSentence) {
  std::string text = "\u0646\u0633\u062E {a} - {b}";
  std::string isolated = message::fill(text, {{"a", "abc"}, {"b", "def"}}, true, false);
  // Read right to left, the first value comes first.
  EXPECT_GT(visual_start(isolated, "abc"), visual_start(isolated, "def"));
  std::string plain = message::fill(text, {{"a", "abc"}, {"b", "def"}}, false, false);
  // Without isolates abc - def is one left-to-right run, since the marks between two Latin words
  // take their direction.
  EXPECT_LT(visual_start(plain, "abc"), visual_start(plain, "def"));
}

}  // namespace

}  // namespace message_test
