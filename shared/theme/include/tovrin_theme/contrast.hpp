#pragma once
// WCAG 2 contrast between two colours, and lightness repair until a minimum is reached.

#include "tovrin_theme/color.hpp"

namespace tovrin_theme::contrast {

// WCAG 2 relative luminance of the decoded channels; alpha is ignored.
double relative_luminance(color::Rgba c);

// 1.0 to 21.0, symmetric; alpha is ignored.
double contrast_ratio(color::Rgba a, color::Rgba b);

// The colour itself when it reaches `minimum` against `background`; else the colour moved in OKLCh
// lightness only, as little as needed, or the better of black and white when neither reaches.
color::Rgba ensure_contrast(color::Rgba colour, color::Rgba background, double minimum);

}  // namespace tovrin_theme::contrast
