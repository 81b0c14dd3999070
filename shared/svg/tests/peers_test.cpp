// The checks against documents and programs written by others: icons from Debian's themes, the
// SVG renderer's own test fixtures, and libxml2's entity expander.
#include "tovrin_svg/draw.hpp"
#include "guard.hpp"
#include "tovrin_svg/parse.hpp"
#include "tovrin_svg/paths.hpp"
#include "tovrin_svg/svgz.hpp"

#include "gzip_bomb.hpp"

#include <tovrin_test_support/test_support.hpp>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <string>

namespace peers_test {

namespace {

namespace fs = std::filesystem;
using namespace tovrin_svg;

// The keys of the expected outcomes below are paths relative to this directory.
const fs::path RSVG_FIXTURES = "/usr/libexec/installed-tests/RSVG/fixtures";
constexpr std::span<const std::string_view> MARKERS{paths::MARKER_PROPERTIES};

// What one document did on its way through the checks. The stages run in order, and a failure
// leaves the fields of later stages at their defaults, so zero steps or segments can also mean
// that the stage was never reached.
struct Outcome {
  std::string refusal;  // from decoding or the guard
  bool xml_ok = false;
  std::string sheet_error;
  std::string first_warning;
  std::uint64_t match_steps = 0;
  std::uint64_t path_segments = 0;  // of the longest path
  std::uint64_t segments = 0;       // of all paths
};

// Decoding, the guard, and (for what a reader parses) the style sheets with every element's style.
Outcome run(const std::string& bytes) {
  Outcome o;
  const tree::ParseLimits limits;
  // Decompresses if needed, with the byte limit applied to the decoded text, so a small file that
  // grows too large ends here as a refusal.
  const auto text = svgz::text(bytes, limits.max_bytes);
  if (!text) {
    o.refusal = text.error().to_string();
    return o;
  }
  // Runs on the raw text before pugixml builds a tree, so nesting and entity growth are judged
  // before memory is spent on them.
  if (auto c = guard::check(text->view(), limits); !c) {
    o.refusal = c.error().to_string();
    return o;
  }
  pugi::xml_document doc;
  // Names the encoding so that pugixml doesn't guess one from the first bytes.
  const std::string_view t = text->view();
  o.xml_ok = doc.load_buffer(t.data(), t.size(), pugi::parse_default | pugi::parse_comments | pugi::parse_pi,
                             pugi::encoding_utf8);
  if (!o.xml_ok || !doc.document_element()) return o;
  std::vector<std::string> warnings;
  const auto rules = paths::parse_stylesheets(doc.document_element(), MARKERS, "", warnings);
  if (!rules) o.sheet_error = rules.error();
  if (!warnings.empty()) o.first_warning = warnings.front();
  for (const pugi::xpath_node& n : doc.document_element().select_nodes("descendant-or-self::*")) {
    // The style itself is thrown away; the call is made for the steps it adds. They add up over
    // all elements, so the total can be compared with the budget for a document. When the sheets
    // fail to parse, an empty rule list takes their place and the remaining elements are still
    // visited.
    paths::computed_style(n.node(), {}, rules ? *rules : std::vector<paths::CssRule>{}, MARKERS, o.match_steps);
    const std::uint64_t segments = tree::segments(n.node());
    o.path_segments = std::max(o.path_segments, segments);
    o.segments += segments;
  }
  return o;
}

// Collects files below the directory by their exact lower-case extension. The iterator throws if
// the directory doesn't exist.
std::vector<fs::path> svg_files(const fs::path& dir) {
  std::vector<fs::path> out;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    // is_regular_file follows links, so links need their own test. Skipping them keeps an icon
    // with several linked names from being checked again under each name.
    if (e.is_symlink() || !e.is_regular_file()) continue;
    const auto ext = e.path().extension();
    if (ext == ".svg" || ext == ".svgz") out.push_back(e.path());
  }
  // Directory iteration has no fixed order; sorting makes failures come out in the same order on
  // each run.
  std::sort(out.begin(), out.end());
  return out;
}

TEST(SvgPeers, IconsFromDebiansThemesPassEveryCheck) {
  for (const char* dir : {"/usr/share/icons/breeze", "/usr/share/icons/Adwaita/scalable", "/usr/share/bootstrap-icons"}) {
    const auto files = svg_files(dir);
    ASSERT_FALSE(files.empty()) << dir << " holds no icons; is its package installed?";
    for (const auto& f : files) {
      const Outcome o = run(tovrin_test_support::read_file(f));
      // Comparing with an empty string, instead of testing for emptiness, prints the refusal
      // itself when an icon fails.
      EXPECT_EQ(o.refusal, "") << f;
      EXPECT_TRUE(o.xml_ok) << f;
      EXPECT_EQ(o.sheet_error, "") << f;
      EXPECT_EQ(o.first_warning, "") << f;
      EXPECT_LE(o.match_steps, paths::MATCH_STEP_BUDGET) << f;
      EXPECT_LE(o.path_segments, tree::PATH_SEGMENTS) << f;
      EXPECT_LE(o.segments, tree::DOCUMENT_SEGMENTS) << f;
    }
  }
}

TEST(SvgPeers, ThemeStyleSheetsReachTheirElements) {
  // Breeze icons colour their paths through a class rule.
  const std::string bytes = tovrin_test_support::read_file("/usr/share/icons/breeze/actions/16/document-open.svg");
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_buffer(bytes.data(), bytes.size()));
  std::vector<std::string> warnings;
  const auto rules = paths::parse_stylesheets(doc.document_element(), MARKERS, "", warnings);
  ASSERT_TRUE(rules);
  // Takes the first path that is a direct child of the root.
  const pugi::xml_node path = doc.document_element().child("path");
  std::uint64_t counter = 0;
  const auto style = paths::computed_style(path, {}, *rules, MARKERS, counter);
  EXPECT_EQ(style.at("color"), "#232629");
  // currentColor is kept as written. The cascade doesn't replace it with the value of color, which
  // stays a property of its own.
  EXPECT_EQ(style.at("fill"), "currentColor");
  EXPECT_EQ(style.at("stroke"), "none");
}

