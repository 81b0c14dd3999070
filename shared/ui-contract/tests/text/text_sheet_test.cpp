// A sheet of text runs drawn headless and compared with a small golden image: Latin, Cyrillic,
// Greek, CJK, Georgian and Arabic text wrapped, clipped, limited to rows and truncated four ways at
// three widths, a right-to-left interface included. A second frame lays nothing out again.

#include <gtest/gtest.h>

#include <gui/fonts.hpp>
#include <gui/headless.hpp>
#include <gui/painter.hpp>
#include <gui/png.hpp>

#include <tovrin_ui_testing/harness.hpp>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "../style/style_support.hpp"
#include "text_support.hpp"
#include "tovrin_ui_contract/fonts/defaults.hpp"
#include "tovrin_ui_contract/fonts/fonts.hpp"
#include "tovrin_ui_contract/primitives/text/run.hpp"

namespace tovrin_ui_contract::primitives::text {
namespace text_sheet_test {
namespace {

namespace fs = std::filesystem;

// PAPER, INK and FRAME all end up in the compared pixels, so changing one by more than the
// tolerance in differing() calls for a new golden image.
constexpr gui::Color32 PAPER{250, 250, 247, 255};
constexpr gui::Color32 INK{30, 32, 36, 255};
constexpr gui::Color32 FRAME{200, 70, 70, 255};

// One run with its place on the sheet: the width is both the limit handed to layout and the width
// of the outline, and at is the top left corner of both text and outline.
struct Item {
  TextRun run;
  // Zero means that no outline is drawn; layout still receives the zero.
  float width;
  bool rtl_ui = false;
  gui::Pos2 at;
};

// The callers pass string literals, so the viewed text outlives the items, which are laid out
// again in the second frame. max_rows stays 0 except for the MAX_ROWS item.
TextRun run_of(std::string_view text, Overflow mode, std::uint8_t max_rows = 0) {
  TextRun run;
  run.spans.push_back(Span::of_static(text));
  run.overflow = mode;
  run.max_rows = max_rows;
  run.role = role::BODY;
  return run;
}

// Builds three columns of five truncated runs, then five single items below and beside them.
// Columns start at x = 12, 98 (12 + 70 + 16) and 244 (98 + 130 + 16); their rows sit at y = 12,
// 36, 60, 84 and 108, which keeps them above the items that start at y = 140.
std::vector<Item> sheet() {
  std::vector<Item> items;
  const std::string_view truncated[] = {"Hello wide world, Привет мир", "Ελληνικά κείμενα και λέξεις",
                                        "日本語のテキストを表示します", "/home/user/docs/ქართული ფაილი.txt"};
  const Overflow modes[] = {overflow::TRUNCATE_END, overflow::TRUNCATE_START, overflow::TRUNCATE_MIDDLE,
                                overflow::TRUNCATE_PATH};
  const float widths[] = {70.0F, 130.0F, 210.0F};
  float x = 12.0F;
  for (const float w : widths) {
    float y = 12.0F;
    // Text i is paired with mode i, so both arrays must keep at least as many entries as this
    // bound.
    for (std::size_t i = 0; i < 4; ++i) {
      items.push_back({run_of(truncated[i], modes[i]), w, false, {x, y}});
      y += 24.0F;
    }
    // Arabic cut in a left-to-right interface: the ellipsis keeps to the text's end.
    items.push_back({run_of("مرحبا بالعالم الكبير جدا", overflow::TRUNCATE_END), w, false, {x, y}});
    x += w + 16.0F;
  }
  items.push_back({run_of("A wrapped paragraph mixes scripts: Кириллица, Ελληνικά, 漢字とかな, ქართული and العربية "
                          "in one flow of text.",
                          overflow::WRAP),
                   250.0F, false, {12.0F, 140.0F}});
  items.push_back({run_of("Clipped without an ellipsis at all", overflow::CLIP), 150.0F, false, {12.0F, 250.0F}});
  items.push_back({run_of("Two rows at most: the rest of this longer text is elided with a mark at the end of the second row", overflow::MAX_ROWS, 2),
                   200.0F, false, {280.0F, 140.0F}});
  items.push_back({TextRun::with_role(run_of("straße caption caps", overflow::SINGLE_LINE), role::CAPTION_CAPS), 0.0F,
                   false, {280.0F, 200.0F}});
  // The one item laid out with rtl_ui set; the Arabic runs in the columns leave it false.
  items.push_back({run_of("واجهة من اليمين إلى اليسار تلتف على سطرين هنا", overflow::WRAP), 200.0F, true, {280.0F, 230.0F}});
  return items;
}

class Sheet {
 public:
  explicit Sheet(tovrin_ui_testing::Harness& h) : h_(h), items_(sheet()) {}

