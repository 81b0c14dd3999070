#pragma once
// The looks of rules, resize lines, state layers, scroll bars and inks, from the tokens.

#include <cstdint>
#include <variant>

#include <tovrin_theme/tokens.hpp>

#include "tovrin_ui_contract/style/look.hpp"

namespace tovrin_ui_contract::style::paint {

using runtime::theme::color::StyleColor;
using look::StateColors;
using look::StateFloats;
using tovrin_theme::tokens::Tokens;

struct ScrollBarLook {
  StateColors track{};
  StateColors thumb{};
  StateFloats thumb_thickness{};
  float bar_thickness = 0.0F;
  float min_thumb = 0.0F;
  friend bool operator==(const ScrollBarLook&, const ScrollBarLook&) = default;
};

// A rule is either a fill one physical pixel wide, or a line of a width.
struct RuleFill {
  StyleColor color{};
  friend bool operator==(const RuleFill&, const RuleFill&) = default;
};
struct RuleLine {
  float width = 0.0F;
  StyleColor color{};
  friend bool operator==(const RuleLine&, const RuleLine&) = default;
};
struct RuleLook {
  std::variant<RuleFill, RuleLine> kind{};
  friend bool operator==(const RuleLook&, const RuleLook&) = default;
};

enum class RuleKind : std::uint8_t { Divider = 0, Border = 1, Grid = 2, Accent = 3 };

struct ResizeLineLook {
  StateColors line{};
  StateColors halo{};
  StateFloats width{};
  StyleColor focus{};
  float focus_width = 0.0F;
  friend bool operator==(const ResizeLineLook&, const ResizeLineLook&) = default;
};

enum class Ink : std::uint8_t { Normal, OnStrong, Accent };

RuleLook rule_look(const Tokens& tokens, RuleKind kind);
StateColors state_layer_look(const Tokens& tokens);
ResizeLineLook resize_line_look(const Tokens& tokens);
ScrollBarLook scroll_bar_look_of(const Tokens& tokens);
// A list's bar: solid over its track at rest, as wide as a handle, so that where the list stands
// shows without the pointer going to look for it.
ScrollBarLook list_scroll_bar_look_of(const Tokens& tokens);
StyleColor ink_color(const Tokens& tokens, Ink ink);

// A key of a stateful colour for style caches: order-sensitive over states, on side and overrides.
std::uint64_t ink_hash(const StateColors& colors);

}  // namespace tovrin_ui_contract::style::paint