TEST(SvgPeers, RendererFixturesHaveTheirExpectedOutcomes) {
  const std::string markup = "the SVG's document type declares an entity holding markup, which isn't supported";
  // Everything not listed passes the decoder, the guard and the style sheet reader without a word.
  const std::map<std::string, std::string> expected = {
      {"errors/515-too-many-elements.svgz", "the SVG is larger than the 1048576 byte limit"},
      {"reftests/svg1.1/coords-viewattr-01-b.svg", markup},
      {"reftests/svg1.1/coords-viewattr-02-b.svg", markup},
      {"crash/336-invalid-css.svg", "sheet error: : malformed CSS rule"},
      {"reftests/style-with-xml-comments.svg", "sheet error: : malformed CSS rule"},
      {"reftests/svg1.1/pservers-grad-08-b.svg", "sheet error: : malformed CSS at-rule"},
      {"reftests/css-import.svg", "warning: CSS @import ignored (external stylesheets are not loaded)"},
      {"reftests/css-import-url.svg", "warning: CSS @import ignored (external stylesheets are not loaded)"},
      {"reftests/a-pseudo-class.svg", "warning: unsupported CSS selector \"a:link\"; its rule is not applied"},
      {"reftests/bugs/a-inside-text-content-pseudo-class-738.svg",
       "warning: unsupported CSS selector \"a:link\"; its rule is not applied"},
      {"reftests/xml-lang-css.svg", "warning: unsupported CSS selector \":lang(en, cn)\"; its rule is not applied"},
      {"reftests/xml-lang-css-inherit.svg", "warning: unsupported CSS selector \":lang(de)\"; its rule is not applied"},
      {"reftests/structural-pseudo-classes.svg",
       "warning: unsupported CSS selector \"g:only-of-type path:nth-child(2n+1)\"; its rule is not applied"},
  };
  std::map<std::string, std::string> seen;
  for (const auto& f : svg_files(RSVG_FIXTURES)) {
    const Outcome o = run(tovrin_test_support::read_file(f));
    EXPECT_LE(o.match_steps, paths::MATCH_STEP_BUDGET) << f;
    EXPECT_LE(o.path_segments, tree::PATH_SEGMENTS) << f;
    EXPECT_LE(o.segments, tree::DOCUMENT_SEGMENTS) << f;
    // Nothing the renderer's own tests draw is too costly in pieces at a picture's size.
    if (auto t = tree::parse(tovrin_test_support::read_file(f), {}, {})) {
      // Scales the longer side to 512 and keeps the proportions: a 1024 by 256 picture gets 0.5
      // and is drawn 512 by 128.
      const double s = 512 / std::max(t->width, t->height);
      const auto drawn = tree::draw::check(*t, tree::Transform::scale(s, s), 512, 512, 0, 100'663'296);
      // A refusal for another reason is let through; just the one about pieces fails the test.
      EXPECT_TRUE(drawn || drawn.error().find("pieces") == std::string::npos) << f << ": " << drawn.error();
    }
    // Each file gets one line, and the earliest stage wins: a refusal hides a sheet error, and a
    // sheet error hides a warning.
    std::string what = !o.refusal.empty()        ? o.refusal
                       : !o.sheet_error.empty()  ? "sheet error: " + o.sheet_error
                       : !o.first_warning.empty() ? "warning: " + o.first_warning
                                                  : "";
    // Quiet files aren't recorded. Comparing the whole maps therefore catches a file that starts
    // to complain as well as a listed one that stops.
    if (!what.empty()) seen[fs::relative(f, RSVG_FIXTURES).string()] = what;
  }
  EXPECT_EQ(seen, expected);

  // Hostile documents whose danger lies past the text: left to parsing and drawing, not refused here.
  for (const char* f : {"errors/515-pattern-billion-laughs.svg", "errors/323-nested-use.svg", "crash/marker-cycles.svg"})
    EXPECT_EQ(run(tovrin_test_support::read_file(RSVG_FIXTURES / f)).refusal, "") << f;

  // The compressed twin decodes to the same text.
  const std::string plain = tovrin_test_support::read_file(RSVG_FIXTURES / "loading/gnome-cool.svg");
  const std::string packed = tovrin_test_support::read_file(RSVG_FIXTURES / "loading/gnome-cool.svgz");
  const auto text = svgz::text(packed, 1'048'576);
  ASSERT_TRUE(text);
  EXPECT_EQ(text->view(), plain);
}

