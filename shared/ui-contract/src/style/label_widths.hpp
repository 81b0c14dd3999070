#pragma once
// The widths a container's side label takes, by its side-label kind, from the theme's size tokens.

#include <array>
#include <cstdint>

#include <tovrin_theme/tokens.hpp>

#include "tovrin_ui_contract/runtime/theme/tokens.hpp"

namespace tovrin_ui_contract::style::label_widths {

using Tokens = tovrin_theme::tokens::Tokens;

// The tokens the table names.
enum TokenIndex : std::uint8_t { SHORT = 0, TRACK = 1, FIELD_SM = 2, FIELD_MD = 3, NUMBER_MD = 4, UNIT = 5 };

// How a kind reads its width: one token, a multiple of the label unit, or two tokens added.
struct WidthRule {
  enum class Form : std::uint8_t { Token, Units, Sum } form = Form::Token;
  TokenIndex first = SHORT;
  TokenIndex second = SHORT;         // for `Sum`
  float units = 0.0F;                // for `Units`; 0 takes the kind's factor byte
};

inline float token_of(const Tokens& t, TokenIndex index) {
  switch (index) {
    case SHORT: return t.size.length.short_;
    case TRACK: return t.size.length.track;
    case FIELD_SM: return t.size.length.field.sm;
    case FIELD_MD: return t.size.length.field.md;
    case NUMBER_MD: return t.size.length.number.md;
    default: return t.size.bar.column;  // the base label unit
  }
}

inline constexpr std::array<WidthRule, 8> SIDE_LABEL_WIDTHS{{
    {WidthRule::Form::Token, SHORT, SHORT, 0.0F},
    {WidthRule::Form::Token, TRACK, SHORT, 0.0F},
    {WidthRule::Form::Token, FIELD_SM, SHORT, 0.0F},
    {WidthRule::Form::Token, FIELD_MD, SHORT, 0.0F},
    {WidthRule::Form::Units, UNIT, SHORT, 0.0F},
    {WidthRule::Form::Sum, TRACK, FIELD_SM, 0.0F},
    {WidthRule::Form::Units, UNIT, SHORT, 5.0F},
    {WidthRule::Form::Token, NUMBER_MD, SHORT, 0.0F},
}};

// The width of side-label kind `kind` (0 to 7); 0 for any other kind.
inline float side_label_width(const Tokens& t, std::uint8_t kind, std::uint8_t factor) {
  if (kind >= SIDE_LABEL_WIDTHS.size()) return 0.0F;
  const WidthRule& r = SIDE_LABEL_WIDTHS[kind];
  switch (r.form) {
    case WidthRule::Form::Token: return token_of(t, r.first);
    case WidthRule::Form::Units: return (r.units > 0.0F ? r.units : static_cast<float>(factor)) * token_of(t, r.first);
    case WidthRule::Form::Sum: return token_of(t, r.first) + token_of(t, r.second);
  }
  return 0.0F;
}

// The same table read from resolved UI tokens; 0 when they hold no theme tokens.
inline float side_label_width(const tovrin_ui_contract::runtime::theme::tokens::UiTokens& ui, std::uint8_t kind, std::uint8_t factor) {
  return ui.tokens ? side_label_width(*ui.tokens, kind, factor) : 0.0F;
}

}  // namespace tovrin_ui_contract::style::label_widths
