#pragma once
// Script rules of the font chains, and one face of a chain.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <tovrin_fonts_build/faces.hpp>

#include "tovrin_ui_contract/runtime/toolkit/fonts.hpp"

namespace tovrin_ui_contract::fonts::stack::chain {

// One face of a family's chain; its name is its key in the stack.
struct ChainFace {
  std::string name{};
  gui::FontData data{};
  std::optional<tovrin_fonts_build::ServedFace> served{};
  // The system UI font, settled after the stack is built: only its name enters the family lists.
  bool placeholder = false;
};

// Whether a face listing these covered-script entries covers the script: an equal entry, or a
// region entry that holds it ("Jpan" holds "Hani", "Hira" and "Kana"; "Kore" "Hang" and "Hani";
// "Hans" and "Hant-HK" "Hani"; "Hant" "Hani" and "Bopo").
bool covers(std::span<const std::string_view> entries, std::string_view script);

// "Hani", "Hira", "Kana", "Hang" or "Bopo".
bool is_cjk(std::string_view script);

// The region entries replaced by the scripts they hold ("Jpan" → "Hani", "Hira", "Kana"), each
// script once, first occurrence first.
std::vector<std::string> expand(std::span<const std::string> tags);

// Keeps the first occurrence of every name.
void dedup(std::vector<std::string>& names);

// How well a style serves a weight, 0 best; none when the face is never used for it. Styles
// compare ASCII case-insensitively.
std::optional<std::uint8_t> style_rank(std::string_view style, std::uint16_t weight);

}  // namespace tovrin_ui_contract::fonts::stack::chain
