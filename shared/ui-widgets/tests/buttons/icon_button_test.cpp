// The icon button: its style by icon context and size class, the H × H square it measures, the
// chevron and the checked dot (mirrored right to left), its activations and focus stop, and its
// accessibility node.

#include <gtest/gtest.h>

#include <gui/access_tree.hpp>
#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui/event.hpp>
#include <gui/ui.hpp>

#include <memory>
#include <optional>
#include <vector>

#include <tovrin_host/host.hpp>
#include <tovrin_theme/variant.hpp>

#include <tovrin_ui_contract/fonts/defaults.hpp>
#include <tovrin_ui_contract/fonts/fonts.hpp>
#include <tovrin_ui_contract/layout/facts.hpp>
#include <tovrin_ui_contract/runtime/commands/board/publish.hpp>
#include <tovrin_ui_contract/runtime/env/env.hpp>
#include <tovrin_ui_contract/runtime/focus.hpp>
#include <tovrin_ui_contract/runtime/theme/color.hpp>
#include <tovrin_ui_testing/harness.hpp>

#include <tovrin_ui_widgets/buttons/icon_button.hpp>

#include "../sheet_harness.hpp"

namespace icon_button_test {
namespace {

namespace ib = tovrin_ui_widgets::buttons::icon_button;
namespace color = tovrin_ui_contract::runtime::theme::color;
using ib::IconButton;
using tovrin_theme::variant::Emphasis;
using tovrin_theme::variant::Tone;
using tovrin_theme::variant::Variant;
using tovrin_ui_contract::contract::props::Label;
using tovrin_ui_contract::primitives::icon::IconSpec;
using tovrin_ui_contract::runtime::env::Env;
using tovrin_ui_contract::style::cx::StyleCx;
using tovrin_ui_contract::style::cx::ControlSize;
using tovrin_ui_testing::Harness;

IconSpec named(const char* name) {
  IconSpec s;
  s.source.v = tovrin_ui_contract::primitives::icon::source::Named{name};
  return s;
}

struct Fixture {
  // The harness is prepared before any frame runs, so the tests can use it at once.
  Fixture() : h(sheet_harness::linux_spec()) { sheet_harness::prepare(h); }
  template <class F>
  gui::FullOutput frame(F f, std::vector<gui::Event> events = {}) {
    // Each frame moves the clock on by 0.05 s. The click test depends on this step: its second
    // click falls within a double click's time of the first.
    h.advance(0.05);
    return h.frame([&](const gui::Context& ctx) { gui::CentralPanel{}.show(ctx, [&](gui::Ui& ui) { f(ui); }); },
                   std::move(events));
  }
  Harness h;
};

// Checks the style function directly, with no button shown. A frame is still needed, as the tokens
// come from the ui's environment.
TEST(IconButtonStyle, GlyphSizeInkAndHeightByIconContextAndSizeClass) {
  Fixture f;
  (void)f.frame([](gui::Ui& ui) {
    const auto& ui_tokens = *Env::of(ui).inherited().tokens;
    const auto& t = *ui_tokens.tokens;
    // The neutral outline look supplies the text and border colours that the expectations below
    // are read from.
    const Variant v{Variant::Look{Emphasis::Outline, Tone::Neutral}};
    using G = ib::GlyphLook;
    struct Case {
      G k;
      ControlSize size;
      float glyph;
      std::optional<color::ColorToken> rest;  // none: the variant's own
      float h;
    };
    // The same allowance is added to each height: the part of the label's font size that its line
    // height does not cover, or 0 when the line height is the larger.
    const float extra = std::max(0.0F, t.typography.label.size - t.typography.label.line_height);
    // The icon context sets the glyph's size and resting ink, while the size class sets the
    // height. Plain and Faint glyphs also follow the class, where Medium and LargeMuted name one
    // fixed size. The last row passes a value outside those named here, which must fall back to
    // the Faint look.
    const Case cases[] = {
        {G::Plain, ControlSize::Small, t.size.icon.glyph_sm, std::nullopt, t.size.control.sm + extra},
        {G::Plain, ControlSize::Medium, t.size.icon.glyph_md, std::nullopt, t.size.control.md + extra},
        {G::Medium, ControlSize::Medium, t.size.icon.md, std::nullopt, t.size.control.md + extra},
        {G::LargeMuted, ControlSize::Small, t.size.icon.lg, color::ColorToken::TextMuted, t.size.control.sm + extra},
        {G::Faint, ControlSize::Medium, t.size.icon.glyph_md, color::ColorToken::TextFaint, t.size.control.md + extra},
        {static_cast<G>(9), ControlSize::Small, t.size.icon.glyph_sm, color::ColorToken::TextFaint, t.size.control.sm + extra},  // read as Faint
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "look " << static_cast<int>(c.k) << " size " << static_cast<int>(c.size));
      StyleCx cx(ui_tokens, v, c.size, {});
      // The icon context reaches the style as an app value of the environment and not as a
      // property of the button, so it has to be put in the context before style is called.
      cx.with_app_values(tovrin_ui_contract::runtime::env::app_values::AppValues{}.with(ib::IconContext{c.k}));
      const ib::IconButtonStyle s = IconButton::style(cx).style;
      // The variant's own look is the reference: whatever the icon context does not override must
      // equal it.
      const auto parts = cx.variant_look();
      EXPECT_FLOAT_EQ(s.glyph.size, c.glyph);
      EXPECT_EQ(s.glyph.ink.rest, c.rest ? color::token(t, *c.rest) : parts.text.rest);
      EXPECT_EQ(s.glyph.ink.hover, parts.text.hover) << "hover and press stay the variant's";
      EXPECT_EQ(s.glyph.ink.pressed, parts.text.pressed);
      EXPECT_EQ(s.glyph.ink.disabled, parts.text.disabled);
      // The checked state needs an ink and a fill of its own. These assertions leave only the
      // callback, not the whole test body.
      ASSERT_TRUE(s.glyph.ink.on);
      ASSERT_TRUE(s.surface_look.fill.on);
      // Both minimums are the same height and the padding is zero, which is what makes the button
      // square.
      EXPECT_FLOAT_EQ(s.block.min_width, c.h);
      EXPECT_FLOAT_EQ(s.block.min_height, c.h);
      EXPECT_EQ(s.block.pad, (std::array<float, 4>{0, 0, 0, 0}));
      EXPECT_EQ(s.surface_look.radius.nw, static_cast<std::uint8_t>(std::round(t.shape.radius.control)));
      // A ring is present exactly when the variant has a border, and it must then have a checked
      // colour as well.
      EXPECT_EQ(s.surface_look.ring.has_value(), parts.border.has_value());
      if (s.surface_look.ring) {
        EXPECT_TRUE(s.surface_look.ring->on);
      }
    }
  });
}

// A row of two icon buttons: "Bold" bound to a command, and a popup opener; the ui's direction given.
struct Shown {
  std::optional<ib::ButtonResponse> bold{};
  std::optional<ib::ButtonResponse> more{};
  gui::FullOutput out{};
};
// The ids are fixed so that tests can name a button from outside the frame, to give it focus or to
// find its accessibility node.
const gui::Id BOLD = gui::Id::make("icon_button_test.bold");
const gui::Id MORE = gui::Id::make("icon_button_test.more");

// Runs one frame with both buttons at fixed places, so pointer events can aim at them: "Bold" is
// centred on (30, 30) and "More" on (80, 30).
Shown row(Fixture& f, bool rtl, std::vector<gui::Event> events = {}, bool focusable = true, bool focus_bold = false) {
  // This must be the command whose state the dot test publishes, or the button would not follow
  // it.
  const auto bold = std::make_shared<const tovrin_keymap::command::CommandRef>(tovrin_keymap::command::CommandRef{"edit.copy", nullptr});
  Shown s;
  s.out = f.frame(
      [&](gui::Ui& ui) {
        Env env = Env::of(ui);
        // The direction is set on a copy of the environment and holds only for what run_in draws.
        tovrin_ui_contract::layout::facts::set_right_to_left(env.local_mut(), rtl);
        Env::run_in(ui, env, [&](gui::Ui& in) {
          // Focus is asked for before the buttons are shown. Callers send their key events in a
          // later frame.
          if (focus_bold) {
            tovrin_ui_contract::runtime::focus::request_now(in.ctx(), tovrin_ui_contract::runtime::focus::policy::bare(BOLD));
          }
          s.bold.emplace(IconButton(named("check")).command(bold).label(Label::text("Bold")).focusable(focusable)
                             .id(BOLD).show_at(in, {{10, 10}, {50, 50}}));
          // Setting expanded to false explicitly is what lets the accessibility test tell a closed
          // popup from a button with none.
          s.more.emplace(IconButton(named("folder")).popup(tovrin_ui_widgets::buttons::button::PopupKind::Menu)
                             .popup_chevron().expanded(false).label(Label::text("More")).id(MORE)
                             .show_at(in, {{60, 10}, {100, 50}}));
        });
      },
      std::move(events));
  return s;
}

// Used for the checked dot: in this row a circle appears only for it, so the count alone tells
// whether it was painted.
std::vector<gui::shape::Circle> circles(const gui::FullOutput& out) {
  std::vector<gui::shape::Circle> v;
  for (const gui::ClippedShape& c : out.flat_shapes()) {
    if (const auto* s = std::get_if<gui::shape::Circle>(&c.shape.v)) v.push_back(*s);
  }
  return v;
}
// Used for the chevron, whose two strokes are the only line segments the row paints.
std::vector<gui::shape::LineSegment> segments(const gui::FullOutput& out) {
  std::vector<gui::shape::LineSegment> v;
  for (const gui::ClippedShape& c : out.flat_shapes()) {
    if (const auto* s = std::get_if<gui::shape::LineSegment>(&c.shape.v)) v.push_back(*s);
  }
  return v;
}

// Each of the six combinations of direction and checked state has its own fixture, so nothing
// carries over between them.
TEST(IconButtonFrame, TheDotFollowsTheCheckedCommandAndTheChevronHangsUnderTheTrailingEdge) {
  for (const bool rtl : {false, true}) {
    SCOPED_TRACE(rtl ? "right to left" : "left to right");
    // An unset state and an explicit false must look the same: no dot in either case.
    for (const std::optional<bool> checked : {std::optional<bool>{}, std::optional<bool>{false}, std::optional<bool>{true}}) {
      Fixture f;
      tovrin_ui_contract::runtime::commands::CommandState state;
      state.flags.checked = checked;
      // The states are published before the first frame. One frame then runs unused, and the
      // second is the one examined.
      f.h.command_input().states = std::make_shared<const tovrin_ui_contract::runtime::commands::board::CommandInput::States>(
          tovrin_ui_contract::runtime::commands::board::CommandInput::States{
              {tovrin_keymap::command::CommandRef{"edit.copy", nullptr}, state}});
      (void)row(f, rtl);
      const Shown s = row(f, rtl);
      // The glyph, dot and chevron sizes are read from the style, so the positions below follow
      // the theme and not fixed numbers.
      ib::IconButtonStyle style;
      (void)f.frame([&](gui::Ui& ui) {
        style = IconButton::style(StyleCx(*Env::of(ui).inherited().tokens, Variant{}, ControlSize::Small, {})).style;
      });
      const float g = style.glyph.size;
      // The glyph's square is centred in the button. With a glyph of 16, for example, it would run
      // from 22 to 38 both ways.
      const gui::Rect bold_q{{30 - g / 2, 30 - g / 2}, {30 + g / 2, 30 + g / 2}};
      const auto dots = circles(s.out);
      ASSERT_EQ(dots.size(), checked.value_or(false) ? 1U : 0U);
      if (!dots.empty()) {
        const float r = style.dot_size / 2.0F;
        EXPECT_FLOAT_EQ(dots[0].radius, r);
        // The dot sits inside the bottom trailing corner of that square, touching both edges. With
        // a glyph of 16 and a dot of 6 its centre would be at x = 35 left to right, x = 25 right
        // to left, and y = 35.
        EXPECT_FLOAT_EQ(dots[0].center.x, rtl ? bold_q.min.x + r : bold_q.max.x - r);
        EXPECT_FLOAT_EQ(dots[0].center.y, bold_q.max.y - r);
      }
      // The chevron: two strokes meeting 0.2 of its box under the trailing edge of the icon square.
      const gui::Rect more_q{{80 - g / 2, 30 - g / 2}, {80 + g / 2, 30 + g / 2}};
      const auto lines = segments(s.out);
      ASSERT_EQ(lines.size(), 2U);
      // The trailing edge is the right one left to right and the left one right to left.
      const float edge = rtl ? more_q.min.x : more_q.max.x;
      EXPECT_FLOAT_EQ(lines[0].to.x, edge);
      // With a chevron box of 10, say, the strokes would meet 2 below the icon square, and the
      // first would start 2 beyond the trailing edge, on the outer side in both directions.
      EXPECT_FLOAT_EQ(lines[0].to.y, more_q.max.y + 0.2F * style.chevron_box);
      EXPECT_EQ(lines[1].from, lines[0].to);
      EXPECT_FLOAT_EQ(lines[0].from.x, edge + (rtl ? -1.0F : 1.0F) * 0.2F * style.chevron_box);
      EXPECT_EQ(s.bold->rect(), (gui::Rect{{10, 10}, {50, 50}}));
    }
  }
}

// Covers the button's own measure first and its activations after that, in one fixture, so the
// time between the clicks counts.
TEST(IconButtonFrame, MeasuresAnHByHSquareAndCountsClicksAndKeys) {
  Fixture f;
  gui::Rect measured{};
  float h = 0.0F;
  for (int i = 0; i < 2; ++i) {
    (void)f.frame([&](gui::Ui& ui) {
      // Uses show and not show_at, so the size comes from the button's measure instead of a given
      // rectangle. The second frame overwrites the first one's result.
      measured = IconButton(named("check")).label(Label::text("Bold")).id(BOLD).show(ui).rect();
      h = IconButton::style(StyleCx(*Env::of(ui).inherited().tokens, Variant{}, ControlSize::Small, {})).style.block.min_height;
    });
  }
  EXPECT_FLOAT_EQ(measured.width(), h);
  EXPECT_FLOAT_EQ(measured.height(), h);

  // Presses and releases at the centre of "Bold", where the pointer is moved first.
  const auto press = [](bool down) { return gui::event::PointerButton{{30, 30}, gui::PointerButton::Primary, down, {}}; };
  (void)row(f, false, {gui::event::PointerMoved{{30, 30}}});
  (void)row(f, false, {press(true)});
  // The click is reported in the frame of the release, so that frame's response is the one to
  // read.
  const Shown clicked = row(f, false, {press(false)});
  EXPECT_EQ(clicked.bold->clicks, 1U);
  EXPECT_EQ(clicked.more->clicks, 0U);
  (void)row(f, false, {press(true)});
  // The second release comes two frames, 0.1 s, after the first, so the pair counts as a double
  // click.
  EXPECT_EQ(row(f, false, {press(false)}).bold->clicks, 2U) << "a double click counts two";

  // A second's pause separates the key press from the double click before it.
  f.h.advance(1.0);
  (void)row(f, false, {}, true, true);
  // Space goes down and up within one frame, and this must still give one activation.
  const Shown keyed = row(f, false, {gui::event::Key{gui::Key::Space, std::nullopt, true, false, {}},
                                     gui::event::Key{gui::Key::Space, std::nullopt, false, false, {}}});
  EXPECT_EQ(keyed.bold->clicks, 1U) << "Space on the focused button";
  EXPECT_EQ(keyed.bold->modifiers, 0U);
}

// What the button senses: always clicks, focus only while focusable, keep-focus when asked.
TEST(IconButtonSense, FocusAndKeepFocusFollowTheirFlags) {
  using tovrin_behavior::sense::Sense;
  struct Case {
    bool focusable;
    bool keeps;
    Sense want;
  };
  // Goes through the four combinations of the two flags. Keeping focus is independent of taking
  // it: a button that is not focusable can still ask for focus to stay where it is when clicked.
  for (const Case c : {Case{true, false, Sense::CLICK | Sense::FOCUS}, Case{false, false, Sense::CLICK},
                       Case{true, true, Sense::CLICK | Sense::FOCUS | Sense::KEEP_FOCUS},
                       Case{false, true, Sense::CLICK | Sense::KEEP_FOCUS}}) {
    // Compares the full set of bits, so a sense too many fails just as a missing one does.
    EXPECT_EQ(IconButton(named("check")).focusable(c.focusable).keeps_focus(c.keeps).sense().bits, c.want.bits)
        << c.focusable << c.keeps;
  }
}

TEST(IconButtonFrame, AccessibilityNodeNamesTheLabelAndReportsThePopup) {
  Fixture f;
  // Switched on before the frames run, since the tree read afterwards is built from them.
  f.h.set_accessibility(true);
  (void)row(f, false);
  (void)row(f, false);
  const auto tree = f.h.tree_update();
  const gui::access::Node* bold = tree->find(gui::access::node_id(BOLD));
  const gui::access::Node* more = tree->find(gui::access::node_id(MORE));
  // The pointers are checked first because a node that was not found is null.
  ASSERT_NE(bold, nullptr);
  ASSERT_NE(more, nullptr);
  EXPECT_EQ(bold->role, gui::access::Role::Button);
  EXPECT_EQ(bold->label, "Bold");
  EXPECT_EQ(bold->has_popup, std::nullopt);
  // Unset means that the button opens nothing. The popup opener below reports false instead, which
  // means that it can expand and is closed.
  EXPECT_EQ(bold->expanded, std::nullopt);
  EXPECT_EQ(more->label, "More");
  EXPECT_EQ(more->has_popup, gui::access::HasPopup::Menu);
  EXPECT_EQ(more->expanded, false);
}

}  // namespace
}  // namespace icon_button_test
