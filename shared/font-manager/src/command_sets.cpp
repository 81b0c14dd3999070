#include "tovrin_font_manager/command_sets.hpp"

#include "tovrin_font_manager/glyphs.hpp"
#include "tovrin_font_manager/panel/view.hpp"

namespace tovrin_font_manager {

void register_command_sets() {
  namespace registry = tovrin_ui_contract::runtime::commands::registry;
  registry::enter<panel::app::FontsCommand>();
  registry::enter<glyphs::GlyphsCommand>();
}

}  // namespace tovrin_font_manager
