#pragma once
// The text role of a run or a type style: which of the theme's type styles its text takes.

#include <array>
#include <cstddef>
#include <cstdint>

#include <tovrin_theme/tokens/type_motion.hpp>

namespace tovrin_ui_contract::runtime::theme {

// In the theme's order; stored and keyed as its byte.
enum class TextRole : std::uint8_t {
  Caption,
  CaptionCaps,  // caption, upper-cased when the run takes the role
  Label,
  Body,
  BodyStrong,
  Title,
  Heading,
  BodyLarge,
  Mono,
  Display,
};
inline constexpr std::size_t TEXT_ROLE_COUNT = 10;

constexpr std::size_t index_of(TextRole r) { return static_cast<std::size_t>(r); }

// The theme's type style of a role; a role past the last reads as body.
inline const tovrin_theme::tokens::type_motion::TypeStyle& type_style(
    const tovrin_theme::tokens::type_motion::TypeTokens& t, TextRole role) {
  const std::array<const tovrin_theme::tokens::type_motion::TypeStyle*, TEXT_ROLE_COUNT> styles{
      &t.caption, &t.caption, &t.label, &t.body, &t.body_strong, &t.title, &t.heading, &t.body_large, &t.mono,
      &t.display};
  const std::size_t i = index_of(role);
  return *styles[i < styles.size() ? i : index_of(TextRole::Body)];
}

}  // namespace tovrin_ui_contract::runtime::theme
