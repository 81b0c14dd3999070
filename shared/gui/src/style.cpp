/*
 * Holds a dark and a light style, with the theme preference, in a context's temporary memory, and
 * defines the colours and fonts they start from. Readers get a shared pointer to a constant style,
 * so one fetched earlier stays alive and unchanged after a replacement. A change therefore copies
 * the current style, edits the copy and swaps the pointer. Which of the two applies is worked out
 * at each request from the preference and, if that leaves it open, the system theme.
 */
#include "gui/style.hpp"

#include <algorithm>
#include <cmath>

#include "gui/context.hpp"

namespace gui {

namespace {

constexpr Color32 gray(std::uint8_t l) { return {l, l, l, 255}; }

// The corner radius is fixed here, so widget states differ in colours, strokes and expansion
// alone.
WidgetVisuals visuals(Color32 bg, Color32 weak_bg, Stroke bg_stroke, Stroke fg, float expansion) {
  return {bg, weak_bg, bg_stroke, CornerRadius::same(2), fg, expansion};
}

// The styles of a context, kept in its memory.
struct Styles {
  ThemePreference preference = ThemePreference::System;
  std::shared_ptr<const Style> dark = std::make_shared<const Style>(Style{.visuals = Visuals::dark()});
  std::shared_ptr<const Style> light = std::make_shared<const Style>(Style{.visuals = Visuals::light()});
};

const Id STYLES_ID = Id::make("gui::styles");

// The first access creates the default styles. `decltype(auto)` passes on whatever `f` returns, so
// callbacks should return values: a reference into `Styles` would outlive the `data_mut` call that
// guards it.
template <class F>
decltype(auto) with_styles(const Context& ctx, F&& f) {
  return ctx.data_mut([&](IdTypeMap& data) -> decltype(auto) { return f(data.get_temp_mut_or_default<Styles>(STYLES_ID)); });
}

}  // namespace

Visuals Visuals::dark() {
  Visuals v;
  v.dark_mode = true;
  v.widgets.noninteractive = visuals(gray(27), gray(27), {1.0F, gray(60)}, {1.0F, gray(140)}, 0.0F);
  v.widgets.inactive = visuals(gray(60), gray(60), {}, {1.0F, gray(180)}, 0.0F);
  v.widgets.hovered = visuals(gray(70), gray(70), {1.0F, gray(150)}, {1.5F, gray(240)}, 1.0F);
  v.widgets.active = visuals(gray(55), gray(55), {1.0F, WHITE}, {2.0F, WHITE}, 1.0F);
  v.widgets.open = visuals(gray(45), gray(27), {1.0F, gray(60)}, {1.0F, gray(210)}, 0.0F);
  v.selection = {{0, 92, 128, 255}, {1.0F, {192, 222, 255, 255}}};
  v.hyperlink_color = {90, 170, 255, 255};
  v.warn_fg_color = {255, 143, 0, 255};
  v.error_fg_color = {255, 0, 0, 255};
  v.faint_bg_color = gray(35);
  v.extreme_bg_color = gray(10);
  v.window_fill = gray(27);
  v.window_stroke = {1.0F, gray(60)};
  v.window_corner_radius = CornerRadius::same(6);
  v.window_shadow = {{10, 20}, 15, 0, {0, 0, 0, 96}};
  v.panel_fill = gray(27);
  v.popup_shadow = {{6, 10}, 8, 0, {0, 0, 0, 96}};
  v.modal_backdrop = {0, 0, 0, 100};
  v.text_alpha_from_coverage = AlphaFromCoverage::two_coverage_minus_coverage_sq();
  return v;
}

Visuals Visuals::light() {
  Visuals v;
  v.dark_mode = false;
  v.widgets.noninteractive = visuals(gray(248), gray(248), {1.0F, gray(190)}, {1.0F, gray(80)}, 0.0F);
  v.widgets.inactive = visuals(gray(230), gray(230), {}, {1.0F, gray(60)}, 0.0F);
  v.widgets.hovered = visuals(gray(220), gray(220), {1.0F, gray(105)}, {1.5F, BLACK}, 1.0F);
  v.widgets.active = visuals(gray(165), gray(165), {1.0F, BLACK}, {2.0F, BLACK}, 1.0F);
  v.widgets.open = visuals(gray(220), gray(220), {1.0F, gray(160)}, {1.0F, BLACK}, 0.0F);
  v.selection = {{144, 209, 255, 255}, {1.0F, {0, 83, 125, 255}}};
  v.hyperlink_color = {0, 155, 255, 255};
  v.warn_fg_color = {255, 100, 0, 255};
  v.error_fg_color = {255, 0, 0, 255};
  v.faint_bg_color = gray(242);
  v.extreme_bg_color = gray(255);
  v.window_fill = gray(248);
  v.window_stroke = {1.0F, gray(190)};
  v.window_corner_radius = CornerRadius::same(6);
  v.window_shadow = {{10, 20}, 15, 0, {0, 0, 0, 25}};
  v.panel_fill = gray(248);
  v.popup_shadow = {{6, 10}, 8, 0, {0, 0, 0, 25}};
  v.modal_backdrop = {0, 0, 0, 100};
  v.text_alpha_from_coverage = AlphaFromCoverage::linear();
  return v;
}

// Halfway between text and window fill, always opaque. The sum is taken as int, so it cannot wrap,
// and halves round down: 140 over 27 gives 83.
Color32 Visuals::weak_text_color() const {
  const Color32 c = text_color();
  const Color32 bg = window_fill;
  auto mix = [](std::uint8_t a, std::uint8_t b) { return static_cast<std::uint8_t>((a + b) / 2); };
  return {mix(c.r, bg.r), mix(c.g, bg.g), mix(c.b, bg.b), 255};
}

Rect expand(Rect r, Margin m) { return {{r.min.x - m.left, r.min.y - m.top}, {r.max.x + m.right, r.max.y + m.bottom}}; }
// Nothing is clamped: a rectangle 10 wide shrunk by 6 on both sides ends with its minimum at 6 and
// its maximum at 4, so callers must cope with an inverted result.
Rect shrink(Rect r, Margin m) { return {{r.min.x + m.left, r.min.y + m.top}, {r.max.x - m.right, r.max.y - m.bottom}}; }
Rect expand(Rect r, float a) { return expand(r, Margin::same(a)); }

std::map<TextStyle, FontId> Style::default_text_styles() {
  return {
      {TextStyle::small(), FontId::proportional(9.0F)},     {TextStyle::body(), FontId::proportional(12.5F)},
      {TextStyle::button(), FontId::proportional(12.5F)},   {TextStyle::heading(), FontId::proportional(18.0F)},
      {TextStyle::monospace(), FontId::monospace(12.0F)},
  };
}

// Falls back to the body font and then to a fixed one, so a map with missing entries, even an
// empty one, still yields a font.
FontId Style::font_of(const TextStyle& style) const {
  if (auto it = text_styles.find(style); it != text_styles.end()) return it->second;
  if (auto it = text_styles.find(TextStyle::body()); it != text_styles.end()) return it->second;
  return FontId::proportional(12.5F);
}

ThemePreference theme_preference(const Context& ctx) {
  return with_styles(ctx, [](Styles& s) { return s.preference; });
}

void set_theme_preference(const Context& ctx, ThemePreference preference) {
  with_styles(ctx, [&](Styles& s) { s.preference = preference; });
}

// An explicit preference wins over the system, and dark is used when no system theme is known. The
// preference is copied out first, so the access to the styles has ended before the input is read.
Theme theme(const Context& ctx) {
  const auto pref = theme_preference(ctx);
  if (pref == ThemePreference::Dark) return Theme::Dark;
  if (pref == ThemePreference::Light) return Theme::Light;
  return ctx.input([](const InputState& in) { return in.system_theme.value_or(Theme::Dark); });
}

std::shared_ptr<const Style> style_of(const Context& ctx, Theme t) {
  return with_styles(ctx, [&](Styles& s) { return t == Theme::Dark ? s.dark : s.light; });
}

std::shared_ptr<const Style> style(const Context& ctx) { return style_of(ctx, theme(ctx)); }

// The new style is allocated before the memory is entered; inside, just one pointer is replaced.
void set_style_of(const Context& ctx, Theme t, Style st) {
  auto p = std::make_shared<const Style>(std::move(st));
  with_styles(ctx, [&](Styles& s) { (t == Theme::Dark ? s.dark : s.light) = std::move(p); });
}

// `change` runs once per theme, on a copy and outside any access to the styles, so it may read the
// context itself. A style it stores for the theme being changed is lost when the copy is put back.
void all_styles_mut(const Context& ctx, const std::function<void(Style&)>& change) {
  for (Theme t : {Theme::Dark, Theme::Light}) {
    Style st = *style_of(ctx, t);
    change(st);
    set_style_of(ctx, t, std::move(st));
  }
}

void set_visuals_of(const Context& ctx, Theme t, Visuals v) {
  Style st = *style_of(ctx, t);
  st.visuals = std::move(v);
  set_style_of(ctx, t, std::move(st));
}

}  // namespace gui
