// One rendering of the choice widgets, light above and dark below: labelled check boxes off, on,
// mixed, disabled and invalid, and a scrim box; radio groups with their checked,
// unchecked and disabled radios, a group in error, and right-to-left check boxes.

#include <gtest/gtest.h>

#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui/headless.hpp>
#include <gui/png.hpp>
#include <gui/ui.hpp>

#include <optional>
#include <string_view>

#include <tovrin_host/host.hpp>
#include <tovrin_ui_contract/fonts/defaults.hpp>
#include <tovrin_ui_contract/fonts/fonts.hpp>
#include <tovrin_ui_contract/widget_source.hpp>
#include <tovrin_ui_testing/harness.hpp>
#include <tovrin_ui_widgets/choice/check.hpp>
#include <tovrin_ui_widgets/choice/radio.hpp>

#include "golden.hpp"
#include "../sheet_harness.hpp"

namespace choice_render_test {
// Draws a sheet of choice widgets once light and once dark, stacks the two pictures and compares
// the result with a stored golden image. `render` sets up the surface and harness for one
// appearance and runs `sheet` for four frames; `sheet` places columns side by side and fills them
// through `column_of_boxes` and `group_of`. The bound values are function statics, so the widgets
// refer to storage that outlives a frame. No input events are passed, so the states come from
// those initial values, from disabled scopes and from checks that reject.
enum class Kind : std::uint8_t { Light, Dark, System };
}  // namespace choice_render_test

// A specialization has to be declared in a namespace enclosing the template and before the radio
// types are first instantiated, so the test's namespace is closed above and reopened below.
template <>
struct tovrin_ui_widgets::choice::radio::ValueName<choice_render_test::Kind> {
  static constexpr std::string_view NAME = "choice_render_test::Kind";
};
TOVRIN_UI_COMPONENT_SOURCE(tovrin_ui_widgets::choice::radio::Radio<choice_render_test::Kind>);
TOVRIN_UI_COMPONENT_SOURCE(tovrin_ui_widgets::choice::radio::RadioGroup<choice_render_test::Kind>);

