// A sheet of title rows and sections, light and dark, against its golden image; and a sheet of
// title rows by kind, tone, state and icon ink with a movable section, against another.

#include <gtest/gtest.h>

#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui/event.hpp>
#include <gui/headless.hpp>
#include <gui/png.hpp>
#include <gui/ui.hpp>

#include <algorithm>
#include <array>
#include <memory>
#include <utility>
#include <vector>

#include <tovrin_host/host.hpp>
#include <tovrin_ui_contract/fonts/defaults.hpp>
#include <tovrin_ui_contract/fonts/fonts.hpp>
#include <tovrin_ui_testing/harness.hpp>

#include "golden.hpp"
#include "tovrin_ui_panels/sections/section.hpp"

namespace sections_render_test {
namespace {

namespace sec = tovrin_ui_panels::sections::section;
namespace tr = tovrin_ui_panels::sections::title_row;
using tovrin_ui_contract::contract::BodyCx;
using tovrin_ui_contract::contract::props::Label;
using tovrin_ui_contract::contract::values::Bind;

// The size of one sheet. The light and dark sheets are stacked in the golden image, which is
// therefore 320 by 400.
constexpr int W = 320;
constexpr int H = 200;

// Draws the first golden's content: a collapsing section with Close and Menu actions, a fixed Caps
// section with an empty body, and a Faint row with a gate, a note and a detail. The gate binds to
// the caller's bool, which must outlive the pass. The width limit comes first, since the rows
// below are laid out inside it.
void sheet(gui::Ui& ui, bool& gate) {
  // The image's width, not the harness screen's.
  ui.set_max_rect({{0.0F, 0.0F}, {static_cast<float>(W) - 8.0F, static_cast<float>(H)}});
  (void)sec::Section(Label::text("Filters"))
      .collapsing(true)
      .with_actions({tr::TitleAction::Close, tr::TitleAction::Menu})
      .show(ui, [](gui::Ui& body, BodyCx&) { body.label("Serif, Sans"); });
  (void)sec::Section(Label::text("Sources")).collapsing(false).with_kind(tr::TitleKind::Caps).show(ui, [](gui::Ui&, BodyCx&) {});
  (void)tr::TitleRow(Label::text("Previews"))
      .with_lead(tr::lead::Gate{{Bind<bool>::value(gate)}})
      .with_note(Label::text("3 faces"))
      .with_detail(Label::text("12 MB"))
      .with_kind(tr::TitleKind::Faint)
      .show(ui);
}

// Renders the sheet in one appearance and returns the last pass's image. When no surface can be
// made it records a failure and returns an empty image, so a caller has to check the size before
// copying pixels.
gui::ColorImage render(bool dark) {
  auto surface = gui::headless::Surface::create(W, H);
  if (!surface) {
    ADD_FAILURE() << surface.error();
    return {};
  }
  // The shell description comes from the host but its OS is set to Linux, so whatever follows the
  // OS draws alike on every machine that compares against the golden.
  auto spec = tovrin_ui_testing::Harness::test_spec();
  spec.shell = tovrin_host::target::ShellInfo::of_host();
  spec.shell->os = tovrin_host::target::Os::Linux;
  tovrin_ui_testing::Harness h(spec);
  tovrin_ui_contract::fonts::load_with(h.ctx(), tovrin_ui_contract::fonts::defaults::deflated_default_definitions(), {});
  h.frame_input().root.comfortable = true;
  h.frame_input().root.mode = dark ? tovrin_ui_contract::runtime::env::root::Appearance::Dark : tovrin_ui_contract::runtime::env::root::Appearance::Light;
  bool gate = true;
  gui::ColorImage image;
  // Four passes, each 0.3 further on, let anything that settles over time come to rest. Each pass
  // overwrites the image, so only the fourth is compared.
  for (int i = 0; i < 4; ++i) {
    h.advance(0.3);
    const auto out = h.frame([&](const gui::Context& ctx) {
      gui::CentralPanel{}.with_frame(gui::Frame::none()).show(ctx, [&](gui::Ui& ui) { sheet(ui, gate); });
    });
    // The panel has no frame of its own, so this colour is what shows behind the rows, and it has
    // to follow the appearance.
    image = surface->render(out, dark ? gui::Color32{30, 30, 30, 255} : gui::Color32{255, 255, 255, 255});
  }
  return image;
}

TEST(SectionsRender, TitleRowsAndSectionsLightAndDark) {
  gui::ColorImage both = gui::ColorImage::filled(W, 2 * H, {255, 255, 255, 255});
  for (int d = 0; d < 2; ++d) {
    const gui::ColorImage part = render(d == 1);
    // Stops the test before the copy when rendering failed. Only the width is checked; the copy
    // below relies on the height being H as well.
    ASSERT_EQ(part.size[0], W);
    // Pixels lie row after row, so the dark sheet starts at 1 * 320 * 200 = 64000, right below the
    // light one. The cast comes first so that the product is computed in the iterator's difference
    // type.
    std::copy(part.pixels.begin(), part.pixels.end(), both.pixels.begin() + static_cast<std::ptrdiff_t>(d) * W * H);
  }
  (void)gui::png::write_file("/tmp/sections_sheet.png", both);
  golden::expect_matches_golden(both, "sections_sheet");
}

// One tall sheet, drawn in a single appearance. It must hold every row of kinds_sheet, including
// the last one, which the test hovers near y 532.
constexpr int KINDS_W = 320;
constexpr int KINDS_H = 600;

// Kinds 0 to 8, the tones, a movable section (its body below the band it leaves under its header),
// a disabled row, a mixed gate and the three icon inks, the last one hovered to show its grip.
void kinds_sheet(gui::Ui& ui, bool& gate) {
  ui.set_max_rect({{0.0F, 0.0F}, {static_cast<float>(KINDS_W) - 8.0F, static_cast<float>(KINDS_H)}});
  // A name's position is cast to TitleKind below, so the order here has to match the enumerators'
  // values; a name out of place would label the wrong kind in the golden.
  static constexpr std::array<const char*, 9> NAMES = {"0 Label", "1 Title", "2 Strong", "3 Heading", "4 Faint",
                                                       "5 Plain", "6 Muted", "7 Text", "8 Caps"};
  for (std::size_t k = 0; k < NAMES.size(); ++k) {
    (void)tr::TitleRow(Label::text(NAMES[k])).with_kind(static_cast<tr::TitleKind>(k)).show(ui);
  }
  for (const auto& [name, tone] : {std::pair{"Accent tone", tr::Tone::Accent}, std::pair{"Good tone", tr::Tone::Good},
                                   std::pair{"Bad tone", tr::Tone::Bad}}) {
    (void)tr::TitleRow(Label::text(name)).with_tone(tone).show(ui);
  }
  (void)sec::Section(Label::text("Movable")).reorderable().show(ui, [](gui::Ui& body, BodyCx&) { body.label("Its body"); });
  // The disabled row and the mixed row bind the same bool. No pass sends a click, so neither can
  // change what the other shows.
  ui.add_enabled_ui(false, [&](gui::Ui& off) {
    (void)tr::TitleRow(Label::text("Disabled")).with_lead(tr::lead::Gate{{Bind<bool>::value(gate)}}).show(off);
  });
  (void)tr::TitleRow(Label::text("Mixed gate")).with_lead(tr::lead::Gate{{Bind<bool>::value(gate)}}).with_gate_mixed().show(ui);
  // Builds a new spec on each call, so each ink row hands over its own.
  const auto icon = [] {
    return tovrin_ui_contract::primitives::icon::IconSpec{
        .source = tovrin_ui_contract::primitives::icon::IconSource{
            tovrin_ui_contract::primitives::icon::IconSource::Named{"close"}}};
  };
  // The "Accent ink" row has to stay last and at the same height: the test's pointer position is
  // fixed, and a row added above would move the hover off its grip.
  for (const auto& [name, ink] : {std::pair{"Normal ink", tr::IconInk::Normal}, std::pair{"On strong ink", tr::IconInk::OnStrong},
                                  std::pair{"Accent ink", tr::IconInk::Accent}}) {
    (void)tr::TitleRow(Label::text(name)).with_icon(icon()).with_icon_ink(ink).with_grip().show(ui);
  }
}

TEST(SectionsRender, TitleRowKindsTonesStatesInksAndAMovableSection) {
  auto surface = gui::headless::Surface::create(KINDS_W, KINDS_H);
  ASSERT_TRUE(surface) << surface.error();
  auto spec = tovrin_ui_testing::Harness::test_spec();
  spec.shell = tovrin_host::target::ShellInfo::of_host();
  spec.shell->os = tovrin_host::target::Os::Linux;
  tovrin_ui_testing::Harness h(spec);
  tovrin_ui_contract::fonts::load_with(h.ctx(), tovrin_ui_contract::fonts::defaults::deflated_default_definitions(), {});
  h.frame_input().root.comfortable = true;
  bool gate = true;
  gui::ColorImage image;
  // The pointer rests on the last ink row, whose grip shows only while hovered.
  std::vector<gui::Event> hover = {gui::event::PointerMoved{{150.0F, 532.0F}}};
  // The hover event goes into the first pass only. std::exchange leaves an empty list for the
  // other three, during which the pointer stays where it was put, so the image kept is one drawn
  // with the row hovered.
  for (int i = 0; i < 4; ++i) {
    h.advance(0.3);
    const auto out = h.frame(
        [&](const gui::Context& ctx) {
          gui::CentralPanel{}.with_frame(gui::Frame::none()).show(ctx, [&](gui::Ui& ui) { kinds_sheet(ui, gate); });
        },
        std::exchange(hover, {}));
    image = surface->render(out, gui::Color32{255, 255, 255, 255});
  }
  (void)gui::png::write_file("/tmp/title_row_kinds.png", image);
  golden::expect_matches_golden(image, "title_row_kinds");
}

}  // namespace
}  // namespace sections_render_test
