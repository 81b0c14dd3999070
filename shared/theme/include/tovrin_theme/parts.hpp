#pragma once
// Colours of parts drawn over a tint: a tinted menu and the text on it.

#include "tovrin_theme/color.hpp"
#include "tovrin_theme/detail/record.hpp"
#include "tovrin_theme/tokens/color.hpp"

namespace tovrin_theme::parts {

using color::Rgba;

struct MenuTint {
  Rgba fill;
  Rgba text;
  Rgba muted;

  // The strongest tint of `surface`, in 25 steps down to none, on which both texts reach the
  // contrast target (7 in high contrast, else 4.5).
  static MenuTint derive(Rgba tint, Rgba surface, const tokens::color::ColorTokens& colours, bool high_contrast);

  friend bool operator==(const MenuTint&, const MenuTint&) = default;
};
TOVRIN_THEME_PRINTABLE(MenuTint, fill, text, muted)

}  // namespace tovrin_theme::parts
