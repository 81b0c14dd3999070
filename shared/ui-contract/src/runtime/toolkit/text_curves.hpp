#pragma once
// The text coverage curve follows the tree's appearance: the toolkit keeps a light and a dark
// style, and both are made to carry the curve of the effective one, so text drawn by either look
// while the tree is dark reads as dark text. Each style's own curve is remembered, and a curve
// that somebody else writes into a style becomes that style's own from the next pass on.

#include <gui/fonts.hpp>

namespace gui {
class Context;
}  // namespace gui

namespace tovrin_ui_contract::runtime::toolkit::text_curves {

struct TextCurves {
  gui::AlphaFromCoverage light{};    // the light style's own curve
  gui::AlphaFromCoverage dark{};     // the dark style's own curve
  gui::AlphaFromCoverage applied{};  // the curve written into both last time
};

// Curves compare by kind, and by their number only for the gamma kind.
bool same_curve(gui::AlphaFromCoverage a, gui::AlphaFromCoverage b);

// Once per pass from the input hook: `dark` is whether the tree is dark.
void sync_text_curves(const gui::Context& ctx, bool dark);

}  // namespace tovrin_ui_contract::runtime::toolkit::text_curves
