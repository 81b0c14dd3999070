/*
 * Gives each theme colour two forms: a ColorToken, for lookup by ordinal or path, and a named
 * field in the nested records of ColorTokens. Code that knows which colour it wants reads the
 * field; code that works from a token or a path goes through from_path() and then get() or set().
 * The enum is generated from the shared token list, while the records are written by hand, so
 * list, count and fields have to change together.
 */
#pragma once
// The closed list of colour tokens, their path texts, and the table holding one colour per token.

#include <array>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string_view>

#include "tovrin_theme/color.hpp"
#include "tovrin_theme/detail/record.hpp"
#include "tovrin_theme/tokens/color_list.hpp"

namespace tovrin_theme::tokens::color {

using tovrin_theme::color::Rgba;

// Ordinals 0 to 110; maps keyed by token iterate in this order.
enum class ColorToken : std::uint8_t {
// Each list entry supplies a name, a path and a field, and this expansion keeps only the name. The
// enumerators get no explicit values, so they number from 0 in list order; moving an entry changes
// its ordinal and the iteration order of maps keyed by token.
#define TOVRIN_THEME_ENUM(name, path, field) name,
  TOVRIN_THEME_COLOR_TOKENS(TOVRIN_THEME_ENUM)
#undef TOVRIN_THEME_ENUM
};

// Must match both the list and the fields below: 13 surface, 9 text, 9 line, 10 accent, 4 x 6
// status, 9 state, 11 overlay, 18 data, 6 caption and 2 edge colours make 111.
inline constexpr std::size_t COLOR_TOKEN_COUNT = 111;

// The cast loses nothing, since the enum is itself stored in eight bits. That leaves room for
// ordinals up to 255.
constexpr std::uint8_t ordinal(ColorToken t) { return static_cast<std::uint8_t>(t); }
// Every token in ordinal order.
const std::array<ColorToken, COLOR_TOKEN_COUNT>& all_tokens();

// "surface.panel" and so on; static text.
std::string_view path(ColorToken t);
// Exact, case-sensitive match of a token's path.
std::optional<ColorToken> from_path(std::string_view text);

std::ostream& operator<<(std::ostream& os, ColorToken t);

struct SurfaceColors {
  Rgba background;
  Rgba canvas;
  Rgba canvas_pattern;
  Rgba page;
  Rgba panel;
  Rgba chrome;
  Rgba raised;
  Rgba sunken;
  Rgba control;
  Rgba knob;
  Rgba scrim;
  Rgba inverse;
  Rgba shadow;

  friend bool operator==(const SurfaceColors&, const SurfaceColors&) = default;
};
// Names must be repeated here for printing; comparison picks up a new field without help, printing
// does not.
TOVRIN_THEME_PRINTABLE(SurfaceColors, background, canvas, canvas_pattern, page, panel, chrome, raised, sunken, control, knob, scrim, inverse, shadow)

struct TextColors {
  Rgba normal;
  Rgba muted;
  Rgba faint;
  Rgba disabled;
  Rgba on_accent;
  Rgba on_strong;
  Rgba on_status;
  Rgba on_selected;
  Rgba on_inverse;

  friend bool operator==(const TextColors&, const TextColors&) = default;
};
TOVRIN_THEME_PRINTABLE(TextColors, normal, muted, faint, disabled, on_accent, on_strong, on_status, on_selected, on_inverse)

struct LineColors {
  Rgba divider;
  Rgba border;
  Rgba control_edge;
  Rgba outline;
  Rgba knob_edge;
  Rgba frame;
  Rgba mark;
  Rgba grip;
  Rgba focus;

  friend bool operator==(const LineColors&, const LineColors&) = default;
};
TOVRIN_THEME_PRINTABLE(LineColors, divider, border, control_edge, outline, knob_edge, frame, mark, grip, focus)

struct AccentColors {
  Rgba solid;
  Rgba hover;
  Rgba pressed;
  Rgba strong;
  Rgba strong_hover;
  Rgba strong_pressed;
  Rgba soft;
  Rgba border;
  Rgba text;
  Rgba on_soft;

  friend bool operator==(const AccentColors&, const AccentColors&) = default;
};
TOVRIN_THEME_PRINTABLE(AccentColors, solid, hover, pressed, strong, strong_hover, strong_pressed, soft, border, text, on_soft)

struct StatusColors {
  // One set for a single status. ColorTokens holds it four times through Status, so a field added
  // here adds four tokens, not one.
  Rgba fg;
  Rgba bg;
  Rgba border;
  Rgba solid;
  Rgba solid_hover;
  Rgba solid_pressed;

