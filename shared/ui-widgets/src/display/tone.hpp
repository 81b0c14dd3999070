#pragma once
// The foreground colour token of a theme tone, which text, icons and bars of a tone draw in.

#include <tovrin_theme/tokens/color.hpp>
#include <tovrin_theme/variant.hpp>

namespace tovrin_ui_widgets::display::tone {

using Tone = tovrin_theme::variant::Tone;
using tovrin_theme::tokens::color::ColorToken;

constexpr ColorToken foreground(Tone tone) {
  switch (tone) {
    case Tone::Neutral:
      return ColorToken::TextNormal;
    case Tone::Accent:
      return ColorToken::AccentText;
    case Tone::Info:
      return ColorToken::StatusInfoFg;
    case Tone::Good:
      return ColorToken::StatusGoodFg;
    case Tone::Warn:
      return ColorToken::StatusWarnFg;
    case Tone::Bad:
      return ColorToken::StatusBadFg;
  }
  return ColorToken::TextNormal;
}

}  // namespace tovrin_ui_widgets::display::tone
