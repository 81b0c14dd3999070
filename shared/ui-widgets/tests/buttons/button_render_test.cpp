// One rendering of push buttons, light above and dark below: every emphasis at rest, hovered and
// disabled; busy, tinted, stacked with an icon, with a detail line, and a right-to-left
// row with icons.

#include <gtest/gtest.h>

#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui/event.hpp>
#include <gui/headless.hpp>
#include <gui/ui.hpp>

#include <memory>
#include <string>

#include <tovrin_host/host.hpp>
#include <tovrin_theme/variant.hpp>

#include <tovrin_ui_contract/fonts/defaults.hpp>
#include <tovrin_ui_contract/fonts/fonts.hpp>
#include <tovrin_ui_contract/layout/facts.hpp>
#include <tovrin_ui_contract/runtime/env/env.hpp>
#include <tovrin_ui_contract/runtime/focus.hpp>
#include <tovrin_ui_contract/runtime/theme/color.hpp>
#include <tovrin_ui_testing/harness.hpp>

#include <tovrin_ui_widgets/buttons/button.hpp>

#include "golden.hpp"
#include "../sheet_harness.hpp"

namespace button_render_test {
namespace {

namespace bb = tovrin_ui_widgets::buttons::button;
using bb::Button;
using tovrin_theme::variant::Emphasis;
using tovrin_theme::variant::Tone;
using tovrin_theme::variant::Variant;
using tovrin_ui_contract::contract::props::Label;
using tovrin_ui_contract::primitives::icon::IconSpec;
using tovrin_ui_contract::runtime::env::Env;

// The size of one theme's half; the finished sheet is 560 by 600. Five columns end at 8 + 4 * 108
// + 100 = 540, which leaves a margin on the right.
constexpr std::uint32_t W = 560;
constexpr std::uint32_t H = 300;
constexpr float CELL_W = 100.0F;
constexpr float CELL_H = 28.0F;

IconSpec named(const char* name) {
  IconSpec s;
  s.source.v = tovrin_ui_contract::primitives::icon::source::Named{name};
  return s;
}

// The id depends on nothing but row and column, so a button keeps its identity from frame to
// frame, and a focus request can name it before it is drawn.
gui::Id cell_id(int row, int col) { return gui::Id::make("button_render_test").with(row).with(col); }
// Cells are 100 by 28 with gaps of 8. For example, cell(0, 1) runs from (116, 8) to (216, 36).
gui::Rect cell(int row, int col) {
  const float x = 8.0F + static_cast<float>(col) * (CELL_W + 8.0F);
  const float y = 8.0F + static_cast<float>(row) * (CELL_H + 8.0F);
  return {{x, y}, {x + CELL_W, y + CELL_H}};
}

// Places the buttons by fixed rectangles and not by layout, so a change in one button's size
// cannot shift its neighbours in the image.
void sheet(gui::Ui& ui) {
  const Env base = Env::of(ui);
  const auto& t = *base.inherited().tokens->tokens;
  // The background has to be painted first: shapes drawn later lie on top, and this one covers the
  // whole area.
  ui.painter().rect_filled(ui.max_rect(), {}, tovrin_ui_contract::runtime::theme::color::token(t, tovrin_ui_contract::runtime::theme::color::ColorToken::SurfacePanel));
  const Emphasis emphases[] = {Emphasis::Solid, Emphasis::Soft, Emphasis::Outline, Emphasis::Ghost, Emphasis::Filled};
  // Columns: rest, hovered (the pointer is on column 1), disabled, rest again.
  for (int row = 0; row < 5; ++row) {
    for (int col = 0; col < 4; ++col) {
      // A fresh copy for each cell, so disabling column 2 does not carry over into column 3 or the
      // next row.
      Env env = base;
      if (col == 2) env.local_mut().enabled = false;
      // The button is shown through `in`, the Ui given for the changed environment, and not
      // through the outer `ui`.
      Env::run_in(ui, env, [&](gui::Ui& in) {
        (void)Button(Label::text("Install"))
            .variant(Variant{Variant::Look{emphases[row], Tone::Accent}})
            .id(cell_id(row, col))
            .show_at(in, cell(row, col));
      });
    }
  }
  // Column 4: busy, tinted, stacked, detail; then a right-to-left row.
  (void)Button(Label::text("Saving")).busy(true).id(cell_id(0, 4)).show_at(ui, cell(0, 4));
  (void)Button(Label::text("Teal")).tint({0, 128, 128, 255}).id(cell_id(1, 4)).show_at(ui, cell(1, 4));
  (void)Button(Label::text("Half")).tint({200, 40, 40, 128}).id(cell_id(2, 4)).show_at(ui, cell(2, 4));
  // The stacked button needs room for its icon above the text, so it takes rows 3 and 4 of the
  // column: from y = 116 to 144 + 36 = 180.
  gui::Rect tall = cell(3, 4);
  tall.max.y += CELL_H + 8.0F;
  (void)Button(Label::text("Open folder")).icon(named("folder")).stacked(true).id(cell_id(3, 4)).show_at(ui, tall);
  // The row below the grid, at y = 5 * 36 + 8 = 188, is 40 high to hold a detail line. Its first
  // button spans two columns and the gap between them, from x = 8 to 216.
  gui::Rect wide{{8, 5 * (CELL_H + 8.0F) + 8.0F}, {8 + 2 * CELL_W + 8, 5 * (CELL_H + 8.0F) + 8.0F + 40}};
  (void)Button(Label::text("Update")).detail(Label::text("Two apps")).icon(named("check")).id(cell_id(5, 0)).show_at(ui, wide);
  // The direction is set on a copy, so the buttons drawn from `base` stay left to right.
  Env rtl = base;
  tovrin_ui_contract::layout::facts::set_right_to_left(rtl.local_mut(), true);
  Env::run_in(ui, rtl, [&](gui::Ui& in) {
    // The same rectangle moved right by 224, to x = 232 up to 440, which leaves 16 between the two
    // wide buttons.
    gui::Rect r = wide;
    r.min.x += 2 * CELL_W + 24;
    r.max.x += 2 * CELL_W + 24;
    (void)Button(Label::text("Next")).icon(named("check")).trailing_icon(named("folder")).align(tovrin_ui_contract::primitives::text::Align::Start)
        .detail(Label::text("Start side"))
        .id(cell_id(5, 1)).show_at(in, r);
  });
}

// Draws the sheet for several frames in one harness and returns the image of the last. If no
// surface can be made, it records a failure and returns an empty image.
gui::ColorImage render(bool dark) {
  auto surface = gui::headless::Surface::create(W, H);
  if (!surface) {
    // The ASSERT macros return without a value and cannot be used in a function that returns an
    // image. The failure is recorded here, and the caller's width check ends the test.
    ADD_FAILURE() << surface.error();
    return {};
  }
  // `held` owns the harness and has to outlive the reference taken from it.
  const auto held = sheet_harness::make(dark);
  tovrin_ui_testing::Harness& h = *held;
  gui::ColorImage image;
  // This is the point (166, 22).
  const gui::Pos2 hover = cell(0, 1).center();
  // The pointer is sent in every frame and the clock moves 0.05 s each time, so the image that is
  // kept shows the hover after earlier frames have already laid out the buttons.
  for (int i = 0; i < 4; ++i) {
    h.advance(0.05);
    // Built anew in each pass, because the frame call moves the vector away.
    std::vector<gui::Event> events{gui::event::PointerMoved{hover}};
    const auto out = h.frame(
        [&](const gui::Context& ctx) {
          gui::CentralPanel{}.show(ctx, [&](gui::Ui& ui) {
            sheet(ui);
          });
        },
        std::move(events));
    image = surface->render(out, gui::Color32{255, 255, 255, 255});
  }
  return image;
}

TEST(ButtonRender, VariantsStatesAndFacesLightAndDark) {
  gui::ColorImage both = gui::ColorImage::filled(W, 2 * H, {255, 255, 255, 255});
  for (int d = 0; d < 2; ++d) {
    const gui::ColorImage part = render(d == 1);
    // Rows are copied as one flat run of pixels, so the widths must agree. The check also stops a
    // failed render before a blank half reaches the golden comparison.
    ASSERT_EQ(part.size[0], W);
    // The dark half starts after the 560 * 300 = 168000 pixels of the light one.
    std::copy(part.pixels.begin(), part.pixels.end(), both.pixels.begin() + static_cast<std::ptrdiff_t>(d) * W * H);
  }
  (void)gui::png::write_file("/tmp/button_sheet.png", both);
  golden::expect_matches_golden(both, "button_sheet");
}

// A small sheet: every emphasis in the bevel theme, then in the flat default; each row holds
// the keyboard focus on its ghost button, its ring shown.
constexpr std::uint32_t SMALL_W = 560;
// One row of cells: 8 above, 28 for the button and 8 below.
constexpr std::uint32_t SMALL_H = 44;

// Works as render does, but for one row in the light theme, with the keyboard focus placed by
// request and no pointer.
gui::ColorImage render_row(bool bevel) {
  auto surface = gui::headless::Surface::create(SMALL_W, SMALL_H);
  if (!surface) {
    ADD_FAILURE() << surface.error();
    return {};
  }
  const auto held = sheet_harness::make(false);
  tovrin_ui_testing::Harness& h = *held;
  // Set before the first frame, so all three frames use the bevel theme; without it the harness
  // keeps its default.
  if (bevel) h.frame_input().root.theme_id = std::make_shared<const std::string>("tovrin.classic");
  const Emphasis emphases[] = {Emphasis::Solid, Emphasis::Soft, Emphasis::Outline, Emphasis::Ghost, Emphasis::Filled};
  gui::ColorImage image;
  for (int i = 0; i < 3; ++i) {
    h.advance(0.05);
    const auto out = h.frame([&](const gui::Context& ctx) {
      gui::CentralPanel{}.show(ctx, [&](gui::Ui& ui) {
        const auto& t = *Env::of(ui).inherited().tokens->tokens;
        ui.painter().rect_filled(ui.max_rect(), {}, tovrin_ui_contract::runtime::theme::color::token(t, tovrin_ui_contract::runtime::theme::color::ColorToken::SurfacePanel));
        // The request is made once. The frames after it show that the focus stays on the button,
        // and the last of them is the image kept.
        if (i == 0) {
          // Column 3 is the ghost in `emphases`. The id must match the one the loop below gives
          // that button, or the focus lands on nothing drawn here.
          tovrin_ui_contract::runtime::focus::request_now(ctx, tovrin_ui_contract::runtime::focus::policy::bare(cell_id(9, 3)));
        }
        // Repeated in each frame ahead of the buttons, so the ring is on in the frame that is
        // kept.
        tovrin_ui_contract::runtime::focus::set_visible(ctx, true);
        // Row 9 serves the ids alone and keeps them apart from the sheet's rows 0 to 5; the place
        // comes from cell(0, col).
        for (int col = 0; col < 5; ++col) {
          (void)Button(Label::text("Install"))
              .variant(Variant{Variant::Look{emphases[col], Tone::Accent}})
              .id(cell_id(9, col))
              .show_at(ui, cell(0, col));
        }
      });
    });
    image = surface->render(out, gui::Color32{255, 255, 255, 255});
  }
  return image;
}

TEST(ButtonRender, BevelThemeAndTheFocusedButton) {
  gui::ColorImage both = gui::ColorImage::filled(SMALL_W, 2 * SMALL_H, {255, 255, 255, 255});
  for (int b = 0; b < 2; ++b) {
    // Pass 0 is the bevel theme, so it forms the upper strip.
    const gui::ColorImage part = render_row(b == 0);
    ASSERT_EQ(part.size[0], SMALL_W);
    // The second strip starts at pixel 560 * 44 = 24640.
    std::copy(part.pixels.begin(), part.pixels.end(),
              both.pixels.begin() + static_cast<std::ptrdiff_t>(b) * SMALL_W * SMALL_H);
  }
  (void)gui::png::write_file("/tmp/button_bevel_focus.png", both);
  golden::expect_matches_golden(both, "button_bevel_focus");
}

}  // namespace
}  // namespace button_render_test
