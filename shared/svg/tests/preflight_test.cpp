/*
 * Runs small SVG documents through tree::preflight and tree::height and compares the verdicts.
 * Most tests wrap a body with svg() and hand it to refusal(), whose string result lets one
 * comparison cover acceptance and refusal alike. The height tests parse with
 * preflight::parse_text_with_depth first and measure the tree that comes back. The byte, node,
 * segment and nesting limits are each probed on both sides, so an error of one shows.
 */
#include "tovrin_svg/preflight.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <string>

namespace preflight_test {

namespace {

using namespace tovrin_svg;

// An empty string means the text was accepted; anything else is the message of the refusal.
std::string refusal(const std::string& text, const tree::ParseLimits& limits = {}) {
  auto r = tree::preflight(text, limits);
  return r ? std::string() : r.error().to_string();
}

std::string svg(const std::string& body) { return "<svg xmlns='http://www.w3.org/2000/svg'>" + body + "</svg>"; }

// A root holding a chain of n elements, each referring to the next by href.
std::string href_chain(int n) {
  // The elements are siblings, so references alone make the height. For n = 3, u0 points to u1 and
  // u1 to u2, a rect that ends the chain without an href.
  std::string body;
  for (int i = 0; i < n; ++i) {
    if (i + 1 < n)
      body += fmt::format("<use id='u{}' href='#u{}'/>", i, i + 1);
    else
      body += fmt::format("<rect id='u{}'/>", i);
  }
  return svg(body);
}

TEST(Preflight, SizeIsCheckedOnTheText) {
  tree::ParseLimits limits;
  const std::string doc = svg("");
  // The limit is inclusive, and the error carries the limit that was passed, not the size of the
  // document.
  limits.max_bytes = doc.size();
  EXPECT_EQ(refusal(doc, limits), "");
  limits.max_bytes = doc.size() - 1;
  EXPECT_EQ(refusal(doc, limits), svgz::Error{svgz::TooLarge{doc.size() - 1}}.to_string());
}

TEST(Preflight, TheReaderRefusesDoctypesAndNodeFloods) {
  const std::string doctype = "<!DOCTYPE svg PUBLIC '-//W3C//DTD SVG 1.1//EN' 'x.dtd'>" + svg("");
  EXPECT_TRUE(refusal(doctype).starts_with("invalid SVG: ")) << refusal(doctype);
  // The same text passes once DTDs are allowed, so the refusal above is due to the doctype and
  // nothing else in it.
  tree::ParseLimits allow;
  allow.allow_dtd = true;
  EXPECT_EQ(refusal(doctype, allow), "");

  // Each "<g/>" is four characters, so substr(4) drops exactly one element. The full string with
  // the root makes 10,001 nodes, one too many.
  std::string many;
  for (int i = 0; i < 10'000; ++i) many += "<g/>";
  EXPECT_EQ(refusal(svg(many.substr(4))), "");  // the root and 9,999 children: 10,000 nodes
  EXPECT_TRUE(refusal(svg(many)).starts_with("invalid SVG: ")) << refusal(svg(many));

  EXPECT_TRUE(refusal("<svg><g></svg>").starts_with("invalid SVG: "));
}

TEST(Preflight, GuardRefusalsComeFirst) {
  // The default limits refuse a doctype in the reader as well, with an "invalid SVG: " message.
  // The exact sentence expected here shows that the entity check spoke first.
  const std::string markup = "<!DOCTYPE svg [<!ENTITY a '<g/>'>]>" + svg("&a;");
  EXPECT_EQ(refusal(markup), "the SVG's document type declares an entity holding markup, which isn't supported");
}

// Path data of n line segments after the first move.
std::string lines(int n) {
  // The opening move counts as a segment too, so lines(4095) fills the 4096 budget and lines(4096)
  // exceeds it.
  std::string d = "M0 0";
  for (int i = 0; i < n; ++i) d += fmt::format(" L{} {}", i % 997, (i * 7) % 991);
  return d;
}

TEST(Preflight, PathSegmentBudgets) {
  const std::string refused = "a path of the SVG has more than 4096 segments, or its paths have too many in all";
  std::string points;
  for (int i = 0; i < 4097; ++i) points += fmt::format("{},{} ", i % 100, i % 37);
  // A single L followed by 4096 coordinate pairs: with the move that is 4097 segments, though the
  // data has two command letters.
  std::string repeated = "M0 0 L";
  for (int i = 0; i < 4096; ++i) repeated += fmt::format(" {} {}", i % 100, i % 37);
  // Four full paths total 4 * 4096 = 16,384 segments and pass, one of them inside a group; a fifth
  // with just two segments is refused. In the faulty data, Q meets an M where a number belongs, so
  // the thousands of segments behind it do not count.
  const struct {
    const char* what;
    std::string body;
    std::string refusal;
  } cases[] = {
      {"one path at the budget", "<path d='" + lines(4095) + "'/>", ""},
      {"one path past it", "<path d='" + lines(4096) + "'/>", refused},
      {"a polyline past it", "<polyline points='" + points + "'/>", refused},
      {"repeated coordinates are further segments", "<path d='" + repeated + "'/>", refused},
      {"data stops at its first fault", "<path d='M0 0 L1 1 Q " + lines(5000) + "'/>", ""},
      {"four paths at the budget", "<path d='" + lines(4095) + "'/><path d='" + lines(4095) + "'/><path d='" +
                                       lines(4095) + "'/><g><path d='" + lines(4095) + "'/></g>",
       ""},
      {"a fifth one past the document's", "<path d='" + lines(4095) + "'/><path d='" + lines(4095) + "'/><path d='" +
                                              lines(4095) + "'/><path d='" + lines(4095) + "'/><path d='M0 0 L1 1'/>",
       refused},
  };
  for (const auto& c : cases) EXPECT_EQ(refusal(svg(c.body)), c.refusal) << c.what;
}

TEST(Height, ChainsOfReferencesCountAsNesting) {
  // The root (1) above a chain: 31 linked elements measure 32 with the root.
  EXPECT_EQ(refusal(href_chain(31)), "");
  EXPECT_EQ(refusal(href_chain(32)), "the SVG's elements are nested more than 32 levels deep");
  // Measures the accepted chain directly: a height equal to the cap of 32 still counts as within
  // it.
  auto doc = preflight::parse_text_with_depth(href_chain(31), {});
  ASSERT_TRUE(doc);
  const auto h = tree::height(**doc, 32);
  ASSERT_TRUE(h);
  EXPECT_TRUE(h->within);
  EXPECT_EQ(h->root, 32u);
}

TEST(Height, MeasuresTheWorkedExamples) {
  struct Case {
    std::string body;
    std::uint32_t height;
  };
  // The root counts as 1. In the two-element cycle, a adds b, and b's way back to a adds nothing,
  // giving 2 and the root. The styled circle is 1 plus the pattern's 3, and the root makes 5.
  const Case cases[] = {
      {"", 1},
      // A path whose marker is 3 high stands 4 high under the root.
      {"<marker id='m'><g><rect/></g></marker><path marker-end='url(#m)'/>", 5},
      // A group of 5-high children filled with a 3-high pattern: 9, and the root above.
      {"<pattern id='p'><g><rect/></g></pattern>"
       "<g fill='url(#p)'><g><g><g><g><rect/></g></g></g></g></g>",
       10},
      // Cycles end instead of looping.
      {"<use id='a' href='#b'/><use id='b' href='#a'/>", 3},
      {"<use id='a' href='#a'/>", 2},
      // References to ids no element carries add nothing.
      {"<use href='#nowhere'/><rect fill='url(#none)'/>", 2},
      // A style sheet's references are followed too.
      {"<style>circle { fill: url(#p) }</style><pattern id='p'><g><rect/></g></pattern><circle/>", 5},
  };
  for (const Case& c : cases) {
    auto doc = preflight::parse_text_with_depth(svg(c.body), {});
    ASSERT_TRUE(doc) << c.body;
    // The cap of 100 lies far above the tallest case, 10, so it has no part in the numbers.
    const auto h = tree::height(**doc, 100);
    ASSERT_TRUE(h) << c.body;
    EXPECT_EQ(h->root, c.height) << c.body;
  }
}

TEST(Height, StyleSheetGate) {
  // The selector alone is no reason to refuse: the same rule with a plain colour passes below. It
  // matters once the rule refers to an element, because the reference could not be matched to what
  // it applies to.
  const std::string unsupported = "<style>rect:hover { fill: url(#p) }</style><rect/>";
  const std::string r = refusal(svg(unsupported));
  EXPECT_TRUE(r.starts_with("the SVG's style sheet can't be checked: unsupported CSS selector")) << r;
  EXPECT_EQ(refusal(svg("<style>rect:hover { fill: red }</style><rect/>")), "");

  // The print sheet holds no reference itself; the one in the second sheet brings about the
  // refusal. A medium of "all" passes, even padded with spaces.
  EXPECT_EQ(refusal(svg("<style media='print'>rect { fill: red }</style><style>g { fill: url(#x) }</style>")),
            "the SVG's style sheet can't be checked: a style sheet for another medium names elements");
  EXPECT_EQ(refusal(svg("<style media=' all '>rect { fill: red }</style><style>g { fill: url(#x) }</style>")), "");

  // The unclosed rule is tolerated while no sheet refers to an element, and refused as soon as
  // another one does.
  const std::string broken = refusal(svg("<style>rect { fill: red </style><style>g { fill: url(#x) }</style>"));
  const std::string unread = refusal(svg("<style>rect { fill: red </style>"));
  EXPECT_EQ(unread, "");
  EXPECT_TRUE(broken.starts_with("the SVG's style sheet can't be checked: ")) << broken;

  // The renderer reads the sheet itself: a compound past the cap refuses the document even where no
  // rule names anything.
  std::string compound = "rect";
  // The type selector and 33 classes make 34 simple selectors, past the cap of 32.
  for (int i = 0; i < 33; ++i) compound += ".a";
  EXPECT_EQ(refusal(svg("<style>" + compound + " { fill: red }</style><rect class='a'/>")),
            "the SVG's style sheet can't be checked: CSS compound selector has more than 32 simple selectors");
}

}  // namespace

}  // namespace preflight_test
