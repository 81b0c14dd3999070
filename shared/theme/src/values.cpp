/*
 * Decides how each colour token gets its colour in light and dark mode, as a recipe and not as a
 * finished colour. source() handles the status and data series tokens by arithmetic on their
 * ordinals and the others by a switch. Many recipes name another token, so they form chains;
 * follows_accent() walks these chains by calling source() again, and anchored_step() reads a
 * single recipe. Nothing is stored between calls.
 */
#include "values.hpp"

#include <array>

namespace tovrin_theme::values {

namespace {

using color::Rgba;
using T = ColorToken;
using S = Source;

// BestExtreme holds only a span, so these two arrays need static storage; a local array would
// leave the returned Source pointing at dead memory.
constexpr std::array<ColorToken, 1> ON_ACCENT_OVER = {T::AccentSolid};
constexpr std::array<ColorToken, 12> STATUS_SOLIDS = {
    T::StatusGoodSolid, T::StatusGoodSolidHover, T::StatusGoodSolidPressed,
    T::StatusWarnSolid, T::StatusWarnSolidHover, T::StatusWarnSolidPressed,
    T::StatusBadSolid,  T::StatusBadSolidHover,  T::StatusBadSolidPressed,
    T::StatusInfoSolid, T::StatusInfoSolidHover, T::StatusInfoSolidPressed,
};

// Hues in degrees, 45 apart. The step from 340 back to 25 is 45 as well, so the eight series are
// spread evenly round the circle.
constexpr double SERIES_HUES[8] = {25, 70, 115, 160, 205, 250, 295, 340};

Source status_source(StatusKind k, unsigned field) {
  // fg, bg, border, solid, solid_hover use plain steps; solid_pressed mixes.
  static constexpr unsigned STEPS[5] = {11, 3, 7, 9, 10};
  // Field is the token's place within its group of six: 3 (solid) gives step 9, while 5
  // (solid_pressed) lies past the table and becomes the half-way mix of steps 10 and 11.
  if (field < 5) return S{S::Status{k, STEPS[field]}};
  return S{S::StatusMix{k, 10, 11, 0.5}};
}

Source fixed(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
  return S{S::Fixed{Rgba::rgba(r, g, b, a)}};
}

}  // namespace

Source source(ColorToken t, bool dark) {
  // The light step comes first: pick(3, 2) is step 3 in light mode and step 2 in dark mode.
  auto pick = [&](unsigned light, unsigned dark_step) { return dark ? dark_step : light; };
  auto ord = tokens::color::ordinal(t);
  // Relies on the status tokens being contiguous, six per kind, with the kinds in StatusKind
  // order. StatusWarnSolid is at offset 9, so 9 / 6 = 1 gives Warn and 9 % 6 = 3 gives the solid
  // field. Inserting or reordering a token here would shift the recipes of those behind it.
  if (ord >= tokens::color::ordinal(T::StatusGoodFg) && ord <= tokens::color::ordinal(T::StatusInfoSolidPressed)) {
    unsigned i = ord - tokens::color::ordinal(T::StatusGoodFg);
    return status_source(static_cast<StatusKind>(i / 6), i % 6);
  }
  // These eight tokens must stay contiguous too, since the offset indexes SERIES_HUES. DataSeries2
  // has offset 2 and so hue 115, with lightness 0.72 in dark mode and 0.56 in light mode.
  if (ord >= tokens::color::ordinal(T::DataSeries0) && ord <= tokens::color::ordinal(T::DataSeries7)) {
    unsigned i = ord - tokens::color::ordinal(T::DataSeries0);
    return S{S::Lch{dark ? 0.72 : 0.56, 0.15, SERIES_HUES[i]}};
  }
  switch (t) {
    case T::SurfaceBackground:
      return S{S::Anchored{pick(3, 2)}};
    case T::SurfaceCanvas:
      return S{S::Same{T::SurfaceBackground}};
    case T::SurfaceCanvasPattern:
    case T::SurfacePage:
      // Same recipes may be chained: these two lead to SurfaceCanvas, which leads to
      // SurfaceBackground, so a change to the background recipe reaches all of them.
      return S{S::Same{T::SurfaceCanvas}};
    case T::SurfacePanel:
      return S{S::Neutral{pick(2, 3)}};
    case T::SurfaceChrome:
    case T::StateDisabledFill:
      return S{S::Same{T::SurfacePanel}};
    case T::SurfaceRaised:
      return S{S::Anchored{pick(1, 4)}};
    case T::SurfaceSunken:
      return S{S::Anchored{1}};
    case T::SurfaceControl:
      return S{S::Same{T::StateHover}};
    case T::SurfaceKnob:
      return S{S::Neutral{pick(1, 12)}};
    case T::SurfaceScrim:
      // The scrim is black in both modes but denser in dark mode: alpha 128 is about 50 percent,
      // 89 about 35 percent.
      return dark ? fixed(0, 0, 0, 128) : fixed(0, 0, 0, 89);
    case T::SurfaceInverse:
    case T::TextNormal:
    case T::TextOnSelected:
    case T::DataLuma:
      return S{S::Neutral{12}};
    case T::SurfaceShadow:
      return dark ? fixed(0, 0, 0, 150) : fixed(0, 0, 0, 50);
    case T::TextMuted:
      return S{S::Neutral{11}};
    case T::TextFaint:
      return S{S::Neutral{10}};
    case T::TextDisabled:
      return S{S::Neutral{9}};
    case T::TextOnAccent:
      return S{S::BestExtreme{ON_ACCENT_OVER}};
    case T::TextOnStrong:
    case T::OverlayHandleFill:
    case T::OverlayMarquee:
    case T::CaptionCloseText:
      return fixed(255, 255, 255, 255);
    case T::TextOnStatus:
      return S{S::BestExtreme{STATUS_SOLIDS}};
    case T::TextOnInverse:
      return S{S::Neutral{1}};
    case T::LineDivider:
      return S{S::Anchored{6}};
    case T::LineBorder:
      return S{S::Anchored{7}};
    case T::LineControlEdge:
      return S{S::Anchored{8}};
    case T::LineOutline:
    case T::CaptionPressed:
      return S{S::Same{T::TextMuted}};
    case T::LineKnobEdge:
      // Alpha 0 makes the knob edge invisible in dark mode; only light mode draws it.
      return dark ? fixed(0, 0, 0, 0) : S{S::Same{T::TextMuted}};
    case T::LineFrame:
      return dark ? S{S::Neutral{1}} : S{S::Same{T::LineControlEdge}};
    case T::LineMark:
      return S{S::Neutral{8}};
    case T::LineGrip:
      return S{S::Anchored{pick(4, 5)}};
    case T::LineFocus:
    case T::AccentSolid:
    case T::OverlayStroke:
      return S{S::Accent{9}};
    case T::AccentHover:
      return S{S::Accent{10}};
    case T::AccentPressed:
      return S{S::AccentMix{10, 11, 0.5}};
    case T::AccentStrong:
      return S{S::SameEarly{T::AccentSolid}};
    case T::AccentStrongHover:
      // The base, AccentStrong, is the only one of these four tokens that follows_accent() looks
      // at.
      return S{S::Shifted{T::AccentStrong, T::AccentSolid, T::AccentHover, T::TextOnStrong, 0.06}};
    case T::AccentStrongPressed:
      return S{S::Shifted{T::AccentStrong, T::AccentSolid, T::AccentPressed, T::TextOnStrong, 0.1}};
    case T::AccentSoft:
      return S{S::Accent{pick(3, 4)}};
    case T::AccentBorder:
    case T::OverlayLine:
    case T::OverlayHandleStroke:
      return S{S::Same{T::AccentSolid}};
    case T::AccentText:
      return S{S::Accent{11}};
    case T::AccentOnSoft:
      return S{S::Same{T::AccentText}};
    case T::StateHover:
      return S{S::Anchored{pick(3, 4)}};
    case T::StatePressed:
      // One step beyond StateHover in either mode: 3 to 4 in light, 4 to 5 in dark.
      // StateSelectedHover stands in the same relation to StateSelected. If the step of the named
      // token changes, this one has to move with it to keep the distance.
      return S{S::AnchoredTo{T::StateHover, pick(4, 5)}};
    case T::StateSelected:
      return S{S::Anchored{pick(5, 6)}};
    case T::StateSelectedHover:
      return S{S::AnchoredTo{T::StateSelected, pick(6, 7)}};
    case T::StateTextSelection:
      return S{S::Alpha{T::AccentSolid, 70}};
    case T::StateMatch:
      return S{S::Alpha{T::DataYellow, 90}};
    case T::StateMatchCurrent:
      return S{S::Alpha{T::StatusWarnSolid, 110}};
    case T::StateStripe:
      return S{S::Alpha{T::StateHover, 64}};
    case T::OverlayHalo:
      return fixed(0, 0, 0, 153);
    case T::OverlayGuide:
      return fixed(74, 255, 255, 255);
    case T::OverlayGrid:
      return fixed(140, 140, 140, 255);
    case T::OverlayCheckerLight:
      return fixed(250, 250, 250, 255);
    case T::OverlayCheckerDark:
      return fixed(214, 214, 214, 255);
    case T::OverlayTrail:
      return S{S::Alpha{T::AccentSolid, 110}};
    case T::DataRed:
      return fixed(235, 30, 30, 255);
    case T::DataGreen:
      return fixed(30, 235, 30, 255);
    case T::DataBlue:
      return fixed(40, 40, 240, 255);
    case T::DataCyan:
      return fixed(0, 200, 235, 255);
    case T::DataMagenta:
      return fixed(230, 0, 160, 255);
    case T::DataYellow:
      return fixed(240, 220, 0, 255);
    case T::DataScope:
      return fixed(40, 40, 40, 255);
    case T::DataBackdrop:
      return S{S::Alpha{T::TextMuted, 128}};
    case T::DataSelection:
      return S{S::Alpha{T::AccentSolid, 89}};
    case T::CaptionCloseHover:
      return fixed(196, 43, 28, 255);
    case T::CaptionClosePressed:
      return S{S::Alpha{T::CaptionCloseHover, 230}};
    case T::CaptionDisc:
      return S{S::Alpha{T::TextNormal, 26}};
    case T::CaptionInactive:
      return S{S::Same{T::TextFaint}};
    case T::EdgeLight:
      return S{S::PanelShift{0.15}};
    case T::EdgeDark:
      return S{S::PanelShift{-0.26}};
    default:
      break;  // status and data series are handled above
  }
  // Because the switch has a default, the compiler need not warn about a token without a case. A
  // new token outside the two ranges above turns opaque black until it gets its own case.
  return fixed(0, 0, 0, 255);
}

// Recurses through the tokens a recipe names until it meets a seed or a fixed recipe.
// AccentStrongHover goes by its base to AccentStrong, then to AccentSolid, which is Accent, so the
// answer is true. There is no guard against loops: recipes in source() must never refer back to
// themselves.
bool follows_accent(ColorToken t, bool dark) {
  // Needs a named local, because as() is deleted for temporaries and the pointers below point into
  // s.
  Source s = source(t, dark);
  if (s.is<S::Accent>() || s.is<S::AccentMix>()) return true;
  if (auto v = s.as<S::Same>()) return follows_accent(v->token, dark);
  if (auto v = s.as<S::SameEarly>()) return follows_accent(v->token, dark);
  if (auto v = s.as<S::Alpha>()) return follows_accent(v->token, dark);
  if (auto v = s.as<S::Shifted>()) return follows_accent(v->base, dark);
  if (auto v = s.as<S::BestExtreme>()) {
    // One accent-based token in the list is enough, as the best extreme may change with it.
    // TextOnAccent is therefore true through AccentSolid, and TextOnStatus false.
    for (ColorToken k : v->tokens) {
      if (follows_accent(k, dark)) return true;
    }
  }
  // AnchoredTo also ends here without its token being followed. The two tokens it names in
  // source(), StateHover and StateSelected, are plain Anchored and would give false as well.
  return false;
}

unsigned anchored_step(const Source& s) {
  if (auto v = s.as<S::Anchored>()) return v->step;
  if (auto v = s.as<S::AnchoredTo>()) return v->step;
  // Ramp steps start at 1, so 0 cannot be mistaken for a real step.
  return 0;
}

}  // namespace tovrin_theme::values
