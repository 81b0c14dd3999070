/*
 * Reads the caret's width from the context's style, so a style change carries over.
 */
#include <gui/context.hpp>
#include <gui/style.hpp>

#include "runtime/toolkit/style.hpp"

namespace tovrin_ui_contract::runtime::toolkit::style {

float caret_width(const gui::Context& ctx) { return gui::style(ctx)->visuals.text_cursor_width; }

}  // namespace tovrin_ui_contract::runtime::toolkit::style