  // One frame: every item laid out and painted, its frame drawn for the width it had.
  std::vector<TextLayout> frame(gui::FullOutput* out) {
    std::vector<TextLayout> layouts;
    auto output = h_.frame([&](const gui::Context& ctx) {
      // Clearing inside the callback keeps one layout per item, in item order, even if the harness
      // calls it more than once for a frame.
      layouts.clear();
      const gui::Painter painter(ctx, gui::LayerId::background(), gui::Rect::everything());
      const auto facts = runtime::font_facts::stack_facts(ctx);
      for (const auto& item : items_) {
        const RunLook look{&style_support::palevo(), INK, facts, item.rtl_ui};
        auto laid = item.run.layout(ctx, look, item.width);
        if (item.width > 0.0F) {
          // The outline takes its height from the layout, so it shows how many rows the run got;
          // the minimum of 1 keeps it visible for a layout without height.
          const float h = std::max(laid.laid_out->rect.height(), 1.0F);
          painter.rect_stroke({item.at, {item.at.x + item.width, item.at.y + h}}, {}, gui::Stroke{1.0F, FRAME},
                              gui::StrokeKind::Outside);
        }
        // Painted after the outline so that text lies on top, and before the move below, which
        // gives laid away.
        painter.galley(item.at, laid.laid_out, INK);
        layouts.push_back(std::move(laid));
      }
    });
    if (out != nullptr) *out = std::move(output);
    return layouts;
  }

 private:
  tovrin_ui_testing::Harness& h_;
  std::vector<Item> items_;
};

// Lowest priority places the face behind those the proportional family already has. A file that
// cannot be opened arrives here as empty bytes, since bytes_of reports no error.
void add_face(const gui::Context& ctx, const std::string& name, std::string_view key) {
  gui::add_font(ctx, gui::FontInsert{name, text_support::data_of(text_support::font_file(key)),
                                     {{gui::FontFamily::proportional(), gui::FontPriority::Lowest}}});
}

// More than 3 steps in a channel on more than 0.1 % of the pixels is a real change.
std::size_t differing(const gui::ColorImage& a, const gui::ColorImage& b) {
  std::size_t n = 0;
  // Both images are indexed by the first one's pixel count, so the caller must have checked that
  // their sizes agree.
  for (std::size_t i = 0; i < a.pixels.size(); ++i) {
    const auto p = a.pixels[i];
    const auto q = b.pixels[i];
    // The largest channel difference decides, so a pixel counts once however many channels differ.
    // A channel of 250 against 247 passes; 250 against 246 counts.
    const int d = std::max({std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b), std::abs(p.a - q.a)});
    if (d > 3) ++n;
  }
  return n;
}

TEST(TextSheet, MultiScriptRunsMatchTheGoldenAndASecondFrameIsAllMemoHits) {
  auto surface = gui::headless::Surface::create(660, 300);
  ASSERT_TRUE(surface.has_value()) << surface.error();
  tovrin_ui_testing::Harness h;
  fonts::load_with(h.ctx(), fonts::defaults::deflated_default_definitions(), {});
  add_face(h.ctx(), "Noto Sans Arabic", "noto_arabic");
  add_face(h.ctx(), "Noto Sans CJK JP", "noto_cjk");
  add_face(h.ctx(), "Noto Sans Georgian", "noto_georgian");
  Sheet sheet(h);
  gui::FullOutput output;
  gui::ColorImage image;
  // The first frame fills the glyph atlas; the second draws from it.
  const auto first = sheet.frame(&output);
  // This image is overwritten below and never compared; the render matters for the glyph atlas
  // that the second one relies on.
  image = surface->render(output, PAPER);
  const auto second = sheet.frame(&output);
  image = surface->render(output, PAPER);

  // A memo hit hands out the stored layout, whose row runs are shared with the first frame's.
  ASSERT_EQ(first.size(), second.size());
  std::size_t hits = 0;
  // Compares addresses, not contents: an equal layout computed afresh would not count. Both
  // vectors are still alive, so a match cannot come from reused memory.
  for (std::size_t i = 0; i < first.size(); ++i) hits += &first[i].runs() == &second[i].runs() ? 1 : 0;
  EXPECT_EQ(hits, first.size());

  // Written before any comparison, so the drawn image is there to look at when the test fails.
  const fs::path actual = tovrin_test_support::test_path("binary_dir") / "text_sheet" / "text_runs.png";
  fs::create_directories(actual.parent_path());
  ASSERT_TRUE(gui::png::write_file(actual, image).has_value());
  const fs::path golden = tovrin_test_support::test_path("test_dir") / "tests/text/golden/text_runs.png";
  // Without a golden image the test writes one and still fails, so a new picture never passes
  // unseen on the run that made it; the next run compares against it.
  if (!fs::exists(golden)) {
    fs::create_directories(golden.parent_path());
    ASSERT_TRUE(gui::png::write_file(golden, image).has_value());
    FAIL() << "no golden image yet; wrote " << golden << ": look at it and commit it";
  }
  const auto expected = gui::png::read_file(golden);
  ASSERT_TRUE(expected.has_value()) << expected.error();
  // Must stay fatal, because differing() reads both pixel arrays up to the same index.
  ASSERT_EQ(expected->size, image.size);
  // The division rounds down: at 660 by 300 pixels, 198000 / 1000 lets 198 differing pixels pass
  // and fails at 199.
  EXPECT_LE(differing(*expected, image), image.pixels.size() / 1000) << "see " << actual;
}

}  // namespace
}  // namespace text_sheet_test
}  // namespace tovrin_ui_contract::primitives::text
