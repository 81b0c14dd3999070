// One rendering of an open popup menu, light beside dark: check and radio marks, an icon, key
// caps, a heading, a detail line, a submenu chevron and a sample beside its whole label, with the
// highlight on one item.

#include <gtest/gtest.h>

#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui/event.hpp>
#include <gui/headless.hpp>
#include <gui/ui.hpp>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <tovrin_host/host.hpp>
#include <tovrin_ui_contract/contract/values.hpp>
#include <tovrin_ui_contract/fonts/defaults.hpp>
#include <tovrin_ui_contract/fonts/fonts.hpp>
#include <tovrin_ui_contract/layout/facts.hpp>
#include <tovrin_ui_contract/runtime/env/env.hpp>
#include <tovrin_ui_testing/harness.hpp>

#include "golden.hpp"
#include "../sheet_harness.hpp"
#include "display/divider.hpp"
#include "menu/item.hpp"
#include "tovrin_ui_widgets/menu/popup.hpp"

namespace menu_render_test {
namespace {

namespace popup = tovrin_ui_widgets::menu::popup;
namespace item = tovrin_ui_widgets::menu::item;
using popup::Label;

// The size of one panel. The golden picture holds three side by side and is therefore 960 by 300.
constexpr std::uint32_t W = 320;
constexpr std::uint32_t H = 300;

tovrin_ui_contract::primitives::icon::IconSpec named(const char* name) {
  tovrin_ui_contract::primitives::icon::IconSpec s;
  s.source.v = tovrin_ui_contract::primitives::icon::source::Named{name};
  return s;
}

// Returns new items at each call, because the scene moves them out while showing them. The order
// is part of the golden picture, and the pointer position in `render` depends on Copy being
// second.
std::vector<item::MenuItem> items() {
  std::vector<item::MenuItem> v;
  v.emplace_back(Label::text("Cut"));
  v.back().shortcut = item::MenuShortcut::of_text(Label::text("Ctrl+X"));
  v.emplace_back(Label::text("Copy"));
  v.back().icon = named("copy");
  v.back().shortcut = item::MenuShortcut::of_text(Label::text("Ctrl+C"));
  v.emplace_back(Label::text("Word Wrap"));
  v.back().checked = true;
  v.emplace_back(Label::text("View"));
  v.back().heading = true;
  v.emplace_back(Label::text("Small"));
  v.back().selected = true;
  v.emplace_back(Label::text("Large"));
  v.back().selected = false;
  v.emplace_back(Label::text("Details"));
  v.back().detail = Label::text("Sizes and dates");
  v.emplace_back(Label::text("Delete"));
  v.back().tint = item::Tint{200, 40, 40, 255};
  v.emplace_back(Label::text("Recent"));
  v.back().opens_submenu = true;
  // A sample three bands wide beside a label that must stay whole.
  v.emplace_back(Label::text("Double underline style"));
  v.back().sample_ratio = 3.0F;
  // The painter gets the rectangle set aside for the sample and draws a line through its middle, 2
  // units in from both sides.
  v.back().sample = std::make_shared<const item::SamplePainter>([](const gui::Painter& p, gui::Rect r) {
    const float y = r.center().y;
    p.line_segment(gui::Pos2{r.min.x + 2.0F, y}, gui::Pos2{r.max.x - 2.0F, y}, gui::Stroke{2.0F, gui::Color32{40, 90, 200, 255}});
  });
  return v;
}

// Shows the button first, since the menu is opened by its response. `open` belongs to the caller
// and lives across frames, which keeps the menu open. The final width check would fail if the
// layer stretched to the full 320 of the window.
void scene(gui::Ui& ui, bool& open) {
  const gui::Response b = ui.button("Edit");
  const auto shown = popup::Menu::make(Label::text("Edit"))
      .opened_by(b, popup::Trigger::Handle)
      .open(tovrin_ui_contract::contract::values::Bind<bool>::value(open))
      .show(ui, [&](gui::Ui& body, popup::BodyCx&) {
        // The salts run from 1 in the same order in each frame, so a row keeps the same one from
        // frame to frame.
        std::uint64_t salt = 1;
        for (item::MenuItem& m : items()) {
          std::optional<item::MenuItem> slot(std::move(m).salt(salt++));
          (void)tovrin_ui_contract::contract::show_leaf_in_flow(slot, body);
        }
      });
  // Narrow items: the layer is as wide as its widest row.
  EXPECT_LT(shown.response.rect().width(), 300.0F);
}

// Runs the scene for twelve frames and returns the picture of the last. With `rtl` set, the same
// scene is laid out right to left.
gui::ColorImage render(bool dark, bool rtl = false) {
  auto surface = gui::headless::Surface::create(W, H);
  if (!surface) {
    // A fatal assertion cannot be used in a function that returns a value, so the failure is
    // recorded and an empty image returned; the caller's size check then stops the test.
    ADD_FAILURE() << surface.error();
    return {};
  }
  const auto held = sheet_harness::make(dark);
  tovrin_ui_testing::Harness& h = *held;
  bool open = true;
  gui::ColorImage image;
  // The pointer rests on the second item ("Copy") once the menu stands.
  const gui::Pos2 hover{60.0F, 72.0F};
  for (int i = 0; i < 12; ++i) {
    h.advance(0.05);
    std::vector<gui::Event> events;
    // Frames 0 to 5 run without a pointer. From then on y alternates between 72 and 73, so each
    // frame brings a real movement that stays on the same item.
    if (i >= 6) events.push_back(gui::event::PointerMoved{{hover.x, hover.y + static_cast<float>(i % 2)}});
    const auto out = h.frame([&](const gui::Context& ctx) {
      gui::CentralPanel{}.show(ctx, [&](gui::Ui& ui) {
        tovrin_ui_contract::runtime::env::Env env = tovrin_ui_contract::runtime::env::Env::of(ui);
        // The reading direction is set in an environment of its own, and the scene runs inside it,
        // so the button and the menu both see it.
        tovrin_ui_contract::layout::facts::set_right_to_left(env.local_mut(), rtl);
        tovrin_ui_contract::runtime::env::Env::run_in(ui, env, [&](gui::Ui& in) { scene(in, open); });
      });
    }, std::move(events));
    // Each frame replaces the picture before it, and the last one is kept.
    image = surface->render(out, gui::Color32{255, 255, 255, 255});
  }
  return image;
}

TEST(MenuRender, PopupMenuLightDarkAndRightToLeft) {
  gui::ColorImage all = gui::ColorImage::filled(3 * W, H, {255, 255, 255, 255});
  // Panel 0 is light, panel 1 dark, and panel 2 light again but right to left.
  for (int d = 0; d < 3; ++d) {
    const gui::ColorImage part = render(d == 1, d == 2);
    // Stops before the copy below reads rows from an image that was not rendered.
    ASSERT_EQ(part.size[0], W);
    for (std::uint32_t y = 0; y < H; ++y) {
      // Copies one row of the panel into the wide picture. For y = 2 and d = 1 it reads from pixel
      // 640 and writes to 2 * 960 + 320 = 2240.
      std::copy_n(part.pixels.begin() + static_cast<std::ptrdiff_t>(y) * W, W,
                  all.pixels.begin() + static_cast<std::ptrdiff_t>(y) * 3 * W + static_cast<std::ptrdiff_t>(d) * W);
    }
  }
  (void)gui::png::write_file("/tmp/menu_popup.png", all);
  golden::expect_matches_golden(all, "menu_popup");
}

// A menu taller than its window keeps to it and shows its scroll strips; a heading and a divider
// part two groups. Left: at rest. Right: after the pointer rested on the forward strip.
TEST(MenuRender, ATallMenuWithAHeadingAndADividerShowsItsScrollStrips) {
  // The window is too low for twelve entries, which forces the menu to scroll.
  constexpr std::uint32_t SW = 180;
  constexpr std::uint32_t SH = 160;
  gui::ColorImage all = gui::ColorImage::filled(2 * SW, SH, {255, 255, 255, 255});
  std::vector<std::string> labels;  // a label holds a view of its text
  // The list is filled before the first item is made. Growing it later could move the strings that
  // the labels look at.
  for (int k = 1; k <= 12; ++k) labels.push_back(k == 3 ? "More" : "Command " + std::to_string(k));
  for (int d = 0; d < 2; ++d) {
    auto surface = gui::headless::Surface::create(SW, SH);
    ASSERT_TRUE(surface) << surface.error();
    const auto held = sheet_harness::make(false);
    tovrin_ui_testing::Harness& h = *held;
    // The harness must use the same size as the surface, or the menu would be fitted to another
    // window than the one drawn.
    h.screen_size() = {static_cast<float>(SW), static_cast<float>(SH)};
    bool open = true;
    // Written while a frame is shown and read in later ones to aim the pointer. The first use is
    // in frame 6, when the menu has long been placed.
    gui::Rect menu{};
    gui::ColorImage part;
    for (int i = 0; i < 16; ++i) {
      h.advance(0.05);
      std::vector<gui::Event> events;
      // In frames 6 to 8 the pointer rests 10 units above the menu's lower edge, on the forward
      // strip, and shifts by one unit so that each frame has a movement.
      if (d == 1 && i >= 6 && i < 9) events.push_back(gui::event::PointerMoved{{menu.center().x, menu.max.y - 10.0F + static_cast<float>(i % 2)}});
      // In frame 9 it leaves for the upper right corner, at (178, 2). The six frames left show the
      // menu without the pointer on the strip.
      if (d == 1 && i == 9) events.push_back(gui::event::PointerMoved{{SW - 2.0F, 2.0F}});
      const auto out = h.frame([&](const gui::Context& ctx) {
        gui::CentralPanel{}.show(ctx, [&](gui::Ui& ui) {
          const gui::Response b = ui.button("Edit");
          const auto shown = popup::Menu::make(Label::text("Edit"))
              .opened_by(b, popup::Trigger::Handle)
              .open(tovrin_ui_contract::contract::values::Bind<bool>::value(open))
              .show(ui, [&](gui::Ui& body, popup::BodyCx&) {
                for (std::uint64_t k = 1; k <= 12; ++k) {
                  item::MenuItem m(Label::text(labels[k - 1]));
                  // The third entry is the heading "More". The divider is added after the second,
                  // so it falls between "Command 2" and the heading.
                  m.heading = k == 3;
                  std::optional<item::MenuItem> slot(std::move(m).salt(k));
                  (void)tovrin_ui_contract::contract::show_leaf_in_flow(slot, body);
                  if (k == 2) {
                    std::optional<tovrin_ui_widgets::display::divider::Divider> line(
                        tovrin_ui_widgets::display::divider::Divider::horizontal());
                    (void)tovrin_ui_contract::contract::show_leaf_in_flow(line, body);
                  }
                }
              });
          menu = shown.response.rect();
        });
      }, std::move(events));
      part = surface->render(out, gui::Color32{255, 255, 255, 255});
    }
    // Half a unit of slack allows for rounding of the menu's edge.
    EXPECT_LE(menu.max.y, static_cast<float>(SH) + 0.5F) << "the menu keeps to its window";
    // Two panels this time: row y of panel d starts at y * 360 + d * 180.
    for (std::uint32_t y = 0; y < SH; ++y) {
      std::copy_n(part.pixels.begin() + static_cast<std::ptrdiff_t>(y) * SW, SW,
                  all.pixels.begin() + static_cast<std::ptrdiff_t>(y) * 2 * SW + static_cast<std::ptrdiff_t>(d) * SW);
    }
  }
  (void)gui::png::write_file("/tmp/menu_strips.png", all);
  golden::expect_matches_golden(all, "menu_strips");
}

// The open menu's accessibility tree: roles, names without their access markers, shortcut texts,
// checked and radio states, the heading and the submenu item.
TEST(MenuRender, TheOpenMenusTreeMatchesTheReviewedGolden) {
  const auto held = sheet_harness::make(false);
  tovrin_ui_testing::Harness& h = *held;
  // Must come before the frames, since the tree is read from what they report.
  h.set_accessibility(true);
  bool open = true;
  // No pointer events are sent, so the tree shows the menu without a hovered item.
  for (int i = 0; i < 6; ++i) {
    h.advance(0.05);
    (void)h.frame([&](const gui::Context& ctx) { gui::CentralPanel{}.show(ctx, [&](gui::Ui& ui) { scene(ui, open); }); });
  }
  // The added line break makes the compared text end with a newline.
  sheet_harness::expect_matches_text_golden(h.tree() + "\n", "menu_popup_access.json");
}

}  // namespace
}  // namespace menu_render_test
