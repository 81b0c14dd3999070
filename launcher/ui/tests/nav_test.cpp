/*
 * Runs widgets::nav_icon inside look_harness frames and checks three results: the shapes it
 * paints, what it tells the accessibility tree, and its click response. The shape checks go
 * through painted(), which sorts one frame's shapes by kind and remembers their order. Pointer
 * input is given before the frame that is to see it, and the page has already run at least once
 * before any painted output is read.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include <gui/access_tree.hpp>
#include <gui/images.hpp>

#include "artwork/icons.hpp"
#include "look_harness.hpp"
#include "widgets/nav.hpp"

namespace nav_test {

namespace {

namespace widgets = palevo_launcher_ui::widgets;
namespace icons = palevo_launcher_ui::icons;
using palevo_launcher_ui::theme::Palette;
using palevo_launcher_ui::theme::ThemeChoice;

// What one nav icon painted, in order: the hover fill, the separator and the icon.
struct Painted {
  // Positions in the frame's shape list, so the lower of two is painted first. nullopt means that
  // nothing of that kind was painted.
  std::optional<std::size_t> fill_at;
  std::optional<std::size_t> separator_at;
  std::optional<std::size_t> icon_at;
  // Copies of the shapes, with meaning only where the matching position is set.
  gui::shape::Rect fill{};
  gui::shape::LineSegment separator{};
  gui::shape::Rect icon{};
};

// Tells the shapes apart by type: a Rect with a brush counts as the icon, a Rect without one as
// the hover fill, a LineSegment as the separator. If a kind occurs twice, the later shape replaces
// the earlier one.
Painted painted(const gui::FullOutput& out) {
  Painted p;
  const auto shapes = look_harness::Frames::page_shapes(out);
  for (std::size_t i = 0; i < shapes.size(); ++i) {
    if (const auto* r = std::get_if<gui::shape::Rect>(&shapes[i].v)) {
      if (r->brush) {
        p.icon_at = i;
        p.icon = *r;
      } else {
        p.fill_at = i;
        p.fill = *r;
      }
    } else if (const auto* l = std::get_if<gui::shape::LineSegment>(&shapes[i].v)) {
      p.separator_at = i;
      p.separator = *l;
    }
  }
  return p;
}

TEST(NavIcon, PaintsSeparatorOverTheHoverFillAndTheIconTintedByState) {
  for (const ThemeChoice choice : {ThemeChoice::Light, ThemeChoice::Dark}) {
    const Palette pal = choice == ThemeChoice::Dark ? Palette::DARK : Palette::LIGHT;
    // One cell is larger than the 18-point icon and one smaller, so an icon that followed the
    // cell's size would fail in both.
    for (const float size : {40.0F, 12.0F}) {
      look_harness::Frames f({200, 100}, std::nullopt, choice);
      gui::access::set_enabled(f.ctx, true);
      gui::Rect cell{};
      auto page = [&](gui::Ui& ui) { cell = widgets::nav_icon(ui, icons::SETTINGS_ICON, "Settings", size).rect(); };
      f.frame(page);
      EXPECT_EQ(cell.size(), (gui::Vec2{size, size}));
      const gui::Rect icon{cell.center() - gui::Vec2{9, 9}, cell.center() + gui::Vec2{9, 9}};

      const Painted idle = painted(f.frame(page));
      EXPECT_FALSE(idle.fill_at);
      ASSERT_TRUE(idle.separator_at && idle.icon_at);
      EXPECT_EQ(idle.separator.from, (gui::Pos2{cell.min.x + 0.5F, cell.min.y}));
      EXPECT_EQ(idle.separator.to, (gui::Pos2{cell.min.x + 0.5F, cell.max.y}));
      EXPECT_EQ(idle.separator.stroke, (gui::Stroke{1, pal.line}));
      EXPECT_EQ(idle.icon.rect, icon) << "18 × 18 around the centre, whatever the cell";
      EXPECT_EQ(idle.icon.fill, pal.ink_muted);

      // The pointer move gets a frame of its own; the colours are read from the one after it.
      f.hover(cell.center());
      f.frame(page);
      const auto out = f.frame(page);
      const Painted hot = painted(out);
      // An ASSERT, because the positions are dereferenced below.
      ASSERT_TRUE(hot.fill_at && hot.separator_at && hot.icon_at);
      EXPECT_EQ(hot.fill.rect, cell);
      EXPECT_EQ(hot.fill.fill, pal.solid);
      EXPECT_LT(*hot.fill_at, *hot.separator_at);
      EXPECT_LT(*hot.separator_at, *hot.icon_at);
      EXPECT_EQ(hot.icon.fill, pal.on_solid);
      EXPECT_EQ(out.platform_output.cursor_icon, gui::CursorIcon::PointingHand);
    }
  }
}

TEST(NavIcon, TheTooltipIsTheAccessibleNameAndAClickCounts) {
  look_harness::Frames f;
  gui::access::set_enabled(f.ctx, true);
  bool clicked = false;
  gui::Rect cell{};
  auto page = [&](gui::Ui& ui) {
    const gui::Response r = widgets::nav_icon(ui, icons::BELL_ICON, "Announcements", 34);
    cell = r.rect();
    // Kept once true, since the page runs again on later frames and a plain assignment would lose
    // the click.
    clicked = clicked || r.clicked();
  };
  f.frame(page);
  const auto out = f.frame(page);
  std::vector<std::string> buttons;
  for (const auto& [id, node] : out.platform_output.accessibility_update->nodes) {
    // A button without a label is collected as an empty string, so it would make the comparison
    // fail instead of going unnoticed.
    if (node.role == gui::access::Role::Button) buttons.push_back(node.label.value_or(""));
  }
  EXPECT_EQ(buttons, std::vector<std::string>{"Announcements"});
  // Hovered past the tooltip delay.
  gui::FullOutput hovered;
  for (int i = 0; i < 4; ++i) {
    f.hover(cell.center());
    hovered = f.frame(page);
  }
  std::vector<std::string> tips;
  for (const auto& layer : hovered.layers) {
    if (layer.layer.order != gui::Order::Tooltip) continue;
    for (const auto& s : layer.shapes) {
      if (const auto* t = std::get_if<gui::shape::Text>(&s.shape.v)) tips.push_back(t->galley->text);
    }
  }
  // The button list is known to hold one name, so this also demands that exactly one text is
  // painted on the tooltip layers.
  EXPECT_EQ(tips, buttons);
  f.click(cell.center());
  f.frame(page);
  EXPECT_TRUE(clicked);
}

TEST(NavIcon, AHostileIconIsRefusedAndLeavesTheButtonBlank) {
  // Entities that would expand to gigabytes: the SVG guard refuses them before anything is drawn.
  std::string bomb = "<?xml version=\"1.0\"?><!DOCTYPE svg [<!ENTITY a \"aaaaaaaaaa\">";
  char prev = 'a';
  // prev trails name by one letter, so each entity is ten references to the one before. a holds 10
  // characters, b 100, and j, nine steps after a, 10,000,000,000.
  for (char name = 'b'; name <= 'j'; ++name, ++prev) {
    bomb += fmt::format("<!ENTITY {} \"", name);
    for (int i = 0; i < 10; ++i) bomb += fmt::format("&{};", prev);
    bomb += "\">";
  }
  bomb += "]><svg xmlns=\"http://www.w3.org/2000/svg\" width=\"18\" height=\"18\"><text>&j;</text></svg>";
  look_harness::Frames f;
  gui::images::include_bytes(f.ctx, "bytes://hostile.svg", std::make_shared<const std::vector<std::uint8_t>>(bomb.begin(), bomb.end()));
  auto page = [&](gui::Ui& ui) { widgets::nav_icon(ui, "bytes://hostile.svg", "Settings", 34); };
  f.frame(page);
  const Painted p = painted(f.frame(page));
  // The separator shows that the button itself was still painted, so the absent icon isn't just an
  // empty frame.
  EXPECT_TRUE(p.separator_at);
  EXPECT_FALSE(p.icon_at);
}

}  // namespace

}  // namespace nav_test
