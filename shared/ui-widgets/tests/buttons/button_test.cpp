// The push button: its style (key, tint, width classes, stacked insets, surface kinds), what it
// shows and measures (text, reserve, shortcut hint), its activations (clicks, double clicks, Enter,
// busy), its parts, its accessibility node, and one rendering of variants and states.

#include <gtest/gtest.h>

#include <gui/access_tree.hpp>
#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui/event.hpp>
#include <gui/headless.hpp>
#include <gui/ui.hpp>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <absl/hash/hash.h>

#include <tovrin_host/host.hpp>
#include <tovrin_theme/variant.hpp>

#include <tovrin_ui_contract/contract/erased.hpp>
#include <tovrin_ui_contract/fonts/defaults.hpp>
#include <tovrin_ui_contract/fonts/fonts.hpp>
#include <tovrin_ui_contract/runtime/env/env.hpp>
#include <tovrin_ui_contract/runtime/focus.hpp>
#include <tovrin_ui_contract/runtime/theme/color.hpp>
#include <tovrin_ui_contract/style/replacements.hpp>
#include <tovrin_ui_testing/harness.hpp>

#include <tovrin_ui_widgets/buttons/button.hpp>
#include <tovrin_ui_widgets/display/picture.hpp>
#include <tovrin_ui_widgets/display/spinner.hpp>

#include "golden.hpp"

#include "../sheet_harness.hpp"

