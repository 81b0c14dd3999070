// On-demand fallback faces: the script classes, the characters collected from painted text, the
// bounded search through a source's files (real Debian fonts, and files that are damaged, empty,
// huge or not files at all), the regional face of the Noto CJK collection, and a Thai face found
// through fontconfig and installed by the fonts plug-in.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <tovrin_ui_testing/harness.hpp>

#include <gui/containers.hpp>
#include <gui/shape.hpp>
#include <gui/text.hpp>
#include <gui/ui.hpp>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tovrin_ui_contract/fonts/defaults.hpp"
#include "tovrin_ui_contract/fonts/fonts.hpp"
#include "fonts/on_demand.hpp"
#include "fonts/reader.hpp"
#include "tovrin_ui_contract/runtime/env/host.hpp"
#include "tovrin_ui_contract/runtime/toolkit/memory.hpp"
#include "fontconfig_source.hpp"
#include <tovrin_test_support/font_fixtures.hpp>
#include <tovrin_host_testing/held_jobs.hpp>
#include "text_support.hpp"

namespace tovrin_ui_contract::fonts::on_demand {
namespace on_demand_test {
namespace {

namespace toolkit_fonts = runtime::toolkit::fonts;
using runtime::toolkit::memory::Service;
using text_support::font_file;

const std::string TARGET = "tovrin_ui_contract::fonts::on_demand";

TEST(ScriptOf, TheTableAndItsTwoRefinements) {
  const struct {
    char32_t c;
    std::optional<std::string_view> script;
  } cases[] = {
      {0x001F, std::nullopt}, {U'A', "Latn"},       {0x0E01, "Thai"},       {0x3042, "Hira"},  {0x30A2, "Kana"},
      {0x4E00, "Hani"},       {0xAC00, "Hang"},     {0x2200, "Zmth"},       {0x2708, "Zsym"},  {0x23F0, "Zsye"},
      {0x1F000, "Zsym"},      {0x1F004, "Zsye"},    {0x1F600, "Zsye"},      {0x0800, std::nullopt},
      {0x3FFFF, "Hani"},      {0x40000, std::nullopt}, {0xFB06, "Latn"},    {0xFB07, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(script_of(c.c), c.script) << std::hex << static_cast<std::uint32_t>(c.c);
}

// Every script the base faces lack is searched, the table's and those it does not list (by their
// ISO 15924 codes): Syriac, Thaana and Mongolian draw boxes in the base faces as Cherokee, Ahom,
// Ol Chiki and Adlam do.
TEST(FaceScript, EveryScriptButTheBaseOnesEmojiSymbolsAndMathsIsSearched) {
  const struct {
    char32_t c;
    std::string_view script;
  } searched[] = {
      {0x3042, "Kana"}, {0x0E01, "Thai"}, {0x0915, "Deva"},  {0x0710, "Syrc"}, {0x0780, "Thaa"},
      {0x1820, "Mong"}, {0x13A0, "Cher"}, {0x11700, "Ahom"}, {0x1C5A, "Olck"}, {0x1E900, "Adlm"},
  };
  for (const auto& s : searched) EXPECT_EQ(face_script(s.c), s.script) << std::hex << static_cast<std::uint32_t>(s.c);
  // Latin, Greek and Cyrillic as the table classes them and as Unicode does past its ranges, emoji,
  // symbols, maths, a character common to scripts and one of none.
  for (char32_t c : {U'a', char32_t{0x03B1}, char32_t{0x0434}, char32_t{0x10780}, char32_t{0x1F600}, char32_t{0x2708},
                     char32_t{0x2200}, char32_t{0x001F}, char32_t{0x0F0000}, char32_t{0x0378}})
    EXPECT_EQ(face_script(c), std::nullopt) << std::hex << static_cast<std::uint32_t>(c);
}

gui::Shape text_shape(std::string text) {
  auto galley = std::make_shared<gui::Galley>();
  galley->text = std::move(text);
  gui::Shape s;
  s.v = gui::shape::Text{.galley = std::move(galley)};
  return s;
}

std::string utf8(char32_t c) {
  std::string out;
  if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  }
  out += static_cast<char>(0x80 | (c & 0x3F));
  return out;
}

TEST(MissingChar, DistinctSearchableCharactersOfTextsInListsUpTo255) {
  OnDemandFonts record;
  std::string devanagari;
  for (char32_t c = 0x0900; c < 0x0900 + 300; ++c) devanagari += utf8(c);  // into Bengali past 0x97F
  gui::Shape list;
  list.v = gui::shape::List{{text_shape("plain ASCII only, long enough for the block scan to run twice over it ....."),
                             text_shape("é ก ก ア"), text_shape(devanagari)}};
  std::vector<char32_t> got;
  missing_char::collect(list, got, record);
  ASSERT_EQ(got.size(), 255U);
  EXPECT_EQ(got[0], 0x0E01);
  EXPECT_EQ(got[1], 0x30A2);
  EXPECT_EQ(got[2], 0x0900);

  // An exhausted script is no longer collected.
  record.set_reads("Thai", 6);
  got.clear();
  missing_char::collect(text_shape("ก ア"), got, record);
  EXPECT_EQ(got, std::vector<char32_t>{0x30A2});
}

// A source over a fixed list of files that takes whatever face maps the character.
class ListedSource final : public FallbackFaceSource {
 public:
  explicit ListedSource(std::vector<std::string> files) : files_(std::move(files)) {}
  std::vector<std::string> files_for(std::string_view script, char32_t /*c*/, std::uint8_t han) override {
    asked.emplace_back(std::string(script), han);
    return files_;
  }
  std::optional<std::uint32_t> face_covering(std::span<const std::uint8_t> bytes, char32_t c) override {
    const auto face = reader::Face::open(bytes, 0);
    if (!face) return std::nullopt;
    std::optional<std::uint32_t> found;
    for (std::uint32_t i = 0; i < face->face_count(); ++i) {
      const auto f = reader::Face::open(bytes, i);
      if (f && f->covers(c)) {
        found = i;
        if (!pick_last) break;
      }
    }
    return found;
  }
  bool preparing() override { return preparing_now; }
  void when_ready(std::function<void()> ready) override { callbacks.push_back(std::move(ready)); }

  bool preparing_now = false;
  // Answers with the last face of a collection that covers the character.
  bool pick_last = false;
  std::vector<std::pair<std::string, std::uint8_t>> asked;
  std::vector<std::function<void()>> callbacks;

 private:
  std::vector<std::string> files_;
};

OnDemandFonts record_over(std::shared_ptr<FallbackFaceSource> source, std::uint8_t han = NO_HAN_REGION) {
  OnDemandFonts r;
  r.source = std::move(source);
  r.han = han;
  return r;
}

TEST(NextFace, AScriptNoFileCoversIsReadThreeTimesThenExhausted) {
  tovrin_ui_testing::LogCapture log;
  gui::Context ctx;
  auto source = std::make_shared<ListedSource>(
      std::vector<std::string>{font_file("dejavu"), font_file("face_inter_regular"), font_file("noto_emoji")});
  auto r = record_over(source);
  EXPECT_FALSE(r.next_face(ctx, 0x0E01, "Thai"));
  EXPECT_EQ(r.reads_of("Thai"), 6U);
  const auto lines = log.lines(TARGET);
  ASSERT_EQ(lines.size(), 1U);
  EXPECT_EQ(lines[0].message, "UI font fallback: no installed font covers Thai");
  EXPECT_EQ(lines[0].level, tovrin_log::Level::Info);
  std::vector<char32_t> got;
  missing_char::collect(text_shape("ก"), got, r);
  EXPECT_TRUE(got.empty());
  // An exhausted script reads nothing more.
  EXPECT_FALSE(r.next_face(ctx, 0x0E01, "Thai"));
  EXPECT_EQ(r.reads_of("Thai"), 6U);
}

TEST(NextFace, DamagedEmptyHugeAndMissingFilesAreSkipped) {
  tovrin_test_support::TempDir dir;
  const auto thai = text_support::bytes_of(font_file("noto_thai"));
  const auto truncated = dir.write("truncated.ttf", std::string_view(reinterpret_cast<const char*>(thai.data()), thai.size() / 3));
  const auto junk = dir.write("junk.ttf", "not a font at all, long enough for a header");
  const auto empty = dir.write("empty.ttf", "");
  const auto huge = dir / "huge.ttf";
  {
    std::ofstream out(huge, std::ios::binary);
    out.write(reinterpret_cast<const char*>(thai.data()), 64);
  }
  std::filesystem::resize_file(huge, MAX_FILE_SIZE + 1);  // sparse: costs no disk
  const auto fifo = dir / "fifo.ttf";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  auto source = std::make_shared<ListedSource>(std::vector<std::string>{
      (dir / "missing.ttf").string(), dir.path().string(), fifo.string(), empty.string(), huge.string(),
      junk.string(), truncated.string(), font_file("noto_thai").string()});
  gui::Context ctx;
  auto r = record_over(source);
  const auto found = r.next_face(ctx, 0x0E01, "Thai");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->first, "on-demand-0");
  // Only the junk, the truncated file and the good one were read.
  EXPECT_EQ(r.reads_of("Thai"), 3U);
  ASSERT_EQ(r.registered.size(), 1U);
  EXPECT_EQ(r.registered[0].path, font_file("noto_thai").string());
}

// Six files that say they draw Thai, each a face whose open would cost FreeType seconds (256 Font
// DICTs naming one Private DICT of 1 MiB), listed before a face that draws it: each is measured and
// skipped unopened, takes none of the script's six reads, and is not read again; the Thai face is
// found. Counted as reads, the six used them up and Thai stayed boxes.
TEST(NextFace, FilesWhoseFacesCostSecondsToOpenAreSkippedUnopenedAndTakeNoRead) {
  tovrin_ui_testing::LogCapture log;
  tovrin_test_support::TempDir dir;
  ASSERT_TRUE(tovrin_test_support::write_fixture_fonts(dir.path(), "--shared-private"));
  std::vector<std::string> files;
  for (int i = 1; i <= 6; ++i) {
    files.push_back((dir / ("costly-" + std::to_string(i) + ".otf")).string());
    std::filesystem::copy_file(dir / "shared-private.otf", files.back());
  }
  const std::vector<std::string> costly = files;
  files.push_back(font_file("noto_thai").string());
  gui::Context ctx;
  auto r = record_over(std::make_shared<ListedSource>(files));
  const auto found = r.next_face(ctx, 0x0E01, "Thai");
  ASSERT_TRUE(found);
  ASSERT_EQ(r.registered.size(), 1U);
  EXPECT_EQ(r.registered[0].path, font_file("noto_thai").string());
  EXPECT_EQ(r.reads_of("Thai"), 1U);
  EXPECT_EQ(r.refused, costly);
  std::vector<std::string> skipped;
  for (const auto& line : log.lines(TARGET)) {
    if (line.message.starts_with("UI font fallback: skipped ")) skipped.push_back(line.message);
  }
  ASSERT_EQ(skipped.size(), 6U);
  EXPECT_EQ(skipped[0], "UI font fallback: skipped " + costly[0] +
                            " unopened for Thai: opening its faces would cost past the budget");

  // Another Thai letter the face lacks searches the list again: the six are passed over unread.
  (void)log.take();
  EXPECT_FALSE(r.next_face(ctx, 0x0E5C, "Thai"));
  for (const auto& line : log.lines(TARGET))
    EXPECT_FALSE(line.message.starts_with("UI font fallback: skipped ")) << line.message;
  EXPECT_EQ(r.refused, costly);
}

TEST(NextFace, FacesAreNamedInOrderAndAFileIsRegisteredOnce) {
  tovrin_ui_testing::LogCapture log;
  gui::Context ctx;
  auto source = std::make_shared<ListedSource>(std::vector<std::string>{font_file("noto_thai"), font_file("noto_cjk")});
  auto r = record_over(source);
  ASSERT_TRUE(r.next_face(ctx, 0x0E01, "Thai"));
  const auto second = r.next_face(ctx, 0x4E00, "Hani");
  ASSERT_TRUE(second);
  EXPECT_EQ(second->first, "on-demand-1");
  EXPECT_EQ(r.registered[1].path, font_file("noto_cjk").string());
  const auto lines = log.lines(TARGET);
  ASSERT_EQ(lines.size(), 2U);
  EXPECT_EQ(lines[0].message, "UI font fallback: registered " + font_file("noto_thai").string() +
                                  " (face 0) for Thai as on-demand-0");
}

std::string family_of(const gui::FontData& d) {
  return reader::Face::open(d.bytes->span(), d.index)->family_name().value_or("");
}

TEST(NextFace, KanaTakesTheJapaneseFaceOfACollection) {
  gui::Context ctx;
  auto source = std::make_shared<ListedSource>(std::vector<std::string>{font_file("noto_cjk")});
  source->pick_last = true;
  // The default region is Chinese; kana are Japanese whatever it is.
  auto r = record_over(source, 0);
  const auto found = r.next_face(ctx, 0x3042, "Kana");
  ASSERT_TRUE(found);
  EXPECT_EQ(family_of(found->second), "Noto Sans CJK JP");
  ASSERT_EQ(source->asked.size(), 1U);
  EXPECT_EQ(source->asked[0], (std::pair<std::string, std::uint8_t>{"Kana", 0}));

  auto han = record_over(source, 4);
  const auto korean = han.next_face(ctx, 0x4E00, "Hani");
  ASSERT_TRUE(korean);
  EXPECT_EQ(family_of(korean->second), "Noto Sans CJK KR");
  // Without a region the source's face stays.
  auto none = record_over(source);
  const auto any = none.next_face(ctx, 0x4E00, "Hani");
  ASSERT_TRUE(any);
  EXPECT_EQ(family_of(any->second), "Noto Sans Mono CJK HK");
}

TEST(NextFace, ReadsWhileTheSourceIsPreparingDoNotCount) {
  tovrin_ui_testing::LogCapture log;
  gui::Context ctx;
  auto source = std::make_shared<ListedSource>(std::vector<std::string>{font_file("dejavu")});
  source->preparing_now = true;
  auto r = record_over(source);
  EXPECT_FALSE(r.next_face(ctx, 0x4E00, "Hani"));
  EXPECT_FALSE(r.next_face(ctx, 0x4E00, "Hani"));
  EXPECT_EQ(r.reads_of("Hani"), 0U);
  EXPECT_TRUE(r.waiting);
  EXPECT_EQ(source->callbacks.size(), 1U);
  EXPECT_TRUE(log.lines(TARGET).empty());
  // The readiness callback only wakes the context, and outlives it harmlessly.
  int wakes = 0;
  ctx.set_request_repaint_callback([&](const gui::RepaintRequest&) { ++wakes; });
  source->callbacks[0]();
  EXPECT_GT(wakes, 0);
  source->preparing_now = false;
  EXPECT_FALSE(r.next_face(ctx, 0x4E00, "Hani"));
  EXPECT_FALSE(r.waiting);
  EXPECT_EQ(r.reads_of("Hani"), 6U);
}

TEST(OnDemandFonts, AThaiFaceFromFontconfigIsRegisteredAndDrawnAfterTheFirstFrames) {
  tovrin_ui_testing::Harness h;
  const auto jobs = std::make_shared<tovrin_host_testing::HeldJobs>();
  runtime::env::install_jobs(h.ctx(), jobs);
  load_with(h.ctx(), defaults::deflated_default_definitions(), {});
  OnDemandFonts::install(record_over(std::make_shared<fontconfig_source::FontconfigSource>("Thai", "th"), 0), h.ctx());
  auto frame = [&] {
    h.frame([](const gui::Context& ctx) { gui::CentralPanel{}.show(ctx, [](gui::Ui& ui) { ui.label("ภาษาไทย"); }); });
  };
  // A frame that starts the search, which reads off the frame, then the one that takes its face.
  auto searched = [&] {
    frame();
    EXPECT_FALSE(toolkit_fonts::has_font_data(h.ctx(), "on-demand-0"));
    jobs->run_all();
    frame();
  };
  const auto proportional = gui::FontFamily::proportional();
  EXPECT_FALSE(toolkit_fonts::has_glyph(h.ctx(), proportional, 0x0E20));
  frame();  // fresh: only wakes
  EXPECT_FALSE(toolkit_fonts::has_font_data(h.ctx(), "on-demand-0"));
  searched();
  ASSERT_TRUE(toolkit_fonts::has_font_data(h.ctx(), "on-demand-0"));
  EXPECT_TRUE(toolkit_fonts::has_glyph(h.ctx(), proportional, 0x0E20));
  EXPECT_TRUE(toolkit_fonts::has_glyph(h.ctx(), gui::FontFamily::monospace(), 0x0E20));
  EXPECT_TRUE(toolkit_fonts::has_glyph(h.ctx(), gui::FontFamily::named("semibold"), 0x0E20));
  // At the back of each family.
  EXPECT_EQ(toolkit_fonts::definitions(h.ctx()).families.at(proportional).back(), "on-demand-0");
  const auto lines = h.logs(TARGET);
  ASSERT_FALSE(lines.empty());
  EXPECT_TRUE(lines[0].starts_with("UI font fallback: registered "));
  EXPECT_TRUE(lines[0].ends_with(" for Thai as on-demand-0"));
  EXPECT_NE(lines[0].find("/noto/"), std::string::npos) << lines[0];

  // Covered now: later frames add nothing.
  frame();
  frame();
  EXPECT_FALSE(toolkit_fonts::has_font_data(h.ctx(), "on-demand-1"));
  auto record = Service<Loader>::run(h.ctx(), [](Loader& l) noexcept { return l.record; });
  ASSERT_TRUE(record);
  EXPECT_EQ(record->registered.size(), 1U);

  // New definitions replace the faces: the record forgets what it added, and finds it again.
  load_with(h.ctx(), defaults::deflated_default_definitions(), {});
  frame();
  record = Service<Loader>::run(h.ctx(), [](Loader& l) noexcept { return l.record; });
  ASSERT_TRUE(record);
  EXPECT_TRUE(record->registered.empty());
  searched();
  EXPECT_TRUE(toolkit_fonts::has_font_data(h.ctx(), "on-demand-0"));
}

}  // namespace
}  // namespace on_demand_test
}  // namespace tovrin_ui_contract::fonts::on_demand
