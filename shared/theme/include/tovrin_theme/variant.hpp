#pragma once
// Visual variants of buttons, badges and bars: an emphasis and a tone, turned into state colours.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string_view>
#include <variant>

#include "tovrin_theme/color.hpp"
#include "tovrin_theme/detail/record.hpp"
#include "tovrin_theme/tokens.hpp"

namespace tovrin_theme::variant {

using color::Rgba;

enum class Emphasis : std::uint8_t { Solid, Soft, Outline, Ghost, Filled };
enum class Tone : std::uint8_t { Neutral, Accent, Info, Good, Warn, Bad };
std::ostream& operator<<(std::ostream& os, Emphasis e);
std::ostream& operator<<(std::ostream& os, Tone t);

struct LookColors {
  Rgba idle;
  Rgba hover;
  Rgba pressed;
  Rgba disabled;

  friend bool operator==(const LookColors&, const LookColors&) = default;
};
TOVRIN_THEME_PRINTABLE(LookColors, idle, hover, pressed, disabled)

// Which radius of the shape tokens the look's surface uses.
enum class LookRadius : std::uint8_t { Control, Button, Pill };
std::ostream& operator<<(std::ostream& os, LookRadius r);

struct VariantLook {
  std::optional<LookColors> border;  // none draws no border
  LookRadius radius = LookRadius::Button;
  LookColors fill;
  LookColors text;
  LookColors icon;

  // The look of an emphasis in a tone; reads only the colour table.
  static VariantLook of(Emphasis emphasis, Tone tone, const tokens::Tokens& tokens);

  friend bool operator==(const VariantLook&, const VariantLook&) = default;
};
TOVRIN_THEME_PRINTABLE(VariantLook, border, radius, fill, text, icon)

// A look of a component's own; known by its name.
struct CustomVariant {
  std::string_view name;
  VariantLook (*look)(const tokens::Tokens&);
  // The component type name the look was made for (empty: any); not part of equality or hashing.
  std::string_view owner{};
};

struct Variant {
  struct Look {
    Emphasis emphasis;
    Tone tone;
  };
  std::variant<Look, CustomVariant> kind;

  // The look for a token set: the table's, or the custom function's.
  VariantLook look(const tokens::Tokens& tokens) const;

  // Custom variants compare by name only.
  friend bool operator==(const Variant& a, const Variant& b);
  std::size_t hash() const;
};
std::ostream& operator<<(std::ostream& os, const Variant& v);

}  // namespace tovrin_theme::variant

template <>
struct std::hash<tovrin_theme::variant::Variant> {
  std::size_t operator()(const tovrin_theme::variant::Variant& v) const noexcept { return v.hash(); }
};
