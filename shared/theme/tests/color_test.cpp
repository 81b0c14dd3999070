/*
 * Tests the colour arithmetic: hex parsing, conversion between sRGB bytes, OKLab and OKLCH, gamut
 * mapping, premultiplied output, and the contrast repairs built on them. Conversions are compared
 * with published values and by round trips, the repairs by measuring their results with
 * contrast_ratio(). That function is itself checked against WCAG values, so if its test fails,
 * look there before trusting the failures of the repair tests.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "tovrin_theme/color.hpp"
#include "tovrin_theme/contrast.hpp"
#include "tovrin_theme/identify.hpp"

namespace color_test {

namespace {

using tovrin_theme::color::Oklab;
using tovrin_theme::color::Oklch;
using tovrin_theme::color::Rgba;
using tovrin_theme::color::Srgba;
using tovrin_theme::contrast::contrast_ratio;
using tovrin_theme::contrast::ensure_contrast;
using tovrin_theme::identify::identifiable_outline;

std::string show(const auto& v) {
  std::ostringstream os;
  os << v;
  return os.str();
}

TEST(FromHex, ReadsSixAndEightDigitForms) {
  struct Case {
    const char* text;
    Rgba want;
  };
  // Digits may be of either case, and six digits imply alpha 255. A pair may also be a plus sign
  // and one digit, so +f reads as 15; a minus sign or two plus signs are refused in the next test.
  const Case cases[] = {
      {"#ff8000", Rgba::rgba(255, 128, 0, 255)},
      {"#FF800080", Rgba::rgba(255, 128, 0, 128)},
      {"#aBcDeF", Rgba::rgba(0xab, 0xcd, 0xef, 255)},
      {"#+f+f+f", Rgba::rgba(15, 15, 15, 255)},
      {"#00000000", Rgba::rgba(0, 0, 0, 0)},
  };
  for (const auto& c : cases) {
    auto got = Rgba::from_hex(c.text);
    ASSERT_TRUE(got.has_value()) << c.text;
    EXPECT_EQ(*got, c.want) << c.text;
  }
}

TEST(FromHex, RefusesEveryOtherForm) {
  // The last text is seven bytes long, the same as a valid six-digit form, because its accented
  // letter takes two bytes. Only the check of the digits can refuse it, not the length. The
  // literal is split so that the zeros are not read as part of the hex escape.
  for (const char* text : {"", "#", "#fff", "#ffff", "ff8000", "#ff80001", "#gg0000", " #ff8000", "#ff8000 ",
                           "#-f0000", "#ff80", "#ff800000ff", "#++0000", "#ff 000", "#f\xc3\xa9" "000"}) {
    EXPECT_FALSE(Rgba::from_hex(text).has_value()) << '"' << text << '"';
  }
}

TEST(RgbaPrinting, UsesTheTupleForm) {
  EXPECT_EQ(show(Rgba::rgb(255, 128, 0)), "Rgba([255, 128, 0, 255])");
}

// Reference OKLab values of the sRGB primaries and white, as published with the colour space.
TEST(Oklab, MatchesPublishedReferenceValues) {
  struct Case {
    Rgba c;
    Oklab want;
  };
  const Case cases[] = {
      {Rgba::rgb(255, 255, 255), {1.0, 0.0, 0.0}},
      {Rgba::rgb(255, 0, 0), {0.62795536, 0.22486306, 0.12584630}},
      {Rgba::rgb(0, 255, 0), {0.86643961, -0.23388757, 0.17949847}},
      {Rgba::rgb(0, 0, 255), {0.45201372, -0.03245698, -0.31152815}},
      {Rgba::rgb(0, 0, 0), {0.0, 0.0, 0.0}},
  };
  for (const auto& c : cases) {
    Oklab got = c.c.to_oklab();
    EXPECT_NEAR(got.l, c.want.l, 1e-4) << c.c;
    EXPECT_NEAR(got.a, c.want.a, 1e-4) << c.c;
    EXPECT_NEAR(got.b, c.want.b, 1e-4) << c.c;
  }
}

// The colour space's own reference table is given from CIE XYZ (D65); the published XYZ to linear
// sRGB matrix brings it to our input.
TEST(Oklab, MatchesTheReferenceTableFromXyz) {
  // Each row gives one linear channel: red, green, blue.
  constexpr double M[3][3] = {{3.2404542, -1.5371385, -0.4985314},
                              {-0.9692660, 1.8760108, 0.0415560},
                              {0.0556434, -0.2040259, 1.0572252}};
  struct Case {
    double xyz[3];
    Oklab want;
  };
  const Case cases[] = {
      {{0.950, 1.000, 1.089}, {1.000, 0.000, 0.000}},
      {{1.000, 0.000, 0.000}, {0.450, 1.236, -0.019}},
      {{0.000, 1.000, 0.000}, {0.922, -0.671, 0.263}},
      {{0.000, 0.000, 1.000}, {0.153, -1.415, -0.449}},
  };
  for (const auto& c : cases) {
    double lin[3];
    for (int i = 0; i < 3; ++i) lin[i] = M[i][0] * c.xyz[0] + M[i][1] * c.xyz[1] + M[i][2] * c.xyz[2];
    // The unit vectors lie far outside sRGB: X alone gives about 3.24, -0.97 and 0.06. The
    // conversion therefore has to accept negative values and values above 1 without clamping.
    Oklab got = tovrin_theme::color::linear_to_oklab(lin[0], lin[1], lin[2]);
    // The table has three decimals, so the tolerance is wider than in the test above.
    EXPECT_NEAR(got.l, c.want.l, 2e-3) << c.xyz[0] << ' ' << c.xyz[1] << ' ' << c.xyz[2];
    EXPECT_NEAR(got.a, c.want.a, 2e-3) << c.xyz[0] << ' ' << c.xyz[1] << ' ' << c.xyz[2];
    EXPECT_NEAR(got.b, c.want.b, 2e-3) << c.xyz[0] << ' ' << c.xyz[1] << ' ' << c.xyz[2];
  }
}

TEST(Oklab, AlphaIsIgnoredAndGreysAreAchromatic) {
  EXPECT_EQ(Rgba::rgba(10, 200, 30, 0).to_oklab(), Rgba::rgba(10, 200, 30, 255).to_oklab());
  for (int v : {0, 1, 17, 128, 200, 255}) {
    auto g = static_cast<std::uint8_t>(v);
    Oklch lch = Rgba::rgb(g, g, g).to_oklab().to_oklch();
    // Exact zeros are required: rounding residue in a and b must not survive as a tiny chroma,
    // which would give a grey an arbitrary hue.
    EXPECT_EQ(lch.c, 0.0) << v;
    EXPECT_EQ(lch.h, 0.0) << v;
  }
}

TEST(Oklch, HueIsInZeroTo360) {
  // Blue's hue lies in the negative half-plane of atan2 and must wrap.
  Oklch blue = Rgba::rgb(0, 0, 255).to_oklab().to_oklch();
  // The raw angle is about -95.948 degrees; adding 360 gives 264.052.
  EXPECT_NEAR(blue.h, 264.052, 1e-3);
  Oklch red = Rgba::rgb(255, 0, 0).to_oklab().to_oklch();
  EXPECT_NEAR(red.h, 29.234, 1e-3);
  EXPECT_NEAR(red.c, 0.25768, 1e-4);
}

TEST(Oklch, RoundTripsEveryInGamutByte) {
  // Each channel value once, with others fixed; exercises both branches of both transfer curves.
  for (int v = 0; v < 256; ++v) {
    auto b = static_cast<std::uint8_t>(v);
    for (Rgba c : {Rgba::rgb(b, 0, 0), Rgba::rgb(40, b, 200), Rgba::rgb(255, 255, b), Rgba::rgb(b, b, b)}) {
      // Equality is exact, so the errors of the whole round trip must stay below half a byte step
      // in each channel. The last colour of each round is a grey and covers the path with zero
      // chroma.
      EXPECT_EQ(c.to_oklab().to_oklch().to_rgba(), c) << c;
    }
  }
}

TEST(Oklch, ToRgbaOutsideLightnessGivesBlackOrWhite) {
  // Lightness beyond either end decides alone; the chroma of 0.1 must not leave a tint.
  EXPECT_EQ((Oklch{1.5, 0.1, 120}.to_rgba()), Rgba::rgb(255, 255, 255));
  EXPECT_EQ((Oklch{-0.2, 0.1, 120}.to_rgba()), Rgba::rgb(0, 0, 0));
}

TEST(Oklch, GamutMapLowersChromaOnlyAndStaysInside) {
  // Green of this chroma is well outside sRGB, so the mapping has work to do.
  Oklch vivid{0.7, 0.4, 145};
  Oklch mapped = vivid.gamut_map();
  // Lightness and hue are compared exactly, as the mapping must hand them through untouched and
  // not recompute them.
  EXPECT_EQ(mapped.l, 0.7);
  EXPECT_EQ(mapped.h, 145);
  EXPECT_LT(mapped.c, 0.4);
  EXPECT_GT(mapped.c, 0.1);
  EXPECT_TRUE(tovrin_theme::color::in_gamut(mapped));
  // The boundary: a little more chroma is outside.
  EXPECT_FALSE(tovrin_theme::color::in_gamut(Oklch{0.7, mapped.c + 1e-6, 145}));
  // Hue is not normalised, negative chroma is raised to 0.
  Oklch odd = Oklch{0.5, -1, 725}.gamut_map();
  EXPECT_EQ(odd.c, 0);
  EXPECT_EQ(odd.h, 725);
  // A vivid colour is desaturated, not clipped: hue stays near the requested one.
  Oklch back = vivid.to_rgba().to_oklab().to_oklch();
  // Rounding to bytes shifts hue and lightness slightly, hence the tolerances. Clipping the
  // channels one by one would move the hue much further.
  EXPECT_NEAR(back.h, 145, 1.5);
  EXPECT_NEAR(back.l, 0.7, 0.005);
}

TEST(Oklch, NanGivesZeroBytes) {
  Rgba got = Oklch{std::nan(""), std::nan(""), std::nan("")}.to_rgba();
  // NaN must not reach the conversion to an integer, which would be undefined behaviour. The
  // channels become 0 while alpha stays 255.
  EXPECT_EQ(got, Rgba::rgba(0, 0, 0, 255));
}

TEST(Srgba, ConvertsToPremultipliedBytes) {
  struct Case {
    Srgba in;
    std::array<std::uint8_t, 4> want;
  };
  // Colour is multiplied by alpha and rounded to the nearest byte: 0.2 * 0.25 * 255 = 12.75 gives
  // 13, and 0.6 * 0.25 * 255 = 38.25 gives 38. Channels are clamped first, so 2 counts as 1 and -1
  // as 0. NaN counts as 0, and as alpha it clears the whole pixel.
  const Case cases[] = {
      {{1, 0.5f, 0, 1}, {255, 128, 0, 255}},
      {{1, 1, 1, 0}, {0, 0, 0, 0}},
      {{1, 1, 1, 0.5f}, {128, 128, 128, 128}},
      {{0.2f, 0.4f, 0.6f, 0.25f}, {13, 26, 38, 64}},
      {{2, -1, std::nanf(""), 1}, {255, 0, 0, 255}},
      {{1, 1, 1, std::nanf("")}, {0, 0, 0, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(c.in.to_premultiplied(), c.want) << c.in;
}

TEST(Srgba, PremultiplyMatchesExactRoundingForAllBytes) {
  for (int a = 1; a < 255; a += 7) {
    for (int c = 0; c < 256; c += 5) {
      Srgba in{c / 255.0f, 0, 0, a / 255.0f};
      auto got = in.to_premultiplied();
      // The product c * a is a whole number and 255 is odd, so the quotient never falls exactly
      // between two bytes. The expected value thus does not depend on how ties are rounded.
      EXPECT_EQ(got[0], static_cast<int>(std::round(c * a / 255.0))) << c << ' ' << a;
    }
  }
}

// Worked values of the WCAG 2 relative-luminance definition.
TEST(ContrastRatio, MatchesWcagReferenceValues) {
  struct Case {
    Rgba a, b;
    double want;
    double tolerance;
  };
  // Black on white is exactly (1 + 0.05) / (0 + 0.05) = 21, so no tolerance is given. The greys
  // 0x77 and 0x76 lie on either side of 4.5, the usual limit for text.
  const Case cases[] = {
      {Rgba::rgb(0, 0, 0), Rgba::rgb(255, 255, 255), 21.0, 0.0},
      {Rgba::rgb(0x77, 0x77, 0x77), Rgba::rgb(255, 255, 255), 4.48, 0.005},
      {Rgba::rgb(0x76, 0x76, 0x76), Rgba::rgb(255, 255, 255), 4.54, 0.005},
      {Rgba::rgb(255, 0, 0), Rgba::rgb(255, 255, 255), 4.0, 0.005},
      {Rgba::rgb(0, 0, 255), Rgba::rgb(255, 255, 255), 8.59, 0.005},
      {Rgba::rgb(0, 128, 0), Rgba::rgb(255, 255, 255), 5.14, 0.005},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(contrast_ratio(c.a, c.b), c.want, c.tolerance) << c.a << c.b;
    EXPECT_EQ(contrast_ratio(c.a, c.b), contrast_ratio(c.b, c.a));
  }
  EXPECT_EQ(contrast_ratio(Rgba::rgb(12, 99, 200), Rgba::rgb(12, 99, 200)), 1.0);
  // Alpha plays no part in the ratio. A caller with a translucent colour has to composite it
  // first.
  EXPECT_EQ(contrast_ratio(Rgba::rgba(0, 0, 0, 0), Rgba::rgba(255, 255, 255, 7)), 21.0);
}

TEST(EnsureContrast, ReturnsInputWhenAlreadyReached) {
  Rgba c = Rgba::rgba(20, 30, 40, 77);
  // The input comes back bit for bit, including its alpha, and not after a round trip through
  // OKLCH.
  EXPECT_EQ(ensure_contrast(c, Rgba::rgb(250, 250, 250), 4.5), c);
}

TEST(EnsureContrast, UnreachableMinimumGivesTheBetterExtreme) {
  Rgba c = Rgba::rgba(128, 0, 0, 99);
  // No colour reaches 21 against a grey, so the better of black and white is returned with the
  // input's alpha. Grey 128 has about 5.3 against black and 3.9 against white. Grey 117 is just
  // past the turning point, with about 4.56 against black and 4.61 against white.
  EXPECT_EQ(ensure_contrast(c, Rgba::rgb(128, 128, 128), 21), Rgba::rgba(0, 0, 0, 99));
  EXPECT_EQ(ensure_contrast(c, Rgba::rgb(117, 117, 117), 21), Rgba::rgba(255, 255, 255, 99));
}

TEST(EnsureContrast, MovesLightnessOnlyAndAsLittleAsNeeded) {
  struct Case {
    Rgba colour, background;
    double minimum;
  };
  const Case cases[] = {
      {Rgba::rgb(90, 120, 200), Rgba::rgb(20, 20, 24), 4.5},   // lightens on dark
      {Rgba::rgb(150, 170, 230), Rgba::rgb(250, 250, 250), 4.5},  // darkens on light
      {Rgba::rgba(120, 200, 120, 200), Rgba::rgb(255, 255, 255), 7.0},
      {Rgba::rgb(128, 128, 128), Rgba::rgb(100, 100, 100), 3.0},
  };
  for (const auto& c : cases) {
    Rgba got = ensure_contrast(c.colour, c.background, c.minimum);
    EXPECT_GE(contrast_ratio(got, c.background), c.minimum) << c.colour;
    EXPECT_EQ(got.a(), c.colour.a());
    // Ruling out pure white and black shows that a lightness was searched for and the fallback for
    // unreachable minimums was not taken.
    EXPECT_NE(got, Rgba::rgba(255, 255, 255, c.colour.a()));
    EXPECT_NE(got, Rgba::rgba(0, 0, 0, c.colour.a()));
    Oklch before = c.colour.to_oklab().to_oklch();
    Oklch after = got.to_oklab().to_oklch();
    // Near-greys have no meaningful hue, so the grey case is left out of this check.
    if (before.c > 0.02) {
      EXPECT_NEAR(after.h, before.h, 3.0) << c.colour;
    }
    // One byte step nearer the original lightness no longer passes.
    double dir = after.l > before.l ? -1 : 1;
    Rgba nearer = Oklch{after.l + dir * 0.004, before.c, before.h}.to_rgba();
    EXPECT_LT(contrast_ratio(nearer, c.background), c.minimum) << c.colour;
  }
}

TEST(IdentifiableOutline, KeepsOutlineWhenNothingToDo) {
  Rgba invisible = Rgba::rgb(250, 250, 250);
  const Rgba bgs[] = {Rgba::rgb(250, 250, 250), Rgba::rgb(240, 240, 240)};
  // With no backgrounds there is nothing to be told apart from, so even an invisible outline is
  // kept.
  EXPECT_EQ(identifiable_outline(invisible, invisible, {}, false), invisible);
  // A dark fill already tells the control apart.
  EXPECT_EQ(identifiable_outline(invisible, Rgba::rgb(20, 20, 20), bgs, true), invisible);
  // The outline itself stands out.
  EXPECT_EQ(identifiable_outline(Rgba::rgb(60, 60, 60), invisible, bgs, false), Rgba::rgb(60, 60, 60));
}

TEST(IdentifiableOutline, RepairsAgainstEveryBackground) {
  const Rgba bgs[] = {Rgba::rgb(255, 255, 255), Rgba::rgb(200, 210, 230)};
  Rgba outline = Rgba::rgba(180, 180, 190, 255);
  // This fill has a contrast of only about 1.25 against white, so it cannot identify the control
  // and the outline has to be repaired.
  Rgba fill = Rgba::rgb(230, 230, 230);
  for (bool hc : {false, true}) {
    Rgba got = identifiable_outline(outline, fill, bgs, hc);
    // One outline has to reach the minimum on both backgrounds at once: 3.0 normally, 4.5 in high
    // contrast.
    for (Rgba bg : bgs) EXPECT_GE(contrast_ratio(got, bg), hc ? 4.5 : 3.0) << hc;
    EXPECT_EQ(got.a(), outline.a());
  }
  // A translucent fill is judged composited over each background.
  Rgba faint_dark = Rgba::rgba(0, 0, 0, 20);
  // Taken as opaque, this black would stand out strongly and the outline would be left alone. Over
  // white, alpha 20 gives only grey 235, so the outline must change.
  EXPECT_NE(identifiable_outline(outline, faint_dark, bgs, false), outline);
}

}  // namespace

}  // namespace color_test
