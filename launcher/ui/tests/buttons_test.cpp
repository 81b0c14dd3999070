/*
 * Draws one button at a time in a test frame harness and compares what reaches the painter, the
 * accessibility tree and the cursor with expected values. Most tests go through show(), which lays
 * the button out once, places the pointer from the resulting rectangle, then keeps the output of
 * the last frame. Labelled buttons are checked against a colour table for tone, state and theme,
 * then for size and clicks; the glyph button is checked for its hover look and its name. A test's
 * frames share one context, so an applied theme stays until the next one is applied.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <variant>
#include <vector>

#include <gui/access_tree.hpp>

#include "look_harness.hpp"
#include "widgets/buttons.hpp"
#include "widgets/caps.hpp"

namespace buttons_test {

namespace {

namespace widgets = palevo_launcher_ui::widgets;
using palevo_launcher_ui::theme::Palette;
using palevo_launcher_ui::theme::ThemeChoice;
using widgets::ButtonTone;

// Unpacks 0xRRGGBBAA and stores the four bytes as they are, without scaling by alpha: 0x101014ff
// gives red 0x10, green 0x10, blue 0x14, alpha 0xff.
constexpr gui::Color32 rgba(std::uint32_t v) {
  return {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
          static_cast<std::uint8_t>(v)};
}

// Failure messages print the tone and state as numbers, so "light 0/2" is the first tone,
// Disabled, in the light theme.
enum class State : std::uint8_t { Idle, Hovered, Disabled };

// The stored colours a button hands to the painter: fill, outline (0 for none) and label.
struct Row {
  ButtonTone tone;
  State state;
  std::uint32_t fill_light, fill_dark;
  std::uint32_t outline_light, outline_dark;
  std::uint32_t label_light, label_dark;
};

// Translucent colours are already multiplied by their alpha. Solid in light starts at red 0x10;
// hovered, alpha 0xcc is 0.8 and 16 × 0.8 = 12.8 gives 0x0d; disabled, alpha 0x80 gives 0x08. A
// hovered Outline button takes the colours of an idle Solid one and loses its outline.
const Row TABLE[] = {
    {ButtonTone::Solid, State::Idle, 0x101014ff, 0xffffffff, 0, 0, 0xf2f1eeff, 0x0b0b0cff},
    {ButtonTone::Solid, State::Hovered, 0x0d0d10cc, 0xcccccccc, 0, 0, 0xf2f1eeff, 0x0b0b0cff},
    {ButtonTone::Solid, State::Disabled, 0x08080a80, 0x80808080, 0, 0, 0x79797780, 0x06060680},
    {ButtonTone::Outline, State::Idle, 0xf2f1eeff, 0x121316ff, 0x06060866, 0x61605f66, 0x101014ff, 0xf2f1eeff},
    {ButtonTone::Outline, State::Hovered, 0x101014ff, 0xffffffff, 0, 0, 0xf2f1eeff, 0x0b0b0cff},
    {ButtonTone::Outline, State::Disabled, 0x79797780, 0x090a0b80, 0x03030433, 0x31303033, 0x08080a80, 0x79797780},
    {ButtonTone::Danger, State::Idle, 0xb3261eff, 0xff6259ff, 0, 0, 0xffffffff, 0xffffffff},
    {ButtonTone::Danger, State::Hovered, 0x8f1e18cc, 0xcc4e47cc, 0, 0, 0xffffffff, 0xffffffff},
    {ButtonTone::Danger, State::Disabled, 0x5a130f80, 0x80312d80, 0, 0, 0x80808080, 0x80808080},
};

// One button alone on a page, seen after the pointer came to rest on it (or nowhere).
struct Shown {
  gui::Response response;
  std::vector<gui::Shape> shapes;
  gui::FullOutput out;
  std::vector<std::string> tooltips;

  // Finds the button's node by its response id. The result is null when the frame carried no
  // accessibility update, so callers assert on it before reading; the pointer refers into `out`
  // and is valid only as long as this object.
  const gui::access::Node* node() const {
    return out.platform_output.accessibility_update ? out.platform_output.accessibility_update->find(gui::access::node_id(response.id()))
                                                    : nullptr;
  }
};

// Collects the text shapes lying directly in tooltip layers, in layer order. Text nested inside a
// list shape is not picked up.
std::vector<std::string> tooltip_texts(const gui::FullOutput& out) {
  std::vector<std::string> texts;
  for (const auto& layer : out.layers) {
    if (layer.layer.order != gui::Order::Tooltip) continue;
    for (const auto& s : layer.shapes) {
      if (const auto* t = std::get_if<gui::shape::Text>(&s.shape.v)) texts.push_back(t->galley->text);
    }
  }
  return texts;
}

Shown show(look_harness::Frames& f, const std::function<gui::Response(gui::Ui&)>& button, bool pointer_over,
           int frames_hovered = 1) {
  // Starts as an empty response and is overwritten each time the page runs, so it ends up
  // describing the last frame.
  gui::Response r{f.ctx, {}, {}};
  auto page = [&](gui::Ui& ui) {
    ui.add_space(10);
    r = button(ui);
  };
  // This first frame gives the button its rectangle; without it there would be no centre to aim
  // the pointer at.
  f.frame(page);
  gui::FullOutput out;
  for (int i = 0; i < frames_hovered; ++i) {
    // The other position is a spot away from the button, so an idle button still gets the same
    // number of frames.
    f.hover(pointer_over ? r.rect().center() : gui::Pos2{470, 290});
    out = f.frame(page);
  }
  // Shapes and tooltips are read out before `out` is moved into the result, since afterwards it
  // could no longer be relied on.
  auto shapes = look_harness::Frames::page_shapes(out);
  auto tips = tooltip_texts(out);
  return {r, std::move(shapes), std::move(out), std::move(tips)};
}

class Buttons : public ::testing::Test {
 protected:
  // Members are built before the constructor body runs, so the context exists here, and
  // accessibility is on before the first frame is drawn.
  Buttons() { gui::access::set_enabled(f.ctx, true); }
  look_harness::Frames f;
};

TEST_F(Buttons, LabelledButtonColoursFollowTheTableInBothThemes) {
  for (const ThemeChoice theme : {ThemeChoice::Light, ThemeChoice::Dark}) {
    palevo_launcher_ui::theme::apply(f.ctx, theme);
    const bool dark = theme == ThemeChoice::Dark;
    for (const Row& row : TABLE) {
      const bool disabled = row.state == State::Disabled;
      auto shown = show(
          f,
          [&](gui::Ui& ui) {
            return ui.add_enabled_ui(!disabled, [&](gui::Ui& inner) {
                       return widgets::labelled_button(inner, "Install", "Install PhotoTovrin", 0, row.tone);
                     }).inner;
          },
          row.state != State::Idle);
      const std::string where = std::string(dark ? "dark " : "light ") + std::to_string(static_cast<int>(row.tone)) + "/" +
                                std::to_string(static_cast<int>(row.state));
      ASSERT_EQ(shown.shapes.size(), 2U) << where;
      const auto& box = std::get<gui::shape::Rect>(shown.shapes[0].v);
      const auto& label = std::get<gui::shape::Text>(shown.shapes[1].v);
      // A disabled area's painter halves what the button chose once more.
      const float opacity = disabled ? 0.5F : 1.0F;
      // Applies to fill and outline, whose colours arrive already dimmed: a disabled fill with
      // alpha 0x80 is expected at about 0x40.
      const auto painted = [&](std::uint32_t v) { return gui::gamma_multiply(rgba(v), opacity); };
      EXPECT_EQ(box.fill, painted(dark ? row.fill_dark : row.fill_light)) << where;
      const std::uint32_t outline = dark ? row.outline_dark : row.outline_light;
      EXPECT_EQ(box.stroke, (outline == 0 ? gui::Stroke{} : gui::Stroke{1.0F, painted(outline)})) << where;
      EXPECT_EQ(box.stroke_kind, gui::StrokeKind::Inside);
      EXPECT_TRUE(box.corner_radius.is_zero());
      // Unlike the box, the label keeps its table colour unchanged, and the halving travels
      // separately in opacity_factor.
      EXPECT_EQ(label.override_text_color, rgba(dark ? row.label_dark : row.label_light)) << where;
      EXPECT_EQ(label.opacity_factor, opacity) << where;
      EXPECT_EQ(label.galley->text, "INSTALL");
      // The pointing hand only over an enabled button.
      const auto cursor = row.state == State::Hovered ? gui::CursorIcon::PointingHand : gui::CursorIcon::Default;
      EXPECT_EQ(shown.out.platform_output.cursor_icon, cursor) << where;
      ASSERT_NE(shown.node(), nullptr);
      EXPECT_EQ(shown.node()->role, gui::access::Role::Button);
      EXPECT_EQ(shown.node()->label, "Install PhotoTovrin");
      EXPECT_EQ(shown.node()->disabled, disabled);
      EXPECT_TRUE(shown.tooltips.empty());
    }
  }
}

TEST_F(Buttons, LabelledButtonIsItsLabelPlus32OrTheMinimumWidth) {
  float label_width = 0;
  f.frame([&](gui::Ui& ui) { label_width = widgets::button_label(ui.ctx(), "Open").get()->rect.width(); });
  // Guards the cases below: with an empty or unmeasured label the widths would say little about
  // the text.
  ASSERT_GT(label_width, 10.0F);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float min_width;
    float width;
  };
  // The width is the larger of label + 32 and the minimum. A minimum of label + 50 wins, label +
  // 31 loses by one point, and NaN or a negative minimum falls back to the label's width.
  for (const Case c : {Case{0, label_width + 32}, Case{label_width + 50, label_width + 50}, Case{label_width + 31, label_width + 32},
                       Case{nan, label_width + 32}, Case{-5, label_width + 32}}) {
    auto shown = show(f, [&](gui::Ui& ui) { return widgets::labelled_button(ui, "Open", "Open", c.min_width, ButtonTone::Outline); },
                      false);
    EXPECT_EQ(shown.response.rect().size(), (gui::Vec2{c.width, 34})) << c.min_width;
    // The label's box sits in the middle.
    const auto& label = std::get<gui::shape::Text>(shown.shapes.at(1).v);
    EXPECT_FLOAT_EQ(label.pos.x + label.galley->rect.width() / 2, shown.response.rect().center().x);
    EXPECT_FLOAT_EQ(label.pos.y + label.galley->rect.height() / 2, shown.response.rect().center().y);
  }
  // No label: 32 × 34 and no text.
  auto empty = show(f, [](gui::Ui& ui) { return widgets::labelled_button(ui, "", "Empty", 0, ButtonTone::Solid); }, false);
  EXPECT_EQ(empty.response.rect().size(), (gui::Vec2{32, 34}));
  ASSERT_EQ(empty.shapes.size(), 1U);
  EXPECT_TRUE(std::holds_alternative<gui::shape::Rect>(empty.shapes[0].v));
  // The label is the caps job: bold mono capitals, 11 points, letter spacing 1.32, in `ink`.
  std::shared_ptr<const gui::Galley> caps;
  std::shared_ptr<const gui::Galley> label;
  f.frame([&](gui::Ui& ui) {
    caps = palevo_launcher_ui::widgets::caps(ui.ctx(), "Open", "mono-bold", Palette::LIGHT.ink, 11, 1.32F);
    label = widgets::button_label(ui.ctx(), "Open");
  });
  // Dereferenced so that the laid-out text is compared, not two pointers. The light ink in it does
  // not fix the painted colour: the text shape's override_text_color supplies that for each tone
  // and state.
  EXPECT_EQ(*label, *caps);
}

TEST_F(Buttons, ClicksReachEnabledButtonsOnly) {
  for (const bool enabled : {true, false}) {
    gui::Response r{f.ctx, {}, {}};
    auto page = [&](gui::Ui& ui) {
      r = ui.add_enabled_ui(enabled, [](gui::Ui& inner) {
              return widgets::labelled_button(inner, "Remove", "Remove", 0, ButtonTone::Danger);
            }).inner;
    };
    // Lays the button out so the click has a centre to hit. The frame after the click refreshes
    // `r`, and clicked() is read from that last response.
    f.frame(page);
    f.click(r.rect().center());
    f.frame(page);
    EXPECT_EQ(r.clicked(), enabled);
  }
}

TEST_F(Buttons, GlyphButtonLooksAndNamesItself) {
  for (const ThemeChoice theme : {ThemeChoice::Light, ThemeChoice::Dark}) {
    palevo_launcher_ui::theme::apply(f.ctx, theme);
    const Palette p = theme == ThemeChoice::Dark ? Palette::DARK : Palette::LIGHT;
    for (const bool hovered : {false, true}) {
      // Hovered past the tooltip delay.
      auto shown = show(f, [](gui::Ui& ui) { return widgets::glyph_button(ui, widgets::Glyph::Close, "Dismiss"); }, hovered, 4);
      EXPECT_EQ(shown.response.rect().size(), (gui::Vec2{34, 34}));
      ASSERT_EQ(shown.shapes.size(), 2U);
      const auto& box = std::get<gui::shape::Rect>(shown.shapes[0].v);
      // The glyph is a list of strokes rather than text; the colour of its first segment is the
      // one checked.
      const auto& glyph = std::get<gui::shape::List>(shown.shapes[1].v).shapes;
      // Hovering inverts the button: a clear box with an outline and muted strokes becomes a solid
      // box without an outline, with strokes in the colour meant for solid ground.
      const gui::Color32 ink = hovered ? p.on_solid : p.ink_muted;
      EXPECT_EQ(std::get<gui::shape::LineSegment>(glyph.at(0).v).stroke.color, ink);
      if (hovered) {
        EXPECT_EQ(box.fill, p.solid);
        EXPECT_TRUE(box.stroke.is_empty());
        EXPECT_EQ(shown.out.platform_output.cursor_icon, gui::CursorIcon::PointingHand);
        // The tooltip is the accessible name.
        EXPECT_EQ(shown.tooltips, (std::vector<std::string>{"Dismiss"}));
      } else {
        EXPECT_EQ(box.fill, gui::Color32{});
        EXPECT_EQ(box.stroke, (gui::Stroke{1.0F, p.line}));
        EXPECT_EQ(box.stroke_kind, gui::StrokeKind::Inside);
        EXPECT_TRUE(shown.tooltips.empty());
      }
      ASSERT_NE(shown.node(), nullptr);
      EXPECT_EQ(shown.node()->role, gui::access::Role::Button);
      // A glyph has no text of its own, so the name passed by the caller is what the accessibility
      // tree reports, hovered or not.
      EXPECT_EQ(shown.node()->label, "Dismiss");
    }
  }
}

}  // namespace

}  // namespace buttons_test
