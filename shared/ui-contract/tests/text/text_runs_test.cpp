// Text runs laid out with the default faces (and Debian's Noto faces for Arabic, CJK and
// Georgian): the request a run makes, the overflow modes, truncation chosen by widths measured from
// full and cut layouts, least widths, the memo in use, baselines, document text, and advances
// checked against hb-shape.

#include <gtest/gtest.h>

#include <gui/fonts.hpp>
#include <gui/text.hpp>

#include <tovrin_ui_testing/harness.hpp>

#include <cstdio>
#include <functional>
#include <limits>
#include <regex>
#include <string>
#include <vector>

#include "../style/style_support.hpp"
#include "text_support.hpp"
#include "tovrin_ui_contract/fonts/defaults.hpp"
#include "tovrin_ui_contract/fonts/fonts.hpp"
#include "tovrin_ui_contract/primitives/content/doc_text.hpp"
#include "tovrin_ui_contract/primitives/text/memo.hpp"
#include "primitives/text/pieces.hpp"
#include "tovrin_ui_contract/primitives/text/run.hpp"
#include "tovrin_ui_contract/runtime/toolkit/memory.hpp"
#include "runtime/toolkit/text_layout.hpp"
#include "tovrin_ui_contract/runtime/theme/color.hpp"

namespace tovrin_ui_contract::primitives::text {
namespace text_runs_test {
namespace {

// Drives text layout end to end inside passes of a real toolkit context, with loaded faces instead
// of hand-made rows. A test builds a run, lays it out through layout or least, then inspects the
// resulting galley, its job and, where caching matters, the memo held by the context. Expected
// cuts carry no hard-coded widths: a hand-made cut is measured first and that measurement is
// handed back as the available width, so the expectation follows the metrics of the faces. Such a
// width must be measured with the run and look that are then laid out.
constexpr float UNBOUNDED = std::numeric_limits<float>::infinity();
// Differs from the {1, 2, 3} mark colour used below, so a section's colour shows which source won.
constexpr gui::Color32 INK{20, 20, 20, 255};

void add_face(const gui::Context& ctx, const std::string& name, std::string_view key, std::uint32_t index = 0) {
  auto data = text_support::data_of(text_support::font_file(key), index);
  // A failed ASSERT leaves only this helper: the failure is recorded, but the calling SetUp or
  // test carries on without the face.
  ASSERT_FALSE(data.bytes->empty()) << key;
  // Lowest priority puts the face behind those already in the proportional family, so it serves
  // characters they lack and Latin text keeps its default face. The advance comparison at the end
  // depends on that.
  gui::add_font(ctx, gui::FontInsert{name, std::move(data), {{gui::FontFamily::proportional(), gui::FontPriority::Lowest}}});
}

class TextRuns : public ::testing::Test {
 protected:
  // gtest builds a new fixture for each test, so the context starts afresh and entry counts in the
  // memo are not disturbed by other tests.
  tovrin_ui_testing::Harness h;
  void SetUp() override {
    fonts::load_with(h.ctx(), fonts::defaults::deflated_default_definitions(), {});
    add_face(h.ctx(), "Noto Sans Arabic", "noto_arabic");
    add_face(h.ctx(), "Noto Sans CJK JP", "noto_cjk");
    add_face(h.ctx(), "Noto Sans Georgian", "noto_georgian");
  }
  // Font facts are read from the context at each call, so a look made after a face was added
  // carries the facts of that moment. Direction is the interface's, not the text's.
  RunLook look(bool rtl = false) const {
    return {&style_support::palevo(), INK, runtime::font_facts::stack_facts(h.ctx()), rtl};
  }
  // Runs `f` inside a pass, as components lay text out.
  void in_pass(const std::function<void(const gui::Context&)>& f) { h.frame(f); }
};

// The span is made with of_static, so callers pass literals or a string that outlives the run.
TextRun run_of(std::string_view text, Overflow mode, TextRole text_role = role::BODY) {
  TextRun run;
  run.spans.push_back(Span::of_static(text));
  run.overflow = mode;
  run.role = text_role;
  return run;
}

// Measures one given cut by making its job directly. It skips the search for a fitting cut that
// TextRun::layout does, which is what lets the tests use it as an independent yardstick. The
// direction mark after the ellipsis is left out.
float cut_width(const gui::Context& ctx, const TextRun& run, const RunLook& look, const Cut& pieces) {
  // Declared ahead of the text and kept alive until the job is laid out, since whole_text is
  // handed it to build in and its result may refer to it.
  std::string storage;
  const auto whole = run.whole_text(storage);
  const bool mark = false;
  return runtime::toolkit::text_layout::layout(ctx, TextRun::job_cut(run, look, whole, pieces, mark))->rect.width();
}

// n counts kept characters, not bytes, and excludes the ellipsis. For "abcdefghij" with 4, an end
// cut gives "abcd…" and a middle cut gives "abc…j", as ⌊4/4⌋ = 1 character goes to the tail.
Cut keep(std::string_view whole, Overflow kind, std::size_t n) {
  const auto positions = char_positions(whole, 0, whole.size());
  return cut_pieces(whole, positions, 0, whole.size(), kind, n);
}

TEST_F(TextRuns, TruncationShowsTheLongestCutThatFits) {
  in_pass([&](const gui::Context& ctx) {
    const auto l = look();
    // "Hello w…" is too wide, "Hello…" fits: the head loses its space.
    auto hello = run_of("Hello world", overflow::TRUNCATE_END);
    // Keeping 5 or 6 characters shows the same "Hello…", because the sixth is the trailing space
    // that is dropped. The first cut that looks longer is therefore the one with 7.
    const float fits = cut_width(ctx, hello, l, keep("Hello world", overflow::TRUNCATE_END, 5));
    // Guards the premise: if the longer cut were no wider, the layout below could rightly choose
    // it and the expected text would be wrong.
    ASSERT_LT(fits, cut_width(ctx, hello, l, keep("Hello world", overflow::TRUNCATE_END, 7)));
    // The available width equals the cut's own width, so an exact fit has to count as fitting.
    const auto cut = hello.layout(ctx, l, fits);
    EXPECT_EQ(cut.laid_out->text, "Hello\u2026");
    EXPECT_TRUE(cut.truncated);
    // Stops here when the full text is missing, since the next line dereferences it.
    ASSERT_TRUE(cut.full_text);
    EXPECT_EQ(*cut.full_text, "Hello world");
    // At its full width the text is whole: not truncated, no full text.
    const auto whole = hello.layout(ctx, l, hello.layout(ctx, l, UNBOUNDED).width());
    EXPECT_EQ(whole.laid_out->text, "Hello world");
    EXPECT_FALSE(whole.truncated);
    EXPECT_FALSE(whole.full_text);

    // Middle and start cuts keep n − ⌊n/4⌋ and ⌊n/4⌋, and n at the tail.
    const std::string_view abc = "abcdefghijklmnopqrstuvwxyz";
    struct Case {
      Overflow mode;
      std::size_t n;
      std::string_view shown;
    };
    // Worked out: 7 gives ⌊7/4⌋ = 1 at the tail and 6 at the head, "abcdef…z"; 13 gives 3 at the
    // tail and 10 at the head, "abcdefghij…xyz".
    const Case cases[] = {{overflow::TRUNCATE_MIDDLE, 7, "abcdef\u2026z"},
                          {overflow::TRUNCATE_MIDDLE, 13, "abcdefghij\u2026xyz"},
                          {overflow::TRUNCATE_START, 5, "\u2026vwxyz"},
                          {overflow::TRUNCATE_END, 9, "abcdefghi\u2026"}};
    for (const auto& c : cases) {
      const auto run = run_of(abc, c.mode);
      // Offering exactly the width for n pins the search from both sides: a result with fewer
      // characters stopped too early, and one with more does not fit.
      const float w = cut_width(ctx, run, l, keep(abc, c.mode, c.n));
      EXPECT_EQ(run.layout(ctx, l, w).laid_out->text, c.shown) << static_cast<int>(c.mode) << " " << c.n;
    }
    // One character that does not fit becomes the ellipsis alone.
    EXPECT_EQ(run_of("W", overflow::TRUNCATE_END).layout(ctx, l, 1.0F).laid_out->text, "\u2026");
  });
}

TEST_F(TextRuns, PathsLoseLeadingFoldersFirstThenTheNameEnd) {
  in_pass([&](const gui::Context& ctx) {
    const auto l = look();
    const std::string_view path = "a/b/c/file.txt";
    const auto run = run_of(path, overflow::TRUNCATE_PATH);
    // Offset 3 is the separator before "c", so this tail is "/c/file.txt" and the ellipsis stands
    // for "a/b". Folder cuts start at a separator, not inside a folder's name.
    const float tail = cut_width(ctx, run, l, {CutPiece::mark(), CutPiece::range(3, path.size())});
    // The next longer tail, "/b/c/file.txt", must be too wide, or it would be the right answer for
    // this width.
    ASSERT_LT(tail, cut_width(ctx, run, l, {CutPiece::mark(), CutPiece::range(1, path.size())}));
    EXPECT_EQ(run.layout(ctx, l, tail).laid_out->text, "\u2026/c/file.txt");
    // Offset 5 is the last separator, so "…/file.txt" is the shortest cut that only drops folders.
    // One point less forces the second stage, which gives up the folders and cuts the name at its
    // end.
    const float name_only = cut_width(ctx, run, l, {CutPiece::mark(), CutPiece::range(5, path.size())});
    const auto narrow = run.layout(ctx, l, name_only - 1.0F);
    // Only the start and end are checked, because how much of ".txt" still fits depends on the
    // face.
    EXPECT_TRUE(narrow.laid_out->text.starts_with("file")) << narrow.laid_out->text;
    EXPECT_TRUE(narrow.laid_out->text.ends_with("\u2026")) << narrow.laid_out->text;
    EXPECT_LE(narrow.width(), name_only - 1.0F);
    // The full text is the whole path, even though only part of the name is shown.
    EXPECT_EQ(*narrow.full_text, path);
  });
}

TEST_F(TextRuns, TheEllipsisOfRightToLeftTextInALeftToRightInterfaceCarriesTheMark) {
  in_pass([&](const gui::Context& ctx) {
    struct Case {
      std::string_view text;
      bool rtl_ui;
      bool keep_ltr;
      bool mark;
    };
    // An ellipsis has no direction of its own. At the end of Arabic text in a left-to-right
    // paragraph it would take the paragraph's direction and land at the wrong end; U+200F after it
    // puts it between two right-to-left characters. The other rows need no mark, because text and
    // paragraph agree in direction.
    const Case cases[] = {{"مرحبا بالعالم الكبير", false, false, true},
                          {"مرحبا بالعالم الكبير", true, false, false},
                          {"Hello wide world out there", true, true, false},
                          {"Hello wide world out there", false, false, false}};
    for (const auto& c : cases) {
      auto run = run_of(c.text, overflow::TRUNCATE_END);
      run.keep_ltr = c.keep_ltr;
      const auto laid = run.layout(ctx, look(c.rtl_ui), 60.0F);
      // Without a cut there would be no ellipsis, and the checks on the mark would say nothing.
      ASSERT_TRUE(laid.truncated);
      EXPECT_EQ(laid.laid_out->text.find("\u2026\u200F") != std::string::npos, c.mark) << c.text << " " << c.rtl_ui;
      EXPECT_NE(laid.laid_out->text.find("\u2026"), std::string::npos);
      // The paragraph direction comes from the interface and keep_ltr alone. Arabic text in a
      // left-to-right interface still gives false here.
      EXPECT_EQ(*laid.laid_out->job->right_to_left, c.rtl_ui && !c.keep_ltr);
    }
  });
}

TEST_F(TextRuns, LeastWidthIsTheFirstFourCharactersAndTheEllipsisAndIsStoredBesideTheLayout) {
  in_pass([&](const gui::Context& ctx) {
    const auto l = look();
    // Five characters are the edge: four plus an ellipsis would replace just one character, and
    // the whole width is expected as the least.
    const auto five = run_of("abcde", overflow::TRUNCATE_END);
    const auto [five_layout, five_least] = five.least(ctx, l);
    EXPECT_EQ(five_least, five_layout.width());

    struct Case {
      std::string_view text;
      Overflow mode;
      Cut cut;
    };
    // The last two rows show both path cases. In "folder/sub/document.txt" the name starts at 11
    // and is long, so its first four characters are kept: "docu…". In "folder/sub/a.txt" the name
    // has only five characters, so it stays whole behind its separator at 10: "…/a.txt". Wrapped
    // text is measured as an end cut.
    const Case cases[] = {
        {"abcdefghij", overflow::TRUNCATE_END, keep("abcdefghij", overflow::TRUNCATE_END, 4)},
        {"abcdefghij", overflow::WRAP, keep("abcdefghij", overflow::TRUNCATE_END, 4)},
        {"abcdefghij", overflow::TRUNCATE_MIDDLE, keep("abcdefghij", overflow::TRUNCATE_MIDDLE, 4)},
        {"folder/sub/document.txt", overflow::TRUNCATE_PATH, {CutPiece::range(11, 15), CutPiece::mark()}},
        {"folder/sub/a.txt", overflow::TRUNCATE_PATH, {CutPiece::mark(), CutPiece::range(10, 16)}},
    };
    for (const auto& c : cases) {
      const auto run = run_of(c.text, c.mode);
      const auto [layout, least] = run.least(ctx, l);
      // The smaller of the two is taken because an ellipsis can be wider than the characters it
      // replaces; the least width must not exceed the layout's own.
      EXPECT_FLOAT_EQ(least, std::min(layout.width(), cut_width(ctx, run, l, c.cut))) << c.text;
      EXPECT_LE(least, layout.width());
      // Stored beside the unbounded layout, in one entry.
      const auto found = runtime::toolkit::memory::Service<TextMemo>::run(ctx, [&](TextMemo& m) noexcept {
        // The key needs the same unbounded width and pixel scale that least used, or the lookup
        // misses. The entry pointer stays inside the callback and only the answer leaves it.
        const auto* e = m.get(LayoutQuery::of(run, l, UNBOUNDED, ctx.pixels_per_point()));
        return e != nullptr && e->layout && e->least == least;
      });
      EXPECT_TRUE(found) << c.text;
      EXPECT_EQ(run.least(ctx, l).second, least);
    }
  });
}

TEST_F(TextRuns, DirectModesWrapClipAndLimitRows) {
  in_pass([&](const gui::Context& ctx) {
    const auto l = look();
    // Single line ignores the width but keeps the text's own newlines.
    const auto single = run_of("one line\nanother line", overflow::SINGLE_LINE).layout(ctx, l, 5.0F);
    // At 5 points any wrapping would give many rows, so exactly two means that only the newline
    // broke the text.
    EXPECT_EQ(single.laid_out->rows.size(), 2U);
    EXPECT_GT(single.width(), 5.0F);
    EXPECT_TRUE(std::isinf(single.laid_out->job->wrap.max_width));
    // The width is not in its memo key either: another width finds the same entry.
    const auto again = run_of("one line\nanother line", overflow::SINGLE_LINE).layout(ctx, l, 900.0F);
    EXPECT_EQ(&again.runs(), &single.runs());

    // A run without spans still gives a layout, in every mode.
    for (const Overflow mode : {overflow::SINGLE_LINE, overflow::WRAP, overflow::TRUNCATE_END, overflow::TRUNCATE_PATH}) {
      TextRun empty;
      empty.overflow = mode;
      // Even at width 0 an empty text stays empty: the truncating modes must not put an ellipsis
      // where nothing was cut.
      const auto laid = empty.layout(ctx, l, 0.0F);
      ASSERT_TRUE(laid.laid_out);
      EXPECT_TRUE(laid.laid_out->text.empty());
      EXPECT_EQ(empty.least(ctx, l).second, laid.width());
    }

    // A word wider than the width is broken anywhere.
    const auto wrapped = run_of("Supercalifragilisticexpialidocious words", overflow::WRAP).layout(ctx, l, 60.0F);
    // Breaking only between the two words would give two rows, so a third proves that a word was
    // split.
    EXPECT_GT(wrapped.laid_out->rows.size(), 2U);
    for (const auto& row : wrapped.laid_out->rows) EXPECT_LE(row.rect.width(), 60.0F);
    EXPECT_FALSE(wrapped.truncated);

    // MAX_ROWS with 0 rows is one row ending in "…", truncated without a full text.
    auto limited = run_of("a long text that wraps over several rows of this width", overflow::MAX_ROWS);
    // Zero is taken as one row, not as no limit and not as an empty layout.
    limited.max_rows = 0;
    const auto one = limited.layout(ctx, l, 80.0F);
    ASSERT_EQ(one.laid_out->rows.size(), 1U);
    EXPECT_EQ(one.laid_out->rows[0].glyphs.back().chr, U'\u2026');
    EXPECT_TRUE(one.truncated);
    // Unlike the single-line cuts, a row limit reports truncation without supplying the whole
    // text, so callers must not infer one from the other.
    EXPECT_FALSE(one.full_text);
    // In this mode the row limit belongs to the memo key, so the changed run cannot be answered
    // with the one-row layout.
    limited.max_rows = 2;
    EXPECT_EQ(limited.layout(ctx, l, 80.0F).laid_out->rows.size(), 2U);

    // Clip shows no ellipsis; the cut row reports truncated.
    const auto clipped = run_of("a long text that does not fit", overflow::CLIP).layout(ctx, l, 40.0F);
    EXPECT_EQ(clipped.laid_out->rows.size(), 1U);
    // Both the text and the glyphs are searched, since an ellipsis could be added to either.
    EXPECT_EQ(clipped.laid_out->text.find("\u2026"), std::string::npos);
    for (const auto& g : clipped.laid_out->rows[0].glyphs) EXPECT_NE(g.chr, U'\u2026');
    EXPECT_TRUE(clipped.truncated);
  });
}

TEST_F(TextRuns, SpansBecomeSectionsStyledFromTheTheme) {
  in_pass([&](const gui::Context& ctx) {
    const auto& tokens = *style_support::palevo().tokens;
    auto l = look();
    // Overrides the fact read from the context, so this layout sees the same value whatever faces
    // are loaded.
    l.stack_facts.has_system_ui = true;
    TextRun run;
    run.role = role::BODY;
    run.mark_colour = gui::Color32{1, 2, 3, 255};
    auto toned = Span::of_static("toned ");
    toned.tone = SpanTone::Warn;
    toned.underline = true;
    auto bold = Span::of_static("bold ");
    bold.bold = true;
    // Both flags are set to show that the mono style wins over bold.
    auto code = Span::of_static("code ");
    code.code = true;
    code.bold = true;
    // Muted and marked compete for the text colour; section 3 below shows that muted wins.
    auto muted = Span::of_static("muted ");
    muted.muted = true;
    muted.marked = true;
    auto marked = Span::of_static("marked ");
    marked.marked = true;
    marked.strike = true;
    marked.highlight = true;
    auto figures = Span::of_static("0123");
    figures.tabular = true;
    // This order fixes the section indices used below, from 0 for the toned span to 5 for the
    // figures.
    for (auto* s : {&toned, &bold, &code, &muted, &marked, &figures}) run.spans.push_back(*s);
    const auto laid = run.layout(ctx, l, UNBOUNDED);
    const auto& sections = laid.laid_out->job->sections;
    ASSERT_EQ(sections.size(), 6U);
    const float thin = tokens.stroke.thin;
    using tovrin_theme::tokens::color::ColorToken;
    // A tone wins over the plain underline: one underline, the tone's colour.
    EXPECT_EQ(sections[0].format.underline, (gui::Stroke{thin, runtime::theme::color::token(tokens, ColorToken::StatusWarnFg)}));
    // A tone colours the underline only; the letters keep the run's ink.
    EXPECT_EQ(sections[0].format.color, INK);
    EXPECT_EQ(sections[1].format.font_id.family, gui::FontFamily::named("semibold"));
    // Bold in the mono style stays monospace and regular, without an optical size.
    EXPECT_EQ(sections[2].format.font_id.family, gui::FontFamily::monospace());
    EXPECT_EQ(sections[2].format.font_id.size, tokens.typography.mono.size);
    EXPECT_TRUE(sections[2].format.variations.empty());
    // Exactly one variation is expected, with the optical size equal to the role's font size.
    EXPECT_EQ(sections[1].format.variations, (std::vector{gui::FontVariation::make("opsz", tokens.typography.body.size)}));
    EXPECT_EQ(sections[3].format.color, runtime::theme::color::token(tokens, ColorToken::TextMuted));
    EXPECT_EQ(sections[4].format.color, (gui::Color32{1, 2, 3, 255}));
    // The strike line takes the section's text colour, here the mark colour, and the theme's thin
    // stroke width.
    EXPECT_EQ(sections[4].format.strikethrough, (gui::Stroke{thin, gui::Color32{1, 2, 3, 255}}));
    EXPECT_EQ(sections[4].format.background, runtime::theme::color::token(tokens, ColorToken::StateMatch));
    // The tnum feature gives digits one common width, so changing figures do not shift.
    EXPECT_EQ(sections[5].format.features, (std::vector{gui::FontFeature::make("tnum", 1)}));
    for (const auto& s : sections) {
      // Falling back to 0 makes a missing line height fail in the same way as a zero one.
      EXPECT_FALSE(s.format.line_height.value_or(0.0F) == 0.0F);  // filled with the family's row
      EXPECT_EQ(s.format.valign, gui::Align::Max);
    }
  });
}

TEST_F(TextRuns, RowsAlignForTheDirectionAndKeepLtrKeepsLeft) {
  in_pass([&](const gui::Context& ctx) {
    // The rows must differ in width, since aligning moves a row only within the widest one. At 400
    // points the newline is meant to be the only break.
    const std::string_view text = "a first row that is long\nshort";
    auto run = run_of(text, overflow::WRAP);
    const auto rtl = run.layout(ctx, look(true), 400.0F);
    ASSERT_EQ(rtl.laid_out->rows.size(), 2U);
    // Flush right on whole pixels of the text's rounded-up width.
    EXPECT_NEAR(rtl.laid_out->rows[1].rect.max.x, rtl.laid_out->rows[0].rect.max.x, 1.0F);
    EXPECT_GT(rtl.laid_out->rows[1].rect.min.x, 0.0F);
    // keep_ltr is part of the memo key, so the change is seen although the text and width stay the
    // same.
    run.keep_ltr = true;
    const auto kept = run.layout(ctx, look(true), 400.0F);
    EXPECT_FLOAT_EQ(kept.laid_out->rows[1].rect.min.x, 0.0F);
    EXPECT_FALSE(*kept.laid_out->job->right_to_left);
    // Centred in a left-to-right interface.
    run.keep_ltr = false;
    run.align = Align::Centre;
    const auto centred = run.layout(ctx, look(), 400.0F);
    const auto& rows = centred.laid_out->rows;
    // The shift is rounded to whole pixels, so the centres may differ slightly. At 2 pixels per
    // point, a gap of 3.3 gives a shift of 1.5 instead of 1.65.
    EXPECT_NEAR(rows[1].rect.center().x, rows[0].rect.center().x, 1.0F);
  });
}

TEST_F(TextRuns, ARepeatedLayoutIsAMemoHitAcrossPassesAndAFontChangeFlushes) {
  // Holding the galley here keeps it alive across all passes, so a newly made one cannot reuse its
  // address and pass for the old one in the pointer comparisons.
  std::shared_ptr<const gui::Galley> first;
  const auto run = run_of("Remembered label", overflow::TRUNCATE_END);
  in_pass([&](const gui::Context& ctx) {
    first = run.layout(ctx, look(), 300.0F).laid_out;
    // Pointer equality proves reuse; comparing texts would also pass for a second, equal layout.
    EXPECT_EQ(run.layout(ctx, look(), 300.0F).laid_out, first);
  });
  std::uint64_t generation = 0;
  in_pass([&](const gui::Context& ctx) {
    EXPECT_EQ(run.layout(ctx, look(), 300.0F).laid_out, first);
    generation = runtime::toolkit::memory::Service<TextMemo>::run(ctx, [](TextMemo& m) noexcept { return m.generation; });
  });
  add_face(h.ctx(), "DejaVu Sans", "dejavu");
  in_pass([&](const gui::Context& ctx) {
    EXPECT_NE(run.layout(ctx, look(), 300.0F).laid_out, first);
    const auto after = runtime::toolkit::memory::Service<TextMemo>::run(ctx, [](TextMemo& m) noexcept {
      return std::pair{m.generation, m.table.size()};
    });
    // A rise of exactly one means the memo was emptied once for the new face, not again at each
    // layout. The single hash in the table belongs to the layout just made.
    EXPECT_EQ(after, (std::pair{generation + 1, std::size_t{1}}));
  });
}

using TextRunsBadInput = TextRuns;

TEST_F(TextRunsBadInput, HugeRunsLayOutWithoutBeingMemoised) {
  in_pass([&](const gui::Context& ctx) {
    // Clipped to one row, so the toolkit shapes it all but draws one row.
    TextRun many;
    many.overflow = overflow::CLIP;
    // 100,000 spans are far beyond the 1,024 that the memo stores. At three characters each they
    // make the 300,000 expected below.
    for (int i = 0; i < 100000; ++i) many.spans.push_back(Span::of_static(i % 2 == 0 ? "ab " : "cd "));
    const auto laid = many.layout(ctx, look(), 600.0F);
    EXPECT_EQ(laid.laid_out->num_chars, 300000U);
    EXPECT_TRUE(laid.truncated);
    // Grows in steps of 12 bytes to 1,048,584, past the 16,384 bytes that the memo stores, while
    // using a single span. It has to outlive the run built on it.
    std::string big;
    while (big.size() < (1U << 20)) big += "lorem ipsum ";
    const auto text = run_of(big, overflow::CLIP).layout(ctx, look(), 600.0F);
    EXPECT_EQ(text.laid_out->rows.size(), 1U);
    // Clipping limits what is drawn, not what is kept: the galley still holds the whole text.
    EXPECT_EQ(text.laid_out->text.size(), big.size());
    const auto entries = runtime::toolkit::memory::Service<TextMemo>::run(ctx, [](TextMemo& m) noexcept {
      return m.table.size();
    });
    // Zero shows that both runs were laid out but refused by the memo, one for its spans and one
    // for its bytes.
    EXPECT_EQ(entries, 0U);
  });
}

TEST_F(TextRuns, LineBaselineCentresTheRoleOnY) {
  in_pass([&](const gui::Context& ctx) {
    const auto l = look();
    for (const TextRole r : {role::CAPTION, role::CAPTION_CAPS, role::TITLE}) {
      const auto x = TextRun::with_role(run_of("x", overflow::SINGLE_LINE), r).layout(ctx, l, UNBOUNDED);
      // The capitals role changes the characters themselves, not just their style, so the laid-out
      // text is "X".
      EXPECT_EQ(x.laid_out->text, r == role::CAPTION_CAPS ? "X" : "x");
      const float h = x.laid_out->rect.height();
      // A row of height h centred on y starts at y − h/2, and its baseline lies x.baseline below
      // that. With h = 16 and a baseline of 12, y = 100 gives 104.
      EXPECT_FLOAT_EQ(line_baseline(ctx, l, r, 100.0F), 100.0F - h / 2 + x.baseline);
      EXPECT_GT(x.baseline, 0.0F);
      EXPECT_LT(x.baseline, h);
    }
  });
}

TEST_F(TextRuns, DocumentTextTakesSemiboldFromWeight600) {
  in_pass([&](const gui::Context& ctx) {
    content::DocText doc;
    // The two weights sit on either side of the threshold: 599 stays in the regular family and 600
    // is the first to take semibold.
    for (const std::uint16_t weight : {599, 600}) {
      doc.runs.push_back(content::DocRun{.text = "Sample ", .size = 20.0F, .colour = INK, .leading = 3.0F, .weight = weight});
    }
    doc.runs.push_back(content::DocRun{.family = fonts::FontRef::monospace(), .text = "mono", .size = 12.0F,
                                       .colour = INK, .underline = true});
    doc.wrap = true;
    doc.width = 500.0F;
    const auto laid = doc.layout(ctx, style_support::palevo(), false);
    const auto& sections = laid.laid_out->job->sections;
    ASSERT_EQ(sections.size(), 3U);
    EXPECT_EQ(sections[0].format.font_id.family, gui::FontFamily::proportional());
    EXPECT_EQ(sections[1].format.font_id.family, gui::FontFamily::named("semibold"));
    // A document run's leading becomes the space in front of its section.
    EXPECT_EQ(sections[1].leading_space, 3.0F);
    EXPECT_EQ(sections[2].format.font_id.family, gui::FontFamily::monospace());
    EXPECT_EQ(sections[2].format.underline.width, style_support::palevo().tokens->stroke.thin);
    EXPECT_FALSE(laid.truncated);
  });
}

// hb-shape's advances at a scale of 100 units per point, summed per character of the text.
std::vector<double> hb_advances(const std::string& font, std::string_view text, float size) {
  // The font size is passed in hundredths of a point, so the integer advances keep two decimals:
  // at 16 points the size is 1600, and an advance of 850 means 8.5 points.
  const std::string cmd = tovrin_test_support::test_path("hb_shape").string() +
                          " --output-format=json --no-glyph-names --font-size=" + std::to_string(int(size * 100)) +
                          " '" + font + "' '" + std::string(text) + "'";
  // If the tool cannot be started, the loop below is skipped and the result is empty, which the
  // caller's ASSERT turns into a failure.
  FILE* p = ::popen(cmd.c_str(), "r");
  std::string out;
  char buf[4096];
  while (p != nullptr && std::fgets(buf, sizeof buf, p) != nullptr) out += buf;
  if (p != nullptr) ::pclose(p);
  std::vector<double> advances;
  // Matches the horizontal advance of each glyph in the JSON output. The sign is optional because
  // an advance may be negative.
  const std::regex ax("\"ax\":(-?[0-9]+)");
  for (auto it = std::sregex_iterator(out.begin(), out.end(), ax); it != std::sregex_iterator(); ++it) {
    advances.push_back(std::stod((*it)[1]) / 100.0);
  }
  return advances;
}

TEST_F(TextRuns, AdvancesAgreeWithHbShape) {
  in_pass([&](const gui::Context& ctx) {
    const auto l = look();
    const float size = style_support::palevo().tokens->typography.body.size;
    struct Case {
      std::string_view text;
      std::string_view font_key;
    };
    for (const auto& c : {Case{"Handgloves AVAST 0123", "face_inter_regular"}, Case{"العربية", "noto_arabic"}}) {
      const auto laid = run_of(c.text, overflow::SINGLE_LINE).layout(ctx, l, UNBOUNDED);
      const auto theirs = hb_advances(text_support::font_file(c.font_key).string(), c.text, size);
      ASSERT_FALSE(theirs.empty()) << c.text;
      double their_sum = 0.0;
      for (const double a : theirs) their_sum += a;
      double our_sum = 0.0;
      for (const auto& g : laid.laid_out->rows[0].glyphs) our_sum += g.advance;
      // The tolerance grows with the glyph count, as each advance carries its own rounding: 21
      // glyphs allow a difference of 0.42 points in the sum.
      EXPECT_NEAR(our_sum, their_sum, 0.02 * static_cast<double>(theirs.size())) << c.text;
      // Arabic is compared by its sum alone, because hb-shape lists right-to-left glyphs in visual
      // order while a galley row holds them in text order.
      if (c.font_key == "face_inter_regular") {
        // One glyph per character in this Latin line: each advance, kerning included.
        ASSERT_EQ(theirs.size(), laid.laid_out->rows[0].glyphs.size());
        // Pairs such as "AV" are kerned, so a layout that ignored kerning would fail at those
        // letters even if errors elsewhere cancelled out in the sum.
        for (std::size_t i = 0; i < theirs.size(); ++i) EXPECT_NEAR(laid.laid_out->rows[0].glyphs[i].advance, theirs[i], 0.02);
      }
    }
  });
}

}  // namespace
}  // namespace text_runs_test
}  // namespace tovrin_ui_contract::primitives::text
