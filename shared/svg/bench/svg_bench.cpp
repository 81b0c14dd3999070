// Adversarial inputs of about a megabyte through each stage; every one must stay near linear.
#include "tovrin_svg/draw.hpp"
#include "guard.hpp"
#include "tovrin_svg/parse.hpp"
#include "tovrin_svg/paths.hpp"
#include "tovrin_svg/svgz.hpp"

#include "gzip_bomb.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <string>

#include <sys/resource.h>

namespace {

using namespace tovrin_svg;

constexpr std::size_t MIB = 1 << 20;

// Repeats unit for as long as the whole, suffix included, fits in MIB, so the result falls short
// of it by less than one unit. With "<svg>" and "<g>" that is 349,523 repeats and 1,048,574 bytes.
// A prefix and suffix that already exceed MIB are joined without any unit.
std::string fill_to(std::string prefix, std::string_view unit, std::string_view suffix = "") {
  while (prefix.size() + unit.size() + suffix.size() <= MIB) prefix += unit;
  return prefix + std::string(suffix);
}

// Times the check under the default limits. The verdict is not looked at, so a text may be
// accepted or refused.
void run_check(benchmark::State& state, const std::string& text) {
  const tree::ParseLimits limits;
  for (auto _ : state) benchmark::DoNotOptimize(guard::check(text, limits));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_GuardAmpersands(benchmark::State& state) {
  // With a declared entity the reference scan runs over every '&'.
  run_check(state, fill_to("<!DOCTYPE svg [<!ENTITY a \"x\">]><svg>", "&"));
}
BENCHMARK(BM_GuardAmpersands);

void BM_GuardAmpersandRunsBeforeSemicolons(benchmark::State& state) {
  // Every '&' starts a candidate whose name runs to a ';' 255 bytes on.
  run_check(state, fill_to("<!DOCTYPE svg [<!ENTITY a \"x\">]><svg>", std::string(255, '&') + ";"));
}
BENCHMARK(BM_GuardAmpersandRunsBeforeSemicolons);

// No "-->" ever follows, so a scanner that looked for the end anew at each of the 262,142 openings
// would read the rest of the text every time.
void BM_GuardUnclosedComments(benchmark::State& state) { run_check(state, fill_to("<svg>", "<!--")); }
BENCHMARK(BM_GuardUnclosedComments);

// The openings of a comment, a processing instruction and a CDATA section sit inside a quoted
// entity value, where they are plain text. The suffix closes the quote, the declaration and the
// subset, so the declaration's end lies a megabyte past its start.
void BM_GuardUnclosedConstructsInADeclarationHead(benchmark::State& state) {
  run_check(state, fill_to("<!DOCTYPE svg [<!ENTITY a '", "<!--<?<![CDATA[", "'>]><svg/>"));
}
BENCHMARK(BM_GuardUnclosedConstructsInADeclarationHead);

// Each level names the one below ten times, so l1 stands for 10 copies of "lol" and l9 for 10^9
// copies, 3 billion bytes. The body then refers to l9 over and over, which makes actual expansion
// hopeless: sizes have to be worked out from the declarations.
void BM_GuardBillionLaughs(benchmark::State& state) {
  std::string subset = "<!ENTITY l0 \"lol\">";
  for (int i = 1; i <= 9; ++i) {
    subset += "<!ENTITY l" + std::to_string(i) + " \"";
    for (int k = 0; k < 10; ++k) subset += "&l" + std::to_string(i - 1) + ";";
    subset += "\">";
  }
  run_check(state, fill_to("<!DOCTYPE svg [" + subset + "]><svg>", "&l9;", "</svg>"));
}
BENCHMARK(BM_GuardBillionLaughs);

// One flat entity with no nesting: about 282,800 references of 3 bytes, each standing for 200,000
// bytes, would expand to some 57 billion bytes. A limit on nesting depth alone would not catch it.
void BM_GuardQuadraticBlowUp(benchmark::State& state) {
  run_check(state, fill_to("<!DOCTYPE svg [<!ENTITY a \"" + std::string(200'000, 'a') + "\">]><svg>", "&a;", "</svg>"));
}
BENCHMARK(BM_GuardQuadraticBlowUp);

// 349,523 groups are opened and none is closed.
void BM_GuardDeepNesting(benchmark::State& state) { run_check(state, fill_to("<svg>", "<g>")); }
BENCHMARK(BM_GuardDeepNesting);

// A single element carries about 209,700 attributes, all of the same name, so comparing each with
// those before it would be quadratic.
void BM_GuardAttributeFlood(benchmark::State& state) { run_check(state, fill_to("<svg", " a=''", "/>")); }
BENCHMARK(BM_GuardAttributeFlood);

// The baseline to read the hostile inputs against: well-formed, shallow markup of the same size.
void BM_GuardOrdinaryMegabyte(benchmark::State& state) {
  run_check(state, fill_to("<svg xmlns=\"http://www.w3.org/2000/svg\">", "<g fill=\"red\"><path d=\"M0 0L10 10\"/></g>\n", "</svg>"));
}
BENCHMARK(BM_GuardOrdinaryMegabyte);

void BM_SvgzGibibyteBomb(benchmark::State& state) {
  // Made before the loop, so that building the archive is not timed.
  const std::string bomb = tovrin_svg_testing::gzip_of_zeros(1024);
  for (auto _ : state) benchmark::DoNotOptimize(svgz::text(bomb, MIB));
}
BENCHMARK(BM_SvgzGibibyteBomb)->Unit(benchmark::kMillisecond);

void BM_SvgzPlainUtf8(benchmark::State& state) {
  // The two escaped bytes are one character in UTF-8, so the decoder meets multi-byte sequences
  // all through the text. fill_to keeps the document within the MIB limit passed below.
  const std::string doc = fill_to("<svg>", "<g>\xc3\xa9</g>", "</svg>");
  for (auto _ : state) benchmark::DoNotOptimize(svgz::text(doc, MIB));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.size()));
}
BENCHMARK(BM_SvgzPlainUtf8);

void BM_SvgzLatin1(benchmark::State& state) {
  // As Latin-1 these bytes are two letters, but they are not valid UTF-8. Each takes two bytes
  // once converted, so the converted text would be nearly twice as long as the input.
  const std::string doc = fill_to("<?xml version='1.0' encoding='latin1'?><svg>", "\xe9\xe8", "</svg>");
  for (auto _ : state) benchmark::DoNotOptimize(svgz::text(doc, MIB));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.size()));
}
BENCHMARK(BM_SvgzLatin1);

// 10,000 rules against 10,000 elements, walked as the parse path does: styles until the step
// budget is spent.
void BM_StylesheetRulesTimesElements(benchmark::State& state) {
  std::string css;
  // Every rule ends in rect, so its last part fits each element below. No element has any of the
  // classes, so a rule can be dismissed only by looking at the ancestors.
  for (int i = 0; i < 10'000; ++i) css += "g .c" + std::to_string(i) + " rect{fill:red}";
  pugi::xml_document doc;
  pugi::xml_node svg = doc.append_child("svg");
  svg.append_child("style").append_child(pugi::node_pcdata).set_value(css.c_str());
  pugi::xml_node g = svg.append_child("g");
  for (int i = 0; i < 10'000; ++i) g.append_child("rect");
  std::vector<std::string> warnings;
  const auto rules = paths::parse_stylesheets(svg, paths::MARKER_PROPERTIES, "", warnings);
  // Once an error is set the timed loop runs no iterations, so the missing rules are not
  // dereferenced.
  if (!rules) state.SkipWithError("sheet did not read");
  for (auto _ : state) {
    // Starts at zero in every iteration; otherwise the budget would be spent after the first one
    // and later iterations would measure almost nothing.
    std::uint64_t counter = 0;
    for (pugi::xml_node n = g.first_child(); n && counter <= paths::MATCH_STEP_BUDGET; n = n.next_sibling())
      benchmark::DoNotOptimize(paths::computed_style(n, {}, *rules, paths::MARKER_PROPERTIES, counter));
  }
}
BENCHMARK(BM_StylesheetRulesTimesElements)->Unit(benchmark::kMillisecond);

void BM_StylesheetReadMegabyte(benchmark::State& state) {
  std::string css;
  // Each rule has a child combinator, a class, an attribute test and an !important to read. Class
  // names repeat after 9,000 rules. Stopping 200 bytes early leaves room for the last rule, which
  // is about 47 bytes long.
  for (int i = 0; css.size() < MIB - 200; ++i) css += "svg > g.a" + std::to_string(i % 9000) + "[x^='y'] { fill: red !important }\n";
  pugi::xml_document doc;
  pugi::xml_node svg = doc.append_child("svg");
  svg.append_child("style").append_child(pugi::node_pcdata).set_value(css.c_str());
  for (auto _ : state) {
    std::vector<std::string> warnings;
    benchmark::DoNotOptimize(paths::parse_stylesheets(svg, paths::MARKER_PROPERTIES, "", warnings));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * css.size()));
}
BENCHMARK(BM_StylesheetReadMegabyte)->Unit(benchmark::kMillisecond);

// The two hostile megabytes of the parse path, from bytes to the refusal; each must stay under
// 100 ms.
void run_parse(benchmark::State& state, const std::string& doc) {
  // A tree is reported as an error, since the time of an accepted document would say nothing about
  // how fast a refusal is.
  for (auto _ : state) {
    auto tree = tree::parse(doc, {}, {});
    if (tree) state.SkipWithError("the document was not refused");
    benchmark::DoNotOptimize(tree);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.size()));
}

void BM_RefuseOneMegabyteStrokedPath(benchmark::State& state) {
  std::string doc = "<svg xmlns='http://www.w3.org/2000/svg' width='1000' height='1000'>"
                    "<path fill='none' stroke='black' d='M0 0";
  // A step is at most 9 bytes, as in " L999 999", so the 64 bytes kept back hold the last one and
  // the closing tags.
  for (std::uint64_t i = 0; doc.size() < MIB - 64; ++i)
    doc += " L" + std::to_string(i * 7919 % 1000) + " " + std::to_string(i * 104729 % 1000);
  run_parse(state, doc + "'/></svg>");
}
BENCHMARK(BM_RefuseOneMegabyteStrokedPath)->Unit(benchmark::kMillisecond);

// One selector, rect.a.a.a and so on, with about 524,000 class tests. The rect has class a, so
// every test would succeed and matching could not stop early.
void BM_RefuseOneMegabyteCompoundSelector(benchmark::State& state) {
  run_parse(state, fill_to("<svg xmlns='http://www.w3.org/2000/svg'><style>rect", ".a",
                           "{fill:red}</style><rect class='a' width='1' height='1'/></svg>"));
}
BENCHMARK(BM_RefuseOneMegabyteCompoundSelector)->Unit(benchmark::kMillisecond);

// Curves and arcs that reach far: within the segment budgets, refused for the pieces drawing would
// cut them into, from bytes to the refusal; each must stay under 100 ms.
void run_draw(benchmark::State& state, const std::string& doc) {
  // The document has to parse and only the drawing may be refused. A parse error is reported too,
  // because it would mean that another limit was measured.
  for (auto _ : state) {
    auto tree = tree::parse(doc, {}, {});
    if (!tree) return state.SkipWithError(tree.error().to_string().c_str());
    auto pix = tree::draw::render(*tree, {}, 512, 512, 0, 100'663'296);
    if (pix) state.SkipWithError("the drawing was not refused");
    benchmark::DoNotOptimize(pix);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.size()));
}

