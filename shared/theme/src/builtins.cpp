#include "tovrin_theme/builtins.hpp"

#include <string>

#include <tovrin_log/log.hpp>

#include "builtin_themes.hpp"
#include "format_parse.hpp"

namespace tovrin_theme::builtins {

// The palettes meet the contrast rules with their own pins where they can; high contrast repairs the
// rest. The default's pins and the faint texts of "soft" sit below the rules on purpose, and white
// labels of "adwaita" and "breeze" fall just short on the hover fill, which follows the seed.
const std::array<ThemeText, BUILTIN_COUNT> TEXTS = {{
    // The system's default: mid greys with a light blue accent; the suite apps tint it their way.
    {"palevo", text::palevo},
    // Professional editing look: neutral greys, a clear blue accent, dark ink on blue in dark mode.
    {"pro", text::pro},
    // The Pro look on a mid-grey light desktop, for bright rooms.
    {"pro-light-gray", text::pro_light_gray},
    // Cool blue-grey surfaces with a bright blue accent and a focus ring to match.
    {"graphite", text::graphite},
    // Near-black, faintly violet surfaces for media work; selection is a wash of the violet accent.
    {"studio", text::studio},
    // The dark teal base tones of the familiar solarized scheme with blue selection.
    {"solarized-dark", text::solarized_dark},
    // A GNOME-like desktop: flat, rounded, near-white panels, blue accent, soft shadows.
    {"adwaita", text::adwaita},
    // A KDE-like desktop: crisp grey-blue surfaces, sky-blue accent, small corners.
    {"breeze", text::breeze},
    // The grey bevelled desktop of old with navy selection; one surface colour drives them all.
    {"classic", text::classic},
    // Pastel lavender surfaces with gentle ink; its low contrast intent lets faint texts sit lighter.
    {"soft", text::soft},
    // Cool ink-blue neutrals with a coral accent; white pages in light, deep slate in dark.
    {"nodric-modern", text::nodric_modern},
    // The same family one step greyer, for less glare in both modes.
    {"nodric-modern-medium", text::nodric_modern_medium},
}};

std::vector<theme::ThemeDef> read_all(std::span<const ThemeText> texts) {
  std::vector<theme::ThemeDef> out;
  out.reserve(texts.size());
  for (const ThemeText& t : texts) {
    auto parsed = format::parse::parse(t.text);
    if (!parsed) {
      std::string joined;
      for (const auto& e : parsed.error()) {
        if (!joined.empty()) joined += "; ";
        joined += e.to_string();
      }
      tovrin_log::fatal("tovrin_theme::builtins",
                        "built-in theme " + std::string(t.stem) + ".json is invalid: " + joined);
    }
    out.push_back(std::move(parsed->theme));
  }
  return out;
}

const std::vector<theme::ThemeDef>& BuiltinThemes::get() const {
  // A function-local static is initialised once; other threads wait for it.
  static const std::vector<theme::ThemeDef> themes = read_all(TEXTS);
  return themes;
}

}  // namespace tovrin_theme::builtins
