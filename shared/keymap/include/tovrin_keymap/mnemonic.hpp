#pragma once
// Menu access letters: one distinct letter per item of a menu level, honouring "&" marks in the
// labels and the letters the caller prefers.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tovrin_keymap::mnemonic {

// A-Z or 0-9 of a label character. In dotted-i mode the dotted and the dotless i are distinct
// letters: only the dotless one gives I.
std::optional<char> access_letter(char32_t ch, bool dotted_i);

struct Marked {
  std::string display;  // the label without its "&" marks
  std::optional<char> letter;
  std::size_t position = 0;  // in characters of `display`
};

Marked marked_at(std::string_view label, bool dotted_i);

struct Mnemonic {
  enum class Placement : std::uint8_t { At, Apart, Unassigned };
  char letter = 0;  // meaningless when Unassigned
  Placement placement = Placement::Unassigned;
  std::size_t position = 0;  // for At

  bool operator==(const Mnemonic&) const = default;
};

// `preferred` lines up with `labels` and may be shorter.
std::vector<Mnemonic> assign_with(std::span<const std::string> labels, std::span<const std::optional<char32_t>> preferred,
                                  bool dotted_i);

}  // namespace tovrin_keymap::mnemonic
