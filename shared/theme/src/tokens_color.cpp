/*
 * Ties each colour token to its path text and to its field in ColorTokens. PATHS, ALL and slot()
 * are all sized or expanded from one macro list, and ordinals serve as indexes, so the list order
 * must match the enumerator order.
 */
#include "tovrin_theme/tokens/color.hpp"

#include <tovrin_log/log.hpp>

namespace tovrin_theme::tokens::color {

namespace {

constexpr std::array<std::string_view, COLOR_TOKEN_COUNT> PATHS = {
#define TOVRIN_THEME_PATH(name, path, field) path,
    TOVRIN_THEME_COLOR_TOKENS(TOVRIN_THEME_PATH)
#undef TOVRIN_THEME_PATH
};

// Bounds for the early exit in from_path(). A path in the list that is shorter or longer than
// these would print but never parse back.
constexpr std::size_t SHORTEST = 8;
constexpr std::size_t LONGEST = 25;

constexpr std::array<ColorToken, COLOR_TOKEN_COUNT> ALL = [] {
  std::array<ColorToken, COLOR_TOKEN_COUNT> out{};
  for (std::size_t i = 0; i < COLOR_TOKEN_COUNT; ++i) out[i] = static_cast<ColorToken>(i);
  return out;
}();

// Shared by get and set; `Table` is ColorTokens or const ColorTokens.
template <class Table>
auto& slot(Table& t, ColorToken k) {
  switch (k) {
#define TOVRIN_THEME_SLOT(name, path, field) \
  case ColorToken::name:                     \
    return t.field;
    TOVRIN_THEME_COLOR_TOKENS(TOVRIN_THEME_SLOT)
#undef TOVRIN_THEME_SLOT
  }
  // Reached only by a value cast from outside the enumerators. There is no field to refer to then,
  // so the call must not return.
  tovrin_log::fatal("tovrin_theme::tokens::color", "colour token ordinal out of range");
}

}  // namespace

const std::array<ColorToken, COLOR_TOKEN_COUNT>& all_tokens() { return ALL; }

std::string_view path(ColorToken t) { return PATHS[ordinal(t)]; }

std::optional<ColorToken> from_path(std::string_view text) {
  if (text.size() < SHORTEST || text.size() > LONGEST) return std::nullopt;
  for (std::size_t i = 0; i < COLOR_TOKEN_COUNT; ++i) {
    if (PATHS[i].size() == text.size() && PATHS[i] == text) return static_cast<ColorToken>(i);
  }
  return std::nullopt;
}

std::ostream& operator<<(std::ostream& os, ColorToken t) { return os << path(t); }

Rgba ColorTokens::get(ColorToken t) const { return slot(*this, t); }

void ColorTokens::set(ColorToken t, Rgba c) { slot(*this, t) = c; }

}  // namespace tovrin_theme::tokens::color
