/*
 * Converts colours between hex text, sRGB bytes, linear light, Oklab and Oklch, and blends them.
 * The way out runs from bytes through decode_channel and linear_to_oklab to to_oklch; the way
 * back, in Oklch::to_rgba, first lowers the chroma until the colour fits sRGB, then goes through
 * linear light to encode_channel. Alpha takes no part in the perceptual spaces, so a round trip
 * comes back opaque. The functions keep no state between calls.
 */
#include "tovrin_theme/color.hpp"

#include <algorithm>
#include <cmath>

namespace tovrin_theme::color {

namespace {

constexpr double DEG_TO_RAD = 0.017453292519943295;
constexpr double RAD_TO_DEG = 57.29577951308232;

std::optional<std::uint8_t> hex_digit(char c) {
  if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<std::uint8_t>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<std::uint8_t>(c - 'A' + 10);
  return std::nullopt;
}

// One pair by the usual unsigned-integer rule, which admits a single leading '+'.
std::optional<std::uint8_t> hex_pair(char hi, char lo) {
  // "+7" therefore reads as 7, while "7+" and "++" are refused because hex_digit does not accept
  // the sign.
  if (hi == '+') return hex_digit(lo);
  auto h = hex_digit(hi);
  auto l = hex_digit(lo);
  if (!h || !l) return std::nullopt;
  return static_cast<std::uint8_t>(*h * 16 + *l);
}

std::uint8_t unit_to_byte(double v) {
  // Has to come before the clamp, which lets a NaN through; converting a NaN to an integer is
  // undefined.
  if (std::isnan(v)) return 0;
  v = std::clamp(v, 0.0, 1.0);
  return static_cast<std::uint8_t>(std::clamp(std::round(v * 255.0), 0.0, 255.0));
}

}  // namespace

std::optional<Rgba> Rgba::from_hex(std::string_view text) {
  if (text.empty() || text.front() != '#') return std::nullopt;
  std::string_view rest = text.substr(1);
  for (char c : rest) {
    // char may be signed, in which case such a byte would be negative and pass the comparison
    // without the cast.
    if (static_cast<unsigned char>(c) >= 0x80) return std::nullopt;
  }
  // Short forms such as "#fff" are refused.
  if (rest.size() != 6 && rest.size() != 8) return std::nullopt;
  // Alpha starts opaque and is overwritten only when eight digits are given: "#3366CC" gives 51,
  // 102, 204, 255, and "#3366CC80" ends in 128.
  Rgba out{{0, 0, 0, 255}};
  for (std::size_t i = 0; i * 2 < rest.size(); ++i) {
    auto v = hex_pair(rest[i * 2], rest[i * 2 + 1]);
    if (!v) return std::nullopt;
    out.ch[i] = *v;
  }
  return out;
}

double decode_channel(std::uint8_t byte) {
  double v = byte / 255.0;
  // The sRGB curve is a straight line near black. Byte 10 (about 0.039) is still on the line, byte
  // 11 (about 0.043) takes the power branch.
  return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

std::uint8_t encode_channel(double v) {
  if (std::isnan(v)) return 0;
  // Negative input takes the linear branch, so pow never sees it, and unit_to_byte then raises the
  // result to 0.
  double e = v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 0.4166666666666667) - 0.055;
  return unit_to_byte(e);
}

Oklab Rgba::to_oklab() const {
  return linear_to_oklab(decode_channel(ch[0]), decode_channel(ch[1]), decode_channel(ch[2]));
}

Oklab linear_to_oklab(double r, double g, double b) {
  // Each row of weights sums to about 1, so white (1, 1, 1) gives l, m and s near 1 and ends as
  // lightness 1 with a and b near 0.
  double l = std::cbrt(0.4122214694707629 * r + 0.5363325372617349 * g + 0.0514459932675022 * b);
  double m = std::cbrt(0.2119034958178251 * r + 0.6806995506452344 * g + 0.1073969535369406 * b);
  double s = std::cbrt(0.0883024591900564 * r + 0.2817188391361215 * g + 0.6299787016738222 * b);
  return Oklab{
      0.210454268309314 * l + 0.7936177747023054 * m - 0.0040720430116193 * s,
      1.9779985324311684 * l - 2.42859224204858 * m + 0.450593709617411 * s,
      0.0259040424655478 * l + 0.7827717124575296 * m - 0.8086757549230774 * s,
  };
}

Oklch Oklab::to_oklch() const {
  double c = std::hypot(a, b);
  // Close to grey the angle is only rounding noise, so hue and chroma are set to exactly 0.
  if (c < 1e-6) return Oklch{l, 0.0, 0.0};
  double h = std::fmod(std::atan2(b, a) * RAD_TO_DEG, 360.0);
  // atan2 yields -180 to 180 degrees; -90 becomes 270.
  if (h < 0) h += 360.0;
  return Oklch{l, c, h};
}

std::array<double, 3> oklch_to_linear(const Oklch& c) {
  double a = c.c * std::cos(c.h * DEG_TO_RAD);
  double b = c.c * std::sin(c.h * DEG_TO_RAD);
  double l_ = c.l + 0.3963377773761749 * a + 0.2158037573099136 * b;
  double m_ = c.l - 0.1055613458156586 * a - 0.0638541728258133 * b;
  double s_ = c.l - 0.0894841775298119 * a - 1.2914855480194092 * b;
  // Cubing undoes the cube root and keeps the sign, which matters for colours outside the gamut.
  double l = l_ * l_ * l_;
  double m = m_ * m_ * m_;
  double s = s_ * s_ * s_;
  return {
      4.076741636075958 * l - 3.307711539258063 * m + 0.2309699031821043 * s,
      -1.2684379732850315 * l + 2.609757349287688 * m - 0.341319376002657 * s,
      -0.0041960761386756 * l - 0.7034186179359363 * m + 1.7076146940746117 * s,
  };
}

bool in_gamut(const Oklch& c) {
  // The small tolerance keeps colours on the boundary, such as white, from failing through
  // rounding.
  for (double v : oklch_to_linear(c)) {
    // Written so that a NaN fails.
    if (!(v >= -1e-6 && v <= 1.000001)) return false;
  }
  return true;
}

Oklch Oklch::gamut_map() const {
  // A NaN passes both bounds and then fails the gamut test, so it never reaches the result's chroma.
  Oklch base{std::clamp(l, 0.0, 1.0), std::max(c, 0.0), h};
  if (in_gamut(base)) return base;
  // The search keeps low at a chroma that fits and high at one that does not. Zero is a sound
  // start, since a grey with lightness 0 to 1 is always in gamut.
  double low = 0.0;
  double high = base.c;
  for (int i = 0; i < 40; ++i) {
    double mid = (low + high) * 0.5;
    if (in_gamut(Oklch{base.l, mid, base.h})) {
      low = mid;
    } else {
      high = mid;
    }
  }
  // Returns low, not the last midpoint, because only low is known to fit. Lightness and hue are
  // kept.
  return Oklch{base.l, low, base.h};
}

Rgba Oklch::to_rgba() const {
  // A NaN lightness or hue survives gamut_map and makes all three channels NaN, which
  // encode_channel turns into opaque black.
  auto lin = oklch_to_linear(gamut_map());
  return Rgba{{encode_channel(lin[0]), encode_channel(lin[1]), encode_channel(lin[2]), 255}};
}

std::array<std::uint8_t, 4> Srgba::to_premultiplied() const {
  std::array<std::uint8_t, 4> out{unit_to_byte(r), unit_to_byte(g), unit_to_byte(b), unit_to_byte(a)};
  unsigned alpha = out[3];
  if (alpha == 0) return {0, 0, 0, 0};
  if (alpha == 255) return out;
  for (int i = 0; i < 3; ++i) {
    // Divides by 255 with rounding, in integers: 200 at alpha 128 gives t = 25728, then (25728 +
    // 100) >> 8 = 100.
    unsigned t = out[i] * alpha + 128;
    out[i] = static_cast<std::uint8_t>((t + (t >> 8)) >> 8);
  }
  return out;
}

Rgba composite(Rgba over, Rgba under) {
  double alpha = over.a() / 255.0;
  // Starting from under keeps its alpha in the result; that alpha has no part in the mix. Blending
  // is done on the encoded bytes, so white at alpha 128 over black gives 128.
  Rgba out = under;
  for (int i = 0; i < 3; ++i) {
    double v = over.ch[i] * alpha + under.ch[i] * (1.0 - alpha);
    out.ch[i] = static_cast<std::uint8_t>(std::clamp(std::round(v), 0.0, 255.0));
  }
  return out;
}

std::ostream& operator<<(std::ostream& os, const Rgba& c) {
  // Widened to unsigned because a stream would write an eight-bit value as a character.
  return os << "Rgba([" << unsigned{c.ch[0]} << ", " << unsigned{c.ch[1]} << ", " << unsigned{c.ch[2]} << ", "
            << unsigned{c.ch[3]} << "])";
}

std::ostream& operator<<(std::ostream& os, const Oklab& c) {
  return os << "Oklab { l: " << c.l << ", a: " << c.a << ", b: " << c.b << " }";
}

std::ostream& operator<<(std::ostream& os, const Oklch& c) {
  return os << "Oklch { l: " << c.l << ", c: " << c.c << ", h: " << c.h << " }";
}

std::ostream& operator<<(std::ostream& os, const Srgba& c) {
  return os << "Srgba { r: " << c.r << ", g: " << c.g << ", b: " << c.b << ", a: " << c.a << " }";
}

}  // namespace tovrin_theme::color
