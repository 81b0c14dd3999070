// One rendering of notices, light above and dark below: the five kinds in tones Info and Bad, an
// empty view with a byline, a banner right to left, and a count of hidden lines in Arabic digits.

#include <gtest/gtest.h>

#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui/fonts.hpp>
#include <gui/headless.hpp>
#include <gui/ui.hpp>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <tovrin_test_support/test_support.hpp>

#include <tovrin_i18n/format.hpp>
#include <tovrin_i18n/region.hpp>

#include <tovrin_ui_contract/layout/facts.hpp>
#include <tovrin_ui_contract/runtime/theme/color.hpp>

#include "golden.hpp"
#include "../sheet_harness.hpp"
#include "notice_fixture.hpp"

namespace notice_render_test {
namespace {

using namespace notice_fixture;
using nn::NoticeAction;

// Size of one half of the sheet in pixels. The rectangles in sheet() are fixed numbers that must
// fit inside it: the right column ends at x 552 and the lowest notice at y 384, so 560 by 390
// leaves 8 pixels at the side and 6 below.
constexpr std::uint32_t W = 560;
constexpr std::uint32_t H = 390;

NoticeAction act(std::string label) { return NoticeAction{text(std::move(label)), std::nullopt, false}; }
// Each notice on the sheet takes its own number, 0 to 6 so far; a new one needs a number not yet
// used, so that no two share an id.
gui::Id id(int n) { return gui::Id::make("notice_render_test").with(n); }

// Lays out two columns by hand, x 8 to 272 and x 288 to 552. The base environment is read once and
// is the starting point for the two variants at the end.
void sheet(gui::Ui& ui) {
  const Env base = Env::of(ui);
  const auto& t = *base.inherited().tokens->tokens;
  ui.painter().rect_filled(ui.max_rect(), {}, tovrin_ui_contract::runtime::theme::color::token(t, tovrin_ui_contract::runtime::theme::color::ColorToken::SurfacePanel));

  Notice plain(Tone::Info, "Fonts were updated");
  plain.actions = {act("Show")};
  plain.dismissible = true;
  (void)std::move(plain).id(id(0)).show_at(ui, {{8, 8}, {272, 32}});

  Notice banner(Tone::Bad, "Two fonts could not be installed");
  banner.kind = NoticeKind::Banner;
  banner.title = text("Install failed");
  banner.lines = {text("Alpha Sans"), text("Beta Serif")};
  banner.actions = {act("Retry"), act("Details")};
  (void)std::move(banner).id(id(1)).show_at(ui, {{8, 40}, {272, 170}});

  Notice toast(Tone::Info, "Copied to the clipboard");
  toast.kind = NoticeKind::Toast;
  toast.actions = {act("Undo")};
  (void)std::move(toast).id(id(2)).show_at(ui, {{8, 180}, {272, 250}});

  Notice inverse(Tone::Bad, "Connection lost");
  inverse.kind = NoticeKind::InverseToast;
  inverse.dismissible = true;
  (void)std::move(inverse).id(id(3)).show_at(ui, {{8, 260}, {272, 320}});

  Notice empty(Tone::Info, "Add a folder to see its fonts here.");
  empty.kind = NoticeKind::Empty;
  empty.title = text("No fonts");
  empty.byline = text("yet");
  empty.actions = {act("Add folder")};
  (void)std::move(empty).id(id(4)).show_at(ui, {{288, 8}, {552, 150}});

  // A copy of base carries the direction, and run_in applies it to the closure alone. The Arabic
  // notice below copies base again, so it is not mirrored as well.
  Env rtl = base;
  tovrin_ui_contract::layout::facts::set_right_to_left(rtl.local_mut(), true);
  Env::run_in(ui, rtl, [&](gui::Ui& in) {
    Notice mirrored(Tone::Info, "An update is ready");
    mirrored.kind = NoticeKind::Banner;
    mirrored.actions = {act("Restart")};
    mirrored.dismissible = true;
    (void)std::move(mirrored).id(id(5)).show_at(in, {{288, 160}, {552, 210}});
  });

  Env arabic = base;
  // Just the format is replaced. The region decides the digits of the count, while the notice's
  // own text stays English.
  arabic.local_mut().inherited_mut().format =
      std::make_shared<const tovrin_i18n::format::Format>(tovrin_i18n::region::Region::from_tag("ar-EG"));
  Env::run_in(ui, arabic, [&](gui::Ui& in) {
    Notice counted(Tone::Warn, "Some files were skipped");
    // Twenty lines cannot fit in a rectangle 166 pixels high (384 - 218), which would leave about
    // 8 pixels a line, so some are hidden and the notice has to count them.
    for (int i = 0; i < 20; ++i) counted.lines.push_back(text("skipped-" + std::to_string(i) + ".otf"));
    (void)std::move(counted).id(id(6)).show_at(in, {{288, 218}, {552, 384}});
  });
}

// The default faces have no Arabic-Indic digits: without a face that does, the count is tofu.
void add_arabic_face(const gui::Context& ctx) {
  std::ifstream in(tovrin_test_support::test_path("noto_arabic"), std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A fatal assertion leaves just this function. render() carries on without the face, but the
  // test is already marked as failed.
  ASSERT_FALSE(bytes.empty());
  // Lowest priority puts this face behind the default ones, so Latin text keeps its usual look and
  // the face serves the glyphs they lack.
  gui::add_font(ctx, gui::FontInsert{"Noto Sans Arabic", gui::FontData::from_owned(std::move(bytes)),
                                     {{gui::FontFamily::proportional(), gui::FontPriority::Lowest}}});
}

gui::ColorImage render(bool dark) {
  auto surface = gui::headless::Surface::create(W, H);
  if (!surface) {
    // ASSERT macros cannot be used in a function that returns a value, so the failure is recorded
    // by hand and a default image goes back to the test, which checks the width before it copies.
    ADD_FAILURE() << surface.error();
    return {};
  }
  const auto held = sheet_harness::make(dark);
  add_arabic_face(held->ctx());
  gui::ColorImage image;
  // The same context draws three frames, 0.05 seconds apart, and each overwrites the image, so
  // what is compared is the third frame, with state carried over from the first two.
  for (int i = 0; i < 3; ++i) {
    held->advance(0.05);
    const auto out = held->frame([&](const gui::Context& ctx) { gui::CentralPanel{}.show(ctx, sheet); });
    image = surface->render(out, gui::Color32{255, 255, 255, 255});
  }
  return image;
}

TEST(NoticeRender, KindsTonesTheEmptyViewRightToLeftAndArabicDigitsLightAndDark) {
  gui::ColorImage both = gui::ColorImage::filled(W, 2 * H, {255, 255, 255, 255});
  for (int d = 0; d < 2; ++d) {
    const gui::ColorImage part = render(d == 1);
    ASSERT_EQ(part.size[0], W);
    // Both images are W pixels wide, so a half is one unbroken run of pixels and can be copied
    // whole. The dark half starts at 1 * 560 * 390 = 218400, right after the light one.
    std::copy(part.pixels.begin(), part.pixels.end(), both.pixels.begin() + static_cast<std::ptrdiff_t>(d) * W * H);
  }
  (void)gui::png::write_file("/tmp/notice_sheet.png", both);
  golden::expect_matches_golden(both, "notice_sheet");
}

}  // namespace
}  // namespace notice_render_test
