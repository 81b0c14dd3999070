// Fonts and layout against real faces from the system's font packages.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <expected>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <unicode/ubidi.h>
#include <unicode/ustring.h>

#include "gui/context.hpp"
#include "gui/fonts.hpp"
#include "gui/text.hpp"
#include "gui/text_key.hpp"
#include "tovrin_test_support/test_support.hpp"

namespace text_test {

namespace {

using gui::CCursor;
using gui::FontFamily;
using gui::FontId;

const std::string DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const std::string DEJAVU_MONO = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
const std::string INTER = "/usr/share/fonts/truetype/inter-vf/Inter.var.ttf";
const std::string NOTO_CJK = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";

gui::FontDefinitions defs_with(std::vector<std::pair<std::string, std::string>> faces, FontFamily family) {
  gui::FontDefinitions d;
  for (auto& [name, path] : faces) {
    auto data = gui::FontData::from_file(path);
    EXPECT_TRUE(data.has_value()) << path;
    if (data) d.font_data[name] = std::make_shared<const gui::FontData>(std::move(*data));
    d.families[family].push_back(name);
  }
  return d;
}

class Text : public ::testing::Test {
 protected:
  std::shared_ptr<gui::SharedTextures> textures = std::make_shared<gui::SharedTextures>();
  gui::Fonts fonts{textures};
  void SetUp() override {
    auto d = defs_with({{"DejaVuSans", DEJAVU}}, FontFamily::proportional());
    auto mono = gui::FontData::from_file(DEJAVU_MONO);
    ASSERT_TRUE(mono.has_value());
    d.font_data["DejaVuSansMono"] = std::make_shared<const gui::FontData>(std::move(*mono));
    d.families[FontFamily::monospace()] = {"DejaVuSansMono"};
    fonts.set_definitions(std::move(d));
  }
  std::shared_ptr<const gui::Galley> lay(std::string text, float width, std::size_t max_rows = SIZE_MAX,
                                         bool anywhere = false) {
    auto job = gui::LayoutJob::simple(std::move(text), FontId::monospace(10), gui::BLACK, width);
    job.wrap.max_rows = max_rows;
    job.wrap.break_anywhere = anywhere;
    return fonts.layout(job, 1.0F);
  }
};

TEST_F(Text, CoverageRowHeightAndGeneration) {
  EXPECT_TRUE(fonts.has_glyph(FontFamily::proportional(), U'Ж'));
  EXPECT_TRUE(fonts.has_glyphs(FontFamily::proportional(), "Grüße, Ελλάδα"));
  EXPECT_FALSE(fonts.has_glyph(FontFamily::proportional(), U'漢'));
  EXPECT_FALSE(fonts.has_glyph(FontFamily::named("nothing"), U'a'));
  // DejaVu: ascent 0.928 + descent 0.236 of the size, rounded up to whole pixels.
  EXPECT_FLOAT_EQ(fonts.row_height(FontId::proportional(20), 1.0F), 24.0F);
  EXPECT_FLOAT_EQ(fonts.row_height(FontId::proportional(20), 2.0F), 23.5F);

  const auto before = fonts.generation();
  auto cjk = gui::FontData::from_file(NOTO_CJK);
  ASSERT_TRUE(cjk.has_value());
  EXPECT_FALSE(fonts.has_font("NotoCJK"));
  fonts.add_font({"NotoCJK", std::move(*cjk), {{FontFamily::proportional(), gui::FontPriority::Lowest}}});
  EXPECT_TRUE(fonts.has_font("NotoCJK"));
  EXPECT_NE(fonts.generation(), before);
  EXPECT_TRUE(fonts.has_glyph(FontFamily::proportional(), U'漢'));
  // Lowest priority: Latin still comes from the first face.
  EXPECT_EQ(fonts.definitions().families.at(FontFamily::proportional()),
            (std::vector<std::string>{"DejaVuSans", "NotoCJK"}));
  fonts.add_font({"NotoCJK", *gui::FontData::from_file(NOTO_CJK), {{FontFamily::proportional(), gui::FontPriority::Highest}}});
  EXPECT_EQ(fonts.definitions().families.at(FontFamily::proportional()),
            (std::vector<std::string>{"NotoCJK", "DejaVuSans"}));
}

TEST_F(Text, UnreadableFontFallsBackToTheNextFace) {
  auto d = defs_with({{"DejaVuSans", DEJAVU}}, FontFamily::proportional());
  d.font_data["Broken"] = std::make_shared<const gui::FontData>(gui::FontData::from_owned({1, 2, 3, 4}));
  d.families[FontFamily::proportional()].insert(d.families[FontFamily::proportional()].begin(), "Broken");
  fonts.set_definitions(std::move(d));
  EXPECT_TRUE(fonts.has_glyph(FontFamily::proportional(), U'a'));
  auto g = fonts.layout(gui::LayoutJob::simple("ab", FontId::proportional(12), gui::BLACK, INFINITY), 1.0F);
  ASSERT_EQ(g->rows.size(), 1U);
  EXPECT_FALSE(g->rows[0].visuals.is_empty());
}

struct Row {
  std::string text;
  bool newline;
};

std::vector<Row> rows_of(const gui::Galley& g) {
  std::vector<Row> out;
  std::vector<char32_t> chars;
  for (const auto& r : g.rows) {
    std::string s;
    for (const auto& gl : r.glyphs) {
      char buf[5] = {};
      char32_t c = gl.chr;
      if (c < 0x80) buf[0] = static_cast<char>(c);
      else if (c == U'…') { s += "…"; continue; }
      else buf[0] = '?';
      s += buf;
    }
    out.push_back({s, r.ends_with_newline});
  }
  return out;
}

TEST_F(Text, WrappingAndElision) {
  // Monospace DejaVu at 10 points advances 6.02 points a character.
  struct Case {
    std::string text;
    float width;
    std::size_t max_rows;
    bool anywhere;
    std::vector<std::string> rows;
    bool elided;
  };
  const std::vector<Case> cases = {
      {"hello world", INFINITY, SIZE_MAX, false, {"hello world"}, false},
      {"hello world", 40, SIZE_MAX, false, {"hello ", "world"}, false},
      {"hello world", 40, SIZE_MAX, true, {"hello ", "world"}, false},
      {"abcdefghij", 40, SIZE_MAX, false, {"abcdef", "ghij"}, false},
      {"ab cdefghij", 40, SIZE_MAX, true, {"ab cde", "fghij"}, false},
      {"one\ntwo", INFINITY, SIZE_MAX, false, {"one", "two"}, false},
      {"one\n", INFINITY, SIZE_MAX, false, {"one", ""}, false},
      {"", INFINITY, SIZE_MAX, false, {""}, false},
      {"hello world again", 40, 2, false, {"hello ", "world…"}, true},
      {"hello world", 40, 1, false, {"hello…"}, true},
      {"one\ntwo\nthree", INFINITY, 2, false, {"one", "two…"}, true},
      {"a-b well-known", 50, SIZE_MAX, false, {"a-b ", "well-", "known"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text + " @" + std::to_string(c.width));
    auto g = lay(c.text, c.width, c.max_rows, c.anywhere);
    std::vector<std::string> got;
    for (const auto& r : rows_of(*g)) got.push_back(r.text);
    EXPECT_EQ(got, c.rows);
    EXPECT_EQ(g->elided, c.elided);
    for (const auto& r : g->rows) {
      if (std::isfinite(c.width)) {
        EXPECT_LE(r.rect.width(), c.width + 0.01F);
      }
    }
  }
}

// A cut row ends with its mark even in a face that has none: the Armenian face lacks "…", which
// is then drawn in the interface's face, the row's last glyph past the cut text.
TEST_F(Text, ACutRowEndsWithTheMarkWhereItsFaceHasNone) {
  const std::string armenian = "/usr/share/fonts/truetype/noto/NotoSansArmenian-Regular.ttf";
  auto d = defs_with({{"DejaVuSans", DEJAVU}}, FontFamily::proportional());
  auto face = gui::FontData::from_file(armenian);
  ASSERT_TRUE(face.has_value()) << armenian;
  d.font_data["Armenian"] = std::make_shared<const gui::FontData>(std::move(*face));
  d.families[FontFamily::named("armenian")] = {"Armenian"};
  fonts.set_definitions(std::move(d));
  ASSERT_FALSE(fonts.has_glyph(FontFamily::named("armenian"), U'\u2026'));
  auto job = gui::LayoutJob::simple("Բոլոր մարդիկ ծնվում են ազատ", {16, FontFamily::named("armenian")}, gui::BLACK, 90);
  job.wrap.max_rows = 1;
  job.wrap.break_anywhere = true;
  job.wrap.overflow_character = U'\u2026';
  const auto g = fonts.layout(job, 1.0F);
  ASSERT_TRUE(g->elided);
  ASSERT_EQ(g->rows.size(), 1U);
  const auto& glyphs = g->rows[0].glyphs;
  ASSERT_FALSE(glyphs.empty());
  EXPECT_EQ(glyphs.back().chr, U'\u2026') << "the mark ends the row";
  EXPECT_LE(g->rows[0].rect.width(), 90.0F);
}

TEST_F(Text, RowsStackAndNewlinesAreMarked) {
  auto g = lay("ab\ncd efgh", 30);
  ASSERT_EQ(g->rows.size(), 3U);
  EXPECT_TRUE(g->rows[0].ends_with_newline);
  EXPECT_FALSE(g->rows[1].ends_with_newline);
  const float h = fonts.row_height(FontId::monospace(10), 1.0F);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(g->rows[i].rect.min.y, h * static_cast<float>(i));
  EXPECT_FLOAT_EQ(g->rect.height(), 3 * h);
  EXPECT_EQ(g->rows[0].char_begin, 0U);
  EXPECT_EQ(g->rows[0].char_end, 2U);
  EXPECT_EQ(g->rows[1].char_begin, 3U);
  EXPECT_EQ(g->rows[2].char_begin, 6U);
  EXPECT_EQ(g->num_chars, 10U);
}

TEST_F(Text, CursorToPositionAndBack) {
  auto g = lay("ab\ncd efgh", 30);
  const float adv = g->rows[0].glyphs[1].pos.x - g->rows[0].glyphs[0].pos.x;
  ASSERT_GT(adv, 5.0F);
  const float h = g->rows[0].rect.height();
  struct Case {
    CCursor cursor;
    float x;
    std::size_t row;
  };
  const std::vector<Case> cases = {
      {{0, false}, 0, 0},
      {{2, false}, 2 * adv, 0},  // end of the first row, before the newline
      {{3, false}, 0, 1},
      {{6, false}, 3 * adv, 1},  // the wrap point, end of the row it ends
      {{6, true}, 0, 2},         // the same index at the start of the next row
      {{10, false}, 4 * adv, 2},
      {{99, false}, 4 * adv, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cursor.index);
    const auto r = gui::pos_from_cursor(*g, c.cursor);
    EXPECT_NEAR(r.min.x, c.x, 0.01F);
    EXPECT_NEAR(r.min.y, h * static_cast<float>(c.row), 0.01F);
    EXPECT_NEAR(r.height(), h, 0.01F);
    if (c.cursor.index <= 10) {
      EXPECT_EQ(gui::cursor_from_pos(*g, {r.min.x + 0.1F, r.center().y}), c.cursor);
    }
  }
  EXPECT_EQ(gui::cursor_from_pos(*g, {-5, -5}), (CCursor{0, false}));
  EXPECT_EQ(gui::cursor_from_pos(*g, {500, 500}), (CCursor{10, false}));
  EXPECT_EQ(gui::cursor_from_pos(*g, {adv * 0.4F, h * 0.5F}), (CCursor{0, false}));
  EXPECT_EQ(gui::cursor_from_pos(*g, {adv * 0.6F, h * 0.5F}), (CCursor{1, false}));
}

TEST_F(Text, AlignmentSpacingAndSections) {
  auto job = gui::LayoutJob::simple("ab", FontId::monospace(10), gui::BLACK, 100);
  job.halign = gui::Align::Max;
  auto right = fonts.layout(job, 1.0F);
  EXPECT_NEAR(right->rows[0].rect.max.x, 100.0F, 1.0F);
  job.halign = gui::Align::Center;
  auto center = fonts.layout(job, 1.0F);
  EXPECT_NEAR(center->rows[0].rect.center().x, 50.0F, 1.0F);

  gui::LayoutJob spaced;
  spaced.append("ab", 0, {.font_id = FontId::monospace(10), .extra_letter_spacing = 4});
  spaced.append("cd", 10, {.font_id = FontId::monospace(20)});
  auto g = fonts.layout(spaced, 1.0F);
  const auto& gl = g->rows[0].glyphs;
  ASSERT_EQ(gl.size(), 4U);
  const auto plain = lay("ab", INFINITY);
  const float adv = plain->rows[0].glyphs[1].pos.x;
  EXPECT_NEAR(gl[1].pos.x, adv + 4, 0.01F);
  EXPECT_NEAR(gl[2].pos.x, 2 * (adv + 4) + 10, 0.01F);
  // The taller section sets the row; both share one baseline at the bottom.
  EXPECT_FLOAT_EQ(g->rows[0].rect.height(), fonts.row_height(FontId::monospace(20), 1.0F));
  EXPECT_FLOAT_EQ(gl[0].pos.y, gl[3].pos.y);
}

TEST_F(Text, ManySectionsEachStyleTheirOwnCharactersAndTheGalleyKeepsItsJob) {
  // A section per character: the sections are found in one walk, not one search per character.
  gui::LayoutJob job;
  const gui::TextFormat small{.font_id = FontId::monospace(10)};
  const gui::TextFormat big{.font_id = FontId::monospace(20)};
  for (int i = 0; i < 100000; ++i) job.append(i % 2 == 0 ? "a" : "b", 0, i % 2 == 0 ? small : big);
  job.wrap.max_width = 400;
  auto g = fonts.layout(job, 1.0F);
  ASSERT_TRUE(g->job);
  EXPECT_EQ(*g->job, job);
  EXPECT_EQ(g->num_chars, 100000U);
  const auto& gl = g->rows[0].glyphs;
  ASSERT_GE(gl.size(), 3U);
  const float small_w = gl[1].pos.x - gl[0].pos.x;
  const float big_w = gl[2].pos.x - gl[1].pos.x;
  EXPECT_NEAR(big_w, 2 * small_w, 0.5F);

  // A gap between sections takes the section before it; overlapping sections, the first that holds it.
  gui::LayoutJob gaps;
  gaps.text = "abcdef";
  gaps.sections = {{0, 0, 1, small}, {0, 3, 6, big}, {0, 4, 5, small}};
  auto h = fonts.layout(gaps, 1.0F);
  const auto& hg = h->rows[0].glyphs;
  ASSERT_EQ(hg.size(), 6U);
  const auto width = [&](std::size_t i) { return hg[i].advance; };
  EXPECT_NEAR(width(1), width(0), 0.01F);   // b, c in the gap: the first section
  EXPECT_NEAR(width(4), 2 * width(0), 0.5F);  // e: held by both, the first wins

  // Equal galleys laid out apart compare equal through their jobs.
  EXPECT_EQ(*fonts.layout(gaps, 1.0F), *h);
}

TEST_F(Text, TabularFiguresAndOpticalSize) {
  auto d = defs_with({{"Inter", INTER}}, FontFamily::proportional());
  fonts.set_definitions(std::move(d));
  auto width = [&](const std::string& text, std::vector<gui::FontFeature> features, std::vector<gui::FontVariation> vars) {
    gui::LayoutJob job;
    job.append(text, 0, {.font_id = FontId::proportional(40), .variations = std::move(vars), .features = std::move(features)});
    return fonts.layout(job, 1.0F)->rows[0].rect.width();
  };
  EXPECT_NE(width("111", {}, {}), width("000", {}, {}));
  EXPECT_FLOAT_EQ(width("111", {gui::FontFeature::make("tnum")}, {}), width("000", {gui::FontFeature::make("tnum")}, {}));
  // An axis the face lacks is left alone rather than failing the face.
  EXPECT_FLOAT_EQ(width("Hamburg", {}, {gui::FontVariation::make("zzzz", 14)}), width("Hamburg", {}, {}));
  EXPECT_GT(width("Hamburg", {}, {gui::FontVariation::make("wght", 800)}), width("Hamburg", {}, {}));
}

TEST_F(Text, InvalidUtf8BecomesReplacementCharacters) {
  auto g = lay(std::string("a\xFF\xC3") + "b", INFINITY);
  ASSERT_EQ(g->rows[0].glyphs.size(), 4U);
  EXPECT_EQ(g->rows[0].glyphs[1].chr, U'\uFFFD');
  EXPECT_EQ(g->rows[0].glyphs[3].chr, U'b');
}

TEST_F(Text, RightToLeftRunsAndRequestSettings) {
  // Arabic runs read right to left: later characters stand further left, at an odd level.
  auto arabic = fonts.layout(gui::LayoutJob::simple("abc \u0633\u0644\u0627\u0645", FontId::proportional(14), gui::BLACK, INFINITY), 1.0F);
  const auto& gl = arabic->rows[0].glyphs;
  ASSERT_EQ(gl.size(), 8U);
  EXPECT_EQ(gl[0].level, 0);
  EXPECT_EQ(gl[4].level, 1);
  EXPECT_LT(gl[0].pos.x, gl[1].pos.x);
  EXPECT_GT(gl[4].pos.x, gl[5].pos.x);
  EXPECT_GT(gl[4].pos.x, gl[2].pos.x);  // the Arabic word follows the Latin one in a left-to-right paragraph
  // A right-to-left paragraph starts at the right: the Latin word, first in the text, stands right
  // of the Arabic one.
  auto job = gui::LayoutJob::simple("abc \u0633\u0644\u0627\u0645", FontId::proportional(14), gui::BLACK, INFINITY);
  job.right_to_left = true;
  const auto rtl_galley = fonts.layout(job, 1.0F);
  const auto& rtl = rtl_galley->rows[0].glyphs;
  EXPECT_GT(rtl[0].pos.x, rtl[4].pos.x);

  auto tall = gui::LayoutJob::simple("x\ny", FontId::proportional(10), gui::BLACK, INFINITY);
  tall.first_row_min_height = 40;
  auto g = fonts.layout(tall, 1.0F);
  EXPECT_FLOAT_EQ(g->rows[0].rect.height(), 40.0F);
  EXPECT_LT(g->rows[1].rect.height(), 40.0F);
  // Output sizes come rounded up to whole points unless asked otherwise.
  EXPECT_EQ(g->rect.width(), std::ceil(g->rect.width()));
  tall.round_output_to_gui = false;
  EXPECT_NE(fonts.layout(tall, 1.0F)->rect.width(), g->rect.width());
}

// Characters of a one-row galley, left to right as drawn.
std::vector<std::size_t> drawn_order(const gui::Galley& g) {
  std::vector<const gui::PlacedGlyph*> by_x;
  for (const auto& pg : g.rows.at(0).glyphs) by_x.push_back(&pg);
  std::stable_sort(by_x.begin(), by_x.end(), [](auto* a, auto* b) { return a->pos.x < b->pos.x; });
  std::vector<std::size_t> order;
  for (auto* pg : by_x) order.push_back(pg->char_index);
  return order;
}

// Levels and visual order of mixed runs, held against ICU's implementation of the bidi algorithm.
// The texts keep to the basic plane and to letters without ligatures, so that one character is one
// UTF-16 unit and one glyph.
TEST_F(Text, MixedRunsOrderAsTheBidiAlgorithmSays) {
  struct Case {
    const char* why;
    std::string text;
    std::optional<bool> rtl;
  };
  const Case cases[] = {
      {"a neutral between right-to-left and left-to-right text takes the paragraph's direction",
       "abc \u05D0\u05D1\u05D2, def", std::nullopt},
      {"a neutral between two right-to-left runs is right to left", "abc \u05D0\u05D1 - \u05D2\u05D3 def", std::nullopt},
      {"numbers in right-to-left text keep their digits' order", "\u05D0\u05D1\u05D2 123 \u05D3\u05D4", std::nullopt},
      {"a number with separators stays one number", "\u05D0\u05D1 1.5-2,5 \u05D2", std::nullopt},
      {"brackets around left-to-right text in a right-to-left paragraph", "\u05D0\u05D1 (abc) \u05D2\u05D3", std::nullopt},
      {"left-to-right words in a right-to-left paragraph", "abc, def", true},
      {"punctuation ending a right-to-left sentence in a left-to-right paragraph", "\u05D0\u05D1\u05D2!", false},
      {"neutrals at the start take the paragraph's direction", "\"(\u05D0\u05D1) abc", false},
  };
  UBiDi* bidi = ubidi_open();
  for (const auto& c : cases) {
    auto job = gui::LayoutJob::simple(c.text, FontId::proportional(14), gui::BLACK, INFINITY);
    job.right_to_left = c.rtl;
    const auto g = fonts.layout(job, 1.0F);
    ASSERT_EQ(g->rows.size(), 1U) << c.why;

    UErrorCode err = U_ZERO_ERROR;
    std::vector<UChar> units(c.text.size());
    int32_t length = 0;
    u_strFromUTF8(units.data(), static_cast<int32_t>(units.size()), &length, c.text.data(),
                  static_cast<int32_t>(c.text.size()), &err);
    units.resize(static_cast<std::size_t>(length));
    const UBiDiLevel base = c.rtl ? (*c.rtl ? 1 : 0) : UBIDI_DEFAULT_LTR;
    ubidi_setPara(bidi, units.data(), static_cast<int32_t>(units.size()), base, nullptr, &err);
    ASSERT_TRUE(U_SUCCESS(err)) << c.why;
    const UBiDiLevel* levels = ubidi_getLevels(bidi, &err);
    std::vector<int32_t> visual(units.size());
    ubidi_getLogicalMap(bidi, visual.data(), &err);
    ASSERT_TRUE(U_SUCCESS(err)) << c.why;
    std::vector<std::size_t> expected(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) expected[static_cast<std::size_t>(visual[i])] = i;

    const auto& glyphs = g->rows[0].glyphs;
    ASSERT_EQ(glyphs.size(), units.size()) << c.why;
    for (std::size_t i = 0; i < glyphs.size(); ++i) EXPECT_EQ(glyphs[i].level, levels[i]) << c.why << ", character " << i;
    EXPECT_EQ(drawn_order(*g), expected) << c.why;
  }
  ubidi_close(bidi);
}

TEST_F(Text, TweaksMoveAndScaleAFace) {
  auto top_of = [&](gui::FontTweak tweak) {
    auto d = defs_with({{"DejaVuSans", DEJAVU}}, FontFamily::proportional());
    auto data = *d.font_data["DejaVuSans"];
    data.tweak = tweak;
    d.font_data["DejaVuSans"] = std::make_shared<const gui::FontData>(data);
    fonts.set_definitions(std::move(d));
    auto g = fonts.layout(gui::LayoutJob::simple("H", FontId::proportional(20), gui::BLACK, INFINITY), 1.0F);
    return g->mesh_bounds;
  };
  const auto plain = top_of({});
  const auto moved = top_of({.y_offset_factor = 0.5F, .y_offset = 2.0F});
  EXPECT_NEAR(moved.min.y - plain.min.y, 12.0F, 1.0F);
  const auto big = top_of({.scale = 2.0F});
  EXPECT_NEAR(big.height(), 2 * plain.height(), 2.5F);  // a pixel of coverage either side
  // The first face off the baseline hangs from its own ascent, which is where it already sits.
  EXPECT_NEAR(top_of({.on_baseline = false}).min.y, plain.min.y, 1.0F);
}

// Serves named families from a table that the test changes between reloads.
class TableProvider : public gui::FontProvider {
 public:
  std::map<std::string, std::vector<gui::FontInsert>> table;
  std::vector<gui::FontInsert> fonts_for_family(const FontFamily& family) override {
    auto it = table.find(family.name);
    return it == table.end() ? std::vector<gui::FontInsert>{} : it->second;
  }
};

TEST_F(Text, AReloadLetsGoOfFacesNoProviderOffersAnyMore) {
  const auto file = gui::FontData::from_file(DEJAVU);
  ASSERT_TRUE(file.has_value());
  auto doc_bytes = std::make_shared<const gui::FontBytes>(std::vector<std::uint8_t>(file->bytes->begin(), file->bytes->end()));
  const std::weak_ptr<const gui::FontBytes> watched = doc_bytes;
  const auto own = fonts.definitions().font_data.at("DejaVuSans");
  auto provider = std::make_shared<TableProvider>();
  const auto doc = FontFamily::named("doc");
  // The provider's face, then the owner's face under its own name (whose data must stay the owner's).
  provider->table["doc"] = {{"doc", {doc_bytes, 0, {}, {}}, {{doc, gui::FontPriority::Lowest}}},
                            {"DejaVuSans", gui::FontData::from_owned({1, 2, 3}), {{doc, gui::FontPriority::Lowest}}}};
  doc_bytes.reset();
  fonts.set_providers({provider});
  auto g = fonts.layout(gui::LayoutJob::simple("Ж", FontId{14, doc}, gui::BLACK, INFINITY), 1.0F);
  EXPECT_FALSE(g->rows.at(0).visuals.is_empty());
  EXPECT_EQ(fonts.definitions().families.at(doc), (std::vector<std::string>{"doc", "DejaVuSans"}));
  EXPECT_EQ(fonts.definitions().font_data.at("DejaVuSans"), own);

  // Offered again: the face stays usable after the reload.
  fonts.set_providers({provider});
  EXPECT_TRUE(fonts.has_glyph(doc, U'Ж'));
  EXPECT_FALSE(watched.expired());

  // No longer offered: the toolkit holds its bytes no more, and the owner's faces are untouched.
  provider->table.clear();
  const auto before = fonts.generation();
  fonts.set_providers({provider});
  EXPECT_NE(fonts.generation(), before);
  EXPECT_TRUE(watched.expired());
  EXPECT_FALSE(fonts.has_font("doc"));
  EXPECT_FALSE(fonts.has_glyph(doc, U'Ж'));
  EXPECT_FALSE(fonts.definitions().families.contains(doc));
  EXPECT_EQ(fonts.definitions().font_data.at("DejaVuSans"), own);
  EXPECT_TRUE(fonts.has_glyph(FontFamily::proportional(), U'Ж'));
}

// Faces given for missing characters answer those characters for good; a reload keeps them.
TEST_F(Text, AReloadKeepsFacesGivenForMissingCharacters) {
  class Cjk : public gui::FontProvider {
   public:
    std::optional<gui::FontInsert> font_for_missing(const FontFamily& family, std::u32string_view) override {
      return gui::FontInsert{"NotoCJK", *gui::FontData::from_file(NOTO_CJK), {{family, gui::FontPriority::Lowest}}};
    }
  };
  fonts.set_providers({std::make_shared<Cjk>()});
  (void)fonts.layout(gui::LayoutJob::simple("漢", FontId::proportional(14), gui::BLACK, INFINITY), 1.0F);
  ASSERT_TRUE(fonts.resolve_missing());
  fonts.set_providers({});
  EXPECT_TRUE(fonts.has_glyph(FontFamily::proportional(), U'漢'));
}

// A face's bytes held by someone else (a specimen viewer reading a file once) are drawn from
// where they are, and the fonts hold them only while a face uses them.
TEST(SharedFontBytes, AreReadInPlaceAndLetGoWithTheFace) {
  std::ifstream file(DEJAVU, std::ios::binary);
  auto held = std::make_shared<const std::vector<std::uint8_t>>(std::istreambuf_iterator<char>(file),
                                                                std::istreambuf_iterator<char>());
  ASSERT_GT(held->size(), 1000U);
  const auto data = gui::FontData::from_shared(held);
  EXPECT_EQ(data.bytes->data(), held->data()) << "copied";
  EXPECT_EQ(data.bytes->size(), held->size());
  const std::weak_ptr<const std::vector<std::uint8_t>> watched = held;
  held.reset();

  gui::Fonts fonts(std::make_shared<gui::SharedTextures>());
  fonts.add_font({"Shared", data, {{FontFamily::proportional(), gui::FontPriority::Highest}}});
  const auto g = fonts.layout(gui::LayoutJob::simple("Жук", FontId::proportional(14), gui::BLACK, INFINITY), 1.0F);
  EXPECT_FALSE(g->rows.at(0).visuals.is_empty());
  EXPECT_FALSE(watched.expired());
  fonts.set_definitions({});
  EXPECT_FALSE(watched.expired()) << "the caller's FontData still holds them";
}

// A weight slider dragged across its axis asks for a new instance of the face every pass: those
// no pass used for a while go, and a pass that asks for very many leaves the budget's worth after it.
TEST(VariableFaces, InstancesUnusedForAWhileOrOverTheBudgetAreLetGo) {
  auto inter = gui::FontData::from_file(INTER);
  ASSERT_TRUE(inter);
  gui::Fonts fonts(std::make_shared<gui::SharedTextures>());
  fonts.add_font({"Inter", *inter, {{FontFamily::proportional(), gui::FontPriority::Highest}}});
  auto width_at = [&](float weight) {
    gui::LayoutJob job;
    job.append("Hamburg", 0, {.font_id = FontId::proportional(24), .variations = {gui::FontVariation::make("wght", weight)}});
    return fonts.layout(job, 1.0F)->rows.at(0).rect.width();
  };
  const float light = width_at(100);
  for (int i = 0; i < 150; ++i) {
    fonts.begin_pass();
    (void)width_at(200.0F + static_cast<float>(i));
  }
  EXPECT_LE(fonts.instance_count(), 62U) << "the instances of the last 60 passes, and the one of this pass";
  EXPECT_GE(fonts.instance_count(), 50U) << "recent instances are kept";
  // Passes that lay nothing out (a page drawn from text laid out before) age nothing.
  const auto held = fonts.instance_count();
  for (int i = 0; i < 100; ++i) fonts.begin_pass();
  EXPECT_EQ(fonts.instance_count(), held);
  // An instance let go is made again when asked, and draws as before.
  EXPECT_FLOAT_EQ(width_at(100), light);
  EXPECT_LT(light, width_at(900));

  // One pass asks for thousands: all are kept while the pass may draw them, the budget's worth after.
  // (Empty texts: an instance is made for the row's metrics, and no glyph is drawn.)
  fonts.begin_pass();
  for (int i = 0; i < 3000; ++i) {
    gui::LayoutJob job;
    job.append("", 0, {.font_id = FontId::proportional(24), .variations = {gui::FontVariation::make("wght", 100.0F + static_cast<float>(i) * 0.25F)}});
    (void)fonts.layout(job, 1.0F);
  }
  EXPECT_GE(fonts.instance_count(), 3000U);
  fonts.begin_pass();
  (void)width_at(500);
  EXPECT_LT(fonts.instance_count(), 2000U);
  EXPECT_GT(fonts.instance_count(), 100U);
}

// The glyph atlas a fresh set of fonts uploads after laying out `text` in the face.
std::vector<gui::AlphaImage> first_atlas(const gui::FontData& face, const std::string& text) {
  auto textures = std::make_shared<gui::SharedTextures>();
  gui::Fonts fonts(textures);
  gui::FontDefinitions d;
  d.font_data["Face"] = std::make_shared<const gui::FontData>(face);
  d.families[FontFamily::proportional()] = {"Face"};
  fonts.set_definitions(std::move(d));
  fonts.layout(gui::LayoutJob::simple(text, FontId::proportional(24), gui::BLACK, INFINITY), 1.0F);
  std::vector<gui::AlphaImage> images;
  for (auto& [id, delta] : textures->write([](gui::TextureManager& m) { return m.take_delta(); }).set)
    if (id == fonts.atlas_texture() && delta.alpha) images.push_back(*delta.alpha);
  return images;
}

// Font files are mapped, so the file under a face can change while it is drawn: a package upgrade
// renames a new file over it, which leaves the mapped face as it was; a file cut short in place
// reads as a damaged face, which must not end the process.
TEST(MappedFont, ReplacedOrCutShortFilesLeaveTheProcessDrawing) {
  tovrin_test_support::TempDir dir;
  const auto path = dir / "face.ttf";
  std::filesystem::copy_file(DEJAVU, path);
  const auto face = gui::FontData::from_file(path.string());
  ASSERT_TRUE(face);
  const std::string text = "Hamburgefonstiv 0123";
  const auto before = first_atlas(*face, text);
  ASSERT_FALSE(before.empty());

  std::filesystem::copy_file(DEJAVU_MONO, dir / "upgrade.ttf");
  std::filesystem::rename(dir / "upgrade.ttf", path);
  EXPECT_EQ(first_atlas(*face, text), before);
  const auto upgraded = gui::FontData::from_file(path.string());
  ASSERT_TRUE(upgraded);
  EXPECT_NE(first_atlas(*upgraded, text), before);  // the new file draws otherwise

  ASSERT_EQ(::truncate(path.c_str(), 1000), 0);
  const auto cut = first_atlas(*upgraded, text);  // reads past the new end of the mapped file
  EXPECT_NE(cut, before);
}

// What stands in a font's place and is no font file is refused at once, never waited on or read.
TEST(MappedFont, WhatIsNoFontFileIsRefusedWithoutWaiting) {
  using tovrin_test_support::Unfit;
  const std::pair<Unfit, const char*> cases[] = {{Unfit::Fifo, "not a regular file"},
                                                 {Unfit::PagemapLink, "the file is empty"}};
  for (const auto& [kind, reason] : cases) {
    SCOPED_TRACE(tovrin_test_support::name(kind));
    tovrin_test_support::TempDir dir;
    const auto path = dir / "face.ttf";
    tovrin_test_support::plant(path, kind);
    std::optional<std::expected<std::shared_ptr<const gui::FontBytes>, std::string>> mapped;
    const auto run = tovrin_test_support::watched([&] { mapped = gui::FontBytes::map_file(path.string()); }, 1u << 20,
                                                  std::chrono::seconds(10), path);
    ASSERT_TRUE(run.returned);
    EXPECT_LE(run.bytes_read, 1u << 20);
    ASSERT_FALSE(*mapped);
    EXPECT_EQ(mapped->error(), reason);
  }
}

// A text too long for one pass comes a paragraph a pass when the budget is spent at once: meanwhile
// the rows of its first piece stand in and another pass is asked for, and the whole galley is the
// one a single layout makes. A text whose rows a later paragraph could still move comes whole.
TEST(Pieces, ALongTextComesWholeOverPassesAsOneLayoutMakesIt) {
  gui::Context ctx;
  gui::set_fonts(ctx, defs_with({{"DejaVuSans", DEJAVU}}, FontFamily::proportional()));
  std::string text;
  for (int i = 0; i < 40; ++i) text += "Paragraph " + std::to_string(i) + " of a text laid out a piece at a time.\n";
  const auto job = gui::LayoutJob::simple(text, FontId::proportional(12), gui::BLACK, 160.0F);
  const auto spent = std::chrono::microseconds(0);

  std::vector<gui::PiecewiseLayout> passes;
  bool asked_again = true;
  while (passes.size() < 100 && (passes.empty() || !passes.back().whole)) {
    const auto out = ctx.run(gui::RawInput{}, [&](const gui::Context& c) {
      passes.push_back(gui::layout_in_pieces(c, job, spent));
      // Asking again in the pass lays nothing more out.
      const auto again = gui::layout_in_pieces(c, job, spent);
      EXPECT_EQ(again.galley, passes.back().galley);
      EXPECT_EQ(again.whole, passes.back().whole);
    });
    if (!passes.back().whole) asked_again = asked_again && out.viewport_output.at(gui::ViewportId::ROOT).repaint_delay == gui::Duration::zero();
  }
  EXPECT_TRUE(asked_again);
  ASSERT_EQ(passes.size(), 41U) << "forty paragraphs and the empty one after the last line";
  const auto& first = *passes.front().galley;
  for (std::size_t i = 1; i + 1 < passes.size(); ++i) EXPECT_EQ(passes[i].galley, passes.front().galley);
  const auto& whole = *passes.back().galley;
  EXPECT_EQ(whole, *gui::fonts(ctx)->layout(job, ctx.pixels_per_point()));
  ASSERT_FALSE(first.rows.empty());
  ASSERT_GT(whole.rows.size(), first.rows.size());
  EXPECT_EQ(first.text, "Paragraph 0 of a text laid out a piece at a time.");
  EXPECT_EQ(first.num_chars, first.text.size());
  EXPECT_FALSE(first.rows.back().ends_with_newline);
  for (std::size_t i = 0; i + 1 < first.rows.size(); ++i) EXPECT_EQ(first.rows[i], whole.rows[i]);
  EXPECT_EQ(first.rows.back().visuals, whole.rows[first.rows.size() - 1].visuals);

  struct Case {
    const char* name;
    std::size_t max_rows;
    gui::Align halign;
    float width;
  };
  for (const Case& c : {Case{"capped", 3, gui::Align::Min, 160.0F}, Case{"centred on its widest row", SIZE_MAX, gui::Align::Center, INFINITY}}) {
    SCOPED_TRACE(c.name);
    auto moved = gui::LayoutJob::simple(text, FontId::proportional(12), gui::BLACK, c.width);
    moved.wrap.max_rows = c.max_rows;
    moved.halign = c.halign;
    gui::PiecewiseLayout got;
    ctx.run(gui::RawInput{}, [&](const gui::Context& c2) { got = gui::layout_in_pieces(c2, moved, spent); });
    EXPECT_TRUE(got.whole);
    EXPECT_EQ(*got.galley, *gui::fonts(ctx)->layout(moved, ctx.pixels_per_point()));
  }
}


// A keyed text is found by its key alone, and its bytes are never read to find it: so new content
// under a new key is laid out again, even at the same length in the same buffer, and so is the same
// key at another size or wrap width.
TEST(Pieces, AKeyedTextIsFoundByItsKeyAndNewContentUnderANewKeyIsLaidOutAgain) {
  gui::Context ctx;
  gui::set_fonts(ctx, defs_with({{"DejaVuSans", DEJAVU}}, FontFamily::proportional()));
  std::string buffer = "The text of a buffer that is written over in place";
  const auto job = [&](float size, float width) {
    gui::LayoutJob j;
    j.wrap.max_width = width;
    j.sections.push_back({0.0F, 0, buffer.size(), gui::TextFormat{.font_id = FontId::proportional(size), .color = gui::BLACK}});
    return j;
  };
  const auto keyed = [&](std::uint64_t key, float size, float width) {
    std::shared_ptr<const gui::Galley> g;
    ctx.run(gui::RawInput{}, [&](const gui::Context& c) {
      g = gui::layout_in_pieces_keyed(c, job(size, width), buffer, key, std::chrono::seconds(1)).galley;
    });
    return g;
  };
  const auto unkeyed = [&](float size, float width) {
    auto j = job(size, width);
    j.text = buffer;
    return gui::fonts(ctx)->layout(j, ctx.pixels_per_point());
  };

  const std::uint64_t first_key = gui::new_text_key();
  const auto first = keyed(first_key, 12.0F, 400.0F);
  EXPECT_EQ(first->text, buffer);
  EXPECT_EQ(*first, *unkeyed(12.0F, 400.0F));
  EXPECT_EQ(keyed(first_key, 12.0F, 400.0F), first) << "found again by its key";

  const char* bytes = buffer.data();
  std::replace(buffer.begin(), buffer.end(), 'e', 'o');
  ASSERT_EQ(buffer.data(), bytes);
  const std::uint64_t second_key = gui::new_text_key();
  EXPECT_NE(second_key, first_key);
  EXPECT_NE(second_key, 0U);
  const auto second = keyed(second_key, 12.0F, 400.0F);
  EXPECT_EQ(second->text, buffer) << "no stale layout of the buffer's earlier content";
  EXPECT_EQ(*second, *unkeyed(12.0F, 400.0F));

  struct Case {
    const char* name;
    float size;
    float width;
  };
  for (const Case& c : {Case{"a larger size", 16.0F, 400.0F}, Case{"a narrower wrap", 12.0F, 90.0F}}) {
    SCOPED_TRACE(c.name);
    const auto other = keyed(second_key, c.size, c.width);
    EXPECT_NE(other, second);
    EXPECT_EQ(*other, *unkeyed(c.size, c.width));
  }
  EXPECT_EQ(*keyed(0, 12.0F, 400.0F), *second) << "no key: found by the text as any job is";
}

}  // namespace

}  // namespace text_test