namespace button_test {
namespace {

namespace bb = tovrin_ui_widgets::buttons::button;
using bb::Button;
using bb::ButtonStyleKey;
using bb::ButtonWidth;
using tovrin_theme::variant::Emphasis;
using tovrin_theme::variant::Tone;
using tovrin_theme::variant::Variant;
using tovrin_ui_contract::contract::props::Label;
using tovrin_ui_contract::style::cx::StyleCx;
using tovrin_ui_contract::style::cx::ControlSize;
using tovrin_ui_testing::Harness;

Variant look(Emphasis e, Tone t) { return Variant{Variant::Look{e, t}}; }

// Gives each test a harness of its own, so focus, click counts and style replacements do not pass
// from one test to another. The Linux spec also fixes how shortcuts read, such as "Ctrl+C".
struct Fixture {
  explicit Fixture(bool dark = false, bool bevel = false) : h(sheet_harness::linux_spec()) {
    sheet_harness::prepare(h, dark);
    (void)bevel;
  }
  // Runs `f(tokens)` inside a frame.
  template <class F>
  void with_tokens(F f) {
    // The tokens are reached through the environment of a Ui, which exists while a frame runs. The
    // checks therefore run inside the frame, and `f` must not keep the reference.
    h.frame([&](const gui::Context& ctx) {
      gui::CentralPanel{}.show(ctx, [&](gui::Ui& ui) { f(*tovrin_ui_contract::runtime::env::Env::of(ui).inherited().tokens); });
    });
  }
  Harness h;
};

TEST(ButtonStyle, KeysCompareAndHashByTintWidthAndStacked) {
  // Several neighbours differ in a single detail: the two tints in their alpha, 4 against 5, and
  // the two rail widths in their count, 2 against 3. A comparison that skipped one of these would
  // make two entries equal.
  const std::vector<ButtonStyleKey> distinct{
      {},
      {bb::Tint{1, 2, 3, 4}, std::nullopt, false},
      {bb::Tint{1, 2, 3, 5}, std::nullopt, false},
      {std::nullopt, ButtonWidth{ButtonWidth::PopupMin}, false},
      {std::nullopt, ButtonWidth::rails(2), false},
      {std::nullopt, ButtonWidth::rails(3), false},
      {std::nullopt, std::nullopt, true},
  };
  for (std::size_t i = 0; i < distinct.size(); ++i) {
    for (std::size_t j = 0; j < distinct.size(); ++j) {
      // Going over both orders checks that equality is symmetric, and the diagonal checks that a
      // key equals itself.
      EXPECT_EQ(distinct[i] == distinct[j], i == j) << i << " " << j;
      if (i != j) {
        // Hashing does not promise different values for different keys, but a shared value here
        // would point to a field left out of the hash.
        EXPECT_NE(absl::HashOf(distinct[i]), absl::HashOf(distinct[j])) << i << " " << j;
      }
    }
  }
  // A count only matters for rail widths.
  EXPECT_EQ((ButtonWidth{ButtonWidth::DockColumn, 1}), (ButtonWidth{ButtonWidth::DockColumn, 9}));
  // Keys that compare equal must hash alike, or a hash table would store them as two entries.
  // Since equality ignores the count of a dock column, the hash has to ignore it as well.
  EXPECT_EQ(absl::HashOf(ButtonStyleKey{std::nullopt, ButtonWidth{ButtonWidth::DockColumn, 1}, false}),
            absl::HashOf(ButtonStyleKey{std::nullopt, ButtonWidth{ButtonWidth::DockColumn, 9}, false}));
}

TEST(ButtonStyle, TintWidthClassesStackedInsetsAndSurfaceKinds) {
  Fixture f;
  f.with_tokens([](const tovrin_ui_contract::runtime::theme::tokens::UiTokens& ui_tokens) {
    const auto& t = *ui_tokens.tokens;
    // Calls the button's style step directly, with no button drawn. The defaults are a solid
    // neutral look at medium size, so a check names just what it varies.
    const auto style = [&](const ButtonStyleKey& key, Variant v = look(Emphasis::Solid, Tone::Neutral), ControlSize size = ControlSize::Medium) {
      return Button::style(key, StyleCx(ui_tokens, v, size, {})).style;
    };
    // The baseline: a key with no tint, no width class and not stacked.
    const bb::ButtonStyle plain = style({});

    // The swatch colour: premultiplied with rounding, then the data mode.
    namespace draw = tovrin_ui_contract::primitives::draw;
    // Pairs an alpha with the premultiplied colour expected for the base colour 200, 100, 1.
    struct Swatch {
      std::uint8_t alpha;
      gui::Color32 color;
    };
    // The values are picked to show rounding. At alpha 128, 200 * 128 / 255 is 100.4 and gives
    // 100, while 1 * 128 / 255 is just over 0.5 and gives 1, where cutting off would give 0. At
    // alpha 1, 200 / 255 rounds up to 1 and 100 / 255 down to 0.
    for (const Swatch c : {Swatch{0, {0, 0, 0, 0}}, Swatch{1, {1, 0, 0, 1}}, Swatch{128, {100, 50, 1, 128}},
                           Swatch{255, {200, 100, 1, 255}}}) {
      EXPECT_EQ(bb::swatch_color(t, {200, 100, 1, c.alpha}, draw::DataMode::Plain), c.color) << int{c.alpha};
    }
    // Dimming halves all four channels, the alpha too, so the colour stays premultiplied: 200
    // becomes 100, and 255 becomes 127.5, rounded to 128.
    EXPECT_EQ(bb::swatch_color(t, {200, 100, 0, 255}, draw::DataMode::Dimmed), (gui::Color32{100, 50, 0, 128}));
    // A disabled swatch drops its own colour and takes the theme's disabled fill.
    EXPECT_EQ(bb::swatch_color(t, {200, 100, 0, 255}, draw::DataMode::Disabled),
              tovrin_ui_contract::runtime::theme::color::token(t, tovrin_ui_contract::runtime::theme::color::ColorToken::StateDisabledFill));

    // A tint: every ink the readable one on it, the label never in capitals.
    for (const bb::Tint tint : {bb::Tint{250, 250, 250, 255}, bb::Tint{10, 10, 10, 255}, bb::Tint{0, 0, 0, 0}}) {
      // The expected ink is worked out from the premultiplied tint, apart from the style step. A
      // light, a dark and a fully transparent tint are tried.
      const StyleCx cx(ui_tokens, look(Emphasis::Solid, Tone::Neutral), tovrin_ui_contract::style::cx::ControlSize::Medium, {});
      const auto ink = cx.ink_on(tovrin_ui_contract::runtime::theme::color::premultiply(
          tovrin_theme::color::Rgba::rgba(tint[0], tint[1], tint[2], tint[3])));
      const bb::ButtonStyle tinted = style({tint, std::nullopt, false});
      // One ink serves all the states, so hovering or pressing does not change the text colour
      // over a tint. The icon and the quiet text must follow it.
      EXPECT_EQ(tinted.text.ink, tovrin_ui_contract::style::look::StateColors::all(ink));
      EXPECT_EQ(tinted.icon.ink, tinted.text.ink);
      EXPECT_EQ(tinted.content.quiet_ink, tinted.text.ink);
      EXPECT_EQ(tinted.text.role, tovrin_ui_contract::runtime::theme::TextRole::Label);
    }
    // The loop compares with ink_on and would also pass if that gave one constant ink. This shows
    // that a light and a dark tint really get different ones.
    EXPECT_NE(style({bb::Tint{250, 250, 250, 255}, std::nullopt, false}).text.ink,
              style({bb::Tint{10, 10, 10, 255}, std::nullopt, false}).text.ink);

    // Zero rails sets no minimum of its own and leaves the plain width, where a bare product would
    // have given 0.
    EXPECT_FLOAT_EQ(style({std::nullopt, ButtonWidth::rails(0), false}).block.min_width, plain.block.min_width);
    EXPECT_FLOAT_EQ(style({std::nullopt, ButtonWidth{ButtonWidth::FiveRails}, false}).block.min_width, 5.0F * t.size.rail.width);
    EXPECT_FLOAT_EQ(style({std::nullopt, ButtonWidth{ButtonWidth::DialogWrap}, false}).block.min_width,
                    t.size.dialog.least + t.size.dialog.wrap);
    // The amount by which the label's font size exceeds its line height, never negative. A size of
    // 14 on a line of 12 would add 2; a size of 12 on a line of 14 adds 0.
    const float extra = std::max(t.typography.label.size - t.typography.label.line_height, 0.0F);
    const bb::ButtonStyle dialog = style({std::nullopt, ButtonWidth{ButtonWidth::DialogButton}, false});
    EXPECT_FLOAT_EQ(dialog.block.min_width, t.size.dialog.button);
    EXPECT_FLOAT_EQ(dialog.block.min_height, extra + t.size.dialog.button_height);
    // At the small size the dialog button takes the small control height in place of the dialog
    // height, and the extra for the label is still added.
    EXPECT_FLOAT_EQ(style({std::nullopt, ButtonWidth{ButtonWidth::DialogButton}, false}, look(Emphasis::Solid, Tone::Neutral), ControlSize::Small)
                        .block.min_height,
                    extra + t.size.control.sm);
    // Stacked and dialog width together: the width class still sets the minimum width, but its
    // height no longer applies.
    const bb::ButtonStyle dialog_stacked = style({std::nullopt, ButtonWidth{ButtonWidth::DialogButton}, true});
    EXPECT_FLOAT_EQ(dialog_stacked.block.min_width, t.size.dialog.button);
    EXPECT_FLOAT_EQ(dialog_stacked.block.min_height, plain.block.min_height) << "stacked: the width only";
    // Stacking sets the last two pads to the inline gap. The plain style has 0 at index 2, so the
    // inset there does come from stacking.
    EXPECT_FLOAT_EQ(dialog_stacked.block.pad[2], t.space.gap.inline_);
    EXPECT_FLOAT_EQ(dialog_stacked.block.pad[3], t.space.gap.inline_);
    EXPECT_FLOAT_EQ(plain.block.pad[2], 0.0F);

    using tovrin_ui_contract::style::look::SurfaceKind;
    for (const Emphasis e : {Emphasis::Solid, Emphasis::Soft, Emphasis::Outline, Emphasis::Ghost, Emphasis::Filled}) {
      const bb::ButtonStyle s = style({}, look(e, Tone::Accent));
      const bool ghost = e == Emphasis::Ghost;
      // A ghost has no surface kind, at rest or pressed; the other four emphases are raised and
      // turn to pressed.
      EXPECT_EQ(s.surface_look.kind, ghost ? std::nullopt : std::optional(SurfaceKind::Raised)) << static_cast<int>(e);
      EXPECT_EQ(s.surface_look.pressed_kind, ghost ? std::nullopt : std::optional(SurfaceKind::Pressed));
      EXPECT_TRUE(s.surface_look.plain_border);
      // The ring and its width go together: a width without a ring, or a ring of width 0, fails
      // here.
      EXPECT_EQ(s.surface_look.ring.has_value(), s.surface_look.ring_width > 0.0F);
      if (s.surface_look.ring) {
        EXPECT_FLOAT_EQ(s.surface_look.ring_width, t.stroke.thin);
      }
    }
    EXPECT_FALSE(style({}, look(Emphasis::Solid, Tone::Accent)).surface_look.ring) << "a solid face draws no outline";
  });
}

// ---- In frames ----

const gui::Id CANCEL = gui::Id::make("button_test.cancel");
// Fixed ids let a focus request and the accessibility lookup name the button from outside the code
// that draws it.
const gui::Id INSTALL = gui::Id::make("button_test.install");

// What one frame gave. The responses are optional because they come into being inside the frame's
// callback, and the texts stand in the order they were painted.
struct Row {
  std::optional<bb::ButtonResponse> cancel{};
  std::optional<bb::ButtonResponse> install{};
  gui::FullOutput out{};
  std::vector<std::string> texts{};
};

// A footer-like row: "Cancel" and a solid accent "Install" made by `install`.
template <class F>
Row footer(Harness& h, F install, std::vector<gui::Event> events = {}, bool focus_install = false) {
  // Each call is exactly one frame, 0.05 s after the one before. The click timing in the tests
  // counts on this step.
  h.advance(0.05);
  Row r;
  r.out = h.frame(
      [&](const gui::Context& ctx) {
        gui::CentralPanel{}.show(ctx, [&](gui::Ui& ui) {
          // The request is made before the buttons are shown, and a test asks for it in one frame
          // and sends the key in the next.
          if (focus_install) {
            tovrin_ui_contract::runtime::focus::request_now(ui.ctx(), tovrin_ui_contract::runtime::focus::policy::bare(INSTALL));
          }
          // Cancel covers x from 10 to 110 and Install from 120 to 300, both y from 10 to 40. The
          // point (200, 25) used by the tests therefore hits Install alone.
          r.cancel.emplace(Button(Label::text("Cancel")).id(CANCEL).show_at(ui, {{10, 10}, {110, 40}}));
          // `install` builds a new button for each frame. The look and the id are added here, so
          // callers vary just the rest.
          r.install.emplace(install().variant(look(Emphasis::Solid, Tone::Accent)).id(INSTALL).show_at(ui, {{120, 10}, {300, 40}}));
        });
      },
      std::move(events));
  // The texts are read from the painted shapes and not from the button's settings, so a hint that
  // is set but not drawn does not appear. Shapes without a galley are skipped.
  for (const gui::ClippedShape& c : r.out.flat_shapes()) {
    if (const auto* t = std::get_if<gui::shape::Text>(&c.shape.v); t != nullptr && t->galley) r.texts.push_back(t->galley->text);
  }
  return r;
}

gui::Event button(float x, float y, bool down) {
  return gui::event::PointerButton{{x, y}, gui::PointerButton::Primary, down, {}};
}
// A click as the platform delivers it: the move, the press and the release in frames of their own;
// the row of the release frame.
template <class F>
Row click_on(Harness& h, F install, float x, float y, double gap = 0.05) {
  (void)footer(h, install, {gui::event::PointerMoved{{x, y}}});
  // Added to footer's own step: with the default gap the press comes 0.1 s after the move and the
  // release 0.05 s after the press.
  h.advance(gap);
  (void)footer(h, install, {button(x, y, true)});
  return footer(h, install, {button(x, y, false)});
}
// Press and release arrive in the same frame, so a single call to footer carries the whole
// keystroke.
std::vector<gui::Event> enter() {
  return {gui::event::Key{gui::Key::Enter, std::nullopt, true, false, {}}, gui::event::Key{gui::Key::Enter, std::nullopt, false, false, {}}};
}

TEST(ButtonFrame, AFooterShowsItsHintCountsClicksAndStaysQuietWhileBusy) {
  Fixture f;
  const auto copy = std::make_shared<const tovrin_keymap::command::CommandRef>(tovrin_keymap::command::CommandRef{"edit.copy", nullptr});
  // The lambda below captures this by reference, so setting it later changes the button in the
  // next frame without building a new lambda.
  bool busy = false;
  const auto install = [&] { return Button(Label::text("Install")).command(copy).show_shortcut().busy(busy); };
  // Two frames go by before the one that is read, so the hint is checked once the row has settled.
  for (int i = 0; i < 2; ++i) (void)footer(f.h, install);
  const Row shown = footer(f.h, install);
  EXPECT_EQ(shown.texts, (std::vector<std::string>{"Cancel", "Install", "Ctrl+C"}));

  const Row clicked = click_on(f.h, install, 200, 25);
  EXPECT_EQ(clicked.install->clicks, 1U);
  EXPECT_EQ(clicked.cancel->clicks, 0U);
  // A click is reported in the frame of its release and is gone in the next.
  EXPECT_EQ(footer(f.h, install).install->clicks, 0U) << "once";
  // The pause keeps this click apart from the earlier one, so the count starts at one again. The
  // press that follows comes just 0.05 s after the release, which makes the pair a double click.
  f.h.advance(1.0);
  (void)click_on(f.h, install, 200, 25);
  (void)footer(f.h, install, {button(200, 25, true)});
  const Row twice = footer(f.h, install, {button(200, 25, false)});
  // The release of the second click reports 2 in its own frame, not 1 more on top of the first.
  EXPECT_EQ(twice.install->clicks, 2U) << "a double click counts two";

  // The focus is requested in this frame with no key sent, and Enter follows in the next, so the
  // button already holds the focus when the key arrives.
  f.h.advance(1.0);
  (void)footer(f.h, install, {}, true);
  const Row keyed = footer(f.h, install, enter());
  EXPECT_EQ(keyed.install->clicks, 1U) << "Enter on the focused button";
  EXPECT_EQ(keyed.cancel->clicks, 0U);

  busy = true;
  // One frame is drawn with the busy state before any input, so the click meets a button that is
  // already busy.
  f.h.advance(1.0);
  (void)footer(f.h, install);
  f.h.advance(1.0);
  // The same place and timing that counted one click above now count none.
  const Row pointed = click_on(f.h, install, 200, 25);
  EXPECT_EQ(pointed.install->clicks, 0U);
  f.h.advance(1.0);
  // No new focus request is made: Enter relies on the focus given before the button became busy.
  const Row keyed_busy = footer(f.h, install, enter());
  EXPECT_EQ(keyed_busy.install->clicks, 0U);
  // An ignored key must leave no trace in the response, so the modifiers are 0 as well.
  EXPECT_EQ(keyed_busy.install->modifiers, 0U);
  const Row quiet = footer(f.h, install);
  EXPECT_EQ(quiet.texts, (std::vector<std::string>{"Cancel", "Install"})) << "a busy face shows no hint";
}

TEST(ButtonFrame, TextReserveAndShortcutChangeTheMeasureAsTheyShould) {
  Fixture f;
  // Draws the button at its natural size for three frames and returns the rectangle and texts of
  // the last. `make` is called anew in each frame.
  const auto measure = [&](auto make) {
    gui::Rect rect{};
    std::vector<std::string> texts;
    for (int i = 0; i < 3; ++i) {
      const auto out = f.h.frame([&](const gui::Context& ctx) {
        gui::CentralPanel{}.show(ctx, [&](gui::Ui& ui) { rect = make().id(INSTALL).show(ui).rect(); });
      });
      // Without this the texts of all three frames would pile up and "Install" would be listed
      // three times.
      texts.clear();
      for (const gui::ClippedShape& c : out.flat_shapes()) {
        if (const auto* t = std::get_if<gui::shape::Text>(&c.shape.v); t != nullptr && t->galley) texts.push_back(t->galley->text);
      }
    }
    return std::pair{rect, texts};
  };
  const auto [label_rect, label_texts] = measure([&] { return Button(Label::text("Install")); });
  EXPECT_EQ(label_texts, (std::vector<std::string>{"Install"}));
  // An empty text differs from no text at all: it does not fall back to the label, and the button
  // becomes narrower.
  const auto [empty_rect, empty_texts] = measure([&] { return Button(Label::text("Install")).text(Label::text("")); });
  EXPECT_TRUE(empty_texts.empty()) << "a present, empty text shows nothing";
  EXPECT_LT(empty_rect.width(), label_rect.width());
  const auto [text_rect, text_texts] = measure([&] { return Button(Label::text("Install")).text(Label::text("Go")); });
  EXPECT_EQ(text_texts, (std::vector<std::string>{"Go"}));

  // The reserve holds room for a longer text without showing it. The width is that of a button
  // with the reserve as its label, the height is that of "Go", and "Go" is all that is painted.
  const auto [wide, wide_texts] = measure([&] { return Button(Label::text("Go")).reserve(Label::text("Installing everything")); });
  const auto [reserve_alone, unused] = measure([&] { return Button(Label::text("Installing everything")); });
  EXPECT_FLOAT_EQ(wide.width(), reserve_alone.width()) << "the reserve's width";
  EXPECT_FLOAT_EQ(wide.height(), text_rect.height()) << "the text's height";
  EXPECT_EQ(wide_texts, (std::vector<std::string>{"Go"}));
  // A reserve shorter than the label changes nothing, so the wider of the two decides and the
  // reserve never squeezes the label.
  const auto [narrow, narrow_texts] = measure([&] { return Button(Label::text("Install")).reserve(Label::text("Go")); });
  EXPECT_FLOAT_EQ(narrow.width(), label_rect.width());

  // The hint takes room when there is a command and the keymap has a chord for it. Neither a
  // button without a command nor one whose command is unbound may grow, since an empty hint would
  // leave a gap.
  const auto nowhere = std::make_shared<const tovrin_keymap::command::CommandRef>(tovrin_keymap::command::CommandRef{"nothing.bound", nullptr});
  EXPECT_FLOAT_EQ(measure([&] { return Button(Label::text("Install")).show_shortcut(); }).first.width(), label_rect.width());
  EXPECT_FLOAT_EQ(measure([&] { return Button(Label::text("Install")).command(nowhere).show_shortcut(); }).first.width(), label_rect.width());
  const auto copy = std::make_shared<const tovrin_keymap::command::CommandRef>(tovrin_keymap::command::CommandRef{"edit.copy", nullptr});
  // The positive case: the bound command widens the button, which shows that the two checks above
  // do not pass merely because hints are never measured.
  EXPECT_GT(measure([&] { return Button(Label::text("Install")).command(copy).show_shortcut(); }).first.width(), label_rect.width());
}

TEST(ButtonFrame, ATintIsPaintedOverTheSurfaceWithTheHoverLayerOverIt) {
  // Alpha 0 is the edge case: a fully transparent tint still paints its swatch and does not count
  // as no tint.
  for (const std::uint8_t alpha : {std::uint8_t{255}, std::uint8_t{0}}) {
    SCOPED_TRACE(int{alpha});
    Fixture f;
    const bb::Tint tint{0, 128, 128, alpha};
    std::vector<gui::Color32> fills;
    gui::Rect rect{};
    // Four frames with the pointer resting at the centre, 0.3 s apart, so the hover layer has time
    // to appear before the last frame is read.
    for (int i = 0; i < 4; ++i) {
      f.h.advance(0.3);
      const auto out = f.h.frame(
          [&](const gui::Context& ctx) {
            gui::CentralPanel{}.show(ctx, [&](gui::Ui& ui) {
              rect = Button(Label::text("Teal")).tint(tint).id(INSTALL).show_at(ui, {{10, 10}, {110, 40}}).rect();
            });
          },
          {gui::event::PointerMoved{{60, 25}}});
      // Keeps the fills of the last frame alone.
      fills.clear();
      for (const gui::ClippedShape& c : out.flat_shapes()) {
        // Only rectangles that match the button's own exactly are taken. These are the layers of
        // the face; smaller shapes inside it do not count.
        if (const auto* r = std::get_if<gui::shape::Rect>(&c.shape.v); r != nullptr && r->rect == rect) fills.push_back(r->fill);
      }
    }
    // The surface, the swatch, then the hover layer over it.
    ASSERT_GE(fills.size(), 2U);
    // Shapes are listed in paint order, so the last fill is the topmost, and the swatch is the one
    // right under it. Another full-size layer added above the tint would shift both.
    const gui::Color32 layer = fills.back();
    EXPECT_GT(layer.a, 0) << "the hover layer shows over the tint";
    const gui::Color32 swatch = fills[fills.size() - 2];
    // Fills are premultiplied: alpha 0 turns the tint into four zeros, and alpha 255 leaves it as
    // given.
    EXPECT_EQ(swatch, (alpha == 0 ? gui::Color32{0, 0, 0, 0} : gui::Color32{0, 128, 128, 255}));
  }
}

// The bounds of each path and each textured rectangle painted.
std::vector<gui::Rect> painted_paths(const gui::FullOutput& out) {
  // Each path is reduced to the smallest rectangle around its points. Points (1, 5) and (4, 2)
  // give (1, 2) to (4, 5).
  std::vector<gui::Rect> v;
  for (const gui::ClippedShape& c : out.flat_shapes()) {
    // An empty path has no first point to start the bounds from, so it is skipped.
    if (const auto* p = std::get_if<gui::shape::Path>(&c.shape.v); p != nullptr && !p->points.empty()) {
      gui::Rect r{p->points.front(), p->points.front()};
      for (const gui::Pos2 q : p->points) {
        r.min.x = std::min(r.min.x, q.x);
        r.min.y = std::min(r.min.y, q.y);
        r.max.x = std::max(r.max.x, q.x);
        r.max.y = std::max(r.max.y, q.y);
      }
      v.push_back(r);
    }
  }
  return v;
}
std::vector<gui::Rect> painted_images(const gui::FullOutput& out) {
  std::vector<gui::Rect> v;
  for (const gui::ClippedShape& c : out.flat_shapes()) {
    // A brush marks a rectangle that is painted with a texture; plain fills have none.
    if (const auto* r = std::get_if<gui::shape::Rect>(&c.shape.v); r != nullptr && r->brush) v.push_back(r->rect);
  }
  return v;
}
bool inside(gui::Rect inner, gui::Rect outer) {
  return inner.min.x >= outer.min.x - 0.5F && inner.min.y >= outer.min.y - 0.5F && inner.max.x <= outer.max.x + 0.5F &&
         inner.max.y <= outer.max.y + 0.5F;
}

// The busy spinner turns in the icon slot, in the "spinner" part; a picture is drawn as a live
// child in the "picture" part and nowhere else.
TEST(ButtonFrame, TheBusySpinnerTurnsInItsPartAndThePictureDrawsInItsOwn) {
  Fixture f;
  const gui::Rect at{{10, 10}, {160, 42}};
  // The left half of the button, x from 10 to 85, where the leading slot lies.
  const gui::Rect icon_half{{at.min.x, at.min.y}, {at.center().x, at.max.y}};
  // The 0.2 s step is what lets the spinner turn between two frames; with the clock at rest both
  // would paint the same arc.
  const auto frame = [&](auto make) {
    f.h.advance(0.2);
    return f.h.frame([&](const gui::Context& ctx) {
      gui::CentralPanel{}.show(ctx, [&](gui::Ui& ui) { (void)make().id(INSTALL).show_at(ui, at); });
    });
  };
  const auto busy = [] { return Button(Label::text("Saving")).busy(true); };
  (void)frame(busy);
  // Two frames in a row, after one that is thrown away, give the arc at two moments.
  const auto first = painted_paths(frame(busy));
  const auto second = painted_paths(frame(busy));
  ASSERT_FALSE(first.empty()) << "the spinner's arc";
  // The bounds are compared and not the points: the arc covers another part of its circle, so the
  // rectangle around it changes.
  EXPECT_NE(first, second) << "it turns";
  for (const gui::Rect& r : second) EXPECT_TRUE(inside(r, at));
  const auto idle = [] { return Button(Label::text("Saving")); };
  (void)frame(idle);
  // An idle button paints no path at all, which is why the paths found while busy can be taken for
  // the spinner's.
  EXPECT_TRUE(painted_paths(frame(idle)).empty()) << "no spinner without busy";

  // The picture is written out here, so the test needs no file.
  const std::string red = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" height=\"16\">"
                          "<rect width=\"16\" height=\"16\" fill=\"#d02020\"/></svg>";
  const auto pictured = [&] {
    return Button(Label::text("Photos")).picture(1.0F, tovrin_ui_widgets::display::picture::Picture::svg(red));
  };
  // Two frames go by before the one that is read, and the same is done for the busy case so that
  // both are judged alike.
  for (int i = 0; i < 2; ++i) (void)frame(pictured);
  const auto pout = frame(pictured);
  const auto meshes = painted_images(pout);
  std::size_t in_slot = 0;
  // The whole condition is evaluated before the choice of 1 or 0. It counts textured rectangles in
  // the leading half that are larger than 4 both ways, so tiny ones do not pass for the picture.
  for (const gui::Rect& r : meshes) in_slot += inside(r, icon_half) && r.width() > 4.0F && r.height() > 4.0F ? 1 : 0;
  EXPECT_GE(in_slot, 1U) << "the picture in the leading slot";
  // Busy, the picture's part gives way to the spinner's: no picture is drawn.
  const auto busy_pictured = [&] {
    return Button(Label::text("Photos")).busy(true).picture(1.0F, tovrin_ui_widgets::display::picture::Picture::svg(red));
  };
  for (int i = 0; i < 2; ++i) (void)frame(busy_pictured);
  const auto busy_meshes = painted_images(frame(busy_pictured));
  std::size_t busy_in_slot = 0;
  for (const gui::Rect& r : busy_meshes) busy_in_slot += inside(r, icon_half) && r.width() > 4.0F && r.height() > 4.0F ? 1 : 0;
  // The check asks for fewer and not for none, so another textured rectangle found in the slot in
  // both cases would not break it.
  EXPECT_LT(busy_in_slot, in_slot);
}

// A replacement registered for the spinner's style reaches the spinner a busy button paints: the
// button runs it through the spinner's own style step.
constexpr gui::Color32 MARKED_INK{200, 0, 100, 255};
// Runs the spinner's own style step and changes the ink alone, so the size and the rest of the
// result stay as they would be without the replacement.
tovrin_ui_contract::style::cache::Styled<tovrin_ui_widgets::display::spinner::SpinnerStyle> marked_spinner(
    const tovrin_ui_widgets::display::spinner::SpinnerStyleKey& key, const StyleCx& cx) {
  auto out = tovrin_ui_widgets::display::spinner::Spinner::style(key, cx);
  // Set for all the states, so the mark shows whichever state the button passes to its spinner.
  out.style.ink = tovrin_ui_contract::style::look::StateColors::all(MARKED_INK);
  return out;
}

TEST(ButtonFrame, TheBusySpinnerTakesAReplacementOfTheSpinnersStyle) {
  namespace sp = tovrin_ui_widgets::display::spinner;
  Fixture f;
  using Fn = tovrin_ui_contract::style::cache::StyleFn<sp::SpinnerStyleKey, sp::SpinnerStyle>;
  // Registered on this fixture's context before the first frame, so no frame is drawn with the
  // unmarked style and other tests are not touched.
  tovrin_ui_contract::style::replacements::replace<sp::SpinnerStyleKey, Fn>(f.h.ctx(), &marked_spinner);
  const auto frame = [&] {
    f.h.advance(0.2);
    return f.h.frame([&](const gui::Context& ctx) {
      gui::CentralPanel{}.show(ctx, [&](gui::Ui& ui) {
        (void)Button(Label::text("Saving")).busy(true).id(INSTALL).show_at(ui, {{10, 10}, {160, 42}});
      });
    });
  };
  (void)frame();
  std::vector<gui::Color32> inks;
  for (const gui::ClippedShape& c : frame().flat_shapes()) {
    // With no icon or picture on this button, the paths painted are the spinner's, and their
    // stroke carries its ink.
    if (const auto* p = std::get_if<gui::shape::Path>(&c.shape.v); p != nullptr && !p->points.empty()) {
      inks.push_back(p->stroke.color);
    }
  }
  ASSERT_FALSE(inks.empty()) << "the spinner's arc";
  // Compares with a list of the same length filled with the mark, so one path in another colour
  // fails, and the message prints all the inks.
  EXPECT_EQ(inks, std::vector<gui::Color32>(inks.size(), MARKED_INK));
}

TEST(ButtonFrame, AccessibilityNodeAndTheBusyPart) {
  Fixture f;
  // Turned on before the first frame, since the lookup below reads the tree those frames produce.
  f.h.set_accessibility(true);
  // Draws two frames and looks the button up by its id. The result is null if it has no node. Read
  // the node before the next run, which draws new frames.
  const auto run = [&](auto make) {
    for (int i = 0; i < 2; ++i) {
      f.h.frame([&](const gui::Context& ctx) {
        gui::CentralPanel{}.show(ctx, [&](gui::Ui& ui) { (void)make().id(INSTALL).show(ui); });
      });
    }
    return f.h.tree_update()->find(gui::access::node_id(INSTALL));
  };
  // With no description of its own, the button gives its detail text as the description, and the
  // label alone stays the name.
  const gui::access::Node* n = run([&] { return Button(Label::text("Install")).detail(Label::text("Two files")).expanded(true).popup(bb::PopupKind::Menu); });
  // Stops here on a missing node, because the checks below read through the pointer.
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->role, gui::access::Role::Button);
  EXPECT_EQ(n->label, "Install");
  EXPECT_EQ(n->description, "Two files");
  EXPECT_EQ(n->expanded, true);
  EXPECT_EQ(n->has_popup, gui::access::HasPopup::Menu);
  n = run([&] { return Button(Label::text("Install")).detail(Label::text("Two files")).description(Label::text("Its own")); });
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->description, "Its own") << "the run's own description wins";
  // An empty detail gives no description at all and not an empty one.
  n = run([&] { return Button(Label::text("Install")).detail(Label::text("")); });
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->description, std::nullopt);
}

}  // namespace
}  // namespace button_test
