// Text pieces without fonts: cuts, path names, character positions, row alignment on hand-made
// rows, row runs by embedding level, mnemonic splitting and upper-casing.

#include <gtest/gtest.h>

#include <gui/shape.hpp>

#include <memory>
#include <string>
#include <vector>

#include "primitives/text/pieces.hpp"
#include "tovrin_ui_contract/primitives/text/run.hpp"

namespace tovrin_ui_contract::primitives::text {
namespace text_pieces_test {
namespace {

// The cut as text, "…" for the ellipsis.
std::string shown(std::string_view whole, const Cut& cut) {
  std::string out;
  for (const auto& p : cut) out += p.ellipsis ? std::string(ELLIPSIS) : std::string(whole.substr(p.start, p.end - p.start));
  return out;
}

std::string cut_of(std::string_view whole, Overflow kind, std::size_t n) {
  const auto positions = char_positions(whole, 0, whole.size());
  return shown(whole, cut_pieces(whole, positions, 0, whole.size(), kind, n));
}

TEST(CutPieces, KeepsHeadAndTailByKind) {
  struct Case {
    std::string_view whole;
    Overflow kind;
    std::size_t n;
    std::string_view expected;
  };
  const Case cases[] = {
      {"Hello world", overflow::TRUNCATE_END, 0, "…"},
      {"Hello world", overflow::TRUNCATE_START, 0, "…"},
      {"Hello world", overflow::TRUNCATE_MIDDLE, 0, "…"},
      {"Hello world", overflow::TRUNCATE_END, 6, "Hello…"},  // the head's trailing space goes
      {"Hello world", overflow::TRUNCATE_END, 5, "Hello…"},
      {"Hello world", overflow::TRUNCATE_START, 5, "…world"},
      {"Hello world", overflow::TRUNCATE_START, 6, "… world"},  // a tail keeps its space
      {"abcdefghij", overflow::TRUNCATE_MIDDLE, 7, "abcdef…j"},  // 7 − ⌊7/4⌋ at the head, ⌊7/4⌋ at the tail
      {"abcdefghij", overflow::TRUNCATE_MIDDLE, 3, "abc…"},
      {"abcdefghij", overflow::TRUNCATE_MIDDLE, 8, "abcdef…ij"},
      {"ab  cd", overflow::TRUNCATE_END, 4, "ab…"},
      {"ab\u3000\u00A0cd", overflow::TRUNCATE_END, 4, "ab…"},
      {"straße und mehr", overflow::TRUNCATE_END, 5, "straß…"},  // characters, not bytes
      {"日本語のテキスト", overflow::TRUNCATE_MIDDLE, 4, "日本語…ト"},
      {"abcdef", overflow::CLIP, 3, "abc…"},  // any other kind cuts the end
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cut_of(c.whole, c.kind, c.n), c.expected) << c.whole << " kind " << static_cast<int>(c.kind) << " n " << c.n;
  }
}

TEST(CutPieces, RangesAreOffsetsOfTheWholeText) {
  const std::string_view whole = "a/b/c/file.txt";
  const auto positions = char_positions(whole, 6, whole.size());
  ASSERT_EQ(positions.size(), 9U);
  const auto cut = cut_pieces(whole, positions, 6, whole.size(), overflow::TRUNCATE_END, 4);
  ASSERT_EQ(cut.size(), 2U);
  EXPECT_EQ(cut[0], CutPiece::range(6, 10));
  EXPECT_TRUE(cut[1].ellipsis);
}

TEST(PathName, FindsTheLastComponent) {
  struct Case {
    std::string_view text;
    PathSplit expected;
  };
  const Case cases[] = {
      {"a/b/c/file.txt", {6, 14, true, 5}},
      {"dir/", {0, 3, false, 0}},
      {"/", {0, 0, false, 0}},
      {"", {0, 0, false, 0}},
      {"a//b", {3, 4, true, 2}},
      {"C:\\Users\\me\\notes.md", {12, 20, true, 11}},
      {"/usr/bin/", {5, 8, true, 4}},
      {"name", {0, 4, false, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(path_name(c.text), c.expected) << c.text;
}

TEST(Characters, OffsetsAndCountsWalkTheUtf8) {
  const std::string_view text = "aß日😀";
  EXPECT_EQ(char_count(text), 4U);
  EXPECT_EQ(char_positions(text, 0, text.size()), (std::vector<std::size_t>{0, 1, 3, 6, 10}));
  EXPECT_EQ(byte_of_char(text, 2), 3U);
  EXPECT_EQ(byte_of_char(text, 4), text.size());
  EXPECT_EQ(byte_of_char(text, 99), text.size());  // past the end maps to the end
  EXPECT_EQ(char_positions(text, 1, 6), (std::vector<std::size_t>{1, 3, 6}));
}

// Rows of the given widths in a galley as wide as the widest, glyphs at each row's start.
std::shared_ptr<const gui::Galley> rows_of(std::vector<float> widths) {
  auto g = std::make_shared<gui::Galley>();
  float y = 0.0F;
  float widest = 0.0F;
  for (const float w : widths) {
    gui::GalleyRow row;
    row.rect = {{0.0F, y}, {w, y + 10.0F}};
    row.glyphs.push_back({U'a', {0.0F, y + 8.0F}, w, 0, 0});
    row.visuals.add_colored_rect({{0.0F, y}, {w, y + 10.0F}}, {1, 2, 3, 255});
    g->rows.push_back(std::move(row));
    widest = std::max(widest, w);
    y += 10.0F;
  }
  g->rect = {{0.0F, 0.0F}, {widest, y}};
  return g;
}

TEST(AlignedRows, PlacesRowsForAlignmentAndDirectionOnWholePixels) {
  const auto g = rows_of({20.0F, 16.7F});
  // Start in left to right and end in right to left keep the rows, and the very same galley.
  EXPECT_EQ(aligned_rows(g, Align::Start, false, 1.0F), g);
  EXPECT_EQ(aligned_rows(g, Align::End, true, 1.0F), g);
  // A single row is as wide as the text: nothing to centre.
  const auto single = rows_of({12.0F});
  EXPECT_EQ(aligned_rows(single, Align::Centre, false, 2.0F), single);

  // Centred at 2 pixels per point: round(3.3 × 0.5 × 2) / 2 = 1.5.
  const auto centred = aligned_rows(g, Align::Centre, false, 2.0F);
  ASSERT_NE(centred, g);
  EXPECT_FLOAT_EQ(centred->rows[0].rect.min.x, 0.0F);
  EXPECT_FLOAT_EQ(centred->rows[1].rect.min.x, 1.5F);
  EXPECT_FLOAT_EQ(centred->rows[1].glyphs[0].pos.x, 1.5F);
  EXPECT_FLOAT_EQ(centred->rows[1].visuals.bounds().min.x, 1.5F);
  // The shared galley keeps its rows.
  EXPECT_FLOAT_EQ(g->rows[1].rect.min.x, 0.0F);

  // End in left to right, start in right to left: flush right, snapped.
  for (const auto& [align, rtl] : {std::pair{Align::End, false}, std::pair{Align::Start, true}}) {
    const auto right = aligned_rows(g, align, rtl, 1.0F);
    EXPECT_FLOAT_EQ(right->rows[1].rect.min.x, 3.0F);  // round(3.3)
    EXPECT_FLOAT_EQ(right->rows[1].rect.max.x, 19.7F);
  }
  // The x is set, not added to.
  const auto again = aligned_rows(aligned_rows(g, Align::End, false, 1.0F), Align::End, false, 1.0F);
  EXPECT_FLOAT_EQ(again->rows[1].rect.min.x, 3.0F);
}

TEST(RowRuns, SplitAtDirectionChangesWithByteRanges) {
  gui::GalleyRow row;
  row.rect = {{10.0F, 0.0F}, {60.0F, 10.0F}};
  // "ab", two Hebrew letters, "c": glyphs in text order with their levels.
  row.glyphs = {{U'a', {10.0F, 8.0F}, 5.0F, 0, 0},
                {U'b', {15.0F, 8.0F}, 5.0F, 1, 0},
                {U'\u05D0', {30.0F, 8.0F}, 6.0F, 2, 1},
                {U'\u05D1', {24.0F, 8.0F}, 6.0F, 3, 1},
                {U'c', {36.0F, 8.0F}, 5.0F, 4, 2}};
  const std::vector<gui::GalleyRow> rows{row};
  const auto runs = TextLayout::build_row_runs(rows, 1, 0);
  ASSERT_EQ(runs.size(), 3U);
  EXPECT_EQ(runs[0], (LayoutRun{{0.0F, 5.0F}, {5.0F, 5.0F}, 0, 2, false}));
  EXPECT_EQ(runs[1], (LayoutRun{{20.0F, 14.0F}, {6.0F, 6.0F}, 2, 6, true}));
  EXPECT_EQ(runs[2], (LayoutRun{{26.0F}, {5.0F}, 6, 7, false}));  // level 2 is left to right

  // A missing or empty row gives one empty left-to-right run.
  for (const auto& result : {TextLayout::build_row_runs(rows, 1, 1), TextLayout::build_row_runs({}, 0, 0),
                             TextLayout::build_row_runs(std::vector<gui::GalleyRow>{gui::GalleyRow{}}, 1, 0)}) {
    ASSERT_EQ(result.size(), 1U);
    EXPECT_EQ(result[0], LayoutRun{});
  }

  // A single-row layout shares its runs between copies; two rows have none in the cell, but row lines.
  auto g = std::make_shared<gui::Galley>();
  g->rows = rows;
  const auto layout = TextLayout::from_job(g, false, nullptr);
  const auto copy = layout;
  EXPECT_EQ(&layout.runs(), &copy.runs());
  EXPECT_EQ(layout.runs().size(), 3U);
  EXPECT_FLOAT_EQ(layout.baseline, 8.0F);
  g = std::make_shared<gui::Galley>();
  g->rows = {row, row};
  const auto two = TextLayout::from_job(g, false, nullptr);
  EXPECT_TRUE(two.runs().empty());
  const auto lines = two.row_lines();
  ASSERT_EQ(lines.size(), 2U);
  EXPECT_EQ(lines[1].text, "ab\u05D0\u05D1c");
  EXPECT_EQ(lines[1].runs.size(), 3U);
  EXPECT_EQ(lines[1].rect, row.rect);
}

TEST(RunBuilders, MnemonicSplitsAtACharacterAndCapsUpperCaseFully) {
  struct Case {
    std::string_view text;
    std::optional<std::size_t> index;
    std::vector<std::string_view> spans;
    std::size_t underlined;  // index of the underlined span, or 99
  };
  const Case cases[] = {
      {"Open", 0, {"O", "pen"}, 0},
      {"Open", 3, {"Ope", "n"}, 1},
      {"Open", 9, {"Open"}, 99},
      {"Open", std::nullopt, {"Open"}, 99},
      {"Größe", 2, {"Gr", "ö", "ße"}, 1},
  };
  for (const auto& c : cases) {
    const auto run = TextRun::mnemonic(c.text, c.index);
    EXPECT_EQ(run.role, role::LABEL);
    ASSERT_EQ(run.spans.size(), c.spans.size()) << c.text;
    for (std::size_t i = 0; i < c.spans.size(); ++i) {
      EXPECT_EQ(run.spans[i].text.view(), c.spans[i]);
      EXPECT_TRUE(run.spans[i].text.is_static());
      EXPECT_EQ(run.spans[i].underline, i == c.underlined);
    }
  }

  TextRun run;
  run.spans.push_back(Span::of_static("straße"));
  auto italic = Span::owned("ǆ ﬁ");
  italic.italic = true;
  run.spans.push_back(std::move(italic));
  const auto caps = TextRun::with_role(run, role::CAPTION_CAPS);
  EXPECT_EQ(caps.role, role::CAPTION_CAPS);
  EXPECT_EQ(caps.spans[0].text.view(), "STRASSE");
  EXPECT_EQ(caps.spans[1].text.view(), "Ǆ FI");
  EXPECT_TRUE(caps.spans[1].italic);
  const auto body = TextRun::with_role(run, role::BODY);
  EXPECT_EQ(body.spans[0].text.view(), "straße");
}

}  // namespace
}  // namespace text_pieces_test
}  // namespace tovrin_ui_contract::primitives::text
