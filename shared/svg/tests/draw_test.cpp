/*
 * Checks which SVG drawings are refused before they are rendered, with which sentence, and what
 * the accepted ones look like in pixels or in their rewritten text. The DrawLimits tests build
 * trees by hand and pass them to Walk, filter_cost, check or render, so a single limit can be
 * reached without a parser in between. The DrawParse tests start from SVG text: parse yields a
 * tree holding both the model that check walks and a rewritten document. Refusals are compared
 * word for word, so rewording a message or moving a limit means changing both places. The last
 * test reads back single pixels of a rendered image.
 */
#include "tovrin_svg/draw.hpp"
#include "tovrin_svg/parse.hpp"

#include <gtest/gtest.h>
#include <tovrin_test_support/test_support.hpp>

#include <fmt/format.h>

#include <filesystem>
#include <span>
#include <string>

namespace draw_test {

namespace {

using namespace tovrin_svg::tree;
using namespace tovrin_svg::tree::draw;

// 64 MiB, which is exactly 4096 × 4096 pixels at 4 bytes each.
constexpr std::uint64_t ICON_LIMIT = 67'108'864;

// The box is taken as given and not computed from the children, so a test can choose the layer
// size freely.
std::shared_ptr<Group> group_of(std::vector<Node> children, Rect box) {
  auto g = std::make_shared<Group>();
  g->children = std::move(children);
  g->layer_bbox = box;
  return g;
}

// Sets the bounding box alone; every other field of the path keeps its default.
Path square(double side) { return Path{.bbox = {0, 0, side, side}}; }

// The document text is a fixed empty SVG whatever the children are. Tests using this helper
// therefore exercise what is decided from the model, not what would be drawn from the text.
Tree drawing(std::vector<Node> children) {
  Tree t;
  t.width = t.height = 100;
  t.root.children = std::move(children);
  t.document = "<svg xmlns='http://www.w3.org/2000/svg' width='100' height='100'/>";
  return t;
}

// 4096 × 4096 × 4 bytes equals the limit and passes, so the limit is inclusive. One more column or
// row makes 67,125,248 bytes, a little over 64 MiB, which the message rounds up to 65.
TEST(DrawLimits, TargetPixmap) {
  const Tree empty = drawing({});
  EXPECT_TRUE(render(empty, {}, 4096, 4096, 0, ICON_LIMIT));
  EXPECT_EQ(render(empty, {}, 4097, 4096, 0, ICON_LIMIT).error(),
            "the target pixmap needs about 65 MiB, over the 64 MiB limit");
  EXPECT_EQ(render(empty, {}, 4096, 4097, 0, ICON_LIMIT).error(),
            "the target pixmap needs about 65 MiB, over the 64 MiB limit");
  // An empty side needs zero bytes and so can't fail the memory limit; it is refused at allocation
  // instead.
  EXPECT_EQ(render(empty, {}, 0, 16, 0, ICON_LIMIT).error(), "the 0×16 px target pixmap could not be allocated");
  EXPECT_EQ(render(empty, {}, 16, 0, 0, ICON_LIMIT).error(), "the 16×0 px target pixmap could not be allocated");
  // Past what the rasteriser can hold, its refusal is the same sentence.
  EXPECT_EQ(render(empty, {}, 40'000, 1, 0, ICON_LIMIT).error(),
            "the 40000×1 px target pixmap could not be allocated");
}

// The 100 × 100 box is padded by 2 px on every side, giving 104 × 104 = 10,816 px, or 43,264
// bytes. That alone would fit in 50,000, so the refusal shows that more than this layer counts
// against the limit. The message rounds the need up to 1 MiB and the limit down to 0 MiB.
TEST(DrawLimits, AGroupWithOpacityCountsAPaddedLayer) {
  auto g = group_of({square(100)}, {0, 0, 100, 100});
  g->opacity = 0.5;
  Walk walk(50'000);
  Canvas canvas{40'000, 10'000, 250'000};
  const auto p = walk.nodes({g}, {}, canvas);
  ASSERT_FALSE(p);
  EXPECT_EQ(p.error(), "a group with 0 clip or mask layers of 10816 px needs about 1 MiB, over the 0 MiB limit");
  Walk roomy(1e9);
  // With room to spare, the peak reported is the padded layer by itself, at 4 bytes a pixel,
  // without the canvas.
  EXPECT_EQ(roomy.nodes({g}, {}, canvas)->peak, 4 * 104 * 104);
}

// Entry i links to entry i - 1, so it heads a chain of i + 1 links: index 1 gives 2, index 15
// gives the permitted 16, and index 16 is the first one refused.
TEST(DrawLimits, ClipAndMaskChains) {
  std::vector<std::shared_ptr<ClipPath>> clips;
  for (int i = 0; i < 17; ++i) {
    auto c = std::make_shared<ClipPath>();
    c->content = group_of({square(1)}, {0, 0, 1, 1});
    if (!clips.empty()) c->clip = clips.back();
    clips.push_back(c);
  }
  Walk walk(1e12);
  EXPECT_EQ(*walk.clip_links(*clips[1], 0), 2u);
  EXPECT_EQ(*walk.clip_links(*clips[15], 0), 16u);
  // A new Walk keeps this result independent of whatever the calls above may have left behind in
  // the old one.
  Walk fresh(1e12);
  EXPECT_EQ(fresh.clip_links(*clips[16], 0).error(), "clip-paths are chained or nested too deeply (limit 16)");

  // These masks have no content, so the links alone must add up to the limit.
  std::vector<std::shared_ptr<Mask>> masks;
  for (int i = 0; i < 17; ++i) {
    auto m = std::make_shared<Mask>();
    if (!masks.empty()) m->mask = masks.back();
    masks.push_back(m);
  }
  Walk w2(1e12);
  EXPECT_EQ(*w2.mask_links(*masks[15], 0), 16u);
  Walk w3(1e12);
  EXPECT_EQ(w3.mask_links(*masks[16], 0).error(), "masks are chained too deeply (limit 16)");
}

TEST(DrawLimits, Filters) {
  auto g = group_of({square(10)}, {0, 0, 10, 10});
  auto f = std::make_shared<Filter>();
  f->region = {0, 0, 1000, 1000};
  f->primitives.resize(65);
  g->filters.push_back(f);
  Walk walk(1);  // any memory estimate would fail first
  EXPECT_EQ(walk.nodes({g}, {}, {}).error(), "a filter has too many primitives (limit 64)");

  // The group holds the filter by shared pointer, so replacing the primitives here also changes
  // what g will be charged for below.
  Primitive morph{.kind = PrimitiveKind::Morphology, .rx = 200, .ry = 200};
  f->primitives = {morph};
  Group root;
  root.children.push_back(g);
  // A radius of 200 gives a window of 400 × 400 samples, of which 256 are free. Over a region of
  // 1000 × 1000 px that is 1,000,000 × 159,744, about 1.6e11.
  std::uint64_t budget = COST_VISITS;
  EXPECT_EQ(filter_cost(root, {}, 0, budget, COST_DEPTH), 1'000'000ull * (400 * 400 - 256));
  // The target is tiny and the memory limit generous, yet the drawing is refused: computing cost
  // is judged apart from memory.
  EXPECT_EQ(render(drawing({g}), {}, 10, 10, 0, ICON_LIMIT).error(),
            "the drawing's filters are too costly to render (a large morphology radius, convolution kernel or "
            "turbulence octave count, or patterns nested too deep)");
}

TEST(DrawLimits, PatternsAndImages) {
  // 3,000 elements of pattern content, used by 1,000 paths at one scale: walked once.
  std::vector<Node> content(3000, Node{square(1)});
  // 1,000 uses of 3,000 elements would be 3,000,000 visits, more than the 2,000,000 that check
  // allows. The first check below can pass only if the shared content isn't walked again for each
  // use.
  Pattern pattern{.rect = {0, 0, 10, 10}, .content = group_of(std::move(content), {0, 0, 10, 10})};
  std::vector<Node> paths;
  // Every path has its own translation but the same scale, so reuse of an earlier walk must not
  // depend on where the tile lands.
  for (int i = 0; i < 1000; ++i) {
    Path p = square(10);
    p.fill = pattern;
    p.transform = Transform::translate(i, 0);
    paths.push_back(p);
  }
  // A tile 10 units wide under scale 1000 is 10,000 px a side, and 10,000 × 10,000 × 4 bytes is
  // about 381.5 MiB, rounded up to 382. Under scale 0.04 it is 0.4 px a side and passes even with
  // a limit of 0, which also shows that check doesn't count the target pixmap.
  const Tree many = drawing(std::move(paths));
  EXPECT_TRUE(check(many, {}, 100, 100, 0, ICON_LIMIT));
  // Each use still checks its memory.
  EXPECT_EQ(check(many, Transform::scale(1000, 1000), 100, 100, 0, ICON_LIMIT).error(),
            "a pattern tile of 10000 × 10000 px needs about 382 MiB, over the 64 MiB limit");
  // Tiles under a pixel cost nothing.
  EXPECT_TRUE(check(many, Transform::scale(0.04, 0.04), 100, 100, 0, 0));

  // The image's box is a million units wide, but 40,000 bytes suffice, which is 100 × 100 × 4: its
  // cost is bounded by the canvas, not by its box.
  const Tree raster = drawing({Image{.bbox = {0, 0, 1e6, 1e6}}});
  EXPECT_TRUE(check(raster, {}, 100, 100, 0, 40'000));
}

// Opacity is what turns a group into a layer here. 201 translucent groups pass the layer limit by
// one, while plain groups need no layer and go on to the much higher group limit, passed by one at
// 2,101.
TEST(DrawLimits, NestingAndElementCounts) {
  Node inner = square(1);
  for (int i = 0; i < 201; ++i) {
    auto g = group_of({inner}, {0, 0, 1, 1});
    g->opacity = 0.5;
    inner = g;
  }
  EXPECT_EQ(check(drawing({inner}), {}, 10, 10, 0, ICON_LIMIT).error(), "layers are nested too deeply (limit 200)");

  Node plain = square(1);
  for (int i = 0; i < 2101; ++i) plain = group_of({plain}, {0, 0, 1, 1});
  EXPECT_EQ(check(drawing({plain}), {}, 10, 10, 0, ICON_LIMIT).error(), "groups are nested too deeply (limit 2100)");

  // 1,000 uses of one group of 2,000 nodes (itself and 1,999 paths).
  auto block = group_of(std::vector<Node>(1999, Node{square(1)}), {0, 0, 1, 1});
  // 1,000 × 2,000 is exactly the 2,000,000 allowed, and the single path added afterwards tips it
  // over. Unlike pattern content, a shared group counts again at every use.
  std::vector<Node> uses(1000, Node{block});
  EXPECT_TRUE(check(drawing(uses), {}, 10, 10, 0, ICON_LIMIT));
  uses.push_back(square(1));
  EXPECT_EQ(check(drawing(uses), {}, 10, 10, 0, ICON_LIMIT).error(),
            "the drawing has more than 2000000 elements to check");
}

// Uses the default ParserOptions; a test that needs others calls parse directly.
std::expected<Tree, Error> parsed(const std::string& text, const ParseLimits& limits = {}) {
  return parse(text, limits, {});
}

// Documents of one body each, checked on a square canvas of `side` pixels at the icon limit: each
// refused with its sentence, or let through ("").
struct BodyCase {
  const char* what;
  std::string body;
  std::string refusal;
};
// A document that fails to parse ends the whole helper, since ASSERT returns from it, while a
// wrong refusal is recorded and the next case still runs.
void expect_checks(std::span<const BodyCase> cases, std::uint32_t side) {
  for (const BodyCase& c : cases) {
    // The body is appended after formatting, not passed through it, because style sheets in the
    // cases contain braces that fmt would read as placeholders.
    auto tree = parsed(fmt::format("<svg xmlns='http://www.w3.org/2000/svg' width='{0}' height='{0}'>", side) + c.body +
                       "</svg>");
    ASSERT_TRUE(tree) << c.what << ": " << tree.error().to_string();
    const auto drawn = check(*tree, {}, side, side, 0, ICON_LIMIT);
    EXPECT_EQ(drawn ? std::string() : drawn.error(), c.refusal) << c.what;
  }
}

std::string repeated(std::string_view element, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += element;
  return out;
}

TEST(DrawParse, UseFanOutIsBounded) {
  // Ten levels of ten uses each: ten billion instances from a few kilobytes.
  std::string body = "<defs><rect id='l0' width='1' height='1'/>";
  // Group l1 holds ten uses of the rect l0, l2 ten uses of l1, and so on, so l10 stands for 10^10
  // rects.
  for (int level = 1; level <= 10; ++level) {
    body += fmt::format("<g id='l{}'>", level);
    for (int i = 0; i < 10; ++i) body += fmt::format("<use href='#l{}'/>", level - 1);
    body += "</g>";
  }
  body += "</defs><use href='#l10'/>";
  const std::string doc = "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'>" + body + "</svg>";
  EXPECT_LT(doc.size(), 2700u);
  // Parsing must succeed: the model can't hold a copy for every instance, so the bound is applied
  // when the tree is walked.
  auto tree = parsed(doc);
  ASSERT_TRUE(tree) << tree.error().to_string();
  // The cost pass's visit budget runs out first, and the refusal says so.
  EXPECT_EQ(render(*tree, {}, 10, 10, 0, ICON_LIMIT).error(), "the drawing has more than 10000000 elements to check");
  // The same tree gives a different sentence here because check counts against its own, lower
  // limit.
  EXPECT_EQ(check(*tree, {}, 10, 10, 0, ICON_LIMIT).error(), "the drawing has more than 2000000 elements to check");
}

// Each path is within its budget and the document names each once, but drawing repeats them: the
// walk counts the segments of every use, every clip and every marker.
TEST(DrawParse, ReusedPathsCountWhereverTheyAreDrawn) {
  std::string d = "M0 0";
  // 3,999 lines after the move keep one path just under the 4,096 limit. Four uses come to about
  // 16,000 segments and pass, five to about 20,000 and are refused for the total.
  for (int i = 0; i < 3999; ++i) d += fmt::format(" L{} {}", i % 10, (i * 3) % 10);
  const std::string refused = "a path of the SVG has more than 4096 segments, or its paths have too many in all";
  // The pattern case matters because its content may be walked once for memory and still has to
  // count its segments for all five fills.
  const BodyCase cases[] = {
      {"four uses", "<defs><path id='p' d='" + d + "'/></defs>" + repeated("<use href='#p'/>", 4), ""},
      {"five uses", "<defs><path id='p' d='" + d + "'/></defs>" + repeated("<use href='#p'/>", 5), refused},
      {"five clips", "<clipPath id='c'><path d='" + d + "'/></clipPath>" +
                         repeated("<rect width='5' height='5' clip-path='url(#c)'/>", 5),
       refused},
      {"five pattern fills", "<pattern id='t' width='10' height='10' patternUnits='userSpaceOnUse'><path d='" + d +
                                 "'/></pattern>" + repeated("<rect width='5' height='5' fill='url(#t)'/>", 5),
       refused},
  };
  expect_checks(cases, 10);
}

// A curve or arc is one command but drawn in as many pieces as its size in pixels asks: far control
// points, large radii, a large scale, and every reuse count; what the canvas shows small stays cheap.
TEST(DrawParse, CurvesCountThePiecesTheyAreDrawnIn) {
  const std::string refused = "a path of the SVG is drawn in more than 262144 pieces, or its paths in too many in all";
  // The step is known only at run time, so fmt::runtime is needed to skip the compile-time format
  // check. The number filled in stays below 500, inside the 512 px canvas.
  const auto path_of = [](const char* step, int n) {
    std::string d = "M0 0";
    for (int i = 0; i < n; ++i) d += fmt::format(fmt::runtime(step), i % 500);
    return d;
  };
  // A quarter circle of radius 200 (about 90 pieces at scale 1), repeated.
  const std::string quarters = path_of(" C110 0 200 90 200 {}", 400);
  // Size on the canvas decides, not the numbers in the text: control points at 1e9 under scale
  // 1e-9 lie about 1 px away. The two arcs of radius 1e9 differ in their flags: one takes the long
  // way round the circle, the other is almost a straight line. For an arc too small to reach its
  // end, SVG enlarges the radius; the 707 px between the ends here make it about 354.
  const BodyCase cases[] = {
      {"one far curve", "<path d='M0 0 C1e9 1e9 -1e9 -1e9 10 500'/>", refused},
      {"one far curve drawn a billion times smaller", "<g transform='scale(1e-9)'><path d='M0 0 C1e9 1e9 -1e9 -1e9 10 500'/></g>", ""},
      {"one arc of radius 1e9", "<path d='M0 0 A1e9 1e9 0 1 1 10 500'/>", refused},
      {"an arc of radius 1e9 that only bends a little", "<path d='M0 0 A1e9 1e9 0 0 1 10 500'/>", ""},
      {"an arc whose radius is too small to reach", "<path d='M0 0 A1 1 0 0 1 500 500'/>", ""},
      {"a circle of radius 1e9", "<circle r='1e9' fill='none' stroke='black'/>", refused},
      {"a rounded rectangle as large", "<rect width='1e9' height='1e9' rx='5e8'/>", refused},
      {"a rounded rectangle of the canvas", "<rect width='500' height='500' rx='250'/>", ""},
      {"far smooth curves", "<path d='M0 0 S1e9 1e9 10 500 T 20 30 T1e9 0'/>", refused},
      {"400 ordinary curves", "<path d='" + quarters + "'/>", ""},
      {"the same in eight uses", "<defs><path id='p' d='" + quarters + "'/></defs>" +
                                     "<use href='#p'/><use href='#p'/><use href='#p'/><use href='#p'/>"
                                     "<use href='#p'/><use href='#p'/><use href='#p'/><use href='#p'/>",
       ""},
      {"scaled up a hundred times", "<g transform='scale(100)'><path d='" + quarters + "'/></g>", refused},
      {"a clip path of one far curve", "<clipPath id='c'><path d='M0 0 C1e9 1e9 -1e9 -1e9 10 500'/></clipPath>"
                                       "<rect width='5' height='5' clip-path='url(#c)'/>",
       refused},
  };
  expect_checks(cases, 512);
}

// A text is drawn from glyph outlines the renderer makes at its font size under its transform: its
// glyphs count as one path's pieces wherever it is drawn, whichever way its size is set.
TEST(DrawParse, TextsCountTheGlyphsTheyAreDrawnIn) {
  const std::string refused = "a path of the SVG is drawn in more than 262144 pieces, or its paths in too many in all";
  // A visible character, since white space isn't counted, as one of the cases below shows.
  const auto glyphs = [](int n) { return std::string(static_cast<std::size_t>(n), '@'); };
  // One text counts as one path: a single text of 1,000 glyphs is refused, while three texts of
  // 300 pass and five fail on the total. The other cases reach a large size by different routes:
  // transform, attribute, group, style sheet, shorthand, use. In the shorthand, 5000px is the size
  // and the 2 after the slash is the line height. In the nested runs, 100em and 1000% multiply to
  // a thousand times the text's own size.
  const BodyCase cases[] = {
      {"a line of text", "<text y='20'>Hello, world</text>", ""},
      {"three hundred glyphs", "<text y='20'>" + glyphs(300) + "</text>", ""},
      {"a thousand glyphs", "<text y='20'>" + glyphs(1000) + "</text>", refused},
      {"three texts of three hundred glyphs", repeated("<text y='20'>" + glyphs(300) + "</text>", 3), ""},
      {"five of them", repeated("<text y='20'>" + glyphs(300) + "</text>", 5), refused},
      {"white space draws nothing", "<text y='20' xml:space='preserve'>" + std::string(4000, ' ') + "a</text>", ""},
      {"a hundred glyphs under scale(1e4)", "<text transform='scale(1e4)' y='1'>" + glyphs(100) + "</text>", refused},
      {"fifty glyphs at font size 5000", "<text font-size='5000' y='3000'>" + glyphs(50) + "</text>", ""},
      {"a hundred", "<text font-size='5000' y='3000'>" + glyphs(100) + "</text>", refused},
      {"the size from a group", "<g font-size='5000'><text y='3000'>" + glyphs(100) + "</text></g>", refused},
      {"the size from a style sheet",
       "<style>text { font-size: 5000px }</style><text y='3000'>" + glyphs(100) + "</text>", refused},
      {"the size in the font shorthand", "<text style='font: bold 5000px/2 serif' y='3000'>" + glyphs(100) + "</text>",
       refused},
      {"sizes that grow in runs", "<text y='20'><tspan font-size='100em'><tspan font-size='1000%'>" + glyphs(100) +
                                      "</tspan></tspan></text>",
       refused},
      {"the size a use gives",
       "<defs><text id='t' y='30'>" + glyphs(100) + "</text></defs><use href='#t' font-size='5000'/>", refused},
      // Drawn at the largest size its uses give it, each use counts at that size.
      {"uses of one text at two sizes",
       "<defs><text id='t' y='30'>" + glyphs(100) + "</text></defs>" + repeated("<use href='#t' font-size='1'/>", 8) +
           "<use href='#t' font-size='500'/>",
       refused},
      {"a text drawn by 4 uses",
       "<defs><text id='t' y='20'>" + glyphs(200) + "</text></defs>" + repeated("<use href='#t'/>", 4), ""},
      {"a text drawn by 200 uses",
       "<defs><text id='t' y='20'>" + glyphs(200) + "</text></defs>" + repeated("<use href='#t'/>", 200), refused},
      {"a clip path of text", "<clipPath id='c'><text transform='scale(1e4)'>" + glyphs(100) +
                                  "</text></clipPath><rect width='5' height='5' clip-path='url(#c)'/>",
       refused},
  };
  expect_checks(cases, 512);
}

// The renderer reads style sheets and the font shorthand its own way: the sizes the limits counted
// are pinned on the text's elements, so it draws no larger than what was counted.
TEST(DrawParse, RewrittenDocumentPinsTheTextSizesItCounted) {
  // The text is the second child after the style element, so the sheet's selector does match it in
  // the input. 12pt is 12 × 96 / 72 = 16 px.
  auto tree = parsed(
      "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'><style>text:nth-child(2) { font-size: 5000px }"
      "</style><text id='t' style='font: 12pt serif'>a<tspan font-size='200%'>b</tspan><tspan>c</tspan></text>"
      "<use href='#t' font-size='30'/></svg>");
  ASSERT_TRUE(tree) << tree.error().to_string();
  const std::string& doc = tree->document;
  // The text at the size its shorthand gives, whatever the sheet's selector would match.
  EXPECT_NE(doc.find("font-size:16px !important"), std::string::npos) << doc;
  // A relative size stays relative, and resolves against the pinned 16px of its parent to 32 px.
  EXPECT_NE(doc.find("font-size:200% !important"), std::string::npos) << doc;
  // A run with no size of its own is pinned as well, so that no ordinary sheet rule can give it
  // one.
  EXPECT_NE(doc.find("font-size:inherit !important"), std::string::npos) << doc;

  // A text whose own size comes from where it is used is pinned at the largest of its uses.
  auto used = parsed(
      "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'><defs><text id='t'>a</text></defs>"
      "<use href='#t' font-size='30'/><g font-size='40'><use href='#t'/></g></svg>");
  ASSERT_TRUE(used) << used.error().to_string();
  // One use sets 30 itself and the other inherits 40 from the group around it; the larger wins
  // wherever it was set.
  EXPECT_NE(used->document.find("font-size:40px !important"), std::string::npos) << used->document;
}

TEST(DrawParse, EveryShippedIconAndPictureIsDrawnLarge) {
  // Counts the files so that an empty folder fails the test instead of passing with nothing
  // checked.
  std::size_t checked = 0;
  for (const char* folder : {"shipped_icons", "shipped_pictures"})
    for (const auto& e : std::filesystem::recursive_directory_iterator(tovrin_test_support::test_path(folder))) {
      if (e.path().extension() != ".svg") continue;
      auto tree = parsed(tovrin_test_support::read_file(e.path()));
      ASSERT_TRUE(tree) << e.path() << ": " << tree.error().to_string();
      // As the picture widget draws at 1024 px, where curves cost more pieces than at any icon size.
      const double s = 1024 / std::max(tree->width, tree->height);
      // The longer side fills the 1024 px canvas and both axes share one scale. The limit here is
      // 96 MiB, not the icon limit.
      const auto drawn = check(*tree, Transform::scale(s, s), 1024, 1024, 0, 100'663'296);
      // gtest evaluates the streamed message only on failure, so error() isn't called on a result
      // that holds a value.
      EXPECT_TRUE(drawn) << e.path() << ": " << drawn.error();
      ++checked;
    }
  EXPECT_GT(checked, 0u);
}

TEST(DrawParse, ReferencesOutsideTheDocumentAreRestricted) {
  const std::string inner_ok = "<svg xmlns='http://www.w3.org/2000/svg' width='4' height='4'><rect width='4' height='4'/></svg>";
  // Forty groups inside the svg element make 41 levels, over the 32 allowed by default. The tags
  // are balanced, so depth is what singles this document out.
  std::string deep = "<svg xmlns='http://www.w3.org/2000/svg'>";
  for (int i = 0; i < 40; ++i) deep += "<g>";
  for (int i = 0; i < 40; ++i) deep += "</g>";
  deep += "</svg>";
  // Base64 encoder for the embedded documents: three bytes form a 24-bit number that is cut into
  // four 6-bit indexes into T, so "Man" becomes "TWFu". The casts to unsigned char keep bytes
  // above 127 from being sign-extended into the higher bits.
  const auto b64 = [](const std::string& s) {
    static const char* T = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string o;
    std::size_t i = 0;
    // Written as i + 2 < size because size() - 2 would wrap around for strings shorter than two
    // bytes.
    for (; i + 2 < s.size(); i += 3) {
      const unsigned v = (unsigned char)s[i] << 16 | (unsigned char)s[i + 1] << 8 | (unsigned char)s[i + 2];
      o += {T[v >> 18], T[(v >> 12) & 63], T[(v >> 6) & 63], T[v & 63]};
    }
    // One byte left over fills two characters, so "M" becomes "TQ=="; two bytes left fill three,
    // so "Ma" becomes "TWE=". With a length divisible by three neither branch runs.
    if (i + 1 == s.size()) {
      const unsigned v = (unsigned char)s[i] << 16;
      o += {T[v >> 18], T[(v >> 12) & 63], '=', '='};
    } else if (i + 2 == s.size()) {
      const unsigned v = (unsigned char)s[i] << 16 | (unsigned char)s[i + 1] << 8;
      o += {T[v >> 18], T[(v >> 12) & 63], T[(v >> 6) & 63], '='};
    }
    return o;
  };
  const std::string png_1x1 =
      "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==";
  // Each reference has its own id or payload, so the checks below can tell from the output text
  // which ones were kept.
  const std::string doc = fmt::format(
      "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' width='10' height='10'>"
      "<image id='ok' width='4' height='4' href='data:image/svg+xml;base64,{}'/>"
      "<image id='deep' width='4' height='4' href='data:image/svg+xml;base64,{}'/>"
      "<image id='png' width='1' height='1' xlink:href='data:image/png;base64,{}'/>"
      "<image id='gif' width='1' height='1' href='data:image/gif;base64,R0lGODlhAQABAAAAACw='/>"
      "<image id='file' width='1' height='1' href='file:///etc/passwd'/>"
      "<use id='remote' href='http://example.invalid/a.svg#x'/>"
      "</svg>",
      b64(inner_ok), b64(deep), png_1x1);
  auto tree = parsed(doc);
  ASSERT_TRUE(tree) << tree.error().to_string();
  const std::string& out = tree->document;
  // The input quotes attributes with apostrophes and the output with double quotes: the document
  // is written anew, not copied.
  EXPECT_NE(out.find("id=\"ok\" width=\"4\" height=\"4\" href=\"data:image/svg+xml;base64,"), std::string::npos) << out;
  EXPECT_NE(out.find("data:image/png;base64"), std::string::npos);
  EXPECT_EQ(out.find("passwd"), std::string::npos);
  EXPECT_EQ(out.find("example.invalid"), std::string::npos);
  // Both the media type and the start of the data are searched for, so neither half of the dropped
  // image may remain.
  EXPECT_EQ(out.find("image/gif"), std::string::npos);
  EXPECT_EQ(out.find("R0lGOD"), std::string::npos);
  // Only the harmless embedded document became part of the model.
  int embedded = 0;
  // Looks exactly one level down, as the model is expected to wrap an image in a group of its own.
  // The PNG has no embedded tree and adds 0, so the total of 1 stands for the shallow document.
  for (const Node& n : tree->root.children)
    if (const auto* g = std::get_if<std::shared_ptr<Group>>(&n))
      for (const Node& c : (*g)->children)
        if (const auto* i = std::get_if<Image>(&c)) embedded += i->svg != nullptr;
  EXPECT_EQ(embedded, 1);

  // No budget left for embedded images: they are dropped.
  ParserOptions none;
  // With depth 0 even the shallow document accepted above must go, while the parse itself still
  // succeeds.
  none.image_depth = 0;
  auto flat = parse(doc, {}, none);
  ASSERT_TRUE(flat);
  EXPECT_EQ(flat->document.find("image/svg+xml"), std::string::npos);
}

TEST(DrawParse, RewrittenDocumentHasNoDoctypeAndPinsSheetReferences) {
  ParseLimits allow;
  // The input carries a document type, so it is parsed with allow_dtd set; the rewritten text must
  // have lost it all the same.
  allow.allow_dtd = true;
  auto tree = parsed(
      "<?xml version='1.0' encoding='UTF-8'?><!DOCTYPE svg><svg xmlns='http://www.w3.org/2000/svg' width='10' "
      "height='10'><style>rect { fill: url(#p) }</style><pattern id='p' width='1' height='1'/>"
      "<rect width='10' height='10'/></svg>",
      allow);
  ASSERT_TRUE(tree) << tree.error().to_string();
  EXPECT_EQ(tree->document.find("DOCTYPE"), std::string::npos);
  // The fill from the sheet is written onto the rect itself, where an important inline declaration
  // outranks ordinary sheet rules. Clip-path is pinned to none although no rule sets it, so a
  // sheet read differently by the renderer can't add a reference.
  EXPECT_NE(tree->document.find("fill:url(#p) !important"), std::string::npos) << tree->document;
  EXPECT_NE(tree->document.find("clip-path:none !important"), std::string::npos);
}

TEST(DrawRender, PremultipliedRgba) {
  auto tree = parsed(
      "<svg xmlns='http://www.w3.org/2000/svg' width='4' height='2'>"
      "<rect width='2' height='2' fill='#ff0000'/><rect x='2' width='2' height='2' fill='#0000ff' opacity='0.5'/>"
      "</svg>");
  ASSERT_TRUE(tree) << tree.error().to_string();
  // The 4 × 2 drawing is scaled by 2 to fill 8 × 4 px, at 4 bytes a pixel.
  auto pix = render(*tree, Transform::scale(2, 2), 8, 4, 0, ICON_LIMIT);
  ASSERT_TRUE(pix) << pix.error();
  ASSERT_EQ(pix->pixels.size(), 8u * 4 * 4);
  // Row 1, column 1, at byte 36. Both samples lie inside their squares, away from the edges, where
  // blending could change the values.
  const std::uint8_t* red = &pix->pixels[(1 * 8 + 1) * 4];
  EXPECT_EQ(std::vector<int>(red, red + 4), (std::vector<int>{255, 0, 0, 255}));
  const std::uint8_t* blue = &pix->pixels[(1 * 8 + 6) * 4];
  EXPECT_EQ(blue[0], 0);
  EXPECT_EQ(blue[1], 0);
  // Half of 255 is 127.5, so rounding may give 127 or 128. Without premultiplication blue would
  // still be 255.
  EXPECT_NEAR(blue[2], 128, 1);
  EXPECT_NEAR(blue[3], 128, 1);

  // The renderer refuses what it cannot convert: the invalid-SVG sentence.
  auto bad = parsed("<html/>");
  ASSERT_FALSE(bad);
  // Only the prefix is compared; the reason that follows is left open.
  EXPECT_TRUE(bad.error().to_string().starts_with("invalid SVG: "));
}

}  // namespace

}  // namespace draw_test
