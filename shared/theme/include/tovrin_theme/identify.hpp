#pragma once
// The outline colour that keeps a control distinguishable from the backgrounds it may stand on.

#include <span>

#include "tovrin_theme/color.hpp"

namespace tovrin_theme::identify {

// Returns `outline` unchanged when the fill or the outline already stands out (3.0, or 4.5 in high
// contrast) from every background; otherwise the outline repaired against each in turn, twice over.
color::Rgba identifiable_outline(color::Rgba outline, color::Rgba fill, std::span<const color::Rgba> backgrounds,
                                 bool high_contrast);

}  // namespace tovrin_theme::identify
