/*
 * Checks the launcher's look in layers: the stored palette colours, the toolkit visuals derived
 * from them, the style installed in a context, and finally the shapes drawn in a frame.
 * Palette::LIGHT and Palette::DARK are the common reference, so a colour changed there must also
 * change in the literal table, while the later tests compare against the palette itself. The
 * scroll bar test composites translucent colours by hand before measuring contrast. Tests that
 * need a context or frames create their own, so a theme choice made in one doesn't reach another.
 */
#include <gtest/gtest.h>

#include <gui/style.hpp>
#include <gui/widgets.hpp>
#include <palevo_launcher_ui/theme.hpp>
#include <tovrin_theme/color.hpp>
#include <tovrin_theme/contrast.hpp>

#include <algorithm>

#include "look_harness.hpp"

namespace theme_test {

namespace {

using gui::Color32;
using palevo_launcher_ui::theme::Palette;
using palevo_launcher_ui::theme::ThemeChoice;
namespace theme = palevo_launcher_ui::theme;

// Unpacks 0xRRGGBBAA; each narrowing cast keeps the low eight bits after the shift. The bytes are
// stored as given, without multiplying by alpha, so translucent literals must already be
// premultiplied.
Color32 hex(std::uint32_t rgba) {
  return {static_cast<std::uint8_t>(rgba >> 24U), static_cast<std::uint8_t>(rgba >> 16U),
          static_cast<std::uint8_t>(rgba >> 8U), static_cast<std::uint8_t>(rgba)};
}

// Premultiplied in gamma space: round(channel × alpha / 255).
Color32 ink_at(Color32 ink, std::uint8_t alpha) {
  // Adding 127 before the integer division rounds to nearest. The light ink's red 16 at alpha 158
  // gives (2528 + 127) / 255 = 10, the 0x0a that begins the light ink_muted.
  auto ch = [&](std::uint8_t c) { return static_cast<std::uint8_t>((c * alpha + 127) / 255); };
  return {ch(ink.r), ch(ink.g), ch(ink.b), alpha};
}

TEST(Palette, StoredValues) {
  struct Row {
    const char* role;
    // A pointer to member lets one row read the same role from both palettes.
    Color32 Palette::*field;
    std::uint32_t light;
    std::uint32_t dark;
  };
  const Row rows[] = {
      {"canvas", &Palette::canvas, 0xf2f1eeff, 0x121316ff},
      {"well", &Palette::well, 0xe9e8e4ff, 0x060607ff},
      {"ink", &Palette::ink, 0x101014ff, 0xf2f1eeff},
      {"ink_strong", &Palette::ink_strong, 0x000000ff, 0xffffffff},
      {"ink_muted", &Palette::ink_muted, 0x0a0a0c9e, 0x91918f99},
      {"ink_faint", &Palette::ink_faint, 0x0707086b, 0x5c5c5b61},
      {"line", &Palette::line, 0x03030329, 0x24242326},
      {"line_strong", &Palette::line_strong, 0x06060866, 0x61605f66},
      {"accent", &Palette::accent, 0x2d81ffff, 0x2d81ffff},
      {"accent_text", &Palette::accent_text, 0x1659c4ff, 0x74aaffff},
      {"solid", &Palette::solid, 0x101014ff, 0xffffffff},
      {"on_solid", &Palette::on_solid, 0xf2f1eeff, 0x0b0b0cff},
      {"good", &Palette::good, 0x0a7563ff, 0x3fd6b8ff},
      {"warn", &Palette::warn, 0x8a5800ff, 0xffc14dff},
      {"bad", &Palette::bad, 0xb3261eff, 0xff6259ff},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(Palette::LIGHT.*r.field, hex(r.light)) << r.role;
    EXPECT_EQ(Palette::DARK.*r.field, hex(r.dark)) << r.role;
  }
  EXPECT_FALSE(Palette::LIGHT.dark);
  EXPECT_TRUE(Palette::DARK.dark);
}

TEST(Palette, TranslucentRolesAreInkAtTheirAlpha) {
  for (const Palette& p : {Palette::LIGHT, Palette::DARK}) {
    for (Color32 Palette::*role : {&Palette::ink_muted, &Palette::ink_faint, &Palette::line, &Palette::line_strong}) {
      const Color32 c = p.*role;
      // The alpha comes from the role itself, so this checks only the colour channels; the alphas
      // are fixed by the literals in StoredValues.
      EXPECT_EQ(c, ink_at(p.ink, c.a)) << (p.dark ? "dark" : "light");
    }
  }
}

TEST(Visuals, PerWidgetStateAndSurfaces) {
  for (const Palette& p : {Palette::LIGHT, Palette::DARK}) {
    const gui::Visuals v = theme::visuals(p);
    EXPECT_EQ(v.dark_mode, p.dark);
    EXPECT_EQ(v.override_text_color, p.ink);
    struct State {
      // A reference into `v`, so `v` has to outlive the table of states.
      const gui::WidgetVisuals& w;
      Color32 fill, border, foreground;
    };
    // Hovered, active and open expect the same look; inactive differs from noninteractive only in
    // its foreground.
    const State states[] = {
        {v.widgets.noninteractive, p.canvas, p.line, p.ink_muted},
        {v.widgets.inactive, p.canvas, p.line, p.ink},
        {v.widgets.hovered, p.well, p.line_strong, p.ink_strong},
        {v.widgets.active, p.well, p.line_strong, p.ink_strong},
        {v.widgets.open, p.well, p.line_strong, p.ink_strong},
    };
    for (const auto& s : states) {
      EXPECT_EQ(s.w.bg_fill, s.fill);
      EXPECT_EQ(s.w.weak_bg_fill, s.fill);
      EXPECT_EQ(s.w.bg_stroke, (gui::Stroke{1.0F, s.border}));
      EXPECT_EQ(s.w.fg_stroke, (gui::Stroke{1.0F, s.foreground}));
      EXPECT_TRUE(s.w.corner_radius.is_zero());
      EXPECT_EQ(s.w.expansion, 0.0F);
    }
    EXPECT_EQ(v.selection.bg_fill, p.accent);
    EXPECT_EQ(v.selection.stroke, (gui::Stroke{1.0F, hex(0xffffffff)}));
    EXPECT_EQ(v.hyperlink_color, p.accent_text);
    EXPECT_EQ(v.faint_bg_color, p.well);
    EXPECT_EQ(v.extreme_bg_color, p.well);
    EXPECT_EQ(v.warn_fg_color, p.warn);
    EXPECT_EQ(v.error_fg_color, p.bad);
    EXPECT_TRUE(v.window_corner_radius.is_zero());
    EXPECT_EQ(v.window_fill, p.canvas);
    EXPECT_EQ(v.panel_fill, p.canvas);
    EXPECT_EQ(v.window_stroke, (gui::Stroke{1.0F, p.line_strong}));
    // Black stays zero in its colour channels at any alpha, so only the strength differs between
    // the looks: 140 of 255 in dark, 36 in light.
    const gui::Shadow shadow{{0, 8}, 24, 0, hex(p.dark ? 0x0000008c : 0x00000024)};
    EXPECT_EQ(v.window_shadow, shadow);
    EXPECT_EQ(v.popup_shadow, shadow);
    // What the launcher does not set stays the toolkit's.
    const gui::Visuals base = p.dark ? gui::Visuals::dark() : gui::Visuals::light();
    EXPECT_EQ(v.modal_backdrop, base.modal_backdrop);
    EXPECT_EQ(v.text_alpha_from_coverage, base.text_alpha_from_coverage);
  }
}

// An opaque colour under a premultiplied one.
tovrin_theme::color::Rgba drawn_over(Color32 top, Color32 under) {
  const auto ch = [&](std::uint8_t t, std::uint8_t u) {
    // The top channel is added unscaled because it already carries its alpha; only the colour
    // beneath is scaled by what remains. Light ink_muted red over the canvas: 10 + (242 × 97 +
    // 127) / 255 = 10 + 92 = 102. The clamp matters only if a channel exceeds its own alpha, where
    // the cast would otherwise wrap.
    return static_cast<std::uint8_t>(std::min(255, t + (u * (255 - top.a) + 127) / 255));
  };
  return tovrin_theme::color::Rgba::rgb(ch(top.r, under.r), ch(top.g, under.g), ch(top.b, under.b));
}

// The window's scroll bars read the right way up in both looks: the handle, at rest, under the
// pointer and held, is the mark a person reads over its track, further from the page than the track.
TEST(Visuals, ScrollBarHandlesAreTheMarkOverTheirTracks) {
  using tovrin_theme::contrast::contrast_ratio;
  for (const Palette& p : {Palette::LIGHT, Palette::DARK}) {
    const gui::Visuals v = theme::visuals(p);
    // Must stop the test here, as the optional is dereferenced next.
    ASSERT_TRUE(v.scroll_bar_colors);
    const auto& bar = *v.scroll_bar_colors;
    // An opaque colour over itself comes out unchanged; this merely converts the canvas to the
    // type the contrast function takes.
    const auto page = drawn_over(p.canvas, p.canvas);
    const auto track = drawn_over(bar.track, p.canvas);
    for (const Color32 handle : {bar.handle, bar.handle_hovered, bar.handle_active}) {
      // The handle lies on the track as already blended with the page, so that result is passed
      // back in as an opaque colour.
      const auto mark = drawn_over(handle, {track.r(), track.g(), track.b(), 255});
      EXPECT_GE(contrast_ratio(mark, track), 2.0) << (p.dark ? "dark" : "light");
      // Measuring both against the page avoids saying which is lighter, so the same check holds in
      // light and dark.
      EXPECT_GT(contrast_ratio(mark, page), contrast_ratio(track, page)) << (p.dark ? "dark" : "light");
    }
  }
}

TEST(Apply, LauncherStyleInBothModes) {
  gui::Context ctx;
  // A single call with one choice must fill in the styles of both themes, as the loop reads each
  // of them.
  theme::apply(ctx, ThemeChoice::Dark);
  for (gui::Theme t : {gui::Theme::Dark, gui::Theme::Light}) {
    const auto style = gui::style_of(ctx, t);
    EXPECT_EQ(style->visuals, theme::visuals(t == gui::Theme::Dark ? Palette::DARK : Palette::LIGHT));
    const auto& s = style->spacing;
    EXPECT_EQ(s.item_spacing, (gui::Vec2{8, 6}));
    EXPECT_EQ(s.button_padding, (gui::Vec2{12, 6}));
    // The width is the toolkit's default; only the height of 34 is the launcher's.
    EXPECT_EQ(s.interact_size, (gui::Vec2{gui::Spacing{}.interact_size.x, 34}));
    EXPECT_EQ(s.window_margin, gui::Margin::same(4));
    EXPECT_EQ(s.menu_margin, gui::Margin::same(4));
    EXPECT_EQ(s.icon_spacing, 10.0F);
    EXPECT_EQ(style->interaction.tooltip_delay, 0.5F);
    const std::map<gui::TextStyle, gui::FontId> styles = {
        {gui::TextStyle::small(), gui::FontId::proportional(12)},
        {gui::TextStyle::body(), gui::FontId::proportional(14)},
        {gui::TextStyle::monospace(), gui::FontId::monospace(13)},
        {gui::TextStyle::button(), {13.5F, gui::FontFamily::named("medium")}},
        {gui::TextStyle::heading(), {24.0F, gui::FontFamily::named("display")}},
    };
    // Whole maps are compared, so an extra or missing text style fails too.
    EXPECT_EQ(style->text_styles, styles);
  }
}

TEST(Apply, ChoiceAndSystemAppearanceDecideStyleAndPalette) {
  look_harness::Frames f;
  // Draws one frame and reads the palette and the panel fill inside it, so each call reflects the
  // system appearance set just before.
  auto shown = [&] {
    Palette p{};
    Color32 fill{};
    f.frame([&](gui::Ui& ui) {
      p = theme::palette(ui.ctx());
      fill = ui.visuals().panel_fill;
    });
    EXPECT_EQ(fill, p.canvas);  // the toolkit shows the same mode as the palette
    return p;
  };
  theme::apply(f.ctx, ThemeChoice::System);
  f.system_theme = gui::Theme::Dark;
  EXPECT_EQ(shown(), Palette::DARK);
  f.system_theme = gui::Theme::Light;
  EXPECT_EQ(shown(), Palette::LIGHT);  // the next frame follows the system, no second apply
  // The previous frame was light, so getting dark here also shows that the last known appearance
  // isn't kept.
  f.system_theme.reset();
  EXPECT_EQ(shown(), Palette::DARK);  // the toolkit's fallback
  // The system is set opposite to the coming choice, so a light result can only come from the
  // explicit choice. It stays dark for the return to System below.
  f.system_theme = gui::Theme::Dark;
  theme::apply(f.ctx, ThemeChoice::Light);
  EXPECT_EQ(shown(), Palette::LIGHT);
  theme::apply(f.ctx, ThemeChoice::System);
  EXPECT_EQ(shown(), Palette::DARK);
}

// A plain label draws in `ink`; a hovered button has the hovered look with square corners.
TEST(Apply, ToolkitWidgetsDrawInThePalette) {
  look_harness::Frames f;
  gui::Rect button{};
  auto page = [&](gui::Ui& ui) {
    ui.label("Label");
    button = ui.button("Button").rect();
  };
  // The first frame is needed to learn where the button lies; the pointer then moves there and the
  // second frame draws it hovered.
  f.frame(page);
  f.hover(button.center());
  auto out = f.frame(page);
  bool label_in_ink = false;
  bool hovered_fill = false;
  for (const auto& layer : out.layers) {
    for (const auto& clipped : layer.shapes) {
      if (const auto* text = std::get_if<gui::shape::Text>(&clipped.shape.v)) {
        if (text->galley->text == "Label") label_in_ink = text->fallback_color == Palette::LIGHT.ink;
      }
      if (const auto* r = std::get_if<gui::shape::Rect>(&clipped.shape.v)) {
        // At rest a button is filled with canvas, so the well fill picks out the hovered one. The
        // flag is assigned, not accumulated: the last rectangle with this fill decides.
        if (r->fill == Palette::LIGHT.well) {
          hovered_fill = r->stroke == gui::Stroke{1.0F, Palette::LIGHT.line_strong} && r->corner_radius.is_zero();
        }
      }
    }
  }
  EXPECT_TRUE(label_in_ink);
  EXPECT_TRUE(hovered_fill);
}

}  // namespace

}  // namespace theme_test
