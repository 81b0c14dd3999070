#include "tovrin_font_manager/glyphs.hpp"

namespace tovrin_font_manager::glyphs {

namespace registry = tovrin_ui_contract::runtime::commands::registry;

registry::Result<std::vector<registry::CommandDef>> GlyphsCommand::defs() {
  // No default chord: only a key-map override binds one.
  return registry::build_defs({{ALTERNATES, "Show Alternates", SCOPE}});
}

}  // namespace tovrin_font_manager::glyphs