// step is a path command with one {} for the end point's x, filled in at run time, hence
// fmt::runtime. It takes 0 to 499 in turn, so neighbouring end points always differ; an arc that
// ended where it began would not be drawn at all.
std::string far_paths(int paths, const char* step) {
  std::string doc = "<svg xmlns='http://www.w3.org/2000/svg' width='512' height='512'>";
  for (int p = 0; p < paths; ++p) {
    doc += "<path fill='none' stroke='black' d='M0 0";
    for (int i = 0; i < 4000; ++i) doc += fmt::format(fmt::runtime(step), i % 500);
    doc += "'/>";
  }
  return doc + "</svg>";
}

// The end points stay on the canvas while the control points lie a billion units away, so each of
// the 4,000 curves in a path bends enormously.
void BM_RefuseFarCurves(benchmark::State& state) {
  run_draw(state, far_paths(static_cast<int>(state.range(0)), " C1e9 1e9 -1e9 -1e9 {} 500"));
}
BENCHMARK(BM_RefuseFarCurves)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

// The large-arc flag picks the long way round, so most arcs run nearly a full circle of radius 1e9
// between points one unit apart.
void BM_RefuseArcsOfRadius1e9(benchmark::State& state) { run_draw(state, far_paths(1, " A1e9 1e9 0 1 1 {} 500")); }
BENCHMARK(BM_RefuseArcsOfRadius1e9)->Unit(benchmark::kMillisecond);

