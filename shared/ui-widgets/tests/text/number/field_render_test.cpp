// The number field's looks, light and dark: a unit after the number, the percent look, the
// stepper, one and two chevrons and a derived text, left to right and right to left.

#include <gtest/gtest.h>

#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui/headless.hpp>
#include <gui/png.hpp>
#include <gui/ui.hpp>

#include <algorithm>
#include <optional>

#include <tovrin_ui_contract/layout/facts.hpp>
#include <tovrin_ui_contract/runtime/env/units.hpp>
#include <tovrin_ui_testing/harness.hpp>

#include <tovrin_ui_widgets/text/number/field.hpp>

#include "golden.hpp"
#include "../../display/display_fixture.hpp"
#include "../../sheet_harness.hpp"

namespace number_field_render_test {
namespace {

namespace nf = tovrin_ui_widgets::text::number;
namespace units = tovrin_ui_contract::runtime::env::units;
using Bind = tovrin_ui_contract::contract::values::Bind<std::optional<double>>;
using EnvLabel = tovrin_ui_contract::runtime::env::label::Label;
using tovrin_ui_contract::contract::props::Label;

// The size in pixels of one of the four cells. Seven rows of height 24, stepped by 30 from 8, end
// at 8 + 6 * 30 + 24 = 212, so an eighth row would need a larger H.
constexpr int W = 200;
constexpr int H = 224;

// Lays out seven fields from top to bottom. The values are static, so they outlive the call and
// stay the same through all frames and renders. The first field and the derived one are bound to
// the same mm and differ only in their settings.
void sheet(gui::Ui& ui) {
  static std::optional<double> mm = 12.5;
  static std::optional<double> share = 40.0;
  static std::optional<double> count = 3.0;
  static std::optional<double> size = 18.0;
  static std::optional<double> weight = 400.0;
  static std::optional<double> none{};
  const gui::Rect area = ui.max_rect();
  const float x = area.min.x + 10.0F;
  float y = area.min.y + 8.0F;
  // Takes the field by value, shows it at the current y and then moves y down one row, so the
  // order of the calls is the order on the sheet. The number i must differ for each field, as it
  // is what sets their ids apart.
  const auto next = [&](nf::NumberField f, int i) {
    (void)std::move(f).id(gui::Id::make("number_field_render").with(i)).show_at(ui, gui::Rect::from_min_size({x, y}, {180, 24}));
    y += 30.0F;
  };
  nf::NumberField unit(Label::text("Width"), Bind::value(mm));
  unit.unit = units::MILLIMETRES;
  unit.unit_label = EnvLabel::text("mm");
  next(std::move(unit), 0);
  nf::NumberField percent(Label::text("Share"), Bind::value(share));
  percent.percent = true;
  percent.unit = units::PERCENT;
  next(std::move(percent), 1);
  nf::NumberField stepper(Label::text("Count"), Bind::value(count));
  stepper.shows_stepper = true;
  next(std::move(stepper), 2);
  nf::NumberField one(Label::text("Size"), Bind::value(size));
  // A slider range alone, against presets together with a slider range in the next field: this is
  // the difference between the one-chevron and the two-chevron look.
  one.slider = nf::popups::SliderRange{6.0, 72.0, {}};
  next(std::move(one), 3);
  nf::NumberField two(Label::text("Weight"), Bind::value(weight));
  two.presets = std::vector<nf::popups::PresetEntry>{nf::popups::PresetEntry::item({EnvLabel::text("Bold"), 700.0})};
  two.slider = nf::popups::SliderRange{100.0, 900.0, {}};
  next(std::move(two), 4);
  nf::NumberField derived(Label::text("Leading"), Bind::value(mm));
  derived.shows_derived_text = true;
  derived.unit_label = EnvLabel::text("pt");
  next(std::move(derived), 5);
  // Bound to an optional without a value, so this row shows the automatic state and no number.
  nf::NumberField automatic(Label::text("Auto"), Bind::value(none));
  automatic.automatic = true;
  next(std::move(automatic), 6);
}

// Draws one cell in one direction and returns its last frame. If no surface can be made it records
// a failure and returns a default image, which the caller must not copy from.
gui::ColorImage render(bool dark, bool rtl) {
  auto surface = gui::headless::Surface::create(W, H);
  if (!surface) {
    ADD_FAILURE() << surface.error();
    return {};
  }
  const auto held = sheet_harness::make(dark);
  tovrin_ui_testing::Harness& h = *held;
  gui::ColorImage image;
  // Every frame passes through the surface, since text atlas updates arrive with the frame that
  // first needs them; only the last image is returned.
  for (int i = 0; i < 4; ++i) {
    h.advance(0.3);
    const auto out = h.frame([&](const gui::Context& ctx) {
      gui::CentralPanel{}.with_frame(gui::Frame::none()).show(ctx, [&](gui::Ui& ui) {
        if (!rtl) {
          sheet(ui);
          return;
        }
        // Right to left is set twice, as the option of the setting and as a layout fact in its
        // scope. The sheet function is the same in both directions and reads its origin from the
        // ui it is given, so it needs no branch of its own.
        display_fixture::in_setting(ui, {.rtl = true, .width = W, .scope = [](tovrin_ui_contract::runtime::env::Scoped& sc) {
                                           tovrin_ui_contract::layout::facts::set_right_to_left(sc, true);
                                         }},
                                    sheet);
      });
    });
    image = surface->render(out, dark ? gui::Color32{30, 30, 30, 255} : gui::Color32{255, 255, 255, 255});
  }
  return image;
}

TEST(NumberFieldRender, UnitPercentStepperChevronsAndDerivedTextLightAndDarkBothDirections) {
  gui::ColorImage all = gui::ColorImage::filled(2 * W, 2 * H, {255, 255, 255, 255});
  for (int d = 0; d < 2; ++d) {
    for (int r = 0; r < 2; ++r) {
      // The row of the sheet follows the theme and the column the direction: r = 0 is left to
      // right on the left, r = 1 right to left on the right.
      const gui::ColorImage part = render(d == 1, r == 1);
      ASSERT_EQ(part.size[0], static_cast<std::size_t>(W));
      for (int row = 0; row < H; ++row) {
        // The sheet is 2 * W = 400 pixels wide, so row 5 of the dark right-to-left cell starts at
        // (224 + 5) * 400 + 200 = 91800.
        std::copy_n(part.pixels.begin() + static_cast<std::ptrdiff_t>(row) * W, W,
                    all.pixels.begin() + static_cast<std::ptrdiff_t>(d * H + row) * 2 * W + r * W);
      }
    }
  }
  (void)gui::png::write_file("/tmp/number_field_sheet.png", all);
  golden::expect_matches_golden(all, "number_field_sheet");
}

}  // namespace
}  // namespace number_field_render_test
