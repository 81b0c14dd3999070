// Resize grips of a frameless window: the direction rule, the cursors, and presses handed to the
// window system instead of the widgets below the bands.

#include <gtest/gtest.h>

#include <set>

#include "gui/grips.hpp"
#include "gui/widgets.hpp"
#include "widgets_harness.hpp"

namespace grips_test {

namespace {

using D = gui::ResizeDirection;
using widgets_test::Frames;
using widgets_test::rect;

TEST(GuiGrips, DirectionsAlongTheEdgesAndCorners) {
  const gui::Rect window = rect(0, 0, 800, 600);
  struct Case {
    gui::Pos2 at;
    std::optional<D> want;
  };
  const Case cases[] = {
      {{3, 10}, D::NorthWest},    // near the left edge, within a corner's reach of the top
      {{3, 20}, D::West},
      {{10, 3}, D::NorthWest},
      {{20, 3}, D::North},
      {{400, 0}, D::North},
      {{790, 2}, D::NorthEast},
      {{797, 14}, D::NorthEast},
      {{797, 300}, D::East},
      {{797, 590}, D::SouthEast},
      {{790, 597}, D::SouthEast},
      {{400, 597}, D::South},
      {{10, 597}, D::SouthWest},
      {{2, 590}, D::SouthWest},
      {{2, 300}, D::West},
      {{0, 0}, D::NorthWest},     // the border itself belongs to the window
      {{800, 600}, D::SouthEast},
      {{5, 300}, std::nullopt},   // the band is five points deep
      {{400, 300}, std::nullopt},
      {{-1, 300}, std::nullopt},  // outside the window
      {{400, 601}, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(gui::grips::direction_at(window, c.at), c.want) << c.at.x << "," << c.at.y;
  }
  // Other bands, and a window not at the origin.
  EXPECT_EQ(gui::grips::direction_at(rect(100, 50, 400, 300), {108, 340}, {.edge = 10, .corner = 20}), D::SouthWest);
  EXPECT_EQ(gui::grips::direction_at(rect(100, 50, 400, 300), {108, 200}, {.edge = 10, .corner = 20}), D::West);
  // A window lower than two bands: top and bottom bands overlap, the top one wins and the corners
  // still win over both.
  EXPECT_EQ(gui::grips::direction_at(rect(0, 0, 300, 6), {150, 3}), D::North);
  EXPECT_EQ(gui::grips::direction_at(rect(0, 0, 300, 6), {295, 3}), D::NorthEast);
}

TEST(GuiGrips, EachDirectionHasItsOwnCursor) {
  std::set<gui::CursorIcon> seen;
  for (D d : {D::North, D::South, D::East, D::West, D::NorthEast, D::SouthEast, D::NorthWest, D::SouthWest}) {
    seen.insert(gui::grips::cursor_of(d));
  }
  EXPECT_EQ(seen.size(), 8U);
  EXPECT_EQ(gui::grips::cursor_of(D::SouthEast), gui::CursorIcon::ResizeSouthEast);
  EXPECT_EQ(gui::grips::cursor_of(D::North), gui::CursorIcon::ResizeNorth);
}

std::vector<gui::ViewportCommand> commands_of(const gui::FullOutput& out) {
  auto it = out.viewport_output.find(gui::ViewportId::ROOT);
  return it == out.viewport_output.end() ? std::vector<gui::ViewportCommand>{} : it->second.commands;
}

std::vector<gui::Event> press_at(gui::Pos2 p) {
  return {gui::event::PointerMoved{p}, gui::event::PointerButton{p, gui::PointerButton::Primary, true, {}}};
}

TEST(GuiGrips, APressOnABandResizesTheWindowAndNeverReachesTheWidgetBelow) {
  Frames f(rect(0, 0, 400, 300));
  int clicked = 0;
  std::optional<D> hovered;
  const auto page = [&](gui::Ui& ui) {
    // A button in the window's top-left corner, as a header's first control would sit.
    if (ui.button("Menu").clicked()) ++clicked;
    hovered = gui::grips::show(ui.ctx());
  };
  f.frame(page);
  f.frame(page);

  auto out = f.frame(page, {gui::event::PointerMoved{{398, 150}}});
  EXPECT_EQ(hovered, D::East);
  EXPECT_EQ(out.platform_output.cursor_icon, gui::CursorIcon::ResizeEast);
  EXPECT_TRUE(commands_of(out).empty()) << "hovering hands nothing over";

  out = f.frame(page, press_at({2, 2}));
  EXPECT_EQ(out.platform_output.cursor_icon, gui::CursorIcon::ResizeNorthWest);
  const auto commands = commands_of(out);
  ASSERT_EQ(commands.size(), 1U);
  EXPECT_EQ(commands[0], gui::ViewportCommand(gui::viewport_command::BeginResize{D::NorthWest}));
  f.frame(page, {gui::event::PointerButton{{2, 2}, gui::PointerButton::Primary, false, {}}});
  EXPECT_EQ(clicked, 0) << "the band lies over the button";

  // Inside the band's reach the button works as ever.
  f.frame(page, Frames::click_at({20, 10}));
  EXPECT_EQ(clicked, 1);
  out = f.frame(page, {gui::event::PointerMoved{{20, 10}}});
  EXPECT_EQ(hovered, std::nullopt);
  EXPECT_NE(out.platform_output.cursor_icon, gui::CursorIcon::ResizeNorthWest);
}

TEST(GuiGrips, AMaximisedOrFullScreenWindowHasNoGrips) {
  for (const bool fullscreen : {false, true}) {
    gui::Context ctx;
    gui::set_fonts(ctx, widgets_test::test_fonts());
    std::optional<D> hovered = D::North;
    gui::FullOutput out;
    for (int i = 0; i < 3; ++i) {
      gui::RawInput in;
      in.time = i * 0.25;
      in.screen_rect = rect(0, 0, 400, 300);
      auto& info = in.viewports[gui::ViewportId::ROOT];
      (fullscreen ? info.fullscreen : info.maximized) = true;
      if (i == 2) in.events = press_at({398, 298});
      out = ctx.run(std::move(in), [&](const gui::Context& c) { hovered = gui::grips::show(c); });
    }
    EXPECT_EQ(hovered, std::nullopt);
    EXPECT_EQ(out.platform_output.cursor_icon, gui::CursorIcon::Default);
    EXPECT_TRUE(commands_of(out).empty());
  }
}

}  // namespace

}  // namespace grips_test
