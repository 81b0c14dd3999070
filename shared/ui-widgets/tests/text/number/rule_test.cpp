// The number rule between a field's text and its value: empty texts, snapping, rounding, bounds,
// scale, affixes, the resolver's questions, and values with no digits or too many decimals.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <memory>
#include <string>

#include "tovrin_ui_widgets/text/number/rule.hpp"

namespace number_rule_test {
namespace {

using tovrin_ui_widgets::text::number::rule::is_plain;
using tovrin_ui_widgets::text::number::rule::Outcome;
using tovrin_ui_widgets::text::number::rule::round_to_decimals;
using tovrin_ui_widgets::text::number::rule::Ruled;
using Kind = Outcome::Kind;

constexpr double INF = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Three decimals unless told otherwise; the tests set just the fields they need, so a case differs
// from this rule in what it names.
Ruled plain(std::size_t decimals = 3) {
  Ruled r;
  r.codec.decimals = decimals;
  return r;
}

TEST(NumberRule, ParsesTextIntoClampedSnappedRoundedValues) {
  struct Case {
    const char* name;
    Ruled rule;
    const char* text;
    Kind kind;
    double value;
    bool out_of_range;
    double typed;
  };
  // With needs_value an empty or blank text turns from Empty into Refused.
  Ruled needs = plain();
  needs.needs_value = true;
  // Snapping goes to the nearest multiple of the step: 0.3 / 0.25 = 1.2 goes to 1 step, 0.25,
  // while 0.375 / 0.25 = 1.5 is a tie and goes up to 2 steps, 0.5.
  Ruled quarter = plain();
  quarter.step = 0.25;
  quarter.snap_to_step = true;
  Ruled whole = plain();
  whole.round_to = 0;
  Ruled hundred = plain();
  hundred.min = 0.0;
  hundred.max = 100.0;
  // The scale is shown units per stored unit: a typed 50 is stored as 50 / 100 = 0.5, while
  // `typed` stays 50, in shown units.
  Ruled scaled = plain();
  scaled.scale = 100.0;
  Ruled positive = plain();
  positive.positive_only = true;
  // 10^400 does not fit a double, so rounding by that factor would lose the value; 0.1 has to come
  // back unchanged.
  Ruled deep = plain();
  deep.round_to = 400;
  // The cases keep bare pointers to their text, so this string needs a name and must outlive the
  // table.
  const std::string HUGE_TEXT = "1" + std::string(300, '0');
  const Case cases[] = {
      {"empty", plain(), "", Kind::Empty, 0, false, 0},
      {"blank", plain(), "  \t ", Kind::Empty, 0, false, 0},
      {"empty needs a value", needs, "", Kind::Refused, 0, false, 0},
      {"blank needs a value", needs, "   ", Kind::Refused, 0, false, 0},
      {"not a number", plain(), "abc", Kind::Refused, 0, false, 0},
      {"snap down", quarter, "0.3", Kind::Number, 0.25, false, 0.3},
      {"tie goes up", quarter, "0.375", Kind::Number, 0.5, false, 0.375},
      {"on the grid after rounding", quarter, "0.2500000001", Kind::Number, 0.25, false, 0.2500000001},
      {"half up", whole, "2.5", Kind::Number, 3, false, 2.5},
      {"half away from zero", whole, "-2.5", Kind::Number, -3, false, -2.5},
      {"above the range", hundred, "150", Kind::Number, 100, true, 150},
      {"at the bound", hundred, "100", Kind::Number, 100, false, 100},
      {"below the range", hundred, "-1", Kind::Number, 0, true, -1},
      {"scaled", scaled, "50", Kind::Number, 0.5, false, 50},
      {"zero is not positive", positive, "0", Kind::Refused, 0, false, 0},
      {"negative is not positive", positive, "-2", Kind::Refused, 0, false, 0},
      {"positive", positive, "2", Kind::Number, 2, false, 2},
      {"expression", plain(), "1+1", Kind::Number, 2, false, 2},
      {"400 decimals keep the value", deep, "0.1", Kind::Number, 0.1, false, 0.1},
      {"huge", whole, HUGE_TEXT.c_str(), Kind::Number, 1e300, false, 1e300},
  };
  for (const Case& c : cases) {
    const Outcome o = c.rule.parse(c.text, std::nullopt);
    EXPECT_EQ(o.kind, c.kind) << c.name;
    // Empty and Refused carry no number to compare; the zeros in their rows are fillers.
    if (o.kind != Kind::Number) continue;
    EXPECT_DOUBLE_EQ(o.value, c.value) << c.name;
    EXPECT_EQ(o.out_of_range, c.out_of_range) << c.name;
    EXPECT_DOUBLE_EQ(o.typed, c.typed) << c.name;
  }
}

TEST(NumberRule, CodecInterfaceKeepsWhatWasTypedBeforeTheClamp) {
  Ruled r = plain();
  r.min = 0.0;
  r.max = 100.0;
  using P = tovrin_behavior::codec::Parsed;
  const P over = r.parse_tagged("150", std::nullopt);
  const auto* v = std::get_if<P::Value>(&over.kind);
  // A fatal check, because the next lines read through the pointer.
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->value, 100.0);
  EXPECT_EQ(v->clamped_from, 150.0);
  const P in = r.parse_tagged("50", std::nullopt);
  // An entry within the range leaves clamped_from empty, so its presence alone tells that the
  // bounds changed the value.
  EXPECT_EQ(std::get<P::Value>(in.kind).clamped_from, std::nullopt);
  EXPECT_TRUE(std::holds_alternative<P::Invalid>(r.parse_tagged("x", std::nullopt).kind));
  EXPECT_TRUE(std::holds_alternative<P::Empty>(r.parse_tagged("", std::nullopt).kind));
}

TEST(NumberRule, PreviousValueIsTheHintInShownUnits) {
  Ruled r = plain();
  // The previous value is multiplied by the scale before the entry is read and the sum is divided
  // by it afterwards: 2 × 10 + 5 = 25 shown, which is 2.5 stored.
  r.scale = 10.0;
  // "+5" is relative to the previous value, 2 stored = 20 shown.
  EXPECT_DOUBLE_EQ(r.parse("+5", 2.0).value, 2.5);
  // A previous value that is not finite gives no hint, so a relative entry has nothing to add to.
  EXPECT_FALSE(std::isnan(r.parse("+5", NaN).value));
}

TEST(NumberRule, FormatsWithAffixesAndScale) {
  Ruled r = plain();
  r.affixes = std::pair{std::string(), std::string(" px")};
  EXPECT_EQ(r.format(12.0), "12 px");
  // A value without digits gets no affix either: the text is empty, not a lone " px".
  EXPECT_EQ(r.format(std::nullopt), "");
  EXPECT_EQ(r.format(INF), "");
  EXPECT_EQ(r.format(NaN), "");
  // The outer blanks go first, then "px" without the suffix's own leading space, which is why one
  // blank stays after the 12. Parsing accepts that blank, as the next check shows.
  EXPECT_EQ(r.unwritten("  12 px  "), "12 ");
  EXPECT_DOUBLE_EQ(r.parse("  12 px  ", std::nullopt).value, 12.0);
  EXPECT_EQ(r.unwritten("12 PX"), "12 PX");  // case matters

  Ruled bare = plain();
  EXPECT_EQ(bare.unwritten("  12 "), "  12 ");  // without affixes nothing is trimmed

  // Formatting multiplies where parsing divides: 0.5 × 100 shows 50, but 1e307 × 100 passes the
  // largest double, about 1.8e308.
  Ruled scaled = plain();
  scaled.scale = 100.0;
  EXPECT_EQ(scaled.format(0.5), "50");
  // A product that overflows has no digits either.
  EXPECT_EQ(scaled.format(1e307), "");
  // Whatever was typed, the committed value's text replaces it.
  EXPECT_EQ(bare.normalise("1+1", bare.parse("1+1", std::nullopt).value), "2");
}

TEST(NumberRule, SampleIsTheWidestTextOfAFiniteRange) {
  Ruled r = plain(2);
  r.min = 0.0;
  r.max = 1000.0;
  // With both bounds set the current value, 5, plays no part, so the sample does not change as the
  // value does.
  EXPECT_EQ(r.sample(5.0), r.codec.widest({0.0, 1000.0}));
  r.round_to = 0;
  EXPECT_EQ(r.sample(5.0), "1000");
  r.affixes = std::pair{std::string("$"), std::string()};
  EXPECT_EQ(r.sample(5.0), "$1000");
  // With no upper bound given there is no widest text to find, and the sample falls back to the
  // current value's own text.
  Ruled open = plain(2);
  open.min = 0.0;
  EXPECT_EQ(open.sample(3.25), open.format(3.25));
}

TEST(NumberRule, PlainNumbersAndExpressions) {
  // A leading minus is a sign and stays plain, and so does a unit or an empty text.
  for (const char* t : {"12.5", "-3", "4 mm", "", "  ", "5ft 3"}) EXPECT_TRUE(is_plain(t)) << t;
  // A leading plus is a relative entry, not a sign, and a minus after a digit is a subtraction.
  for (const char* t : {"+3", "2*3", "1-2", "(4)", "/2", "*2", "4/2"}) EXPECT_FALSE(is_plain(t)) << t;
}

TEST(NumberRule, CharacterFilterOnlyWithFractionEntry) {
  Ruled r = plain();
  EXPECT_TRUE(r.admits_char(U'x'));
  r.codec.fraction_entry = true;
  // The reader is shared and const, so it is copied, changed and put back through a new pointer;
  // other holders of the old one see no change.
  tovrin_behavior::quantity::Reader comma = *r.codec.reader;
  comma.decimal = U',';
  r.codec.reader = std::make_shared<const tovrin_behavior::quantity::Reader>(std::move(comma));
  // The decimal sign comes from the reader: with a comma set, the period is refused below.
  for (const char32_t c : {U'0', U'9', U'/', U'-', U','}) EXPECT_TRUE(r.admits_char(c));
  for (const char32_t c : {U'.', U'a', U'+', U'\u00e9'}) EXPECT_FALSE(r.admits_char(c));
  // One word opens the filter to letters in general, not just those of "auto": Z, é and a Cyrillic
  // letter pass, while the plus stays refused.
  r.words = {{1, "auto"}};
  for (const char32_t c : {U'a', U'Z', U'\u00e9', U'\u0416'}) EXPECT_TRUE(r.admits_char(c));
  EXPECT_FALSE(r.admits_char(U'+'));
}

TEST(NumberRule, ProposesOnlyPlainNumbersBeforeTheCommit) {
  Ruled r = plain();
  r.affixes = std::pair{std::string(), std::string(" px")};
  auto live = [&](const Ruled& rule, const char* text) { return rule.proposes_live(text, rule.parse(text, 1.0)); };
  EXPECT_TRUE(live(r, "12 px"));
  EXPECT_TRUE(live(r, "-3"));
  // This parses to 2, yet it is held back because the text is an expression.
  EXPECT_FALSE(live(r, "1+1"));
  EXPECT_FALSE(live(r, "abc"));
  // The same kind of plain number is no longer proposed once snapping is on, and needs_value has
  // the same effect below.
  Ruled snapped = r;
  snapped.snap_to_step = true;
  EXPECT_FALSE(live(snapped, "12"));
  Ruled needs = r;
  needs.needs_value = true;
  EXPECT_FALSE(live(needs, "12"));
}

TEST(NumberRule, FrameworkTextCommitsClampedValuesAndWritesThemBack) {
  namespace ct = tovrin_ui_contract::contract::text;
  using tovrin_ui_contract::primitives::text_adapter::Outcome;
  Ruled r = plain();
  // The bounds are in shown units: 150 is cut to 100 before the scale halves it to 50 stored.
  // Bounds on stored units would have let 75 through.
  r.min = 0.0;
  r.max = 100.0;
  r.scale = 2.0;
  r.affixes = std::pair{std::string(), std::string(" px")};
  const ct::Resolver resolve = ct::resolver(r.text_rule(), {});
  struct Case {
    const char* typed;
    std::optional<double> committed;  // stored units
    std::optional<std::string> text;  // what the field shows after the commit
  };
  // The bound value is 5 stored, or 10 shown, so "+10" makes 20 shown and commits 10.
  for (const Case& c : {Case{"150 px", 50.0, "100 px"}, Case{"  40 ", 20.0, "40 px"}, Case{"+10", 10.0, "20 px"},
                        Case{"abc", std::nullopt, std::nullopt}}) {
    ct::TextState state;
    state.edit_text = c.typed;
    state.outcome = Outcome::Committed;
    // The box holds an optional double, the same type the commit event's value is read back as.
    const auto bound = std::make_shared<const tovrin_ui_contract::runtime::AnyBox>(
        tovrin_ui_contract::runtime::AnyBox::of(std::optional<double>(5.0)));
    const ct::Resolved out = resolve(state, bound, false, false);
    if (!c.committed) {
      EXPECT_TRUE(out.events.empty()) << c.typed;
      EXPECT_EQ(state.edit_text, c.typed) << "a refused text stays";
      continue;
    }
    ASSERT_EQ(out.events.size(), 1U) << c.typed;
    EXPECT_EQ(out.events[0].kind, ct::TextEvent::Kind::Commit);
    EXPECT_EQ(*out.events[0].value->get<std::optional<double>>(), c.committed) << c.typed;
    // The rewritten text, affix included, arrives in pending_text rather than in edit_text.
    EXPECT_EQ(state.pending_text, c.text) << c.typed;
  }
}

TEST(NumberRule, RoundingKeepsValuesTheFactorCannotHold) {
  EXPECT_EQ(round_to_decimals(2.345, 2), 2.35);
  EXPECT_EQ(round_to_decimals(-2.5, 0), -3.0);
  EXPECT_EQ(round_to_decimals(0.0, 400), 0.0);  // not 0 × ∞
  // 10^309 is already infinite as a double, so the value is returned as it is.
  EXPECT_EQ(round_to_decimals(0.1, 309), 0.1);
  // Here the factor, 1e20, is finite but the product, 1e320, is not.
  EXPECT_EQ(round_to_decimals(1e300, 20), 1e300);
  // NaN is unequal to itself, so an equality check could not pass here.
  EXPECT_TRUE(std::isnan(round_to_decimals(NaN, 2)));
  EXPECT_EQ(round_to_decimals(INF, 2), INF);
}

}  // namespace
}  // namespace number_rule_test