// What xmllint made of a document: whether it exited with status zero, whether its messages speak
// of a loop, and how many bytes it wrote.
struct Expansion {
  bool ok;
  bool loop;
  std::size_t bytes;
};

// The document as libxml2 writes it with every entity substituted; --huge lifts its own
// amplification refusal, which it reports as a loop.
Expansion xmllint_noent(const tovrin_test_support::TempDir& dir, const std::string& doc) {
  const fs::path in = dir.write("doc.svg", doc);
  const fs::path err = dir / "err.txt";
  // Messages go to a file of their own so that the pipe carries the document alone and its bytes
  // can be counted. --nonet keeps xmllint from fetching anything over the network.
  const std::string cmd = "xmllint --noent --nonet --huge '" + in.string() + "' 2>'" + err.string() + "'";
  FILE* p = popen(cmd.c_str(), "r");
  if (p == nullptr) return {false, false, 0};
  std::size_t bytes = 0;
  char buf[65536];
  while (std::size_t n = fread(buf, 1, sizeof buf, p)) bytes += n;
  // pclose waits for xmllint to finish, so the message file is complete when it is read next.
  const int status = pclose(p);
  const std::string errors = tovrin_test_support::read_file(err);
  return {status == 0, errors.find("loop") != std::string::npos, bytes};
}

// Makes a document with one to seven entities that refer to each other, used both in text and in
// an attribute value. The same generator state gives the same document.
std::string random_document(std::mt19937& rng) {
  const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  const int entities = pick(1, 7);
  // About one document in five may contain cycles; the others can't.
  const bool allow_cycles = pick(0, 4) == 0;
  std::string subset;
  for (int i = 0; i < entities; ++i) {
    std::string value(static_cast<std::size_t>(pick(0, 40)), static_cast<char>('a' + i));
    const int refs = pick(0, 6);
    for (int r = 0; r < refs; ++r) {
      // Without cycles an entity refers to later ones only, so no chain can come back to its
      // start. A target equal to the number of entities stands for no reference: with three
      // entities, the last one can draw only 3 and so refers to nothing.
      const int target = allow_cycles ? pick(0, entities - 1) : pick(i + 1, entities);
      if (target < entities) value += "&e" + std::to_string(target) + ";";
      value += std::string(static_cast<std::size_t>(pick(0, 5)), 'x');
    }
    subset += "<!ENTITY e" + std::to_string(i) + " \"" + value + "\">\n";
  }
  std::string body = "<svg xmlns=\"http://www.w3.org/2000/svg\"><title>";
  for (int r = pick(1, 12); r > 0; --r) body += "&e" + std::to_string(pick(0, entities - 1)) + "; ";
  body += "</title><desc title=\"&e" + std::to_string(pick(0, entities - 1)) + ";\"/></svg>\n";
  return "<?xml version=\"1.0\"?>\n<!DOCTYPE svg [\n" + subset + "]>\n" + body;
}

