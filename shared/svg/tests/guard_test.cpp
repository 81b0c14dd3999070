#include "guard.hpp"

#include <gtest/gtest.h>

#include <string>

namespace guard_test {

namespace {

using namespace tovrin_svg::guard;
using tovrin_svg::tree::ParseLimits;

const std::string TOO_MUCH = "the SVG's entities expand to too much text";
const std::string MARKUP = "the SVG's document type declares an entity holding markup, which isn't supported";
const std::string TOO_WIDE = "an element of the SVG has more than 4096 attributes, or its elements have too many in all";
const std::string TOO_DEEP = "the SVG's elements are nested more than 32 levels deep";

std::string refusal(std::string_view text, const ParseLimits& limits = {}) {
  const auto r = check(text, limits);
  return r ? "" : r.error().to_string();
}

std::string with_dtd(const std::string& subset, const std::string& body) {
  return "<?xml version=\"1.0\"?>\n<!DOCTYPE svg [\n" + subset + "]>\n" + body;
}

std::string repeat(std::string_view s, std::size_t n) {
  std::string out;
  out.reserve(s.size() * n);
  for (std::size_t i = 0; i < n; ++i) out += s;
  return out;
}

std::string nested(std::size_t depth, std::string_view leaf = "") {
  return repeat("<g>", depth) + std::string(leaf) + repeat("</g>", depth);
}

TEST(GuardDeclarations, EndsOfDeclarationsAndSubsets) {
  struct Case {
    std::string text;
    std::size_t end;
  };
  const Case decls[] = {
      {"<!ENTITY a '>'>rest", 15},         // quotes honoured: the first '>' outside them
      {"<!ELEMENT a '>'>", 14},            // element declarations do not honour quotes
      {"<!NOTATION n '>' x>", 15},
      {"<!DOCTYPE svg [ <!ENTITY a 'x'> ]>", 15},
      {"<!DOCTYPE svg \"unclosed", 23},
      {"<!ATTLIST", 9},
  };
  for (const auto& c : decls) EXPECT_EQ(declaration_end(c.text, 0), c.end) << c.text;

  const std::string s = "<!ENTITY a ']'><!-- ] --><?pi ]?><!ELEMENT e ']'> ]>";
  EXPECT_EQ(subset_end(s, 0), s.size() - 1);
  EXPECT_EQ(subset_end("'] no close", 0), 11u);
}

TEST(GuardDeclarations, TheEntityTableKeepsEveryValueAndSkipsWhatCannotExpand) {
  const std::string text = with_dtd(
      "<!ENTITY a \"one\">\n<!ENTITY a 'two'>\n<!ENTITY % p \"param\">\n<!ENTITY ext SYSTEM \"file:///etc/passwd\">\n"
      "<!ENTITY\t\tb\n'tabbed'>\n<!ENTITY open \"never closed>\n",
      "<svg/>");
  const EntityTable table = declared(text);
  ASSERT_EQ(table.size(), 2u);
  EXPECT_EQ(table.at("a"), (std::vector<std::string_view>{"one", "two"}));
  EXPECT_EQ(table.at("b"), (std::vector<std::string_view>{"tabbed"}));

  // Declarations count wherever they stand, also inside a processing instruction, but not in comments.
  EXPECT_EQ(declared("<?pi <!ENTITY x 'y'> ?><svg/>").size(), 1u);
  EXPECT_TRUE(declared("<!-- <!ENTITY x 'y'> --><svg/>").empty());
  EXPECT_TRUE(declared("<![CDATA[ <!ENTITY x 'y'> ]]>").empty());
}

TEST(GuardDeclarations, ReferencesSkipCharacterReferencesAndNamesWithSpaces) {
  std::vector<std::string_view> names;
  const std::string text =
      "&a;&#38;&#x26;&b c;&x\xc2\xa0y;&;&d&e;" + std::string("&") + std::string(256, 'n') + ";&" + std::string(257, 'm') + ";";
  References refs(text);
  while (auto n = refs.next()) names.push_back(*n);
  ASSERT_EQ(names.size(), 4u);
  EXPECT_EQ(names[0], "a");
  EXPECT_EQ(names[1], "d&e");  // the '&' inside a candidate also starts one
  EXPECT_EQ(names[2], "e");
  EXPECT_EQ(names[3].size(), 256u);
}

TEST(GuardEntities, DocumentsWithoutDeclarationsPass) {
  const std::string doc = "<svg><text>&lt;&amp;&gt;&quot;&apos;&undeclared;&#169;</text></svg>";
  EXPECT_FALSE(entity_holds_markup(doc));
  EXPECT_FALSE(entities_expand_past(doc, 0));
  EXPECT_EQ(refusal(doc), "");
}

TEST(GuardEntities, MarkupInAnEntityIsRefusedUnlessAllowed) {
  const std::string doc = with_dtd("<!ENTITY e \"<rect/>\">", "<svg>&e;</svg>");
  EXPECT_EQ(refusal(doc), MARKUP);
  ParseLimits lenient;
  lenient.refuse_markup_entities = false;
  EXPECT_EQ(refusal(doc, lenient), "");
  EXPECT_EQ(refusal(with_dtd("<!ENTITY e \"a &gt; b\">", "<svg>&e;</svg>")), "");
}

std::string chain(int n) {
  std::string subset;
  for (int i = 1; i <= n; ++i) {
    subset += "<!ENTITY e" + std::to_string(i) + " \"x";
    if (i < n) subset += "&e" + std::to_string(i + 1) + ";";
    subset += "\">\n";
  }
  return with_dtd(subset, "<svg>&e1;</svg>");
}

TEST(GuardEntities, ReferenceChainsDeeperThanSixteenAreRefused) {
  EXPECT_EQ(refusal(chain(17)), "");
  EXPECT_EQ(refusal(chain(18)), TOO_MUCH);
  // A self-reference runs into the depth cut-off instead of looping.
  EXPECT_EQ(refusal(with_dtd("<!ENTITY a \"&a;\">", "<svg>&a;</svg>")), TOO_MUCH);
}

TEST(GuardEntities, HostileExpansionsAreRefused) {
  // Ten levels of ten references: a billion copies of "lol".
  std::string laughs = "<!ENTITY lol0 \"lol\">\n";
  for (int i = 1; i <= 9; ++i)
    laughs += "<!ENTITY lol" + std::to_string(i) + " \"" + repeat("&lol" + std::to_string(i - 1) + ";", 10) + "\">\n";
  EXPECT_EQ(refusal(with_dtd(laughs, "<svg>&lol9;</svg>")), TOO_MUCH);

  // Quadratic blow-up: one large entity used many times, no nesting at all.
  const std::string quadratic = with_dtd("<!ENTITY big \"" + std::string(60'000, 'x') + "\">",
                                         "<svg><text>" + repeat("&big;", 300) + "</text></svg>");
  ASSERT_LT(quadratic.size(), 1'048'576u);
  EXPECT_EQ(refusal(quadratic), TOO_MUCH);
  EXPECT_TRUE(entities_expand_past(quadratic, 300 * 60'000 - 1));
  EXPECT_FALSE(entities_expand_past(quadratic, 300 * 60'000 + 2 * 60'000));

  // The largest of several values of one name is what counts.
  const std::string twice = with_dtd("<!ENTITY a \"x\">\n<!ENTITY a \"" + std::string(100, 'y') + "\">", "<svg>&a;</svg>");
  EXPECT_TRUE(entities_expand_past(twice, 99));
  EXPECT_FALSE(entities_expand_past(twice, 100));
}

TEST(GuardEntities, NamesLongerThan256BytesAreRefused) {
  const std::string name256(256, 'n');
  EXPECT_EQ(refusal(with_dtd("<!ENTITY " + name256 + " \"v\">", "<svg/>")), "");
  EXPECT_EQ(refusal(with_dtd("<!ENTITY " + name256 + "n \"v\">", "<svg/>")), TOO_MUCH);
  EXPECT_EQ(refusal(with_dtd("<!ENTITY " + std::string(5000, 'n') + "", "<svg/>")), TOO_MUCH);
}

TEST(GuardEntities, ReferencesAfterAnUnclosedCommentAreStillSummed) {
  const std::string doc = "<!DOCTYPE svg [<!ENTITY a \"0123456789\">]><svg><!-- never closed " + repeat("&a;", 5);
  EXPECT_TRUE(entities_expand_past(doc, 49));
  EXPECT_FALSE(entities_expand_past(doc, 50));
  // The entity declaration scan itself stops at the comment.
  EXPECT_TRUE(declared("<svg><!-- <!ENTITY a 'x'>").empty());
}

std::string attributes(std::size_t n) {
  std::string tag = "<rect";
  for (std::size_t i = 0; i < n; ++i) tag += " a" + std::to_string(i) + "=\"\"";
  return tag + "/>";
}

TEST(GuardWidth, AttributesPerElementAndInTotal) {
  EXPECT_EQ(refusal("<svg>" + attributes(4096) + "</svg>"), "");
  EXPECT_EQ(refusal("<svg>" + attributes(4097) + "</svg>"), TOO_WIDE);

  // 16 elements of 4,096 reach the total exactly, 17 pass it.
  ParseLimits limits;
  limits.max_bytes = 16 << 20;
  const std::string wide = attributes(4096);
  EXPECT_FALSE(too_wide("<svg>" + repeat(wide, 16) + "</svg>", 4096, 268'435'456));
  EXPECT_EQ(refusal("<svg>" + repeat(wide, 17) + "</svg>", limits), TOO_WIDE);

  // Quotation marks in comments, CDATA sections and end tags are not counted; apostrophes inside a
  // double-quoted value are part of it.
  const std::string quotes = repeat("\"'", 5000);
  EXPECT_FALSE(too_wide("<svg><!--" + quotes + "--><![CDATA[" + quotes + "]]></svg x='" + quotes + "'></svg>", 10, 100));
  EXPECT_FALSE(too_wide("<svg a=\"" + repeat("'", 20) + "\"/>", 1, 1));
  EXPECT_TRUE(too_wide("<svg a='1' b='2'/>", 1, 100));
  // The document type declaration counts as one element with its quoted values.
  EXPECT_TRUE(too_wide("<!DOCTYPE svg [ <!ENTITY a 'x'> <!ENTITY b 'y'> ]><svg/>", 1, 100));
}

TEST(GuardNesting, BodyDepthAndMarkupInsideTheSubset) {
  EXPECT_FALSE(prescan("<svg>" + nested(31) + "</svg>", 32));
  EXPECT_TRUE(prescan("<svg>" + nested(32) + "</svg>", 32));
  EXPECT_EQ(refusal("<svg>" + nested(32) + "</svg>"), TOO_DEEP);
  // A self-closing element is a level of its own but does not deepen what follows it; comments,
  // CDATA sections and processing instructions are no levels.
  const std::string leaves = "<rect/><rect/><!-- <a> --><![CDATA[<b>]]><?pi <c> ?><rect a='>'/>";
  EXPECT_FALSE(prescan("<svg>" + nested(30, leaves) + "</svg>", 32));
  EXPECT_TRUE(prescan("<svg>" + nested(31, "<rect/>") + "</svg>", 32));
  // An end tag closes a level, so siblings never add up.
  EXPECT_FALSE(prescan("<svg>" + repeat("<g><g></g></g>", 1000) + "</svg>", 3));

  // One level of markup inside an entity value costs ten.
  const std::string subset = "<!ENTITY e \"<g>x</g>\">";
  ParseLimits lenient;
  lenient.refuse_markup_entities = false;
  EXPECT_EQ(refusal(with_dtd(subset, "<svg>" + nested(21) + "</svg>"), lenient), "");
  EXPECT_EQ(refusal(with_dtd(subset, "<svg>" + nested(22) + "</svg>"), lenient), TOO_DEEP);
}

TEST(GuardNesting, HeadsWithUnclosedConstructsStayLinear) {
  // Thousands of unclosed comments inside one declaration head.
  const std::string head = "<!DOCTYPE svg [<!ENTITY a '" + repeat("<!--<?<![CDATA[", 20'000) + "'>]><svg/>";
  EXPECT_FALSE(prescan(head, 32));
  EXPECT_FALSE(prescan(repeat("<!--", 100'000), 32));
  EXPECT_TRUE(prescan(nested(200'000), 32));  // deep nesting is refused without recursion
}

TEST(GuardCheck, TheFirstFailingCheckIsReported) {
  struct Case {
    const char* what;
    std::string text;
    std::string refusal;
  };
  std::string laughs = "<!ENTITY l0 \"<b>lol</b>\">";
  for (int i = 1; i <= 9; ++i) laughs += "<!ENTITY l" + std::to_string(i) + " \"" + repeat("&l" + std::to_string(i - 1) + ";", 10) + "\">";
  const Case cases[] = {
      {"size before anything", std::string(1'048'577, ' '), "the SVG is larger than the 1048576 byte limit"},
      {"exactly the size", std::string(1'048'576, ' '), ""},
      {"markup before expansion", with_dtd(laughs, "<svg>&l9;</svg>"), MARKUP},
      {"expansion before width", with_dtd("<!ENTITY a \"&a;\">", "<svg>" + attributes(5000) + "&a;</svg>"), TOO_MUCH},
      {"width before depth", "<svg>" + nested(40, attributes(5000)) + "</svg>", TOO_WIDE},
      {"depth", nested(33), TOO_DEEP},
  };
  for (const auto& c : cases) EXPECT_EQ(refusal(c.text), c.refusal) << c.what;
}

}  // namespace

}  // namespace guard_test
