#pragma once
// The built-in icon set: 281 named icons, each drawn in up to four icon packs (Phosphor draws them
// all and stands in where another pack has no drawing), the registry of app-supplied icon sets, and
// the drawing of one icon into a square premultiplied image at a wanted stroke width.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <shared_mutex>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <gui/texture.hpp>

namespace tovrin_ui_contract::runtime::theme::svg_set {

struct IconSet {
  // The numbers enter the token key.
  enum class Pack : std::uint8_t { Lucide = 0, Phosphor = 1, Carbon = 2, Tabler = 3 };
  static constexpr Pack LUCIDE = Pack::Lucide;
  static constexpr Pack PHOSPHOR = Pack::Phosphor;
  static constexpr Pack CARBON = Pack::Carbon;
  static constexpr Pack TABLER = Pack::Tabler;

  Pack pack = Pack::Lucide;

  // "tovrin.lucide", "tovrin.phosphor", "tovrin.carbon", "tovrin.tabler"; none for any other text.
  static std::optional<IconSet> of_pack(std::string_view pack);

  friend constexpr bool operator==(IconSet, IconSet) = default;
};

// "Lucide", "Phosphor", "Carbon", "Tabler"; an index past them reads "Lucide", the set drawn for it.
std::string_view to_string(IconSet set);
// The same in lower case, as log lines name packs.
std::string_view pack_name(IconSet set);

inline constexpr std::size_t COUNT = 281;

// The catalogue's names in byte order; an icon is its index here.
std::span<const std::string_view> names();
std::optional<std::size_t> find(std::string_view name);
// Mirrored in right-to-left layouts (the nine pointing icons).
bool mirrorable(std::size_t icon);
// The pack's own drawing, or empty when the pack has none.
std::string_view own_svg(std::size_t icon, IconSet set);
// The drawing used: the pack's own, else Phosphor's.
std::string_view svg(std::size_t icon, IconSet set);
// The native stroke width of the drawing used, in its own units; none for filled drawings.
std::optional<float> stroke_width(std::size_t icon, IconSet set);

// An icon of the set: a built-in one (its name index) or one of an app-supplied set.
struct Builtin {
  std::uint32_t icon = 0;
  friend bool operator==(const Builtin&, const Builtin&) = default;
};
struct App {
  std::uint32_t set = 0;
  std::uint32_t icon = 0;
  friend bool operator==(const App&, const App&) = default;
};
using Entry = std::variant<Builtin, App>;

// The layers of a two-tone app icon; built-in icons draw only the base.
enum class Layer : std::uint8_t { Base = 0, Accent = 1, FixedColours = 2, FixedMask = 3 };

// An app-supplied icon: its drawing, the style sheet it is drawn with, and an optional fill drawn
// beneath its layers in a colour of its own.
struct AppIcon {
  std::string name;
  std::string svg;
  std::string style_sheet;
  struct Fill {
    std::string svg;
    gui::Color32 color{};
  };
  std::optional<Fill> fill{};
};

struct AppSet {
  std::optional<float> stroke_width{};
  std::vector<AppIcon> icons{};
};

// App-supplied icon sets, read under the shared lock. Nothing in this system registers any.
struct Apps {
  mutable std::shared_mutex lock;
  std::vector<AppSet> sets;
  // (name, (set, icon)), sorted by name.
  std::vector<std::pair<std::string, std::pair<std::uint32_t, std::uint32_t>>> names;

  // The icon registered under the name, looked up under the read lock.
  std::optional<App> find(std::string_view name) const;
};
extern Apps APPS;

struct AppIconData {
  AppIcon icon;
  std::optional<float> stroke_width;
};
// The registered icon and its set's stroke width; an index past the end is a program error.
AppIconData app_icon(std::uint32_t set, std::uint32_t icon);

// The drawing rendered into a size × size premultiplied image. With a native and a wanted stroke
// (in pixels), every stroke width of the text is scaled so strokes come out at the wanted width.
std::expected<gui::ColorImage, std::string> draw(std::string_view svg, std::optional<std::string_view> style_sheet,
                                                 std::optional<float> native_stroke, std::optional<float> wanted_stroke,
                                                 std::uint32_t size, bool mirror);

// Empty for valid UTF-8, else where and how the text breaks it.
std::optional<std::string> utf8_error(std::string_view text);

// Every stroke-width="number" of the text multiplied by k; other values and text are kept.
std::string scale_stroke_widths(std::string_view text, double k);

}  // namespace tovrin_ui_contract::runtime::theme::svg_set
