#pragma once
// A design theme as read from its file: seeds, shape choices, pins per mode, layer and app.

#include <cstdint>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

#include "tovrin_theme/color.hpp"
#include "tovrin_theme/detail/record.hpp"
#include "tovrin_theme/id.hpp"
#include "tovrin_theme/tokens.hpp"
#include "tovrin_theme/tokens/color.hpp"

namespace tovrin_theme::theme {

using color::Rgba;
using id::AppId;
using id::IconPackId;
using id::ThemeId;
using tokens::color::ColorToken;

enum class Variants : std::uint8_t { Both, Light, Dark };
enum class ContrastIntent : std::uint8_t { Standard, Low };
// `High` makes the high-contrast pin layers apply.
enum class Contrast : std::uint8_t { Standard, High };
// The density of the UI tokens; names the built-in size set to start from.
enum class Size : std::uint8_t { Compact, Comfortable };
// Where a pin comes from, lowest precedence first.
enum class PinLayer : std::uint8_t { Theme, App, ThemeHighContrast, AppHighContrast };

std::ostream& operator<<(std::ostream& os, Variants v);
std::ostream& operator<<(std::ostream& os, ContrastIntent v);
std::ostream& operator<<(std::ostream& os, Contrast v);
std::ostream& operator<<(std::ostream& os, Size v);
std::ostream& operator<<(std::ostream& os, PinLayer v);

struct Seeds {
  Rgba accent;
  Rgba neutral;
  Rgba good;
  Rgba warn;
  Rgba bad;
  Rgba info;

  friend bool operator==(const Seeds&, const Seeds&) = default;
};
TOVRIN_THEME_PRINTABLE(Seeds, accent, neutral, good, warn, bad, info)

struct SeedOverrides {
  std::optional<Rgba> neutral;
  std::optional<Rgba> accent;
  std::optional<Rgba> good;
  std::optional<Rgba> warn;
  std::optional<Rgba> bad;
  std::optional<Rgba> info;

  friend bool operator==(const SeedOverrides&, const SeedOverrides&) = default;
};
TOVRIN_THEME_PRINTABLE(SeedOverrides, neutral, accent, good, warn, bad, info)

// A token stands in at most one of the two maps.
struct Pins {
  std::map<ColorToken, Rgba> colours;
  std::map<ColorToken, ColorToken> refs;

  bool empty() const { return colours.empty() && refs.empty(); }
  friend bool operator==(const Pins&, const Pins&) = default;
};
TOVRIN_THEME_PRINTABLE(Pins, colours, refs)

struct ModePins {
  Pins light;
  Pins dark;

  const Pins& mode(bool dark_mode) const { return dark_mode ? dark : light; }
  Pins& mode(bool dark_mode) { return dark_mode ? dark : light; }
  friend bool operator==(const ModePins&, const ModePins&) = default;
};
TOVRIN_THEME_PRINTABLE(ModePins, light, dark)

struct RadiusOffsets {
  float control = 0;
  float surface = 0;
  float window = 0;

  friend bool operator==(const RadiusOffsets&, const RadiusOffsets&) = default;
};
TOVRIN_THEME_PRINTABLE(RadiusOffsets, control, surface, window)

struct EdgeSeed {
  struct Flat {
    friend bool operator==(const Flat&, const Flat&) = default;
  };
  struct Bevel {
    float width = 0;
    friend bool operator==(const Bevel&, const Bevel&) = default;
  };
  std::variant<Flat, Bevel> kind;

  friend bool operator==(const EdgeSeed&, const EdgeSeed&) = default;
};
std::ostream& operator<<(std::ostream& os, const EdgeSeed& e);

struct GripSeed {
  std::optional<tokens::GripMark> mark;
  std::optional<std::uint16_t> count;
  std::optional<float> length;
  std::optional<float> width;
  std::optional<float> gap;

  friend bool operator==(const GripSeed&, const GripSeed&) = default;
};
TOVRIN_THEME_PRINTABLE(GripSeed, mark, count, length, width, gap)

struct LocatorSeed {
  std::optional<float> cell;
  std::optional<float> square;

  friend bool operator==(const LocatorSeed&, const LocatorSeed&) = default;
};
TOVRIN_THEME_PRINTABLE(LocatorSeed, cell, square)

// Every field absent keeps the size set's value.
struct ShapeSeed {
  std::optional<tokens::RadiusSet> radius;
  std::optional<RadiusOffsets> radius_offset;
  std::optional<float> button_radius;
  std::optional<EdgeSeed> edge;
  std::optional<tokens::KnobShape> knob;
  std::optional<tokens::WellShape> wells;
  std::optional<GripSeed> grip;
  std::optional<LocatorSeed> locator;

  friend bool operator==(const ShapeSeed&, const ShapeSeed&) = default;
};
TOVRIN_THEME_PRINTABLE(ShapeSeed, radius, radius_offset, button_radius, edge, knob, wells, grip, locator)

// An app's seeds cannot be overridden.
struct AppOverrides {
  ModePins pins;
  ModePins high_contrast;
  std::optional<ShapeSeed> shape;

  friend bool operator==(const AppOverrides&, const AppOverrides&) = default;
};
TOVRIN_THEME_PRINTABLE(AppOverrides, pins, high_contrast, shape)

// Immutable once read; share it through std::shared_ptr<const ThemeDef>. Copies share identifier
// texts and copy everything else.
struct ThemeDef {
  ThemeDef(ThemeId theme_id, Seeds theme_seeds)
      : id(std::move(theme_id)), name(id.text()), seeds(theme_seeds) {}

  ThemeId id;
  std::string name;
  std::uint32_t version = 1;
  Variants variants = Variants::Both;
  ContrastIntent contrast_intent = ContrastIntent::Standard;
  std::optional<IconPackId> icon_pack;
  Seeds seeds;
  SeedOverrides light_seeds;
  SeedOverrides dark_seeds;
  std::optional<ShapeSeed> shape;
  ModePins pins;
  ModePins high_contrast;
  std::map<AppId, AppOverrides> apps;

  // A copy re-seeded with `accent`, without the pins of tokens that follow the accent.
  ThemeDef with_accent(Rgba accent) const;

  friend bool operator==(const ThemeDef&, const ThemeDef&) = default;
};
TOVRIN_THEME_PRINTABLE(ThemeDef, id, name, version, variants, contrast_intent, icon_pack, seeds, light_seeds,
                       dark_seeds, shape, pins, high_contrast, apps)

struct ColourPin {
  PinLayer layer;
  ColorToken token;
  Rgba colour;

  friend bool operator==(const ColourPin&, const ColourPin&) = default;
};
TOVRIN_THEME_PRINTABLE(ColourPin, layer, token, colour)

// The colour pins of one mode across the layers in precedence order, each layer in token order.
// App layers need an app with an entry; high-contrast layers need Contrast::High.
std::vector<ColourPin> colour_pins(const ThemeDef& theme, const AppId* app, bool dark, Contrast contrast);

struct RefPin {
  ColorToken token;
  ColorToken target;

  friend bool operator==(const RefPin&, const RefPin&) = default;
};
TOVRIN_THEME_PRINTABLE(RefPin, token, target)

// The reference pins of one mode: the theme's pins and high-contrast pins, then each app's, by id.
std::vector<RefPin> reference_pins(const ThemeDef& theme, bool dark);

}  // namespace tovrin_theme::theme
