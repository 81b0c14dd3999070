/*
 * Runs small headless frames of a window header and checks its three buttons from outside: the
 * commands a frame sends, the accessibility nodes it publishes and the shapes it paints. The
 * window state reported to the harness decides how wide the resize band is and what the middle
 * button does. Input queued on the harness takes effect in the next frame, so the tests draw once
 * to lay the buttons out, queue a click, key or action, then read the result of a later frame.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <gui/access_tree.hpp>
#include <gui/containers.hpp>

#include "look_harness.hpp"
#include "widgets/window.hpp"

namespace window_test {

namespace {

namespace widgets = palevo_launcher_ui::widgets;
using palevo_launcher_ui::theme::Palette;
using palevo_launcher_ui::theme::ThemeChoice;
using widgets::WindowButton;

constexpr float HEADER = 48;
// With cells 46 points wide, the width of 480 puts Minimize at 342 to 388, the middle button at
// 388 to 434 and Close at 434 to 480; the positions in the tests below follow from this.
constexpr gui::Vec2 SCREEN{480, 300};

// The group at the right end of a 48-point header along the window's top edge: Close ends at the
// window's right edge.
void header(gui::Ui& ui) {
  ui.allocate_ui_with_layout({SCREEN.x, HEADER}, gui::Layout::right_to_left(gui::Align::Center),
                             [](gui::Ui& row) { widgets::window_buttons(row, HEADER); });
}

std::vector<gui::ViewportCommand> commands(const gui::FullOutput& out) {
  auto it = out.viewport_output.find(gui::ViewportId::ROOT);
  // A frame without output for the root window counts as one that sent nothing.
  return it == out.viewport_output.end() ? std::vector<gui::ViewportCommand>{} : it->second.commands;
}

// A field left unset means the window system has not said, which the tests keep apart from a
// reported false.
std::optional<gui::ViewportInfo> reported(std::optional<bool> maximized, std::optional<bool> fullscreen = std::nullopt) {
  gui::ViewportInfo info;
  info.maximized = maximized;
  info.fullscreen = fullscreen;
  return info;
}

// The three buttons' accessibility nodes, left to right.
std::vector<const gui::access::Node*> button_nodes(const gui::FullOutput& out) {
  std::vector<const gui::access::Node*> nodes;
  // Without an accessibility update the list is empty, so callers assert its size before indexing.
  // The pointers lead into `out`, which must outlive them.
  if (!out.platform_output.accessibility_update) return nodes;
  for (const auto& [id, node] : out.platform_output.accessibility_update->nodes) {
    if (node.role == gui::access::Role::Button) nodes.push_back(&node);
  }
  // The order of the nodes in the update isn't relied on; the left edge decides, and for that each
  // button needs bounds.
  std::sort(nodes.begin(), nodes.end(), [](auto* a, auto* b) { return a->bounds->min.x < b->bounds->min.x; });
  return nodes;
}

class WindowButtons : public ::testing::Test {
 protected:
  // Switched on before the first frame, because button_nodes finds its buttons only in the
  // accessibility update.
  WindowButtons() { gui::access::set_enabled(f.ctx, true); }
  look_harness::Frames f{SCREEN};
};

TEST_F(WindowButtons, TheResizeBandIsGoneOnlyWhenTheWindowSystemReportsAWholeScreenWindow) {
  struct Case {
    std::optional<gui::ViewportInfo> window;
    float band;
  };
  // Unknown and false both keep the 5-point band; a true in either field is enough to drop it to
  // 0.
  const Case cases[] = {
      {std::nullopt, 5},           {reported(std::nullopt), 5}, {reported(false, false), 5},
      {reported(true), 0},         {reported(false, true), 0},  {reported(std::nullopt, true), 0},
  };
  for (const Case& c : cases) {
    f.window = c.window;
    // No case expects -1, so a callback that never ran would fail the comparison.
    float band = -1;
    f.frame([&](gui::Ui& ui) { band = widgets::resize_band(ui.ctx()); });
    EXPECT_EQ(band, c.band);
  }
}

TEST_F(WindowButtons, PressesInTheBandMissAndTheOthersSendTheirCommands) {
  // These are the full cells, band included. In a plain window a press on Close at y = 2 or x =
  // 478 falls in the band and sends nothing, while y = 5.5 already counts.
  const gui::Rect close{{SCREEN.x - 46, 0}, {SCREEN.x, HEADER}};
  const gui::Rect minimize{{SCREEN.x - 138, 0}, {SCREEN.x - 92, HEADER}};
  struct Case {
    const char* what;
    std::optional<gui::ViewportInfo> window;
    gui::Pos2 at;
    std::optional<gui::ViewportCommand> sent;
  };
  const Case cases[] = {
      {"middle of Close", std::nullopt, close.center(), gui::viewport_command::Close{}},
      {"2 inside the top of Close", std::nullopt, {close.center().x, 2}, std::nullopt},
      {"2 inside the right of Close", std::nullopt, {SCREEN.x - 2, 24}, std::nullopt},
      {"just below the band", std::nullopt, {close.center().x, 5.5F}, gui::viewport_command::Close{}},
      {"2 inside the top of Minimize", std::nullopt, {minimize.center().x, 2}, std::nullopt},
      {"middle of Minimize", std::nullopt, minimize.center(), gui::viewport_command::Minimized{true}},
      {"middle of Maximize", reported(false), {SCREEN.x - 69, 24}, gui::viewport_command::Maximized{true}},
      {"middle of Restore", reported(true), {SCREEN.x - 69, 24}, gui::viewport_command::Maximized{false}},
      {"top of Close, maximised", reported(true), {close.center().x, 1}, gui::viewport_command::Close{}},
      {"right edge of Close, full screen", reported(false, true), {SCREEN.x - 1, 24}, gui::viewport_command::Close{}},
  };
  for (const Case& c : cases) {
    // A new harness for each case, so no pointer or window state carries over from the one before.
    look_harness::Frames g{SCREEN};
    g.window = c.window;
    g.frame(header);
    g.click(c.at);
    const auto sent = commands(g.frame(header));
    if (c.sent) {
      EXPECT_EQ(sent, std::vector<gui::ViewportCommand>{*c.sent}) << c.what;
    } else {
      EXPECT_TRUE(sent.empty()) << c.what;
    }
  }
}

TEST_F(WindowButtons, TheMiddleButtonFollowsTheReportedStateAndNamesItself) {
  for (const bool maximized : {false, true}) {
    f.window = reported(maximized);
    f.frame(header);
    const auto out = f.frame(header);
    const auto nodes = button_nodes(out);
    ASSERT_EQ(nodes.size(), 3U);
    EXPECT_EQ(nodes[0]->label, "Minimize");
    EXPECT_EQ(nodes[1]->label, maximized ? "Restore" : "Maximize");
    EXPECT_EQ(nodes[2]->label, "Close");
    EXPECT_EQ(nodes[0]->bounds->min.x, SCREEN.x - 138);
    // The band is cut from the button itself: Close ends at 475 and starts at y = 5 in a plain
    // window, but reaches 480 and 0 when maximised.
    EXPECT_EQ(nodes[2]->bounds->max.x, SCREEN.x - (maximized ? 0 : 5)) << "Close keeps out of the right band";
    EXPECT_EQ(nodes[2]->bounds->min.y, maximized ? 0 : 5);
  }
}

TEST_F(WindowButtons, AClickWithoutAPointerPositionCounts) {
  f.frame(header);
  const gui::FullOutput out = f.frame(header);
  const auto nodes = button_nodes(out);
  ASSERT_EQ(nodes.size(), 3U);
  gui::access::NodeId close{};
  for (const auto& [id, node] : out.platform_output.accessibility_update->nodes) {
    // Comparing addresses works because `nodes` points into this same update.
    if (&node == nodes[2]) close = id;
  }
  // The action names only a node and carries no position, so the check that rejects presses in the
  // band must not swallow it.
  f.events.push_back(gui::event::AccessibilityAction{{gui::access::Action::Click, close, {}}});
  EXPECT_EQ(commands(f.frame(header)), std::vector<gui::ViewportCommand>{gui::viewport_command::Close{}});
}

TEST_F(WindowButtons, HoverLooksOfEachKindInBothThemes) {
  for (const ThemeChoice choice : {ThemeChoice::Light, ThemeChoice::Dark}) {
    palevo_launcher_ui::theme::apply(f.ctx, choice);
    const Palette p = choice == ThemeChoice::Dark ? Palette::DARK : Palette::LIGHT;
    for (const bool maximized : {false, true}) {
      f.window = reported(maximized);
      const WindowButton middle = maximized ? WindowButton::Restore : WindowButton::Maximize;
      for (const auto& [kind, x] : {std::pair{WindowButton::Minimize, SCREEN.x - 115}, std::pair{middle, SCREEN.x - 69},
                                    std::pair{WindowButton::Close, SCREEN.x - 23}}) {
        for (const bool hovered : {false, true}) {
          // The point (10, 200) lies below the 48-point header, so no button is hovered there.
          f.hover(hovered ? gui::Pos2{x, 24} : gui::Pos2{10, 200});
          f.frame(header);
          const auto shapes = look_harness::Frames::page_shapes(f.frame(header));
          const gui::Rect cell{{x - 23, 0}, {x + 23, HEADER}};
          std::optional<gui::Color32> fill;
          std::vector<gui::Color32> ink;
          for (const auto& s : shapes) {
            // The fill must cover the whole cell, even in a plain window where the band takes the
            // outer 5 points of Close away from the clickable area.
            if (const auto* r = std::get_if<gui::shape::Rect>(&s.v); r && r->rect == cell) fill = r->fill;
            const gui::Rect bounds = s.visual_bounding_rect();
            // A width of at most 12 picks out the strokes of the symbol and leaves out the
            // 46-point background.
            if (bounds.min.x >= cell.min.x && bounds.max.x <= cell.max.x && bounds.width() <= 12) {
              if (const auto* l = std::get_if<gui::shape::LineSegment>(&s.v)) ink.push_back(l->stroke.color);
              if (const auto* r = std::get_if<gui::shape::Rect>(&s.v)) ink.push_back(r->stroke.color);
            }
          }
          const std::string where = std::string(p.dark ? "dark " : "light ") + std::to_string(static_cast<int>(kind)) +
                                    (hovered ? " hovered" : "");
          const std::size_t strokes = kind == WindowButton::Minimize ? 1 : kind == WindowButton::Maximize ? 1 : kind == WindowButton::Restore ? 3 : 2;
          // Checking the count first keeps the colour loop below from passing on an empty list.
          ASSERT_EQ(ink.size(), strokes) << where;
          gui::Color32 want_ink = p.ink_muted;
          // Close has the same hover colours in both themes; the other buttons take theirs from
          // the palette.
          if (hovered) want_ink = kind == WindowButton::Close ? gui::WHITE : p.ink_strong;
          for (const auto c : ink) EXPECT_EQ(c, want_ink) << where;
          if (!hovered) {
            EXPECT_FALSE(fill.has_value()) << where;
          } else {
            ASSERT_TRUE(fill.has_value()) << where;
            EXPECT_EQ(*fill, (kind == WindowButton::Close ? gui::Color32{0xc4, 0x2b, 0x1c, 0xff} : p.line)) << where;
          }
        }
      }
    }
  }
}

TEST_F(WindowButtons, AModalKeepsThemAboveItsBackdropAndOutOfTheTabOrder) {
  bool modal = false;
  auto page = [&](gui::Ui& ui) {
    header(ui);
    if (modal) {
      gui::Modal(gui::Id::make("settings")).show(ui.ctx(), [](gui::Ui& m) { m.button("Done"); });
    }
  };
  f.frame(page);
  modal = true;
  f.frame(page);
  f.frame(page);
  const gui::Pos2 minimize{SCREEN.x - 115, 24};
  f.click(minimize);
  EXPECT_EQ(commands(f.frame(page)), std::vector<gui::ViewportCommand>{gui::viewport_command::Minimized{true}})
      << "the click reaches the button over the backdrop";
  const auto out = f.frame(page);
  const auto order = f.ctx.layer_order();
  const auto backdrop = std::find_if(order.begin(), order.end(), [](gui::LayerId l) {
    return l.id == gui::Id::make("settings").with("gui::backdrop");
  });
  ASSERT_NE(backdrop, order.end());
  const auto nodes = button_nodes(out);
  bool found = false;
  const gui::WidgetRects rects = f.ctx.prev_pass_widget_rects();
  for (const gui::LayerId layer : rects.layers()) {
    for (const gui::WidgetRect& w : rects.layer(layer)) {
    // No window state is reported here, so the band applies and a right edge at 475 identifies
    // Close.
    if (w.sense.senses_click() && w.layer_id.order == gui::Order::Foreground && w.rect.max.x == SCREEN.x - 5) {
      found = true;
      EXPECT_FALSE(w.sense.is_focusable());
      const auto at = std::find(order.begin(), order.end(), w.layer_id);
      EXPECT_GT(at, backdrop) << "drawn above the backdrop";
    }
    }
  }
  EXPECT_TRUE(found);
  // Tab walks the dialog only.
  for (int i = 0; i < 4; ++i) {
    // Four presses are more than the dialog's single button needs, which gives the focus a chance
    // to stray into the header.
    f.events.push_back(gui::event::Key{gui::Key::Tab, gui::Key::Tab, true, false, {}});
    f.frame(page);
    const auto focused = f.ctx.focused_widget();
    if (focused) {
      const auto w = f.ctx.widget_rect(focused->id);
      ASSERT_TRUE(w.has_value());
      // The band trims only the top and right, so the header's buttons still end at y = 48 and can
      // be told by that edge.
      EXPECT_NE(w->rect.max.y, HEADER) << "a window button took the focus";
    }
  }
}

}  // namespace

}  // namespace window_test
