/*
 * Enters the fonts and glyphs command sets in one call, through the widget contract's
 * `enter_command_set`.
 */
#include "tovrin_font_manager/command_sets.hpp"

#include "glyphs.hpp"
#include "tovrin_font_manager/panel/view.hpp"

namespace tovrin_font_manager {

void register_command_sets() {
  using tovrin_ui_contract::widget::enter_command_set;
  enter_command_set<panel::app::FontsCommand>();
  enter_command_set<glyphs::GlyphsCommand>();
}

}  // namespace tovrin_font_manager
