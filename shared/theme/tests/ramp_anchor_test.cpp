/*
 * Tests how a seed colour becomes a twelve-slot ramp and how tokens are derived from such ramps.
 * Ramps are built from a seed in a chromatic or a neutral form, anchors produce single steps at a
 * given lightness, and the last tests cover the small helpers that mix, shift and choose ink
 * colours. Results are mostly compared by Oklab lightness with a tolerance of 0.004, since
 * rounding to bytes moves a colour slightly.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "tovrin_theme/derive.hpp"
#include "tovrin_theme/ramp.hpp"

namespace ramp_anchor_test {

namespace {

using tovrin_theme::color::Oklch;
using tovrin_theme::color::Rgba;
using tovrin_theme::ramp::Ramp;
using tovrin_theme::ramp::STEP_LIGHTNESS;
using namespace tovrin_theme::derive;
using tovrin_theme::tokens::color::from_path;

double lightness(Rgba c) { return c.to_oklab().l; }
double chroma(Rgba c) { return c.to_oklab().to_oklch().c; }

// Conversion through Oklab can leave a trace of hue in a grey; the channels must still come out
// equal, in both modes and both forms.
TEST(Ramp, GreySeedsGiveGreyRamps) {
  for (bool dark : {false, true}) {
    for (bool chromatic : {false, true}) {
      Ramp r = Ramp::from_seed(Rgba::rgb(120, 120, 120), dark, chromatic);
      for (Rgba c : r.slots) {
        EXPECT_EQ(c.r(), c.g()) << c;
        EXPECT_EQ(c.g(), c.b()) << c;
        EXPECT_EQ(c.a(), 255);
      }
    }
  }
}

// Slot 8 is the seed itself. The others take the table's lightness unless that comes too close to
// the seed; then they keep 0.01 of distance for each slot away from it.
TEST(Ramp, ChromaticRampKeepsSeedAndDistanceFromIt) {
  // The alpha of 90 is there to show that the ramp drops it: slot 8 must come back opaque.
  Rgba seed = Oklch{0.62, 0.12, 250}.to_rgba().with_alpha(90);
  Ramp light = Ramp::from_seed(seed, false, true);
  EXPECT_EQ(light.slots[8], seed.with_alpha(255));
  EXPECT_NEAR(lightness(light.slots[7]), 0.74, 0.004);  // the table wins over 0.63
  EXPECT_NEAR(lightness(light.slots[9]), 0.57, 0.004);  // the table wins over 0.61
  EXPECT_NEAR(lightness(light.slots[0]), 0.992, 0.004);

  Rgba deep = Oklch{0.3, 0.1, 30}.to_rgba();
  Ramp low = Ramp::from_seed(deep, false, true);
  // The seed is darker than the table's 0.57 for this slot, so the distance wins: 0.30 - 0.01 =
  // 0.29.
  EXPECT_NEAR(lightness(low.slots[9]), lightness(deep) - 0.01, 0.004);
  EXPECT_NEAR(lightness(low.slots[11]), std::min(0.27, lightness(deep) - 0.03), 0.004);

  // Dark mode: slots below 8 are the darker side.
  Ramp dark = Ramp::from_seed(seed, true, true);
  EXPECT_NEAR(lightness(dark.slots[7]), 0.54, 0.004);
  // The table wins here: 0.62 + 0.01 is 0.63, below 0.68.
  EXPECT_NEAR(lightness(dark.slots[9]), std::max(0.68, lightness(seed) + 0.01), 0.004);
  Rgba pale = Oklch{0.9, 0.05, 140}.to_rgba();
  Ramp pale_dark = Ramp::from_seed(pale, true, true);
  EXPECT_NEAR(lightness(pale_dark.slots[11]), std::max(0.94, lightness(pale) + 0.03), 0.004);
  Rgba paler = Oklch{0.95, 0.03, 140}.to_rgba();
  // Two slots from the seed means 0.95 + 0.02 = 0.97, and here the distance wins over the table.
  EXPECT_NEAR(lightness(Ramp::from_seed(paler, true, true).slots[10]), lightness(paler) + 0.02, 0.004);
  // Chroma follows the factors.
  EXPECT_NEAR(chroma(light.slots[0]), 0.12 * 0.06, 0.004);
}

// Unlike the chromatic form, a neutral ramp ignores the seed's own lightness and caps chroma at
// 0.03; the extra 0.002 allows for byte rounding. The table's first index is the mode, 0 for light
// and 1 for dark.
TEST(Ramp, NeutralRampTakesTheTableLightness) {
  Rgba seed = Rgba::rgb(30, 90, 200);
  for (bool dark : {false, true}) {
    Ramp r = Ramp::from_seed(seed, dark, false);
    for (std::size_t i = 0; i < 12; ++i) {
      EXPECT_NEAR(lightness(r.slots[i]), STEP_LIGHTNESS[dark][i], 0.004) << i;
      EXPECT_LE(chroma(r.slots[i]), 0.03 + 0.002) << i;
    }
    EXPECT_NEAR(lightness(r.slots[8]), 0.62, 0.004);
  }
}

// Steps count from 1 while slots and the lightness table count from 0, so step 5 goes with index
// 4.
TEST(Anchor, SeedAnchorWithoutOffsetIsTheNeutralRamp) {
  Rgba seed = Rgba::rgb(110, 100, 140);
  for (bool dark : {false, true}) {
    Ramp r = Ramp::from_seed(seed, dark, false);
    Anchor a{Anchor::Seed{seed}, dark ? 3u : 2u, 0.0, dark};
    for (unsigned step = 1; step <= 12; ++step) {
      EXPECT_EQ(a.at(step, a.lightness_of(step)), r.step(step)) << step;
    }
    // Steps outside 1..12 read as the nearest end.
    EXPECT_EQ(a.at(0, a.lightness_of(0)), r.step(1));
    EXPECT_EQ(a.at(40, a.lightness_of(40)), r.step(12));
  }
  // A hue anchor keeps its chroma uncapped; lightness is clamped.
  Anchor hue{Anchor::Hue{0.08, 150}, 2, 0.1, false};
  // The result stays far above the 0.03 cap that seed ramps in neutral form have.
  EXPECT_GT(chroma(hue.at(5, 0.7)), 0.06);
  EXPECT_EQ(hue.at(5, 1.4), Rgba::rgb(255, 255, 255));
}

// surface.panel and text.normal get no row, so five tokens give three rows, in the order of the
// list.
TEST(Anchors, ReportNamesTheAnchorEachTokenFollows) {
  Anchors anchors{Anchor{Anchor::Seed{Rgba::rgb(120, 120, 120)}, 2, 0.0, false}, {}, false};
  Anchor hover{Anchor::Hue{0.05, 30}, 3, -0.05, false};
  anchors.pinned.emplace(*from_path("state.hover"), hover);
  const ColorToken list[] = {*from_path("surface.panel"), *from_path("state.pressed"), *from_path("state.hover"),
                             *from_path("state.selected_hover"), *from_path("text.normal")};
  auto rows = anchors.report(list);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].first, *from_path("state.pressed"));
  // state.pressed follows the pinned state.hover, while state.hover itself is reported as
  // following the panel and not its own anchor.
  EXPECT_EQ(rows[0].second.anchor, *from_path("state.hover"));
  // Index 4 is step 5, at the table's lightness moved by the anchor's offset of -0.05.
  EXPECT_EQ(rows[0].second.ramp[4], hover.at(5, STEP_LIGHTNESS[0][4] - 0.05));
  EXPECT_EQ(rows[1].first, *from_path("state.hover"));
  EXPECT_EQ(rows[1].second.anchor, *from_path("surface.panel"));
  EXPECT_EQ(rows[2].second.anchor, *from_path("surface.panel"));
  EXPECT_EQ(rows[2].second.ramp[0], anchors.neutral.at(1, STEP_LIGHTNESS[0][0]));
}

TEST(Mix, InterpolatesInOklab) {
  Rgba a = Rgba::rgb(200, 40, 40);
  Rgba b = Rgba::rgb(40, 40, 200);
  EXPECT_EQ(mix(a, b, 0), a);
  EXPECT_EQ(mix(a, b, 1), b);
  // Halfway in Oklab is lightness 0.5; averaging the sRGB bytes would give about 0.6. The second
  // colour's alpha of 10 must not leak into the result.
  Rgba mid = mix(Rgba::rgb(0, 0, 0), Rgba::rgba(255, 255, 255, 10), 0.5);
  EXPECT_NEAR(lightness(mid), 0.5, 0.003);
  EXPECT_EQ(mid.a(), 255);
  EXPECT_EQ(mid.r(), mid.b());
}

TEST(Shifted, MovesAwayFromInkByAtLeastTheAmount) {
  Rgba pale = Oklch{0.98, 0.02, 250}.to_rgba().with_alpha(200);
  // Passing the same colour as from and to makes their difference zero, so the amount alone
  // decides the move.
  Rgba same = Rgba::rgb(90, 90, 90);
  Rgba dark_ink = Rgba::rgb(10, 10, 10);
  Rgba got = shifted(pale, same, same, dark_ink, 0.06);
  EXPECT_NEAR(lightness(got), lightness(pale) - 0.06, 0.004);  // would pass 1 going up, so goes down
  EXPECT_EQ(got.a(), 200);

  Rgba mid = Oklch{0.6, 0.1, 250}.to_rgba();
  Rgba white_ink = Rgba::rgb(255, 255, 255);
  EXPECT_NEAR(lightness(shifted(mid, same, same, white_ink, 0.06)), lightness(mid) - 0.06, 0.004);
  EXPECT_NEAR(lightness(shifted(mid, same, same, dark_ink, 0.1)), lightness(mid) + 0.1, 0.004);
  // A larger from/to difference wins over the amount.
  Rgba from = Oklch{0.5, 0, 0}.to_rgba();
  Rgba to = Oklch{0.7, 0, 0}.to_rgba();
  // The step from 0.5 to 0.7 is 0.2, more than 0.06, so the result lands near 0.6 - 0.2 = 0.4.
  EXPECT_NEAR(lightness(shifted(mid, from, to, white_ink, 0.06)), lightness(mid) - std::fabs(lightness(to) - lightness(from)),
              0.004);
}

TEST(BestExtreme, PicksTheInkThatReadsOnEveryToken) {
  ColorTokens tokens{};
  tokens.surface.panel = Rgba::rgb(250, 250, 250);
  // With no tokens to read on, the answer is white, whatever the panel is.
  EXPECT_EQ(best_extreme(tokens, {}), Rgba::rgb(255, 255, 255));
  tokens.accent.solid = Rgba::rgb(20, 60, 160);
  tokens.accent.hover = Rgba::rgb(250, 220, 60);
  const ColorToken solid[] = {*from_path("accent.solid")};
  EXPECT_EQ(best_extreme(tokens, solid), Rgba::rgb(255, 255, 255));
  const ColorToken hover[] = {*from_path("accent.hover")};
  EXPECT_EQ(best_extreme(tokens, hover), Rgba::rgb(0, 0, 0));
  // Translucent fills are seen over the panel: a faint dark fill on a light panel wants black ink.
  tokens.accent.soft = Rgba::rgba(0, 0, 0, 10);
  // Black at alpha 10 over 250 gives about 240, still a light ground. Taken as opaque black it
  // would call for white ink.
  const ColorToken soft[] = {*from_path("accent.soft")};
  EXPECT_EQ(best_extreme(tokens, soft), Rgba::rgb(0, 0, 0));
  const ColorToken both[] = {*from_path("accent.solid"), *from_path("accent.hover")};
  // The weakest contrast decides. By the WCAG ratio white reaches only about 1.4 on the yellow,
  // while black still has about 2.2 on the blue, so black wins.
  EXPECT_EQ(best_extreme(tokens, both), Rgba::rgb(0, 0, 0));
}

}  // namespace

}  // namespace ramp_anchor_test
