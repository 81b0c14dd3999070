#pragma once
// How widgets look and how much room they take: colours per interaction state (visuals), spacing,
// named text styles and timings. A context keeps one style per theme and follows a preference of
// system, dark or light; uis copy the current style when made and may change their copy.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "gui/event.hpp"
#include "gui/fonts.hpp"
#include "gui/geometry.hpp"
#include "gui/margin.hpp"
#include "gui/shape.hpp"

namespace gui {

class Context;

enum class ThemePreference : std::uint8_t { System, Dark, Light };

// Named roles of text. `Name` picks a style registered under a name of the application's own.
enum class TextStyleKind : std::uint8_t { Small, Body, Monospace, Button, Heading, Name };
struct TextStyle {
  TextStyleKind kind = TextStyleKind::Body;
  std::string name{};
  static TextStyle small() { return {TextStyleKind::Small, {}}; }
  static TextStyle body() { return {TextStyleKind::Body, {}}; }
  static TextStyle monospace() { return {TextStyleKind::Monospace, {}}; }
  static TextStyle button() { return {TextStyleKind::Button, {}}; }
  static TextStyle heading() { return {TextStyleKind::Heading, {}}; }
  static TextStyle named(std::string n) { return {TextStyleKind::Name, std::move(n)}; }
  friend bool operator==(const TextStyle&, const TextStyle&) = default;
  friend auto operator<=>(const TextStyle&, const TextStyle&) = default;
};

// The look of a widget in one interaction state.
struct WidgetVisuals {
  Color32 bg_fill{};       // background of a widget that has one (buttons)
  Color32 weak_bg_fill{};  // background of a widget that shows one only when needed
  Stroke bg_stroke{};      // its outline
  CornerRadius corner_radius{};
  Stroke fg_stroke{};      // text and marks
  float expansion = 0.0F;  // grows the drawn rectangle, so hovered widgets seem to lift
  Color32 text_color() const { return fg_stroke.color; }
  friend bool operator==(const WidgetVisuals&, const WidgetVisuals&) = default;
};

struct Widgets {
  WidgetVisuals noninteractive{};
  WidgetVisuals inactive{};
  WidgetVisuals hovered{};
  WidgetVisuals active{};
  WidgetVisuals open{};  // a combo box or menu whose popup is shown
  friend bool operator==(const Widgets&, const Widgets&) = default;
};

struct Selection {
  Color32 bg_fill{};
  Stroke stroke{};
  friend bool operator==(const Selection&, const Selection&) = default;
};

// A scroll bar's colours of its own: its track and its handle at rest, under the pointer and held.
struct ScrollBarColors {
  Color32 track{};
  Color32 handle{};
  Color32 handle_hovered{};
  Color32 handle_active{};
  friend bool operator==(const ScrollBarColors&, const ScrollBarColors&) = default;
};

struct Visuals {
  bool dark_mode = true;
  std::optional<Color32> override_text_color{};
  Widgets widgets{};
  Selection selection{};
  Color32 hyperlink_color{};
  Color32 warn_fg_color{};   // warning text
  Color32 error_fg_color{};  // error text
  Color32 faint_bg_color{};    // stripes of tables
  Color32 extreme_bg_color{};  // text edits, scroll bar tracks
  // Corners of scroll bar tracks and handles; none rounds them by half the bar's width. Handles
  // take the widgets' fill: inactive at rest, hovered under the pointer, active while held.
  std::optional<CornerRadius> scroll_bar_corner_radius{};
  // In place of the track's and handles' colours above: for a look whose widget fills are its
  // page's own colour, where a handle in them would read as a gap in a darker track.
  std::optional<ScrollBarColors> scroll_bar_colors{};
  Color32 window_fill{};
  Stroke window_stroke{};
  CornerRadius window_corner_radius{};
  Shadow window_shadow{};
  Color32 panel_fill{};
  Shadow popup_shadow{};
  Color32 modal_backdrop{};
  // Disabled widgets are drawn at this opacity.
  float disabled_alpha = 0.5F;
  float text_cursor_width = 2.0F;
  bool text_cursor_blink = true;
  float text_cursor_on_duration = 0.5F;   // seconds
  float text_cursor_off_duration = 0.5F;  // seconds
  AlphaFromCoverage text_alpha_from_coverage{};

  static Visuals dark();
  static Visuals light();
  Color32 text_color() const { return override_text_color.value_or(widgets.noninteractive.text_color()); }
  Color32 weak_text_color() const;
  Color32 strong_text_color() const { return widgets.active.text_color(); }
  friend bool operator==(const Visuals&, const Visuals&) = default;
};

// Both sides of a margin per axis.
constexpr Vec2 margin_sum(Margin m) { return {m.left + m.right, m.top + m.bottom}; }

Rect expand(Rect r, Margin m);
Rect shrink(Rect r, Margin m);
Rect expand(Rect r, float amount);

struct Spacing {
  Vec2 item_spacing{8.0F, 3.0F};
  Margin window_margin = Margin::same(6.0F);
  Margin menu_margin = Margin::same(6.0F);
  Vec2 button_padding{4.0F, 1.0F};
  float indent = 18.0F;
  // The least size of an interactive widget: a row of buttons is this tall.
  Vec2 interact_size{40.0F, 18.0F};
  float icon_width = 14.0F;        // check box square, collapsing triangle
  float icon_spacing = 4.0F;       // between such an icon and its text
  float tooltip_width = 500.0F;
  float combo_width = 100.0F;
  float text_edit_width = 280.0F;
  float combo_height = 200.0F;     // most a combo box popup takes before it scrolls
  float scroll_bar_width = 8.0F;
  float scroll_bar_inner_margin = 4.0F;
  float scroll_bar_outer_margin = 0.0F;
  float scroll_handle_min_length = 12.0F;  // unless the track is shorter
  float menu_width = 150.0F;
  friend bool operator==(const Spacing&, const Spacing&) = default;
};

struct InteractionStyle {
  float resize_grab_radius_side = 5.0F;
  float tooltip_delay = 0.5F;  // seconds of hovering before a tooltip shows
  bool show_tooltips_only_when_still = false;
  friend bool operator==(const InteractionStyle&, const InteractionStyle&) = default;
};

struct Style {
  std::map<TextStyle, FontId> text_styles = default_text_styles();
  // Applied when a widget gives none.
  std::optional<TextStyle> override_text_style{};
  Spacing spacing{};
  InteractionStyle interaction{};
  Visuals visuals = Visuals::dark();
  float animation_time = 1.0F / 12.0F;  // seconds a change fades over
  bool wrap_by_default = true;
  // A flag the host sets for its own drawing; nothing in the toolkit reads it.
  bool host_flag = false;

  static std::map<TextStyle, FontId> default_text_styles();
  // The font of a text style; Body's when the style is not registered.
  FontId font_of(const TextStyle& style) const;
  friend bool operator==(const Style&, const Style&) = default;
};

// ---- The styles of a context ----

ThemePreference theme_preference(const Context& ctx);
void set_theme_preference(const Context& ctx, ThemePreference preference);
// The theme in use: the preference, or for System the platform's report (dark when none).
Theme theme(const Context& ctx);
// The style of the theme in use.
std::shared_ptr<const Style> style(const Context& ctx);
std::shared_ptr<const Style> style_of(const Context& ctx, Theme theme);
void set_style_of(const Context& ctx, Theme theme, Style style);
// Changes both styles alike (spacing or text styles shared by the two looks).
void all_styles_mut(const Context& ctx, const std::function<void(Style&)>& change);
void set_visuals_of(const Context& ctx, Theme theme, Visuals visuals);

}  // namespace gui
