#include "glyphs.hpp"

namespace tovrin_font_manager::glyphs {

using namespace tovrin_ui_contract::widget;

CommandDefs GlyphsCommand::defs() {
  // No default chord: only a key-map override binds one.
  return build_defs({{ALTERNATES, "Show Alternates", SCOPE}});
}

}  // namespace tovrin_font_manager::glyphs
