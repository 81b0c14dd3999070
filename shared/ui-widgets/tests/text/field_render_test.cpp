// One rendering of text fields: comfortable on the left, compact on the right, light above and
// dark below; in each a plain field with its placeholder, a search field holding text (its
// magnifier and clear button), a field with a chevron, and a field of two rows.

#include <gtest/gtest.h>

#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui/headless.hpp>
#include <gui/png.hpp>
#include <gui/ui.hpp>

#include <algorithm>
#include <string>

#include <tovrin_ui_testing/harness.hpp>
#include <tovrin_ui_widgets/text/text_field.hpp>

#include "golden.hpp"
#include "../sheet_harness.hpp"

namespace field_render_test {
namespace {

namespace tf = tovrin_ui_widgets::text::text_field;
namespace values = tovrin_ui_contract::contract::values;
using tf::TextField;
using tovrin_ui_contract::contract::props::Label;
using L = tovrin_ui_contract::runtime::env::label::Label;

// The size in pixels of one of the four cells. The widths and offsets in sheet are fitted to it:
// the last field starts at 106 and is 54 high, so it ends at 160 and leaves a margin of 10 below.
constexpr int W = 240;
constexpr int H = 170;

// Draws the four fields at fixed offsets, 32 apart, so a field that grows moves none of the
// others. The bound strings are static, so they outlive the call and every frame of all four
// renders shows the same values.
void sheet(gui::Ui& ui) {
  static std::string empty;
  static std::string query = "Garamond";
  static std::string picked = "Regular";
  static std::string notes = "A sample of two rows that wraps onto the second one";
  const gui::Rect area = ui.max_rect();
  const float x = area.min.x + 10.0F;
  const float w = static_cast<float>(W) - 20.0F;
  TextField plain("Name", values::Bind<std::string>::value(empty));
  plain.options.placeholder = L::text("Family name");
  (void)std::move(plain).show_at(ui, gui::Rect::from_min_size({x, area.min.y + 10.0F}, {w, 24}));
  (void)TextField::search(Label::text("Find"), values::Bind<std::string>::value(query))
      .show_at(ui, gui::Rect::from_min_size({x, area.min.y + 42.0F}, {w, 24}));
  TextField chevron("Style", values::Bind<std::string>::value(picked));
  chevron.chevron = true;
  (void)std::move(chevron).show_at(ui, gui::Rect::from_min_size({x, area.min.y + 74.0F}, {w, 24}));
  TextField rows("Notes", values::Bind<std::string>::value(notes));
  rows.options.rows = 2;
  (void)std::move(rows).show_at(ui, gui::Rect::from_min_size({x, area.min.y + 106.0F}, {w, 54}));
}

// Draws one cell and returns its last frame. When no surface can be made it records a failure and
// returns a default image, so the caller has to check the size before it copies pixels.
gui::ColorImage render(bool dark, bool compact) {
  auto surface = gui::headless::Surface::create(W, H);
  if (!surface) {
    ADD_FAILURE() << surface.error();
    return {};
  }
  const auto held = sheet_harness::make(dark);
  tovrin_ui_testing::Harness& h = *held;
  // Set before the first frame, so that all the frames are laid out in the same size set.
  h.frame_input().root.comfortable = !compact;
  gui::ColorImage image;
  // Four frames, 1.2 seconds of harness time in all, let the layout settle. Each one is rendered,
  // although only the last image is kept, because the surface must receive the text atlas updates
  // that come with earlier frames.
  for (int i = 0; i < 4; ++i) {
    h.advance(0.3);
    const auto out = h.frame(
        [&](const gui::Context& ctx) { gui::CentralPanel{}.with_frame(gui::Frame::none()).show(ctx, sheet); });
    image = surface->render(out, dark ? gui::Color32{30, 30, 30, 255} : gui::Color32{255, 255, 255, 255});
  }
  return image;
}

TEST(TextFieldRender, PlainSearchChevronAndTwoRowsInBothSizeSetsLightAndDark) {
  gui::ColorImage all = gui::ColorImage::filled(2 * W, 2 * H, {255, 255, 255, 255});
  for (int d = 0; d < 2; ++d) {
    for (int c = 0; c < 2; ++c) {
      const gui::ColorImage part = render(d == 1, c == 1);
      // Stops the test before the copy below would read a row from an image of another width. The
      // height is not compared here.
      ASSERT_EQ(part.size[0], static_cast<std::size_t>(W));
      for (int y = 0; y < H; ++y) {
        // Copies one row of the cell into the sheet, whose rows are 2 * W = 480 pixels long. For
        // the dark compact cell (d = 1, c = 1) row 0 lands at 170 * 480 + 240 = 81840.
        std::copy_n(part.pixels.begin() + static_cast<std::ptrdiff_t>(y) * W, W,
                    all.pixels.begin() + static_cast<std::ptrdiff_t>(d * H + y) * 2 * W + c * W);
      }
    }
  }
  (void)gui::png::write_file("/tmp/text_field_sheet.png", all);
  golden::expect_matches_golden(all, "text_field_sheet");
}

}  // namespace
}  // namespace field_render_test
