/*
 * Tests that pin down how the style sheets of an SVG are read and applied. The helpers load markup
 * into a pugixml document, feed it or a bare sheet to the reader, and hand back the rules or the
 * error together with the warnings. Tests of styles go one step further: they pass the rules and
 * an element to the cascade, along with a step counter that the caller owns and that keeps growing
 * across calls. The order runs from sheet text and statements through selectors and matching to
 * the cascade, the step budget and url references.
 */
#include "tovrin_svg/paths.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace paths_test {

namespace {

using namespace tovrin_svg::paths;

// Property names accepted on top of the built-in ones: supported() knows marker-mid with this list
// and doesn't with an empty one.
constexpr std::span<const std::string_view> EXTRAS{MARKER_PROPERTIES};

struct Doc {
  pugi::xml_document xml;
  explicit Doc(const std::string& text) {
    // pugixml drops whitespace-only text, comments and processing instructions by default. They
    // are kept here because a comment or a blank text node inside a style element decides which
    // text counts as its sheet.
    const auto r = xml.load_buffer(text.data(), text.size(), pugi::parse_default | pugi::parse_ws_pcdata | pugi::parse_comments | pugi::parse_pi);
    EXPECT_TRUE(r) << r.description() << "\n" << text;
  }
  pugi::xml_node root() const { return xml.document_element(); }
  // A missing attribute reads as an empty string, so elements without an id are passed over. When
  // nothing matches, the result is a null node, not an error.
  pugi::xml_node by_id(const char* id) const { return xml.find_node([&](pugi::xml_node n) { return std::string_view(n.attribute("id").value()) == id; }); }
};

struct Read {
  std::expected<std::vector<CssRule>, std::string> rules;
  std::vector<std::string> warnings;
};

// The document is destroyed on return, so callers rely on rules and warnings that don't point back
// into it.
Read read_doc(const std::string& svg) {
  Doc doc(svg);
  Read r{std::vector<CssRule>{}, {}};
  r.rules = parse_stylesheets(doc.root(), EXTRAS, "sheet", r.warnings);
  return r;
}

// Sets the sheet through the DOM instead of pasting it into markup, so quotes, < and & in the CSS
// need no escaping. The label "sheet" comes back as the prefix of each error, as in "sheet:
// malformed CSS rule".
Read read_sheet(const std::string& css) {
  Doc doc("<svg><style/></svg>");
  doc.root().first_child().append_child(pugi::node_pcdata).set_value(css.c_str());
  Read r{std::vector<CssRule>{}, {}};
  r.rules = parse_stylesheets(doc.root(), EXTRAS, "sheet", r.warnings);
  return r;
}

std::string fill_of(const std::string& svg, const char* id) {
  Doc doc(svg);
  std::vector<std::string> warnings;
  const auto rules = parse_stylesheets(doc.root(), EXTRAS, "", warnings);
  EXPECT_TRUE(rules) << rules.error();
  std::uint64_t counter = 0;
  const ComputedStyle style = computed_style(doc.by_id(id), {}, *rules, EXTRAS, counter);
  const auto it = style.find("fill");
  return it == style.end() ? "<none>" : it->second;
}

TEST(PathsSheets, WhichStyleElementsAreRead) {
  struct Case {
    std::string svg;
    std::size_t rules;
  };
  // A media value is trimmed but compared with its case: ' all ' reads and 'Screen' doesn't. An
  // empty value counts as no restriction. A style element is found at any depth and under any
  // prefix, yet its name must be in lower case.
  const Case cases[] = {
      {"<svg><style media='print'>rect{fill:red}</style></svg>", 0},
      {"<svg><style media='Screen'>rect{fill:red}</style></svg>", 0},
      {"<svg><style media=' all '>rect{fill:red}</style></svg>", 1},
      {"<svg><style media=''>rect{fill:red}</style></svg>", 1},
      {"<svg><style type='text/css' media='screen'>rect{fill:red}</style></svg>", 1},
      {"<svg><style><!-- note -->rect{fill:red}</style></svg>", 0},
      {"<svg><style><g/>rect{fill:red}</style></svg>", 0},
      {"<svg><style><![CDATA[rect{fill:red}]]></style></svg>", 1},
      {"<svg><style>\n<![CDATA[rect{fill:red}]]>\n</style></svg>", 1},  // one text node to the document
      {"<svg xmlns:s='urn:x'><s:style>rect{fill:red}</s:style><g><style>circle{fill:red}</style></g></svg>", 2},
      {"<svg><Style>rect{fill:red}</Style></svg>", 0},
  };
  for (const auto& c : cases) {
    const Read r = read_doc(c.svg);
    ASSERT_TRUE(r.rules) << c.svg;
    EXPECT_EQ(r.rules->size(), c.rules) << c.svg;
  }
}

// Neighbouring text and CDATA nodes are joined, and the first comment ends the run, so d{} is left
// out. A style element that starts with a comment or has no children gives nullopt instead of an
// empty sheet.
TEST(PathsSheets, SheetTextIsTheLeadingRunOfText) {
  Doc doc("<svg><style>a{}<![CDATA[b{}]]>c{}<!-- x -->d{}</style><style><!-- x -->a{}</style><style/></svg>");
  pugi::xml_node style = doc.root().first_child();
  EXPECT_EQ(sheet_text(style), "a{}b{}c{}");
  EXPECT_EQ(sheet_text(style.next_sibling()), std::nullopt);
  EXPECT_EQ(sheet_text(style.next_sibling().next_sibling()), std::nullopt);
}

TEST(PathsSheets, SheetSizeLimit) {
  std::string css = "rect{fill:red}";
  // Pads with spaces to exactly 1,048,576 bytes, which keeps the rule valid and shows that the
  // limit itself still reads. One more space tips it over.
  css += std::string(1'048'576 - css.size(), ' ');
  EXPECT_TRUE(read_sheet(css).rules);
  const Read over = read_sheet(css + " ");
  ASSERT_FALSE(over.rules);
  EXPECT_EQ(over.rules.error(), "sheet: CSS stylesheet exceeds the 1 MiB limit");
}

TEST(PathsSheets, CommentsAreRemovedWithoutATrace) {
  EXPECT_EQ(strip_css_comments("a/**/b{fill:red}"), "ab{fill:red}");
  EXPECT_EQ(strip_css_comments("a/*/ b */c"), "ac");
  EXPECT_EQ(strip_css_comments("a{} /* open"), "a{} ");
  EXPECT_EQ(strip_css_comments("a{content:'/*'} b */x"), "a{content:'x");
  const Read r = read_sheet("a/**/b{fill:red}");
  ASSERT_TRUE(r.rules);
  ASSERT_EQ(r.rules->size(), 1u);
  EXPECT_EQ(r.rules->at(0).selectors[0].compounds[0].tag, "ab");
}

TEST(PathsSheets, StatementsAndTheirFailures) {
  struct Case {
    std::string css;
    std::string error;  // empty: reads
    std::size_t rules = 0;
    std::vector<std::string> warnings = {};
  };
  // Two kinds of trouble are kept apart. Malformed syntax fails the whole sheet, while an
  // unsupported selector or at-rule costs a warning and the rules around it survive: "rect, {}"
  // keeps rect and warns about the empty second selector. A block ends at its first closing brace,
  // so "a { b { } }" leaves the body "b {", which has no colon and is a malformed declaration.
  // Quotes and backslashes in a quoted selector are escaped in the warning.
  const Case cases[] = {
      {"@import url(a.css); rect{fill:red}", "", 1, {"CSS @import ignored (external stylesheets are not loaded)"}},
      {"@charset \"utf-8\"; rect{fill:red}", "", 1},
      {"@MEDIA screen { rect { fill: red } }", "", 0, {"CSS @media block ignored; its rules are not applied"}},
      {"@font-face { font-family: x } @page { margin: 0 }", "", 0},
      {"@supports (x:y) { a{} } @import 'b'; ", "", 0,
       {"CSS @supports block ignored; its rules are not applied", "CSS @import ignored (external stylesheets are not loaded)"}},
      {"@ { } rect{}", "", 1, {"CSS @ block ignored; its rules are not applied"}},
      {"@font-face { src: url(a)", "malformed CSS at-rule"},
      {"@foo", "malformed CSS at-rule"},
      {"@media {", "malformed CSS at-rule"},
      {"} rect { }", "malformed CSS rule"},
      {"rect { fill: red", "malformed CSS rule"},
      {"rect { fill red }", "malformed CSS declaration"},
      {"rect { ; ; }", "", 1},
      {"{ fill: red }", "", 0},
      {"{ fill red } rect{}", "", 1},
      {"a { fill: { } }", "malformed CSS rule"},  // blocks do not nest
      {"a { b { } }", "malformed CSS declaration"},
      {"rect, circle { fill: red }", "", 2},
      {"rect::before {} circle{}", "", 1, {"unsupported CSS selector \"rect::before\"; its rule is not applied"}},
      {"rect, {}", "", 1, {"unsupported CSS selector \"\"; its rule is not applied"}},
      {"a\"\\\t{}", "", 0, {"unsupported CSS selector \"a\\\"\\\\\"; its rule is not applied"}},
  };
  for (const auto& c : cases) {
    const Read r = read_sheet(c.css);
    if (c.error.empty()) {
      // Stops the test here, since reading the size of a result that holds an error would be
      // undefined.
      ASSERT_TRUE(r.rules) << c.css << ": " << r.rules.error();
      EXPECT_EQ(r.rules->size(), c.rules) << c.css;
    } else {
      ASSERT_FALSE(r.rules) << c.css;
      EXPECT_EQ(r.rules.error(), "sheet: " + c.error) << c.css;
    }
    EXPECT_EQ(r.warnings, c.warnings) << c.css;
  }
}

TEST(PathsSheets, DeclarationsOfARule) {
  // One block behind a comma list gives two rules with the same declarations and consecutive order
  // numbers. Property names are lowered, values keep their case. font-size vanishes because it
  // isn't a supported property, and "! important" with a space isn't recognised as the mark, so it
  // stays in the value.
  const Read r = read_sheet("rect, circle { FILL: Red; stroke: blue !IMPORTANT; stroke: green; font-size: 3; fill: red ! important }");
  ASSERT_TRUE(r.rules);
  ASSERT_EQ(r.rules->size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    const CssRule& rule = r.rules->at(i);
    EXPECT_EQ(rule.order, i);
    EXPECT_EQ(rule.declarations, (std::map<std::string, std::string>{{"fill", "red ! important"}, {"stroke", "green"}}));
    EXPECT_EQ(rule.important, (std::set<std::string>{"stroke"}));
  }

  // The block holds 64 declarations, but the 32 for the unsupported font don't count towards the
  // cap, and the 32 for fill just fit. The last one wins, hence c31.
  std::string many = "rect {";
  for (int i = 0; i < 32; ++i) many += " fill: c" + std::to_string(i) + "; font: x;";
  EXPECT_EQ(read_sheet(many + "}").rules.value().at(0).declarations.at("fill"), "c31");
  // Outer spaces are trimmed before the mark is cut off, so the space between the value and the
  // mark survives: "red !important" gives "red " with its trailing space.
  EXPECT_EQ(strip_important("red !important"), (std::pair<std::string, bool>{"red ", true}));
  EXPECT_EQ(strip_important("  red!Important "), (std::pair<std::string, bool>{"red", true}));
  EXPECT_EQ(strip_important("!important"), (std::pair<std::string, bool>{"", true}));
}

TEST(PathsSheets, RuleAndDeclarationLimits) {
  std::string rules;
  // Exactly 10,000 rules still read; the extra b{} is the first one over.
  for (int i = 0; i < 10'000; ++i) rules += "a{}";
  ASSERT_TRUE(read_sheet(rules).rules);
  EXPECT_EQ(read_sheet(rules + "b{}").rules.error(), "sheet: CSS exceeds the 10,000-rule limit");
  // The limit counts across all sheets of a document.
  EXPECT_EQ(read_doc("<svg><style>" + rules + "</style><style>b{}</style></svg>").rules.error(),
            "sheet: CSS exceeds the 10,000-rule limit");

  // Forty extra names leave room for 32 different supported declarations. The added p0 repeats a
  // name and is refused all the same, so the cap counts declarations, not distinct properties. The
  // label is empty here, which is why the error begins with a bare colon.
  Doc doc("<svg/>");
  std::vector<std::string> extras_names;
  for (int i = 0; i < 40; ++i) extras_names.push_back("p" + std::to_string(i));
  std::vector<std::string_view> extras(extras_names.begin(), extras_names.end());
  std::string css = "rect {";
  for (int i = 0; i < 32; ++i) css += "p" + std::to_string(i) + ": 1;";
  auto style = doc.root().append_child("style");
  style.append_child(pugi::node_pcdata).set_value((css + "p0: 2; }").c_str());
  std::vector<std::string> warnings;
  EXPECT_EQ(parse_stylesheets(doc.root(), extras, "", warnings).error(), ": CSS rule has too many declarations");
  // Swaps the text of the same style element for the block without the repeat, which brings it
  // back to 32 and makes it read.
  style.first_child().set_value((css + "}").c_str());
  EXPECT_TRUE(parse_stylesheets(doc.root(), extras, "", warnings));
}

TEST(PathsSheets, ACompoundHoldsAtMost32SimpleSelectors) {
  const auto repeat = [](std::string_view unit, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += unit;
    return out;
  };
  const std::string refused = "sheet: CSS compound selector has more than 32 simple selectors";
  // The tag name counts as one test, so "rect" with 31 attribute tests makes 32 and fits. :not()
  // adds nothing for itself, only for what it holds. The last pair has five tests before the
  // repeats: 5 + 27 = 32 reads and 5 + 28 = 33 doesn't.
  const struct {
    std::string selector;
    bool read;
  } cases[] = {
      {"rect" + repeat("[x]", 31), true},
      {"rect" + repeat("[x]", 32), false},
      {repeat(".a", 33), false},
      {"g " + repeat(".a", 32) + " > rect", true},  // the cap is per compound
      {"rect:not(" + repeat(".a", 31) + ")", true},
      {"rect:not(" + repeat(".a", 32) + ")", false},  // tests inside :not() count too
      {"rect#i:first-child:last-child:root" + repeat("[x]", 27), true},
      {"rect#i:first-child:last-child:root" + repeat("[x]", 28), false},
  };
  for (const auto& c : cases) {
    // The plain rect rule comes first, so a refusal shows that the cap fails the whole sheet and
    // not just the rule that breaks it.
    const Read r = read_sheet("rect{fill:red}" + c.selector + "{fill:blue}");
    if (c.read) {
      ASSERT_TRUE(r.rules) << c.selector << ": " << r.rules.error();
      EXPECT_EQ(r.rules->size(), 2u) << c.selector;
    } else {
      // Turns an unexpected success into the word "read", because asking a result that holds a
      // value for its error would be undefined.
      EXPECT_EQ(r.rules ? std::string("read") : r.rules.error(), refused) << c.selector;
    }
  }
  // A compound that does not read for another reason is still only a warning.
  const Read unsupported = read_sheet(repeat(".a", 20) + "::before{fill:red}");
  // Twenty classes stay below the cap, so the pseudo-element is the reason this selector isn't
  // read.
  ASSERT_TRUE(unsupported.rules);
  EXPECT_EQ(unsupported.warnings.size(), 1u);
}

TEST(PathsSheets, WarningsAreDedupedAndCapped) {
  std::string css;
  // Five equal warnings collapse into one.
  for (int i = 0; i < 5; ++i) css += "a::x {} ";
  EXPECT_EQ(read_sheet(css).warnings.size(), 1u);

  css.clear();
  for (int i = 0; i < 70; ++i) css += "a" + std::to_string(i) + "::x {} a::x {} ";
  const Read r = read_sheet(css);
  // The 64 kept warnings are followed by one summary line, which makes 65 entries.
  ASSERT_EQ(r.warnings.size(), 65u);
  EXPECT_EQ(r.warnings.back(), "…and 7 more CSS warnings");  // 71 distinct, 64 kept

  // The quoted selector is cut after 64 characters, and nothing marks the cut.
  std::string long_selector(100, 'x');
  EXPECT_EQ(read_sheet(long_selector + "::y {}").warnings.at(0),
            "unsupported CSS selector \"" + std::string(64, 'x') + "\"; its rule is not applied");
  // Characters, not bytes, are counted.
  std::string wide;
  // Each character takes two bytes in UTF-8, so 64 characters are the first 128 bytes. A cut at 64
  // bytes would keep just 32 of them.
  for (int i = 0; i < 70; ++i) wide += "\xc3\xa9";
  EXPECT_EQ(read_sheet(wide + " {}").warnings.at(0),
            "unsupported CSS selector \"" + wide.substr(0, 128) + "\"; its rule is not applied");
}

TEST(PathsSelectors, WhatReadsAndItsSpecificity) {
  struct Case {
    std::string selector;
    bool reads;
    Specificity specificity = {};
    std::size_t compounds = 0;
  };
  // Specificity counts ids first, then classes, attribute tests and pseudo-classes, then tag
  // names. The star adds nothing, and :not() passes on what it holds without adding for itself, so
  // "rect:not(#a.b)" is one of each. Spaces around a combinator don't matter, but a combinator at
  // either end or doubled makes the selector unreadable.
  const Case cases[] = {
      {"a>b", true, {0, 0, 2}, 2},
      {"a > b", true, {0, 0, 2}, 2},
      {"a  >b", true, {0, 0, 2}, 2},
      {"a b ~ c + d", true, {0, 0, 4}, 4},
      {"> a", false},
      {"a >", false},
      {"a > > b", false},
      {"#a .b rect", true, {1, 1, 1}, 3},
      {"*", true, {0, 0, 0}, 1},
      {"*.x", true, {0, 1, 0}, 1},
      {"_a-1", true, {0, 0, 1}, 1},
      {"1a", false},
      {"rect:first-child:LAST-CHILD:root", true, {0, 3, 1}, 1},
      {":not(.x)", true, {0, 1, 0}, 1},
      {"rect:not(#a.b)", true, {1, 1, 1}, 1},
      {":not(:not(a))", false},
      {":not(a b)", false},
      {":not (a)", false},
      {":not(a", false},
      {"a::before", false},
      {"a:hover", false},
      {"#x#y", false},
      {"#", false},
      {"a.", false},
      {"svg|rect", false},
      {"a\\:b", false},
      {"[data-x = 'a b']", true, {0, 1, 0}, 1},
      {"[ title ]", true, {0, 1, 0}, 1},
      {"[]", false},
      {"[=x]", false},
      {"[x", false},
      {"a[x] [y]", true, {0, 2, 1}, 2},
      {"a [x = \"b c\"]", true, {0, 1, 1}, 2},
  };
  for (const auto& c : cases) {
    const Read r = read_sheet(c.selector + " {fill: red}");
    // A selector that can't be read still leaves a sheet that parses, with no rule in it.
    ASSERT_TRUE(r.rules) << c.selector;
    EXPECT_EQ(r.rules->size(), c.reads ? 1u : 0u) << c.selector;
    // Without a rule there is nothing to inspect, and at(0) would throw.
    if (!c.reads || r.rules->empty()) continue;
    const SimpleSelector& s = r.rules->at(0).selectors.at(0);
    EXPECT_EQ(s.specificity, c.specificity) << c.selector;
    EXPECT_EQ(s.compounds.size(), c.compounds) << c.selector;
    // Combinators sit between compounds, so "a b ~ c + d" has four compounds and three
    // combinators.
    EXPECT_EQ(s.combinators.size() + 1, s.compounds.size()) << c.selector;
  }
  // An attribute test keeps the character before the equals sign as its operator. The value loses
  // its quotes, here both the outer double and the inner single ones.
  const auto test = parse_compound("[data-x ~= \"'v'\"]");
  ASSERT_TRUE(test);
  EXPECT_EQ(test->attributes.at(0).name, "data-x");
  EXPECT_EQ(test->attributes.at(0).test, (std::pair<char32_t, std::string>{U'~', "v"}));
  EXPECT_EQ(parse_compound("[data-x = 'a b']")->attributes.at(0).test->second, "a b");
}

TEST(PathsSelectors, CompoundMatching) {
  Doc doc(
      "<svg id='root' xmlns:x='urn:x'>"
      "<rect id='a' class='b  a' lang='en' title=''/>"
      "<rect id='b' class='a' lang='en-GB' x:title='t'/>"
      "<rect id='c' lang='english' data-v='one two' class='B'/>"
      "</svg>");
  struct Case {
    const char* compound;
    const char* id;
    bool matches;
  };
  // Tag names and class names are compared with their case. [lang|=en] accepts "en" and "en-GB"
  // but not "english", since a hyphen must follow the prefix. An empty operand for ^=, $= or *=
  // matches nothing instead of everything. [title] also finds x:title, so an attribute's prefix is
  // ignored.
  const Case cases[] = {
      {"rect.a.b", "a", true},       {"rect.a.b", "b", false},       {".b", "c", false},
      {"RECT", "a", false},          {"*", "c", true},               {"#a", "a", true},
      {"[lang|=en]", "a", true},     {"[lang|=en]", "b", true},      {"[lang|=en]", "c", false},
      {"[class^='']", "a", false},   {"[class$='']", "a", false},    {"[class*='']", "a", false},
      {"[title]", "a", true},        {"[title]", "b", true},         {"[title]", "c", false},
      {"[data-v~=two]", "c", true},  {"[data-v~='']", "c", false},   {"[data-v~=tw]", "c", false},
      {"[data-v^=on]", "c", true},   {"[data-v$=wo]", "c", true},    {"[data-v*='e t']", "c", true},
      {"[data-v=one]", "c", false},  {":first-child", "a", true},    {":first-child", "b", false},
      {":last-child", "c", true},    {":root", "root", true},        {":root", "a", false},
      {"rect:not(.a)", "c", true},   {"rect:not(.a)", "b", false},   {"rect:not(#zz)", "b", true},
  };
  for (const auto& c : cases) {
    const auto compound = parse_compound(c.compound);
    ASSERT_TRUE(compound) << c.compound;
    EXPECT_EQ(compound->matches(doc.by_id(c.id)), c.matches) << c.compound << " on " << c.id;
  }
}

TEST(PathsStyle, Cascade) {
  struct Case {
    std::string rule;
    std::string style_attribute;
    std::string fill;
  };
  // From weakest to strongest: the fill attribute, sheet rules by specificity and then by order,
  // the style attribute, important sheet rules, and an important style attribute. Broken pieces of
  // a style attribute are skipped one by one, whereas the same text in a sheet would refuse the
  // sheet: "fill green; :; FILL : Pink" still gives Pink.
  const Case cases[] = {
      {"rect { fill: red }", "fill: green", "green"},
      {"rect { fill: red !important }", "fill: green", "red"},
      {"rect { fill: red !important }", "fill: green !important", "green"},
      {"rect { fill: red }", "", "red"},
      {"", "", "blue"},
      {"rect { fill: red } rect { fill: gray }", "", "gray"},
      {"#r { fill: red } rect.c { fill: gray }", "", "red"},
      {"rect { fill: red !important } #r { fill: gray }", "", "red"},
      {"rect { fill: red }", "fill: red !important; fill: green", "red"},
      {"rect { fill: red }", "fill: green; fill: yellow", "yellow"},
      {"rect { fill: red }", "fill green; :; FILL : Pink", "Pink"},
      {"rect { fill: red }", "fill: green ! important", "green ! important"},
      {"svg rect { fill: red } rect { fill: gray }", "", "red"},
      {"g > rect { fill: red }", "", "blue"},
      {"svg > rect { fill: red }", "", "red"},
      {"circle + rect { fill: red }", "", "red"},
      {"line ~ rect { fill: red }", "", "red"},
      {"line + rect { fill: red }", "", "blue"},
  };
  for (const auto& c : cases) {
    // The sibling order matters to the last three rules. circle stands directly before rect, so
    // "circle + rect" applies; line is further back, so "~" finds it and "+" doesn't. The spaces
    // around blue check that the attribute is trimmed.
    const std::string svg = "<svg><style>" + c.rule + "</style><line/><circle/><rect id='r' class='c' fill=' blue ' style='" +
                            c.style_attribute + "'/></svg>";
    EXPECT_EQ(fill_of(svg, "r"), c.fill) << c.rule << " | " << c.style_attribute;
  }
}

TEST(PathsStyle, InheritanceAndPresentationAttributes) {
  Doc doc("<svg><rect id='r' fill='red' marker-end='url(#m)' font-size='3' FILL='x'/></svg>");
  std::uint64_t counter = 0;
  // stroke is inherited and display isn't, so the hidden parent leaves no display in the child's
  // own style.
  const ComputedStyle parent{{"display", "none"}, {"stroke", "black"}};
  const ComputedStyle style = computed_style(doc.by_id("r"), parent, {}, EXTRAS, counter);
  // font-size is missing because it isn't supported, and the upper-case FILL neither counts nor
  // overrides fill, since attribute names are compared with their case.
  EXPECT_EQ(style, (ComputedStyle{{"fill", "red"}, {"marker-end", "url(#m)"}, {"stroke", "black"}}));
  EXPECT_TRUE(supported(EXTRAS, "marker-mid"));
  EXPECT_FALSE(supported({}, "marker-mid"));
  EXPECT_FALSE(supported(EXTRAS, "Fill"));
}

TEST(PathsStyle, EverySelectorTestAndCombinatorStepCostsAStep) {
  Doc doc("<svg><g><g><rect id='r'/></g></g></svg>");
  std::vector<std::string> warnings;
  Doc sheet("<svg><style>rect{fill:red} circle{fill:blue} x rect{stroke:red}</style></svg>");
  const auto rules = parse_stylesheets(sheet.root(), EXTRAS, "", warnings);
  ASSERT_TRUE(rules);
  std::uint64_t counter = 0;
  computed_style(doc.by_id("r"), {}, *rules, EXTRAS, counter);
  // Three rule tests, then three ancestors tried for "x".
  EXPECT_EQ(counter, 6u);

  // Right at the budget's end the next tests are passed over.
  counter = MATCH_STEP_BUDGET - 1;
  auto style = computed_style(doc.by_id("r"), {}, *rules, EXTRAS, counter);
  EXPECT_EQ(style.count("fill"), 1u);
  EXPECT_EQ(counter, MATCH_STEP_BUDGET + 1 + 1);  // the last rule is counted without being tested
  // The counter has to stay at its maximum. Wrapping round to zero would hand a document a fresh
  // budget.
  counter = UINT64_MAX;
  style = computed_style(doc.by_id("r"), {}, *rules, EXTRAS, counter);
  EXPECT_EQ(style.count("fill"), 0u);
  EXPECT_EQ(counter, UINT64_MAX);
}

// Each case makes one matching job expensive in another way and asks for a lower bound on the
// steps, so the exact charge can change without breaking the test.
TEST(PathsStyle, LongSelectorsAndLargeElementsSpendStepsForTheirWork) {
  struct Case {
    const char* what;
    std::string css;
    std::function<void(pugi::xml_node)> element;
    std::uint64_t at_least;
  };
  std::string long_compound = "rect";
  // With the tag this makes 32 tests. The element is given an x attribute so that each test passes
  // and matching can't stop at the first one.
  for (int i = 0; i < 31; ++i) long_compound += "[x]";
  std::string class_rules;
  for (int i = 0; i < 100; ++i) class_rules += ".a" + std::to_string(i) + "{fill:red}";
  // Each rule names a class the element doesn't have, so its 64 KiB class list has to be searched
  // to the end each time. The expected 1,024 steps a rule come to one step for 64 bytes.
  const Case cases[] = {
      {"a compound of 32 tests", long_compound + "{fill:red}", [](pugi::xml_node e) { e.append_attribute("x"); }, 32},
      {"a 64 KiB class list read by 100 rules", class_rules,
       [](pugi::xml_node e) { e.append_attribute("class").set_value(std::string(65'536, 'b').c_str()); }, 100 * 1024},
      {"1,000 text nodes before the element", "rect:first-child{fill:red}",
       [](pugi::xml_node e) {
         // Text nodes aren't elements, so rect remains the first child, but they must be stepped
         // over to find that out.
         for (int i = 0; i < 1000; ++i) e.parent().insert_child_before(pugi::node_pcdata, e).set_value("t");
       },
       1000},
  };
  for (const auto& c : cases) {
    Doc doc("<svg><g><rect id='r'/></g></svg>");
    c.element(doc.by_id("r"));
    // The sheet goes under the root and not into the group, so it doesn't become a sibling of rect
    // and change what :first-child sees.
    doc.root().prepend_child("style").append_child(pugi::node_pcdata).set_value(c.css.c_str());
    std::vector<std::string> warnings;
    const auto rules = parse_stylesheets(doc.root(), EXTRAS, "", warnings);
    ASSERT_TRUE(rules) << c.what;
    std::uint64_t counter = 0;
    computed_style(doc.by_id("r"), {}, *rules, EXTRAS, counter);
    EXPECT_GE(counter, c.at_least) << c.what;
  }
}

TEST(PathsStyle, DeepDocumentsExhaustTheBudgetAndStopMatching) {
  // Each rect walks 400 ancestors without finding "x"; the budget runs out part-way.
  std::string svg = "<svg><style>x rect { fill: red } g g g g rect { stroke: red }</style>";
  // At one step for the rule and one for each of the 401 ancestors, the first rule alone asks for
  // about 13,000 * 402 = 5.2 million steps. The second rule finds its four groups right above the
  // rect.
  for (int i = 0; i < 400; ++i) svg += "<g>";
  for (int i = 0; i < 13'000; ++i) svg += "<rect/>";
  for (int i = 0; i < 400; ++i) svg += "</g>";
  svg += "</svg>";
  Doc doc(svg);
  std::vector<std::string> warnings;
  const auto rules = parse_stylesheets(doc.root(), EXTRAS, "", warnings);
  ASSERT_TRUE(rules);
  std::uint64_t counter = 0;
  std::size_t stroked = 0;
  pugi::xml_node rect = doc.root().find_node([](pugi::xml_node n) { return std::string_view(n.name()) == "rect"; });
  // One counter runs through all the rects, which is what makes the budget hold for the document
  // and not for an element. Early rects get their stroke, and later ones go without once the
  // budget is spent.
  for (; rect; rect = rect.next_sibling()) stroked += computed_style(rect, {}, *rules, EXTRAS, counter).count("stroke");
  EXPECT_GT(counter, MATCH_STEP_BUDGET);
  EXPECT_GT(stroked, 0u);
  EXPECT_LT(stroked, 13'000u);
}

TEST(PathsUrls, UrlIsFoundInAnyCaseAndThroughEscapes) {
  // A hex escape takes up to six digits and swallows one space after them, so "\72l" and "\000072
  // l" both read as "rl". A backslash before a letter that isn't a hex digit stands for that
  // letter. A real space before the parenthesis makes it something other than a url.
  EXPECT_TRUE(mentions_url("fill: url(#a)"));
  EXPECT_TRUE(mentions_url("fill: URL(#a)"));
  EXPECT_TRUE(mentions_url("fill: u\\72l(#a)"));
  EXPECT_TRUE(mentions_url("fill: u\\000072 l(#a)"));
  EXPECT_TRUE(mentions_url("fill: \\55 \\52 \\4C (#a)"));
  EXPECT_TRUE(mentions_url("fill: u\\rl(#a)"));
  EXPECT_FALSE(mentions_url("fill: url (#a)"));
  EXPECT_FALSE(mentions_url("fill: ur"));

  // References to another file and empty ids are dropped, so d doesn't appear. Quotes and spaces
  // around the id are removed.
  EXPECT_EQ(url_ids("url(#a) URL( \"#b\" ) u\\72l('#c') url(x.svg#d) url(#) url( # e )"),
            (std::vector<std::string>{"a", "b", "c", "e"}));
  // A piece ends at the next url(.
  EXPECT_EQ(url_ids("url(#a url(#b)"), (std::vector<std::string>{"a", "b"}));
  // A lone backslash at the end becomes the replacement character.
  EXPECT_EQ(decode_css_escapes("\\23 x\\\\\\"), "#x\\\xef\xbf\xbd");
  // Zero, a value above 10FFFF and a surrogate aren't characters, so each decodes to the
  // replacement character.
  EXPECT_EQ(decode_css_escapes("\\0 \\110000\\D800"), "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd");
}

}  // namespace

}  // namespace paths_test
