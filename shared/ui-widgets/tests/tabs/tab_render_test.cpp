// Tabs drawn headless and compared with one small golden sheet: the chosen and plain tabs of every
// mode, the closing mode's separators left to right and right to left, the overflow pill, the
// whole mode's underline, the high-contrast indicator, icons tinted and in their own colour, a count,
// the attention dot, a progress bar and a disabled tab.

#include <gtest/gtest.h>

#include <gui/headless.hpp>
#include <gui/output.hpp>

#include <tovrin_ui_contract/layout/facts.hpp>
#include <tovrin_ui_contract/runtime/theme/color.hpp>

#include "../display/display_fixture.hpp"
#include "golden.hpp"
#include "tovrin_ui_widgets/tabs/tab.hpp"

namespace tab_render_test {
namespace {

using namespace tovrin_ui_widgets::tabs::tab;
using display_fixture::Fixture;
using display_fixture::Setting;
using display_fixture::Size;
namespace color = tovrin_ui_contract::runtime::theme::color;
using tovrin_ui_contract::primitives::icon::IconSource;

// The sheet holds seven rows of three tabs at most. The last row starts at 8 + 6 * 36 = 224 and
// ends at 256, so 8 points stay free below it; three tabs of 108 with two gaps of 6 end at 344 of
// 360. Another row needs a larger H.
constexpr float W = 360.0F;
constexpr float H = 264.0F;
constexpr float ROW = 32.0F;

// With `colour` left empty the icon takes the tab's tint; a given colour is the icon's own. Row 5
// of the sheet draws both.
IconSpec named(std::string_view name, std::optional<gui::Color32> colour = std::nullopt) {
  return IconSpec{.colour = colour, .source = IconSource{IconSource::Named{std::string(name)}}};
}

Tab tab(std::string_view title, StripMode mode) { return Tab(CommonLabel::text(title)).mode(mode); }

// Shows tabs side by side on row `row`, each `width` wide.
void row_of(gui::Ui& ui, int row, float width, std::vector<Tab> tabs) {
  float x = 8.0F;
  // Rows are 36 points apart, the tab height plus a gap of 4, so row 2 starts at y = 80.
  const float y = 8.0F + static_cast<float>(row) * (ROW + 4.0F);
  std::uint64_t n = 0;
  for (Tab& t : tabs) {
    // The id comes from the row and the place in it, so it stays the same over the repeated
    // frames. It is unique while a row has at most 16 tabs: the third tab of row 2 gets 2 * 16 + 2
    // = 34.
    std::optional<Tab> slot(std::move(t).id(gui::Id::make("tab_render_test").with(static_cast<std::uint64_t>(row) * 16 + n++)));
    (void)tovrin_ui_contract::contract::show_leaf(
        slot, ui, tovrin_ui_contract::contract::Placement::at(gui::Rect{{x, y}, {x + width, y + ROW}}));
    x += width + 6.0F;
  }
}

std::shared_ptr<const tovrin_ui_contract::runtime::theme::tokens::UiTokens> high_contrast() {
  // A copy is changed, so the fixture's shared tokens stay as they are for the other rows.
  auto u = std::make_shared<tovrin_ui_contract::runtime::theme::tokens::UiTokens>(*display_fixture::tokens_of(Size::Comfortable));
  u->contrast = tovrin_theme::theme::Contrast::High;
  // XOR with a nonzero constant cannot give back the old key, so a style made for normal contrast
  // is not found for these tokens.
  u->key ^= 0x5A5A;  // styles are cached under the key
  return u;
}

void sheet(gui::Ui& ui) {
  row_of(ui, 0, 108, {tab("Fonts", StripMode::Closable).selected(true),
                      tab("Documents", StripMode::Closable).modified(true),
                      tab("Pictures", StripMode::Closable).count(CommonLabel::text("12"))});
  // `row_of` counts x from the left here too, so "Fonts" is still given the leftmost rectangle;
  // the direction shows in how each tab arranges its own pieces.
  display_fixture::in_setting(ui, {.rtl = true, .width = W, .scope = [](tovrin_ui_contract::runtime::env::Scoped& sc) {
                                     tovrin_ui_contract::layout::facts::set_right_to_left(sc, true);
                                   }},
                              [](gui::Ui& rtl) {
    row_of(rtl, 1, 108, {tab("Fonts", StripMode::Closable).selected(true), tab("Documents", StripMode::Closable)});
  });
  row_of(ui, 2, 108, {tab("Pill", StripMode::Overflow).look(TabLook::Pill).selected(true),
                      tab("Panel", StripMode::Overflow).selected(true),
                      tab("Squeezed title", StripMode::Overflow).closable(true)});
  row_of(ui, 3, 108, {tab("Browse", StripMode::Whole).selected(true), tab("Installed", StripMode::Whole),
                      tab("Fading", StripMode::WholeFading).selected(true)});
  // The contrast is changed through the inherited tokens of this nested setting, for one closing
  // and one whole tab, as the two modes mark the chosen tab differently.
  display_fixture::in_setting(ui, {.width = W, .scope = [](tovrin_ui_contract::runtime::env::Scoped& sc) {
                                     sc.inherited_mut().tokens = high_contrast();
                                   }},
                              [](gui::Ui& hc) {
                                row_of(hc, 4, 108, {tab("Contrast", StripMode::Closable).selected(true),
                                                    tab("Whole", StripMode::Whole).selected(true)});
                              });
  // The same named icon is drawn with and without a colour, so the two tabs differ in tint and not
  // in shape.
  row_of(ui, 5, 108, {tab("Tinted", StripMode::Overflow).icon(named("folder")).selected(true),
                      tab("Own", StripMode::Overflow).icon(named("folder", gui::Color32{200, 40, 40, 255})),
                      tab("Busy", StripMode::Overflow).attention(true).progress(0.6F)});
  display_fixture::in_setting(ui, {.disabled = true, .width = W}, [](gui::Ui& off) {
    row_of(off, 6, 108, {tab("Disabled", StripMode::Closable).count(CommonLabel::text("3"))});
  });
}

gui::ColorImage render() {
  // A surface that can't be made is recorded with ADD_FAILURE, as the fatal ASSERT macros need a
  // function returning void. The empty image then goes on to the comparison.
  auto surface = gui::headless::Surface::create(static_cast<std::uint32_t>(W), static_cast<std::uint32_t>(H));
  if (!surface) {
    ADD_FAILURE() << surface.error();
    return {};
  }
  Fixture f;
  const Setting s{.size = Size::Comfortable, .width = W};
  gui::ColorImage image;
  // Each pass overwrites `image`, so the third frame alone is compared; what a widget carries from
  // frame to frame has two passes to settle.
  for (int i = 0; i < 3; ++i) {
    const gui::FullOutput out = f.show(s, [&](gui::Ui& ui) {
      // A backdrop unlike every surface, so the tabs' own fills show.
      ui.painter().rect_filled({{0, 0}, {W, H}}, {}, gui::Color32{196, 204, 214, 255});
      sheet(ui);
    }, 1);
    // The opaque backdrop covers the whole sheet, so this clear colour shows only where the
    // backdrop was not drawn.
    image = surface->render(out, gui::Color32{255, 0, 255, 255});
  }
  return image;
}

}  // namespace

TEST(TabsRender, EveryModeChosenAndPlainWithItsMarks) { golden::expect_matches_golden(render(), "tabs_sheet"); }

}  // namespace tab_render_test
