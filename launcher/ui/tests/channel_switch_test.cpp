/*
 * Lays out the two-segment stable and developer switch in a small test area and checks its sizes,
 * tooltip, clicks, keyboard focus and colours. The fixture keeps the chosen value and the latest
 * response between frames, since the switch is drawn anew in each one. A test finds a segment by
 * its label among the accessibility nodes, queues input at its bounds, and draws another frame for
 * that input to take effect.
 */
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include <gui/access_tree.hpp>
#include <gui/event.hpp>
#include <gui/style.hpp>
#include <gui/text.hpp>
#include <palevo_launcher_ui/nightly.hpp>

#include "look_harness.hpp"
#include "nightly/switch.hpp"

namespace channel_switch_test {

namespace {

namespace nightly = palevo_launcher_ui::nightly;
using palevo_launcher_ui::theme::Palette;
using palevo_launcher_ui::theme::ThemeChoice;

// f comes first because response is built from f.ctx, and members are initialised in the order
// they are declared.
struct Switch {
  look_harness::Frames f{{600, 120}};
  bool value = false;
  std::string stable = "Stable";
  std::string developer = "Developer Builds";
  gui::Response response{f.ctx, {}, {}};
  std::vector<gui::Response> segments;

  // node() reads the accessibility update without checking that there is one, so it has to be on
  // before the first frame.
  Switch() { gui::access::set_enabled(f.ctx, true); }
  gui::FullOutput frame() {
    return f.frame([&](gui::Ui& ui) {
      ui.add_space(10);
      response = nightly::channel_switch(ui, value, stable, developer, palette::current(ui));
    });
  }
  struct palette {
    static Palette current(const gui::Ui& ui) { return palevo_launcher_ui::theme::palette(ui.ctx()); }
  };
  float text_width(const std::string& text) const {
    const gui::FontId font = gui::style(f.ctx)->font_of(gui::TextStyle::button());
    return gui::layout(f.ctx, gui::LayoutJob::single_line(text, font, {}))->rect.width();
  }
  // The result points into out, so out must stay alive and unassigned while it is used; it is null
  // when no button has exactly this label. A cut label is still found by its whole text.
  const gui::access::Node* node(const gui::FullOutput& out, std::string_view label) const {
    for (const auto& [id, n] : out.platform_output.accessibility_update->nodes)
      if (n.label && *n.label == label && n.role == gui::access::Role::Button) return &n;
    return nullptr;
  }
};

// A label of about `points` points in the button font.
std::string label_of_width(const Switch& s, float points) {
  // Stops before the first letter that would pass the limit, so the result is at most `points`
  // wide, unless "D" alone is wider.
  std::string text = "D";
  while (s.text_width(text + "e") <= points) text += "e";
  return text;
}

}  // namespace

TEST(ChannelSwitch, SegmentsAreTheLabelUpTo140PlusTwentyFive) {
  Switch s;
  // 139 stays under the limit of 140, so this segment follows its text; the other label, at about
  // 200, goes past it and is held to 140 + 25 = 165.
  s.stable = label_of_width(s, 139);
  s.developer = label_of_width(s, 200);
  gui::FullOutput out;
  for (int i = 0; i < 2; ++i) out = s.frame();
  const auto* stable = s.node(out, s.stable);
  const auto* developer = s.node(out, s.developer);
  ASSERT_TRUE(stable && stable->bounds && developer && developer->bounds);
  EXPECT_FLOAT_EQ(stable->bounds->width(), s.text_width(s.stable) + 25.0F);
  EXPECT_FLOAT_EQ(developer->bounds->width(), 165.0F);
  EXPECT_FLOAT_EQ(developer->bounds->min.x, stable->bounds->max.x) << "no gap between the segments";
  EXPECT_FLOAT_EQ(nightly::channel_label_width(s.f.ctx, s.developer), 165.0F);

  // Only the cut label shows its whole text on hover.
  for (const auto* seg : {stable, developer}) {
    // Kept apart from out, because stable and developer point into out's nodes.
    gui::FullOutput hovered;
    for (int i = 0; i < 4; ++i) {
      s.f.hover(seg->bounds->center());
      hovered = s.frame();
    }
    bool tooltip = false;
    for (const auto& layer : hovered.layers) {
      if (layer.layer.order == gui::Order::Tooltip && !layer.shapes.empty()) tooltip = true;
    }
    EXPECT_EQ(tooltip, seg == developer) << *seg->label;
    // Moves the pointer off the switch and draws once, so that one segment's hover does not carry
    // into the next pass.
    s.f.hover({590, 110});
    s.frame();
  }
}

TEST(ChannelSwitch, ClickingTheOtherSegmentSwitchesClickingTheChosenOneDoesNothing) {
  Switch s;
  gui::FullOutput out;
  for (int i = 0; i < 2; ++i) out = s.frame();
  // Copied, since out is replaced by the next frame.
  const gui::Rect developer = *s.node(out, "Developer Builds")->bounds;
  s.f.click(developer.center());
  out = s.frame();
  EXPECT_TRUE(s.value);
  EXPECT_TRUE(s.response.changed());
  // The frame of the click already shows the new choice, painted and read aloud: the window may
  // draw no other frame until the next input.
  EXPECT_EQ(s.node(out, "Developer Builds")->selected, true);
  EXPECT_EQ(s.node(out, "Stable")->selected, false);
  const Palette p = palevo_launcher_ui::theme::palette(s.f.ctx);
  for (const auto& shape : look_harness::Frames::page_shapes(out)) {
    const auto* t = std::get_if<gui::shape::Text>(&shape.v);
    if (t == nullptr) continue;
    if (t->galley->text == "Developer Builds") {
      EXPECT_EQ(t->fallback_color, p.on_solid);
    } else if (t->galley->text == "Stable") {
      EXPECT_EQ(t->fallback_color, p.ink);
    }
  }
  s.f.click(developer.center());
  s.frame();
  EXPECT_TRUE(s.value);
  EXPECT_FALSE(s.response.changed());
  // The switch's response carries the chosen segment: focus given to it lands there.
  s.response.request_focus();
  out = s.frame();
  for (const bool pressed : {true, false}) {
    gui::event::Key key;
    key.key = gui::Key::Space;
    key.pressed = pressed;
    s.f.events.push_back(key);
  }
  out = s.frame();
  // Space presses the focused segment: had the focus landed on Stable, value would now be false.
  EXPECT_TRUE(s.value);
  const gui::Rect stable = *s.node(out, "Stable")->bounds;
  s.f.click(stable.center());
  s.frame();
  EXPECT_FALSE(s.value);
  EXPECT_TRUE(s.response.changed());
}

TEST(ChannelSwitch, TheChosenSegmentIsSolidInEitherTheme) {
  for (const ThemeChoice theme : {ThemeChoice::Light, ThemeChoice::Dark}) {
    Switch s;
    palevo_launcher_ui::theme::apply(s.f.ctx, theme);
    s.value = true;
    gui::FullOutput out;
    for (int i = 0; i < 2; ++i) out = s.frame();
    const Palette p = theme == ThemeChoice::Dark ? Palette::DARK : Palette::LIGHT;
    // Both start false, so a fill or label that is never painted fails the test as well.
    bool solid = false;
    bool label_on_solid = false;
    for (const auto& shape : look_harness::Frames::page_shapes(out)) {
      if (const auto* r = std::get_if<gui::shape::Rect>(&shape.v); r && r->fill == p.solid) solid = true;
      if (const auto* t = std::get_if<gui::shape::Text>(&shape.v); t && t->galley->text == "Developer Builds") {
        label_on_solid = t->fallback_color == p.on_solid;
      }
    }
    EXPECT_TRUE(solid);
    EXPECT_TRUE(label_on_solid);
  }
}

}  // namespace channel_switch_test
