/*
 * Gathers the colour and reference pins of a theme and derives a copy of the theme with another
 * accent. Pins sit in up to four places: the theme's own, its high contrast ones, and the same two
 * for each app. colour_pins() lists those that apply to one app and contrast, while
 * reference_pins() collects across all apps so that with_accent() can trace which tokens depend on
 * the accent. The rest prints enum values and edge seeds by name.
 */
#include "tovrin_theme/theme.hpp"

#include <set>

#include "values.hpp"

namespace tovrin_theme::theme {

std::ostream& operator<<(std::ostream& os, Variants v) {
  switch (v) {
    case Variants::Both:
      return os << "Both";
    case Variants::Light:
      return os << "Light";
    case Variants::Dark:
      return os << "Dark";
  }
  return os << "Variants(" << static_cast<int>(v) << ')';
}

std::ostream& operator<<(std::ostream& os, ContrastIntent v) {
  return os << (v == ContrastIntent::Standard ? "Standard" : "Low");
}

std::ostream& operator<<(std::ostream& os, Contrast v) { return os << (v == Contrast::Standard ? "Standard" : "High"); }

std::ostream& operator<<(std::ostream& os, Size v) { return os << (v == Size::Compact ? "Compact" : "Comfortable"); }

std::ostream& operator<<(std::ostream& os, PinLayer v) {
  switch (v) {
    case PinLayer::Theme:
      return os << "Theme";
    case PinLayer::App:
      return os << "App";
    case PinLayer::ThemeHighContrast:
      return os << "ThemeHighContrast";
    case PinLayer::AppHighContrast:
      return os << "AppHighContrast";
  }
  return os << "PinLayer(" << static_cast<int>(v) << ')';
}

std::ostream& operator<<(std::ostream& os, const EdgeSeed& e) {
  if (std::holds_alternative<EdgeSeed::Flat>(e.kind)) return os << "Flat";
  return os << "Bevel { width: " << std::get<EdgeSeed::Bevel>(e.kind).width << " }";
}

// Lists pins layer by layer in a fixed order and does not merge them, so a token pinned in two
// layers appears twice, the theme's entry before the app's. A null app, or one without an entry in
// theme.apps, yields the theme layers alone.
std::vector<ColourPin> colour_pins(const ThemeDef& theme, const AppId* app, bool dark, Contrast contrast) {
  const AppOverrides* entry = nullptr;
  if (app != nullptr) {
    if (auto it = theme.apps.find(*app); it != theme.apps.end()) entry = &it->second;
  }
  std::vector<ColourPin> out;
  auto visit = [&](PinLayer layer, const ModePins& pins) {
    for (const auto& [token, colour] : pins.mode(dark).colours) out.push_back({layer, token, colour});
  };
  visit(PinLayer::Theme, theme.pins);
  if (entry) visit(PinLayer::App, entry->pins);
  if (contrast == Contrast::High) {
    visit(PinLayer::ThemeHighContrast, theme.high_contrast);
    if (entry) visit(PinLayer::AppHighContrast, entry->high_contrast);
  }
  return out;
}

std::vector<RefPin> reference_pins(const ThemeDef& theme, bool dark) {
  std::vector<RefPin> out;
  auto visit = [&](const ModePins& pins) {
    for (const auto& [token, target] : pins.mode(dark).refs) out.push_back({token, target});
  };
  visit(theme.pins);
  visit(theme.high_contrast);
  for (const auto& [app, overrides] : theme.apps) {
    visit(overrides.pins);
    visit(overrides.high_contrast);
  }
  return out;
}

ThemeDef ThemeDef::with_accent(Rgba accent) const {
  ThemeDef copy = *this;
  copy.seeds.accent = accent;
  // Clears the accents set per mode, so that seeds.accent is the only accent seed left in the
  // copy.
  copy.light_seeds.accent.reset();
  copy.dark_seeds.accent.reset();
  for (bool dark : {false, true}) {
    std::set<ColorToken> following;
    for (ColorToken t : tokens::color::all_tokens()) {
      if (values::follows_accent(t, dark)) following.insert(t);
    }
    // References to a following token follow too, through chains of any depth.
    auto refs = reference_pins(*this, dark);
    // Repeats until a pass adds nothing, because a chain may be listed in any order. If A refers
    // to B and B to a following token, with A listed first, pass one adds B, pass two adds A and
    // pass three ends the loop. A cycle ends too, since insert reports only new tokens.
    for (bool grew = true; grew;) {
      grew = false;
      for (const auto& r : refs) {
        if (following.contains(r.target) && following.insert(r.token).second) grew = true;
      }
    }
    auto strip = [&](ModePins& pins) {
      Pins& p = pins.mode(dark);
      std::erase_if(p.colours, [&](const auto& e) { return following.contains(e.first); });
      std::erase_if(p.refs, [&](const auto& e) { return following.contains(e.first); });
    };
    strip(copy.pins);
    strip(copy.high_contrast);
    for (auto& [app, overrides] : copy.apps) {
      strip(overrides.pins);
      strip(overrides.high_contrast);
    }
  }
  return copy;
}

}  // namespace tovrin_theme::theme
