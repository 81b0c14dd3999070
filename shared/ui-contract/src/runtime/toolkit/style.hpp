#pragma once
// What text fields read of the toolkit's active style.

namespace gui {
class Context;
}  // namespace gui

namespace tovrin_ui_contract::runtime::toolkit::style {

// The text caret's width (points) in the style of the theme in use: the preference, or for one
// that follows the system, the system's theme, else the toolkit's fallback theme.
float caret_width(const gui::Context& ctx);

}  // namespace tovrin_ui_contract::runtime::toolkit::style