TEST(SvgPeers, WhatLibxml2ExpandsPastTheLimitTheGuardRefuses) {
  tovrin_test_support::TempDir dir;
  // The fixed seed repeats the same documents on each run with the same standard library, so a
  // failure can be reproduced.
  std::mt19937 rng(20261216);
  std::size_t compared = 0;
  for (int round = 0; round < 60; ++round) {
    const std::string doc = random_document(rng);
    const Expansion x = xmllint_noent(dir, doc);
    if (x.loop) {
      // A cycle has no finite expansion, so the guard must refuse it even at a limit of 16 MiB.
      EXPECT_TRUE(guard::entities_expand_past(doc, 16'777'216)) << doc;
      continue;
    }
    ASSERT_TRUE(x.ok) << doc;
    ++compared;
    // Growth is the output less the source, and zero when the output is shorter. The comparison
    // runs one way: growth past a limit must be refused, while the guard may also refuse a
    // document that libxml2 grows less. A 500 byte document written as 1,700 bytes grows by 1,200
    // and is tested against 10, 100 and 1,000.
    const std::size_t grown = x.bytes > doc.size() ? x.bytes - doc.size() : 0;
    for (std::uint64_t limit : {10ull, 100ull, 1'000ull, 10'000ull, 100'000ull}) {
      if (grown > limit) {
        EXPECT_TRUE(guard::entities_expand_past(doc, limit)) << "limit " << limit << "\n" << doc;
      }
    }
  }
  // Guards against a run in which each document was a loop and no growth was ever compared.
  EXPECT_GT(compared, 0u);

  // A small billion-laughs: libxml2 writes thousands of copies; the guard refuses that many.
  std::string laughs = "<!ENTITY l0 \"lol\">";
  // Four levels of ten references make 10^4 copies of a three-byte word, which is 30,000 bytes of
  // text before the markup around it.
  for (int i = 1; i <= 4; ++i) {
    laughs += "<!ENTITY l" + std::to_string(i) + " \"";
    for (int k = 0; k < 10; ++k) laughs += "&l" + std::to_string(i - 1) + ";";
    laughs += "\">";
  }
  const std::string doc = "<!DOCTYPE svg [" + laughs + "]><svg><title>&l4;</title></svg>";
  const Expansion x = xmllint_noent(dir, doc);
  ASSERT_TRUE(x.ok);
  EXPECT_GT(x.bytes, 30'000u);
  EXPECT_TRUE(guard::entities_expand_past(doc, 30'000));
  tree::ParseLimits small;
  // Lowers the limit so that the full check refuses this small document with its own sentence.
  small.entity_bytes = 30'000;
  EXPECT_EQ(guard::check(doc, small).error().to_string(), "the SVG's entities expand to too much text");
}

TEST(SvgPeers, HostileInputsAreRefusedWithTheirSentences) {
  struct Case {
    const char* what;
    std::string bytes;
    std::string refusal;
  };
  std::string laughs = "<!ENTITY lol \"lol\">";
  // Nine levels of ten would expand to 10^9 copies of three bytes, about 3 GB, from a document of
  // under a kilobyte.
  for (int i = 1; i <= 9; ++i) {
    laughs += "<!ENTITY lol" + std::to_string(i) + " \"";
    for (int k = 0; k < 10; ++k) laughs += i == 1 ? "&lol;" : "&lol" + std::to_string(i - 1) + ";";
    laughs += "\">";
  }
  std::string quadratic_body;
  // A single long entity used many times needs no nesting to grow: 4,000 uses of 100,000 bytes
  // make 400 MB.
  for (int i = 0; i < 4000; ++i) quadratic_body += "&a;";
  std::string deep;
  // The groups are never closed, so the refusal for depth has to come before any complaint about
  // missing end tags.
  for (int i = 0; i < 100'000; ++i) deep += "<g>";
  std::string stroked = "<svg xmlns='http://www.w3.org/2000/svg' width='1000' height='1000'>"
                        "<path fill='none' stroke='black' d='M0 0";
  // Stops below 1,048,576 bytes so that the segment limit answers and not the byte limit. The
  // products modulo 1000 scatter the points over the picture: the second one is L919 729.
  for (std::uint64_t i = 0; stroked.size() < 1'048'000; ++i)
    stroked += fmt::format(" L{} {}", (i * 7919) % 1000, (i * 104729) % 1000);
  stroked += "'/></svg>";
  // Curves and arcs whose control points or radii lie far away: each is one segment, but drawing
  // flattens it into tens of thousands of pieces.
  const auto far_paths = [](int paths, const char* step) {
    std::string doc = "<svg xmlns='http://www.w3.org/2000/svg' width='512' height='512'>";
    for (int p = 0; p < paths; ++p) {
      doc += "<path fill='none' stroke='black' d='M0 0";
      // Four thousand steps stay under the 4,096 segments a path may have, so the case gets past
      // that check and reaches the one for pieces. fmt::runtime is needed because the format
      // string is a parameter and can't be checked at compile time.
      for (int i = 0; i < 4000; ++i) doc += fmt::format(fmt::runtime(step), i % 500);
      doc += "'/>";
    }
    return doc + "</svg>";
  };
  const std::string pieces = "a path of the SVG is drawn in more than 262144 pieces, or its paths in too many in all";
  // Texts whose glyphs are few bytes each but drawn large or often: a 4.2 KB file of glyphs 5,000
  // units high, 4,000 glyphs under a scale of 10,000, and one text drawn by 200 uses.
  const std::string svg = "<svg xmlns='http://www.w3.org/2000/svg' width='512' height='512'>";
  const std::string text_heavy =
      svg + "<text font-size='5000' x='-2000' y='3000'>" + std::string(4100, '@') + "</text></svg>";
  const std::string scaled_glyphs =
      svg + "<text transform='scale(1e4)' y='1'>" + std::string(4000, 'W') + "</text></svg>";
  std::string used_text = svg + "<defs><text id='t' y='20'>" + std::string(200, '@') + "</text></defs>";
  // Two hundred uses of two hundred glyphs draw 40,000 glyphs from a text that is stored once.
  for (int i = 0; i < 200; ++i) used_text += fmt::format("<use href='#t' y='{}'/>", i);
  used_text += "</svg>";
  std::string compound = "<svg xmlns='http://www.w3.org/2000/svg'><style>rect";
  while (compound.size() < 1'048'000) compound += ".a";
  compound += "{fill:red}</style><rect class='a' width='1' height='1'/></svg>";
  // Each case names the exact sentence, which also shows which check answered first. In the double
  // gzip just the outer layer is undone: the inner file has 18 bytes of header and trailer around
  // 8 bytes of deflate data, hence the 26 decoded bytes.
  const Case cases[] = {
      {"billion laughs", "<?xml version=\"1.0\"?><!DOCTYPE svg [" + laughs + "]><svg>&lol9;</svg>",
       "the SVG's entities expand to too much text"},
      {"quadratic blow-up", "<!DOCTYPE svg [<!ENTITY a \"" + std::string(100'000, 'a') + "\">]><svg>" + quadratic_body + "</svg>",
       "the SVG's entities expand to too much text"},
      {"gzip bomb of 1 GiB", tovrin_svg_testing::gzip_of_zeros(1024), "the SVG is larger than the 1048576 byte limit"},
      {"gzip inside gzip", tovrin_svg_testing::gzip(tovrin_svg_testing::gzip("<svg/>")),
       "the compressed SVG holds another compressed file, not UTF-8 SVG text (26 decoded bytes)"},
      {"deep nesting", "<svg>" + deep, "the SVG's elements are nested more than 32 levels deep"},
      {"one stroked path of 1 MiB", stroked,
       "a path of the SVG has more than 4096 segments, or its paths have too many in all"},
      {"a compound selector of 1 MiB", compound,
       "the SVG's style sheet can't be checked: CSS compound selector has more than 32 simple selectors"},
      {"4,000 far curves in one path", far_paths(1, " C1e9 1e9 -1e9 -1e9 {} 500"), pieces},
      {"four paths of 4,000 far curves", far_paths(4, " C1e9 1e9 -1e9 -1e9 {} 500"), pieces},
      {"4,000 arcs of radius 1e9", far_paths(1, " A1e9 1e9 0 1 1 {} 500"), pieces},
      {"a text-heavy file of 4.2 KB", text_heavy, pieces},
      {"4,000 glyphs under scale(1e4)", scaled_glyphs, pieces},
      {"a text drawn by 200 uses", used_text, pieces},
  };
  for (const auto& c : cases) {
    // Parsing with default limits covers the decoder, the guard and the sheet check in one call.
    const auto parsed = tree::parse(c.bytes, {}, {});
    std::string refusal = parsed ? std::string() : parsed.error().to_string();
    // What parses is refused, if at all, before it is drawn.
    if (parsed) {
      // Reached by the cases that are cheap as text and costly to draw. If drawing succeeds, the
      // refusal stays empty and the comparison below fails.
      const auto drawn = tree::draw::render(*parsed, {}, 512, 512, 0, 100'663'296);
      if (!drawn) refusal = drawn.error();
    }
    EXPECT_EQ(refusal, c.refusal) << c.what;
  }
}

}  // namespace

}  // namespace peers_test