// Texts: glyphs of a few bytes each that the renderer lays out and fills at their size, under their
// transform, at every use. From bytes to the refusal, or to the pixmap for what the limits let
// through; each must stay under 100 ms. Run one at a time for its peak memory (the process's).
double peak_rss_mib() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  // Linux gives ru_maxrss in KiB. It is a high-water mark that never falls, so a benchmark run
  // after a hungrier one shows that one's peak.
  return static_cast<double>(u.ru_maxrss) / 1024.0;
}

const std::string SVG_512 = "<svg xmlns='http://www.w3.org/2000/svg' width='512' height='512'>";

// drawn tells which outcome is expected, and the other one ends the benchmark with an error. The
// renderer's message is read only when a drawing was expected and refused, which is when there is
// one.
void run_text(benchmark::State& state, const std::string& doc, bool drawn) {
  for (auto _ : state) {
    auto tree = tree::parse(doc, {}, {});
    if (!tree) return state.SkipWithError(tree.error().to_string().c_str());
    auto pix = tree::draw::render(*tree, {}, 512, 512, 0, 100'663'296);
    if (pix.has_value() != drawn)
      return state.SkipWithError(drawn ? pix.error().c_str() : "the drawing was not refused");
    benchmark::DoNotOptimize(pix);
  }
  state.counters["bytes"] = static_cast<double>(doc.size());
  state.counters["peak_rss_MiB"] = peak_rss_mib();
}

