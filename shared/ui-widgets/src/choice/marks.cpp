/*
 * Builds the colours and the surface that choice controls use for their on and off states. One
 * application value, the strong-marks wish, is read for both the accent fill and the ink on it, so
 * the two switch together. The indicator puts that accent into the on side of its fill and, where
 * the theme's well has a line edge, of its ring as well.
 */
#include "choice/marks.hpp"

#include <array>
#include <cstddef>
#include <variant>

#include <tovrin_theme/identify.hpp>

#include "tovrin_ui_contract/widget.hpp"

namespace tovrin_ui_widgets::choice {

using namespace tovrin_ui_contract::widget;

namespace marks_local {
using tovrin_theme::stateful::Flags;
}  // namespace marks_local

// Writes one byte, 1 or 0, so equal wishes give equal keys.
void StrongMarks::write_key(const StrongMarks& v, KeySink sink) {
  const std::byte b{static_cast<unsigned char>(v.on ? 1 : 0)};
  sink(std::span<const std::byte>(&b, 1));
}

bool strong_marks(const AppValues& values) {
  const StrongMarks* s = values.find<StrongMarks>();
  return s != nullptr && s->on;
}

// The first four colours are rest, hover, pressed and disabled. Hover repeats rest, and disabled
// is the same with or without the strong accent.
StateColors on_fill(const tovrin_theme::tokens::Tokens& t, const AppValues& values) {
  using namespace marks_local;
  const bool strong = strong_marks(values);
  const auto solid = token(t, strong ? ColorToken::AccentStrong : ColorToken::AccentSolid);
  return StateColors{solid,
                     solid,
                     token(t, strong ? ColorToken::AccentStrongPressed : ColorToken::AccentPressed),
                     token(t, ColorToken::TextDisabled),
                     {},
                     {}};
}

// The ink must follow the same switch as on_fill, or a strong fill would carry the ink meant for
// the normal accent. The disabled ink is the disabled fill colour because a disabled box that is
// on is filled with the disabled text colour.
StateColors mark(const StyleCx& cx) {
  using namespace marks_local;
  const auto& t = cx.tokens();
  const auto ink = token(t, strong_marks(cx.app_values()) ? ColorToken::TextOnStrong : ColorToken::TextOnAccent);
  return StateColors{ink, ink, ink, token(t, ColorToken::StateDisabledFill), {}, {}};
}

SurfaceLook indicator(const StyleCx& cx, gui::CornerRadius corners) {
  using namespace marks_local;
  namespace surface = tovrin_ui_contract::style::surface;
  const auto& t = cx.tokens();
  const auto tok = [&](ColorToken c) { return token(t, c); };
  const StateColors on = on_fill(t, cx.app_values());
  // Shared by fill and ring below, so a box that is on has an edge of the same colour as its
  // inside.
  const std::array<StyleColor, 4> on_side{on.rest, on.hover, on.pressed, on.disabled};

  SurfaceLook s;
  s.fill = StateColors{tok(ColorToken::SurfaceSunken),
                       tok(ColorToken::SurfaceSunken),
                       tok(ColorToken::StatePressed),
                       tok(ColorToken::StateDisabledFill),
                       {},
                       on_side};
  // A flat edge gives the well a plain line: the box draws its own border in its place. A bevel
  // stays the surface's.
  const auto well = surface::surface_style(t, SurfaceKind::Well);
  if (std::holds_alternative<tovrin_ui_contract::style::surface_shapes::Surface::Line>(well.edge)) {
    const std::array backgrounds{t.color.get(ColorToken::SurfacePanel), t.color.get(ColorToken::SurfaceRaised)};
    // The resting outline is worked out against the sunken fill inside it and against both panel
    // and raised backgrounds outside, since the indicator is not told which one it stands on.
    const auto outline = tovrin_theme::identify::identifiable_outline(
        t.color.get(ColorToken::TextFaint), t.color.get(ColorToken::SurfaceSunken), backgrounds,
        cx.ui_tokens().high_contrast());
    StateColors ring{premultiply(outline),
                     tok(ColorToken::TextMuted),
                     tok(ColorToken::TextMuted),
                     tok(ColorToken::TextDisabled),
                     {},
                     on_side};
    // Added as an override for the invalid flag, beside the state colours rather than in place of
    // one of them.
    ring.overrides.emplace_back(Flags{Flags::INVALID}, tok(ColorToken::StatusBadFg));
    s.ring = std::move(ring);
    s.ring_width = t.stroke.medium;
  }
  s.radius = corners;
  s.kind = SurfaceKind::Well;
  s.corners = look::Corners::All;
  s.plain_border = true;
  return s;
}

}  // namespace tovrin_ui_widgets::choice
