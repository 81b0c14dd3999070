/*
 * Measures contrast from luminance and, where a colour falls short, changes only its lightness
 * until it reads on a given background.
 */
#include "tovrin_theme/contrast.hpp"

#include <algorithm>

namespace tovrin_theme::contrast {

using color::Oklch;
using color::Rgba;

double relative_luminance(Rgba c) {
  return 0.2126 * color::decode_channel(c.r()) + 0.7152 * color::decode_channel(c.g()) +
         0.0722 * color::decode_channel(c.b());
}

// The lighter colour goes on top, so argument order is irrelevant; alpha isn't read.
double contrast_ratio(Rgba a, Rgba b) {
  double ya = relative_luminance(a);
  double yb = relative_luminance(b);
  return (std::max(ya, yb) + 0.05) / (std::min(ya, yb) + 0.05);
}

Rgba ensure_contrast(Rgba colour, Rgba background, double minimum) {
  if (contrast_ratio(colour, background) >= minimum) return colour;
  Oklch lch = colour.to_oklab().to_oklch();
  Rgba black = Rgba::rgba(0, 0, 0, colour.a());
  Rgba white = Rgba::rgba(255, 255, 255, colour.a());
  double rb = contrast_ratio(black, background);
  double rw = contrast_ratio(white, background);
  bool black_ok = rb >= minimum;
  bool white_ok = rw >= minimum;
  double target;
  if (black_ok && white_ok) {
    // Both extremes pass, so move away from the background: 0.6 on 0.5 heads for 1.0.
    target = lch.l >= background.to_oklab().l ? 1.0 : 0.0;
  } else if (black_ok) {
    target = 0.0;
  } else if (white_ok) {
    target = 1.0;
  } else {
    return rw >= rb ? white : black;
  }
  double near = lch.l;
  double far = target;
  for (int i = 0; i < 40; ++i) {
    double mid = (near + far) * 0.5;
    Rgba candidate = Oklch{mid, lch.c, lch.h}.to_rgba().with_alpha(colour.a());
    // A pass pulls far in and a fail pushes near out, so far settles on the smallest change that
    // passes.
    if (contrast_ratio(candidate, background) >= minimum) {
      far = mid;
    } else {
      near = mid;
    }
  }
  return Oklch{far, lch.c, lch.h}.to_rgba().with_alpha(colour.a());
}

}  // namespace tovrin_theme::contrast