void BM_RefuseTextHeavyFile(benchmark::State& state) {
  run_text(state, SVG_512 + "<text font-size='5000' x='-2000' y='3000'>" + std::string(4100, '@') + "</text></svg>",
           false);
}
BENCHMARK(BM_RefuseTextHeavyFile)->Unit(benchmark::kMillisecond);

// The text sets no font size; the transform alone enlarges the glyphs 10,000 times, so a check on
// font sizes by themselves would miss the cost.
void BM_RefuseGlyphsUnderScale(benchmark::State& state) {
  run_text(state, SVG_512 + "<text transform='scale(1e4)' y='1'>" + std::string(4000, 'W') + "</text></svg>", false);
}
BENCHMARK(BM_RefuseGlyphsUnderScale)->Unit(benchmark::kMillisecond);

// The text in defs is not drawn by itself, but 200 uses of 200 glyphs draw 40,000 from a file of a
// few kilobytes. Glyphs must be counted at each use, not once where they are written.
void BM_RefuseTextDrawnByUses(benchmark::State& state) {
  std::string doc = SVG_512 + "<defs><text id='t' y='20'>" + std::string(200, '@') + "</text></defs>";
  for (int i = 0; i < 200; ++i) doc += fmt::format("<use href='#t' y='{}'/>", i);
  run_text(state, doc + "</svg>", false);
}
BENCHMARK(BM_RefuseTextDrawnByUses)->Unit(benchmark::kMillisecond);

// What the limits let through near their budgets: one text of 300 glyphs (about the most one text
// may hold at 16 units), four of them (near the document's budget), 50 glyphs at 5,000 units, and
// 300 glyphs a style sheet would size at 5,000 units through a selector the checks do not match.
void BM_DrawTextNearTheBudgets(benchmark::State& state) {
  const std::string glyphs(300, '@');
  std::string doc = SVG_512;
  // The argument picks the case, and 3 falls to the default.
  switch (state.range(0)) {
    case 0: doc += "<text y='20'>" + glyphs + "</text>"; break;
    case 1:
      for (int i = 0; i < 4; ++i) doc += fmt::format("<text y='{}'>{}</text>", 20 + 100 * i, glyphs);
      break;
    case 2: doc += "<text font-size='5000' x='-2000' y='3000'>" + std::string(50, '@') + "</text>"; break;
    // The style element is the first child and the text the second, so the selector does apply to
    // it.
    default: doc += "<style>text:nth-child(2) { font-size: 5000px }</style><text y='3000'>" + glyphs + "</text>";
  }
  run_text(state, doc + "</svg>", true);
}
BENCHMARK(BM_DrawTextNearTheBudgets)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

void BM_StylesheetAtRuleFlood(benchmark::State& state) {
  pugi::xml_document doc;
  pugi::xml_node svg = doc.append_child("svg");
  // About 349,500 at-rules of three bytes, none with a block to skip. Each iteration starts with
  // an empty warnings list, so all of them do the same work.
  svg.append_child("style").append_child(pugi::node_pcdata).set_value(fill_to("", "@a;").c_str());
  for (auto _ : state) {
    std::vector<std::string> warnings;
    benchmark::DoNotOptimize(paths::parse_stylesheets(svg, paths::MARKER_PROPERTIES, "", warnings));
  }
}
BENCHMARK(BM_StylesheetAtRuleFlood)->Unit(benchmark::kMillisecond);

}  // namespace
