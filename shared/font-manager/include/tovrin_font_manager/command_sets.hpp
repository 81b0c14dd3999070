#pragma once
// The font manager's keyboard command sets.

namespace tovrin_font_manager {

// Enters the fonts and glyphs command sets into the registration table; call it before the first
// install.
void register_command_sets();

}  // namespace tovrin_font_manager
