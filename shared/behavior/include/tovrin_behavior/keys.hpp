#pragma once
// Turns one key press into what the focused component is asked to do.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tovrin_behavior/intent.hpp"
#include "tovrin_keymap/chord.hpp"

namespace tovrin_behavior::keys {

// What the focused component asks for.
struct KeyAccepts {
  static constexpr std::uint8_t REORDER_BRACKETS = 0;  // command + bracket keys
  static constexpr std::uint8_t REORDER_ALT_ARROWS = 1;
  static constexpr std::uint8_t REORDER_NONE = 2;

  std::uint8_t reorder_style = REORDER_NONE;
  bool delete_resets = false;
  bool space_presses = false;
  bool control_space = false;
  bool horizontal = false;  // Left and Right are the along-axis keys
  bool rename = false;
  bool tab_switch = false;
  bool arrows_captured = false;
  bool command_paging = false;
  bool alt_moves = false;
  bool caret_text = false;
  bool deletes = false;
  bool along_taken = false;
  bool arrows_off = false;
};

// `mac_style`: Command is the command modifier and Control is separate; elsewhere Control arrives as `cmd`.
std::optional<intent::Intent> intent(bool mac_style, tovrin_keymap::chord::Key key, tovrin_keymap::chord::Mods mods,
                                     const KeyAccepts& traits);

// ASCII digits '0' to '9' as values 0 to 9, and every other character in order.
std::pair<std::vector<std::uint8_t>, std::string> split_digits(std::string_view text);

}  // namespace tovrin_behavior::keys
