#pragma once
// The launcher's look: its light and dark palettes, the toolkit's styles made from them, and the
// built-in fonts with a system font for Chinese, Japanese and Georgian text.

#include <memory>
#include <optional>

#include <gui/fonts.hpp>
#include <gui/geometry.hpp>
#include <gui/style.hpp>

#include "palevo_launcher_ui/i18n/lang.hpp"
#include "palevo_launcher_ui/theme_choice.hpp"

namespace gui {
class Context;
}

namespace palevo_launcher_ui::theme {

// Colours are premultiplied in gamma space; a translucent role is the mode's `ink` at a fixed alpha.
struct Palette {
  gui::Color32 canvas;       // window and panel background
  gui::Color32 well;         // sunken fill: text fields, hovered, pressed and open widgets
  gui::Color32 ink;          // primary text
  gui::Color32 ink_strong;   // hovered and pressed widgets
  gui::Color32 ink_muted;    // secondary text
  gui::Color32 ink_faint;    // tertiary text, hints
  gui::Color32 line;         // hairlines, separators, idle borders
  gui::Color32 line_strong;  // hovered borders, window outline
  gui::Color32 accent;       // the same in both modes; selection fill
  gui::Color32 accent_text;  // accent-coloured text and links
  gui::Color32 solid;        // fill of the strongest (inverse) button
  gui::Color32 on_solid;     // text and glyphs on `solid`
  gui::Color32 good;
  gui::Color32 warn;
  gui::Color32 bad;
  bool dark;

  static const Palette LIGHT;
  static const Palette DARK;

  friend constexpr bool operator==(const Palette&, const Palette&) = default;
};

inline constexpr Palette Palette::LIGHT{
    .canvas = {0xf2, 0xf1, 0xee, 0xff},
    .well = {0xe9, 0xe8, 0xe4, 0xff},
    .ink = {0x10, 0x10, 0x14, 0xff},
    .ink_strong = {0x00, 0x00, 0x00, 0xff},
    .ink_muted = {0x0a, 0x0a, 0x0c, 0x9e},
    .ink_faint = {0x07, 0x07, 0x08, 0x6b},
    .line = {0x03, 0x03, 0x03, 0x29},
    .line_strong = {0x06, 0x06, 0x08, 0x66},
    .accent = {0x2d, 0x81, 0xff, 0xff},
    .accent_text = {0x16, 0x59, 0xc4, 0xff},
    .solid = {0x10, 0x10, 0x14, 0xff},
    .on_solid = {0xf2, 0xf1, 0xee, 0xff},
    .good = {0x0a, 0x75, 0x63, 0xff},
    .warn = {0x8a, 0x58, 0x00, 0xff},
    .bad = {0xb3, 0x26, 0x1e, 0xff},
    .dark = false,
};

inline constexpr Palette Palette::DARK{
    .canvas = {0x12, 0x13, 0x16, 0xff},
    .well = {0x06, 0x06, 0x07, 0xff},
    .ink = {0xf2, 0xf1, 0xee, 0xff},
    .ink_strong = {0xff, 0xff, 0xff, 0xff},
    .ink_muted = {0x91, 0x91, 0x8f, 0x99},
    .ink_faint = {0x5c, 0x5c, 0x5b, 0x61},
    .line = {0x24, 0x24, 0x23, 0x26},
    .line_strong = {0x61, 0x60, 0x5f, 0x66},
    .accent = {0x2d, 0x81, 0xff, 0xff},
    .accent_text = {0x74, 0xaa, 0xff, 0xff},
    .solid = {0xff, 0xff, 0xff, 0xff},
    .on_solid = {0x0b, 0x0b, 0x0c, 0xff},
    .good = {0x3f, 0xd6, 0xb8, 0xff},
    .warn = {0xff, 0xc1, 0x4d, 0xff},
    .bad = {0xff, 0x62, 0x59, 0xff},
    .dark = true,
};

// The palette of the theme the toolkit shows now: LIGHT for the light theme, DARK otherwise.
Palette palette(const gui::Context& ctx);

// The toolkit's visuals for one palette, on top of the toolkit's own for the same mode.
gui::Visuals visuals(const Palette& palette);

// Spacing, sizes and the five text styles the launcher uses in both modes.
void apply_launcher_style(gui::Style& style);

// Installs both palettes as the toolkit's dark and light visuals, sets the theme preference from
// the choice and applies the launcher's style to both modes.
void apply(const gui::Context& ctx, ThemeChoice choice);

// ---- Fonts ----

// Named families of the launcher's faces; the body face heads the proportional family and the
// mono face the monospace family.
inline constexpr std::string_view MEDIUM = "medium";
inline constexpr std::string_view SEMIBOLD = "semibold";
inline constexpr std::string_view BOLD = "bold";
inline constexpr std::string_view DISPLAY = "display";
inline constexpr std::string_view MONO = "mono";
inline constexpr std::string_view MONO_BOLD = "mono-bold";
// The font-data name of the system font for a language's script.
inline constexpr std::string_view CJK = "CJK";

gui::FontFamily family(std::string_view name);

// The launcher's font definitions: the built-in faces, each heading its family before the toolkit's
// default faces, and the script font of `lang` (when it needs one and one is found) behind every
// family. The same language gives equal definitions every time. Waits for the system's font
// service (see `font_lookup::FontLookup`).
gui::FontDefinitions font_definitions(std::optional<i18n::lang::Lang> lang);
// The same from fonts already found: the toolkit's default faces and a script font, when any.
gui::FontDefinitions font_definitions(const gui::FontDefinitions& toolkit,
                                      std::shared_ptr<const gui::FontData> script);

// Builds the definitions and installs them in the toolkit.
void install_fonts(const gui::Context& ctx, std::optional<i18n::lang::Lang> lang);
void install_fonts(const gui::Context& ctx, const gui::FontDefinitions& toolkit,
                   std::shared_ptr<const gui::FontData> script);

// The system font for the script of a language that needs one, or none when the language needs none
// or none is found on this system; searched once per language for the life of the process.
std::shared_ptr<const gui::FontData> cjk_font(i18n::lang::Lang lang);

}  // namespace palevo_launcher_ui::theme
