#pragma once
// The glyphs command set: one command, listed in the key map but bound to no chord by default;
// nothing takes it from the board.

#include <string_view>
#include <vector>

#include <tovrin_ui_contract/command_set.hpp>

namespace tovrin_font_manager::glyphs {

struct GlyphsCommand {
  static constexpr std::string_view TYPE_NAME = "tovrin_font_manager::glyphs::GlyphsCommand";
  static constexpr std::string_view ALTERNATES = "glyphs.alternates";
  static constexpr std::string_view SCOPE = "glyphs";

  static tovrin_ui_contract::widget::CommandDefs defs();
};

}  // namespace tovrin_font_manager::glyphs