namespace choice_render_test {
namespace {

namespace radio = tovrin_ui_widgets::choice::radio;
namespace values = tovrin_ui_contract::contract::values;
using tovrin_ui_contract::contract::props::Label;
using tovrin_ui_widgets::choice::check::Checkbox;

constexpr int W = 420;
constexpr int H = 230;

void column_of_boxes(gui::Ui& ui) {
  static bool off = false;
  static bool on = true;
  static values::Mixed<bool> mixed = std::nullopt;
  (void)Checkbox(values::Bind<bool>::value(off)).label(Label::text("Show hidden fonts")).show(ui);
  (void)Checkbox(values::Bind<bool>::value(on)).label(Label::text("Group by family")).show(ui);
  (void)Checkbox(values::Bind<bool>::mixed(mixed)).label(Label::text("Some selected")).show(ui);
  // Disabled comes from the enclosing scope; the box shares `on` with the one above, so it is
  // drawn checked.
  ui.add_enabled_ui(false, [&](gui::Ui& in) {
    (void)Checkbox(values::Bind<bool>::value(on)).label(Label::text("Disabled")).show(in);
  });
  values::Bind<bool> bad = values::Bind<bool>::value(on);
  // The check rejects both values, so the box is invalid although `on` itself is an ordinary true.
  // It must be attached before the binding is moved into the box.
  bad.check.fn = std::make_shared<const values::CheckFn<bool>>(values::CheckFn<bool>{
      [](const bool&) { return values::Validity<bool>{values::Validity<bool>::Rejected{}}; }, 1});
  (void)Checkbox(std::move(bad)).label(Label::text("Invalid")).show(ui);
  (void)Checkbox::showing(Checkbox::Shown::Checked, true).show(ui);
}

void group_of(gui::Ui& ui, Kind& bound, bool invalid) {
  values::Bind<Kind> bind = values::Bind<Kind>::value(bound);
  if (invalid) {
    bind.check.fn = std::make_shared<const values::CheckFn<Kind>>(values::CheckFn<Kind>{
        [](const Kind&) { return values::Validity<Kind>{values::Validity<Kind>::Rejected{}}; }, 2});
  }
  (void)radio::RadioGroup<Kind>(std::move(bind)).show(ui, [&](gui::Ui& in, auto&) {
    (void)radio::Radio<Kind>(Kind::Light, Label::text("Light")).show(in);
    (void)radio::Radio<Kind>(Kind::Dark, Label::text("Dark")).show(in);
    in.add_enabled_ui(false, [&](gui::Ui& off) { (void)radio::Radio<Kind>(Kind::System, Label::text("System")).show(off); });
  });
}

void sheet(gui::Ui& ui) {
  // Dark gives an enabled checked radio, System a disabled checked one because `group_of` disables
  // that radio, and Light is the choice in the group whose check rejects.
  static Kind a = Kind::Dark;
  static Kind b = Kind::System;
  static Kind c = Kind::Light;
  ui.horizontal([&](gui::Ui& row) {
    row.allocate_ui_with_layout({150, H - 10}, gui::Layout::top_down(), [&](gui::Ui& col) { column_of_boxes(col); });
    row.allocate_ui_with_layout({90, H - 10}, gui::Layout::top_down(), [&](gui::Ui& col) {
      group_of(col, a, false);
      group_of(col, b, false);
    });
    row.allocate_ui_with_layout({80, H - 10}, gui::Layout::top_down(), [&](gui::Ui& col) { group_of(col, c, true); });
    // Right to left: each box ends its row, its label before it.
    row.allocate_ui_with_layout({90, H - 10}, gui::Layout::top_down(gui::Align::Max), [&](gui::Ui& col) {
      static bool on = true;
      static bool off = false;
      (void)Checkbox(values::Bind<bool>::value(on)).label(Label::text("Fonts")).show(col);
      (void)Checkbox(values::Bind<bool>::value(off)).label(Label::text("Styles")).show(col);
    });
  });
}

gui::ColorImage render(bool dark) {
  auto surface = gui::headless::Surface::create(W, H);
  if (!surface) {
    // `ASSERT_*` needs a function returning void, so the failure is recorded without leaving and
    // the empty image is returned by hand.
    ADD_FAILURE() << surface.error();
    return {};
  }
  const auto held = sheet_harness::make(dark);
  tovrin_ui_testing::Harness& h = *held;
  gui::ColorImage image;
  // The clock moves 0.3 s before each frame, so the picture that is kept is the fourth, 1.2 s
  // after the start; the earlier ones are overwritten.
  for (int i = 0; i < 4; ++i) {
    h.advance(0.3);
    const auto out = h.frame(
        [&](const gui::Context& ctx) { gui::CentralPanel{}.with_frame(gui::Frame::none()).show(ctx, sheet); });
    image = surface->render(out, dark ? gui::Color32{30, 30, 30, 255} : gui::Color32{255, 255, 255, 255});
  }
  return image;
}

TEST(ChoiceRender, CheckBoxesAndRadiosLightAndDark) {
  gui::ColorImage both = gui::ColorImage::filled(W, 2 * H, {255, 255, 255, 255});
  for (int d = 0; d < 2; ++d) {
    const gui::ColorImage part = render(d == 1);
    ASSERT_EQ(part.size[0], W);
    // Rows of equal width lie one after another, so the dark half starts at pixel 1 * 420 * 230 =
    // 96600. The cast comes first to keep the product in the wider type.
    std::copy(part.pixels.begin(), part.pixels.end(), both.pixels.begin() + static_cast<std::ptrdiff_t>(d) * W * H);
  }
  (void)gui::png::write_file("/tmp/choice_sheet.png", both);
  golden::expect_matches_golden(both, "choice_sheet");
}

}  // namespace
}  // namespace choice_render_test
