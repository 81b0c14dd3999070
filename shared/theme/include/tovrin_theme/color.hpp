#pragma once
// Colour values of the theme library and their conversions between 8-bit sRGB, OKLab and OKLCh.

#include <array>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string_view>

namespace tovrin_theme::color {

struct Oklab;
struct Oklch;

// 8-bit sRGB-encoded red, green, blue and straight (not premultiplied) alpha; 255 is opaque.
struct Rgba {
  std::array<std::uint8_t, 4> ch{0, 0, 0, 0};

  static constexpr Rgba rgba(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    return Rgba{{r, g, b, a}};
  }
  static constexpr Rgba rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return Rgba{{r, g, b, 255}}; }

  constexpr std::uint8_t r() const { return ch[0]; }
  constexpr std::uint8_t g() const { return ch[1]; }
  constexpr std::uint8_t b() const { return ch[2]; }
  constexpr std::uint8_t a() const { return ch[3]; }
  constexpr Rgba with_alpha(std::uint8_t alpha) const { return Rgba{{ch[0], ch[1], ch[2], alpha}}; }

  // "#rrggbb" or "#rrggbbaa"; nothing on any other form.
  static std::optional<Rgba> from_hex(std::string_view text);
  // Alpha is ignored.
  Oklab to_oklab() const;

  friend constexpr bool operator==(const Rgba&, const Rgba&) = default;
};

inline constexpr Rgba BLACK = Rgba::rgb(0, 0, 0);
inline constexpr Rgba WHITE = Rgba::rgb(255, 255, 255);

// Prints as Rgba([r, g, b, a]).
std::ostream& operator<<(std::ostream& os, const Rgba& c);

struct Oklab {
  double l = 0;
  double a = 0;
  double b = 0;

  // Polar form; chroma below 1e-6 counts as achromatic (chroma 0, hue 0); hue in [0, 360).
  Oklch to_oklch() const;

  friend bool operator==(const Oklab&, const Oklab&) = default;
};
std::ostream& operator<<(std::ostream& os, const Oklab& c);

struct Oklch {
  double l = 0;
  double c = 0;
  double h = 0;  // degrees; any value is accepted as input

  // Same lightness and hue inside the sRGB gamut, reached by lowering chroma only.
  Oklch gamut_map() const;
  // Gamut-maps, then encodes; always opaque.
  Rgba to_rgba() const;

  friend bool operator==(const Oklch&, const Oklch&) = default;
};
std::ostream& operator<<(std::ostream& os, const Oklch& c);

// Four floats, nominally 0..1, sRGB-encoded, straight alpha.
struct Srgba {
  float r = 0;
  float g = 0;
  float b = 0;
  float a = 0;

  // The toolkit's 8-bit colour: bytes with alpha premultiplied, rounded exactly in integers.
  std::array<std::uint8_t, 4> to_premultiplied() const;

  friend bool operator==(const Srgba&, const Srgba&) = default;
};
std::ostream& operator<<(std::ostream& os, const Srgba& c);

// The sRGB transfer curve, byte to linear light.
double decode_channel(std::uint8_t byte);
// Linear light to byte: encode, clamp, round half away from zero. A NaN gives 0.
std::uint8_t encode_channel(double linear);

// OKLab of linear-light sRGB channels (any real values, for colours outside the gamut too).
Oklab linear_to_oklab(double r, double g, double b);
// Linear sRGB of an OKLCh colour, without gamut mapping.
std::array<double, 3> oklch_to_linear(const Oklch& c);
bool in_gamut(const Oklch& c);

// `over` drawn on `under` with `over`'s alpha; the result keeps `under`'s alpha.
Rgba composite(Rgba over, Rgba under);

}  // namespace tovrin_theme::color
