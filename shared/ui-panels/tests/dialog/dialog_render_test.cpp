// A dialog over its backdrop, left to right and right to left, against its golden image.

#include <gtest/gtest.h>

#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui/headless.hpp>
#include <gui/png.hpp>
#include <gui/ui.hpp>

#include <algorithm>

#include <tovrin_host/host.hpp>
#include <tovrin_ui_contract/fonts/defaults.hpp>
#include <tovrin_ui_contract/fonts/fonts.hpp>
#include <tovrin_ui_contract/layout/facts.hpp>
#include <tovrin_ui_contract/runtime/env/env.hpp>
#include <tovrin_ui_testing/harness.hpp>

#include "golden.hpp"
#include <tovrin_ui_widgets/display/text.hpp>

#include "tovrin_ui_panels/dialog/modal.hpp"

namespace dialog_render_test {
namespace {

namespace md = tovrin_ui_panels::dialog::modal;
namespace ft = tovrin_ui_panels::sections::footer;
using tovrin_ui_contract::contract::BodyCx;
using tovrin_ui_contract::contract::props::Label;
using tovrin_ui_contract::runtime::env::Env;

// The harness's screen, and the band around the dialog centred in it that the image keeps.
constexpr int SCREEN_W = 800;
constexpr int SCREEN_H = 600;
// The band is centred in the 800 by 600 screen: 60 + 680 + 60 = 800 across and 220 + 160 + 220 =
// 600 down. A new screen size needs new offsets here.
constexpr int X0 = 60;
constexpr int W = 680;
constexpr int Y0 = 220;
constexpr int H = 160;

void sheet(gui::Ui& ui, bool rtl) {
  Env env = Env::of(ui);
  // The direction is set before run_in, so the label, the dialog and its body are all drawn under
  // it.
  tovrin_ui_contract::layout::facts::set_right_to_left(env.local_mut(), rtl);
  Env::run_in(ui, env, [&](gui::Ui& in) {
    in.label("The window under the dialog");
    md::Dialog d(Label::text("Remove family"));
    // "Remove" is the default button; both carry access letters.
    d.buttons = {ft::FooterButton(Label::text("Remove"), ft::FooterRole::Primary),
                 ft::FooterButton(Label::text("Cancel"), ft::FooterRole::Cancel)};
    d.buttons[0].mnemonic = U'r';
    d.buttons[1].mnemonic = U'c';
    d.error_notice = [](BodyCx&) -> std::optional<Label> { return Label::text("Two apps use it."); };
    (void)std::move(d).show(in, [](gui::Ui& body, BodyCx&) {
      (void)tovrin_ui_widgets::display::text::Text::of("Remove Inter from the shared store?").show(body);
    });
  });
}

// Draws the sheet in a fresh harness and returns the band cut out of the last frame. A surface
// that can't be created records a test failure and gives a default image.
gui::ColorImage render(bool rtl) {
  auto surface = gui::headless::Surface::create(SCREEN_W, SCREEN_H);
  if (!surface) {
    ADD_FAILURE() << surface.error();
    return {};
  }
  auto spec = tovrin_ui_testing::Harness::test_spec();
  spec.shell = tovrin_host::target::ShellInfo::of_host();
  // The shell is described as Linux whatever the host reports, so choices that depend on the
  // system stay the same for the golden image.
  spec.shell->os = tovrin_host::target::Os::Linux;
  tovrin_ui_testing::Harness h(spec);
  tovrin_ui_contract::fonts::load_with(h.ctx(), tovrin_ui_contract::fonts::defaults::deflated_default_definitions(), {});
  h.frame_input().root.comfortable = true;
  gui::ColorImage image;
  // Eight frames 0.3 s apart cover 2.4 s of harness time, which lets the dialog settle; each
  // render replaces the image, so the last one is kept.
  for (int i = 0; i < 8; ++i) {
    h.advance(0.3);
    const auto out = h.frame([&](const gui::Context& ctx) {
      gui::CentralPanel{}.with_frame(gui::Frame::none()).show(ctx, [&](gui::Ui& ui) { sheet(ui, rtl); });
    });
    image = surface->render(out, gui::Color32{255, 255, 255, 255});
  }
  gui::ColorImage band = gui::ColorImage::filled(W, H, {255, 255, 255, 255});
  // The copy below counts on rows of SCREEN_W pixels, so an image of another size gives the plain
  // white band instead of being read past its end.
  if (image.size[0] != static_cast<std::size_t>(SCREEN_W) || image.size[1] != static_cast<std::size_t>(SCREEN_H)) return band;
  for (int y = 0; y < H; ++y) {
    // Row 0 starts at pixel 220 * 800 + 60 = 176060 of the screen and goes to pixel 0 of the band;
    // row 1 starts 800 pixels later and goes to pixel 680.
    const auto from = image.pixels.begin() + static_cast<std::ptrdiff_t>(Y0 + y) * SCREEN_W + X0;
    std::copy(from, from + W, band.pixels.begin() + static_cast<std::ptrdiff_t>(y) * W);
  }
  return band;
}

TEST(DialogRender, ADialogLeftToRightAndRightToLeft) {
  gui::ColorImage both = gui::ColorImage::filled(W, 2 * H, {255, 255, 255, 255});
  for (int d = 0; d < 2; ++d) {
    const gui::ColorImage part = render(d == 1);
    ASSERT_EQ(part.size[0], W);
    // The bands are stacked, left to right above right to left: the second starts at 1 * 680 * 160
    // = 108800, halfway through the 680 by 320 image.
    std::copy(part.pixels.begin(), part.pixels.end(), both.pixels.begin() + static_cast<std::ptrdiff_t>(d) * W * H);
  }
  (void)gui::png::write_file("/tmp/dialog_sheet.png", both);
  golden::expect_matches_golden(both, "dialog_sheet");
}

}  // namespace
}  // namespace dialog_render_test