  friend bool operator==(const StatusColors&, const StatusColors&) = default;
};
TOVRIN_THEME_PRINTABLE(StatusColors, fg, bg, border, solid, solid_hover, solid_pressed)

struct StateColors {
  Rgba hover;
  Rgba pressed;
  Rgba selected;
  Rgba selected_hover;
  Rgba disabled_fill;
  Rgba text_selection;
  Rgba match;
  Rgba match_current;
  Rgba stripe;

  friend bool operator==(const StateColors&, const StateColors&) = default;
};
TOVRIN_THEME_PRINTABLE(StateColors, hover, pressed, selected, selected_hover, disabled_fill, text_selection, match, match_current, stripe)

struct OverlayColors {
  Rgba stroke;
  Rgba line;
  Rgba halo;
  Rgba handle_fill;
  Rgba handle_stroke;
  Rgba marquee;
  Rgba guide;
  Rgba grid;
  Rgba checker_light;
  Rgba checker_dark;
  Rgba trail;

  friend bool operator==(const OverlayColors&, const OverlayColors&) = default;
};
TOVRIN_THEME_PRINTABLE(OverlayColors, stroke, line, halo, handle_fill, handle_stroke, marquee, guide, grid, checker_light, checker_dark, trail)

struct DataColors {
  // A fixed array, so each of the eight entries counts as a token of its own; with the ten named
  // colours after it the group holds 18.
  std::array<Rgba, 8> series;
  Rgba red;
  Rgba green;
  Rgba blue;
  Rgba luma;
  Rgba cyan;
  Rgba magenta;
  Rgba yellow;
  Rgba scope;
  Rgba backdrop;
  Rgba selection;

  friend bool operator==(const DataColors&, const DataColors&) = default;
};
TOVRIN_THEME_PRINTABLE(DataColors, series, red, green, blue, luma, cyan, magenta, yellow, scope, backdrop, selection)

struct CaptionColors {
  Rgba close_hover;
  Rgba close_pressed;
  Rgba close_text;
  Rgba disc;
  Rgba inactive;
  Rgba pressed;

  friend bool operator==(const CaptionColors&, const CaptionColors&) = default;
};
TOVRIN_THEME_PRINTABLE(CaptionColors, close_hover, close_pressed, close_text, disc, inactive, pressed)

struct EdgeColors {
  // Edge::Bevel in tokens.hpp stores its own light and dark by value, so changing these two does
  // not alter a bevel that has already been built.
  Rgba light;
  Rgba dark;

  friend bool operator==(const EdgeColors&, const EdgeColors&) = default;
};
TOVRIN_THEME_PRINTABLE(EdgeColors, light, dark)

template <class T>
struct Status {
  T good;
  T warn;
  T bad;
  T info;

  friend bool operator==(const Status&, const Status&) = default;
};

// Written out because Status is a template. The printed name is plain "Status" whatever T is, and
// T needs a stream operator of its own for the four fields to print.
template <class T>
std::ostream& operator<<(std::ostream& os, const Status<T>& v) {
  return detail::RecordPrinter(os, "Status")
      .field("good", v.good)
      .field("warn", v.warn)
      .field("bad", v.bad)
      .field("info", v.info)
      .finish();
}

// One colour per token, nothing else.
struct ColorTokens {
  SurfaceColors surface;
  TextColors text;
  LineColors line;
  AccentColors accent;
  // Four records of six colours, so this one member accounts for 24 of the tokens.
  Status<StatusColors> status;
  StateColors state;
  OverlayColors overlay;
  DataColors data;
  CaptionColors caption;
  EdgeColors edge;

  // Returns a copy, so changing the result leaves the table as it was; use set() to store a
  // colour. Together with all_tokens() this lets a loop visit the whole table without naming
  // fields.
  Rgba get(ColorToken t) const;
  void set(ColorToken t, Rgba c);

  friend bool operator==(const ColorTokens&, const ColorTokens&) = default;
};
TOVRIN_THEME_PRINTABLE(ColorTokens, surface, text, line, accent, status, state, overlay, data, caption, edge)

}  // namespace tovrin_theme::tokens::color
