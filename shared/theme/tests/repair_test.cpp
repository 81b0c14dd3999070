/*
 * Checks how a colour theme is measured for contrast and then repaired until its texts can be
 * read. A fixture builds tokens from fixed seed ramps, and the tests spoil or pin some of them
 * before calling the library. The Repair tests run the whole pass and look at the tokens and the
 * MoveMap, while the Pull, FixText and StepBreaks tests drive single steps through a hand-built
 * Step. The repair context is completed in the fixture's constructor, before a test changes
 * anything.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "tovrin_theme/contrast.hpp"
#include "tovrin_theme/derive.hpp"
#include "tovrin_theme/ramp.hpp"
#include "values.hpp"

namespace repair_test {

namespace {

using tovrin_theme::color::Oklch;
using tovrin_theme::color::Rgba;
using tovrin_theme::ramp::Ramp;
using tovrin_theme::theme::Contrast;
using tovrin_theme::values::Source;
using namespace tovrin_theme::derive;
using tovrin_theme::tokens::color::all_tokens;
using tovrin_theme::tokens::color::from_path;

ColorToken tok(const char* path) { return *from_path(path); }

// A plain token set for the fixtures: every recipe evaluated on ramps of fixed seeds, without pins.
struct Fixture {
  bool dark = false;
  Rgba neutral_seed = Rgba::rgb(120, 122, 128);
  Rgba accent_seed = Rgba::rgb(40, 100, 220);
  ColorTokens tokens{};
  RepairContext context;

  // The seeds are the same in both modes. Contrast is merely stored in the context and has no
  // influence on the colours built here.
  explicit Fixture(bool dark_mode = false, Contrast contrast = Contrast::Standard) : dark(dark_mode) {
    Ramp neutral = Ramp::from_seed(neutral_seed, dark, false);
    Ramp accent = Ramp::from_seed(accent_seed, dark, true);
    const Rgba status_seeds[] = {Rgba::rgb(30, 150, 70), Rgba::rgb(210, 150, 0), Rgba::rgb(210, 50, 50),
                                 Rgba::rgb(30, 130, 210)};
    Ramp status[4];
    for (int i = 0; i < 4; ++i) status[i] = Ramp::from_seed(status_seeds[i], dark, true);
    // Recipes such as Same, Alpha or Shifted read other tokens, which may come later in
    // all_tokens(). The next pass picks up the value they got in this one: if A copies B and B is
    // set after A, A is right from the second pass on.
    for (int pass = 0; pass < 3; ++pass) {
      for (ColorToken t : all_tokens()) {
        Source s = tovrin_theme::values::source(t, dark);
        // Starting from the current value means that a source matching none of the kinds below
        // leaves the token as it is.
        Rgba c = tokens.get(t);
        if (auto v = s.as<Source::Neutral>()) c = neutral.step(v->step);
        // With no pins there is nothing to re-anchor to, so both anchored kinds reduce to plain
        // steps of the neutral ramp.
        if (auto v = s.as<Source::Anchored>()) c = neutral.step(v->step);
        if (auto v = s.as<Source::AnchoredTo>()) c = neutral.step(v->step);
        if (auto v = s.as<Source::Accent>()) c = accent.step(v->step);
        if (auto v = s.as<Source::AccentMix>()) c = mix(accent.step(v->from), accent.step(v->to), v->amount);
        if (auto v = s.as<Source::Status>()) c = status[static_cast<int>(v->kind)].step(v->step);
        if (auto v = s.as<Source::StatusMix>()) {
          const Ramp& r = status[static_cast<int>(v->kind)];
          c = mix(r.step(v->from), r.step(v->to), v->amount);
        }
        if (auto v = s.as<Source::Fixed>()) c = v->colour;
        if (auto v = s.as<Source::Lch>()) c = Oklch{v->l, v->c, v->h}.to_rgba();
        if (auto v = s.as<Source::Same>()) c = tokens.get(v->token);
        if (auto v = s.as<Source::SameEarly>()) c = tokens.get(v->token);
        if (auto v = s.as<Source::Alpha>()) c = tokens.get(v->token).with_alpha(v->alpha);
        if (auto v = s.as<Source::BestExtreme>()) c = best_extreme(tokens, v->tokens);
        if (auto v = s.as<Source::Shifted>()) {
          c = shifted(tokens.get(v->base), tokens.get(v->from), tokens.get(v->to), tokens.get(v->ink), v->amount);
        }
        if (auto v = s.as<Source::PanelShift>()) {
          Oklch p = tokens.surface.panel.to_oklab().to_oklch();
          c = Oklch{std::clamp(p.l + v->delta, 0.0, 1.0), p.c, p.h}.to_rgba();
        }
        tokens.set(t, c);
      }
    }
    // Taken before a test can pin or overwrite a token, so this stays the pin-free reference when
    // tokens changes later.
    context.unpinned = tokens;
    // The anchor is the neutral seed at the panel's step, 3 in dark and 2 in light mode, with an
    // offset of 0 because nothing has moved the panel off its ramp.
    context.anchors = Anchors{Anchor{Anchor::Seed{neutral_seed}, dark ? 3u : 2u, 0.0, dark}, {}, dark};
    context.contrast = contrast;
    context.dark = dark;
  }

  // Sets the colour and registers the token as pinned in one go. Writing to tokens alone gives a
  // spoiled but unpinned token, which repair may change.
  void pin(const char* path, Rgba c) {
    tokens.set(tok(path), c);
    context.pinned.insert(tok(path));
  }

  std::vector<ContrastCheck> failing() const {
    auto all = measure(tokens, CONTRAST_RULES, context.contrast);
    std::vector<ContrastCheck> out;
    std::copy_if(all.begin(), all.end(), std::back_inserter(out), [](const auto& c) { return c.fails(); });
    return out;
  }
};

double ratio_on(const ColorTokens& t, const char* text, const char* bg) {
  return ratio_over(t.get(tok(text)), effective(t, Backdrop::of(tok(bg))));
}

TEST(Measure, OneCheckPerTextAndBackdropWithTheRuleMinimum) {
  Fixture f;
  auto checks = measure(f.tokens, CONTRAST_RULES, Contrast::Standard);
  std::size_t expected = 0;
  for (const auto& r : CONTRAST_RULES) expected += r.texts.size() * r.backdrops.size();
  // Rule 19's two fixed backdrops fold into one check against overlay.halo.
  EXPECT_EQ(checks.size(), expected - 1);
  auto stroke = std::count_if(checks.begin(), checks.end(), [](const auto& c) { return c.text == tok("overlay.stroke"); });
  EXPECT_EQ(stroke, 1);
  auto it = std::find_if(checks.begin(), checks.end(), [](const auto& c) { return c.text == tok("overlay.stroke"); });
  EXPECT_EQ(it->against, tok("overlay.halo"));
  Rgba on_black = tovrin_theme::color::composite(f.tokens.overlay.halo, Rgba::rgb(0, 0, 0));
  Rgba on_white = tovrin_theme::color::composite(f.tokens.overlay.halo, Rgba::rgb(255, 255, 255));
  // The halo is laid over black and over white, and the check has to report the lower of the two
  // ratios, the worst case for the stroke.
  EXPECT_EQ(it->ratio, std::min(ratio_over(f.tokens.overlay.stroke, on_black), ratio_over(f.tokens.overlay.stroke, on_white)));
  for (const auto& c : checks) {
    // A minimum of 0 keeps the pair in the report under standard contrast, while no ratio can fall
    // below it.
    if (c.text == tok("overlay.handle_stroke") || c.text == tok("accent.border") ||
        c.text == tok("data.red")) {
      EXPECT_EQ(c.minimum, 0.0) << c;
    }
  }
  auto high = measure(f.tokens, CONTRAST_RULES, Contrast::High);
  EXPECT_EQ(high.front().minimum, 4.5);
}

// Covers the four combinations of mode and contrast. ADD_FAILURE does not stop the test, so one
// run lists the remaining failures of them all.
TEST(Repair, SaneThemesEndWithoutFailures) {
  for (bool dark : {false, true}) {
    for (Contrast c : {Contrast::Standard, Contrast::High}) {
      Fixture f(dark, c);
      MoveMap moves;
      repair(f.tokens, moves, f.context);
      for (const auto& check : f.failing()) ADD_FAILURE() << dark << ' ' << c << ' ' << check;
    }
  }
}

TEST(Repair, ReadableTextsAreLeftAlone) {
  Fixture f;
  ColorTokens before = f.tokens;
  MoveMap moves;
  repair(f.tokens, moves, f.context);
  EXPECT_EQ(f.tokens.text.normal, before.text.normal);
  EXPECT_EQ(f.tokens.surface.panel, before.surface.panel);
  EXPECT_FALSE(moves.contains(tok("text.normal")));
}

TEST(Repair, StandardContrastLeavesZeroMinimumRulesAlone) {
  Fixture f;
  // Unreadable, but only high contrast asks anything of these.
  f.tokens.overlay.handle_stroke = Rgba::rgb(250, 250, 250);
  f.tokens.data.yellow = Rgba::rgb(250, 250, 240);
  MoveMap moves;
  repair(f.tokens, moves, f.context);
  EXPECT_EQ(f.tokens.overlay.handle_stroke, Rgba::rgb(250, 250, 250));
  EXPECT_EQ(f.tokens.data.yellow, Rgba::rgb(250, 250, 240));

  // Under high contrast the same near-white stroke has a minimum to meet. moves still holds
  // whatever the first repair put there, so nothing is asserted on it here.
  Fixture h(false, Contrast::High);
  h.tokens.overlay.handle_stroke = Rgba::rgb(250, 250, 250);
  repair(h.tokens, moves, h.context);
  // The handle fill has a fixed recipe and stays; the stroke moves instead.
  EXPECT_EQ(h.tokens.overlay.handle_fill, Rgba::rgb(255, 255, 255));
  EXPECT_GE(ratio_on(h.tokens, "overlay.handle_stroke", "overlay.handle_fill"), 4.5);
}

TEST(Repair, PinnedExtremeInkStaysUnlessHighContrast) {
  Rgba bad_ink = Rgba::rgb(90, 130, 230);
  for (Contrast c : {Contrast::Standard, Contrast::High}) {
    Fixture f(false, c);
    f.pin("text.on_accent", bad_ink);
    // Confirms that the ink fails before repair; otherwise the unchanged colour expected under
    // standard contrast would prove nothing.
    ASSERT_LT(ratio_on(f.tokens, "text.on_accent", "accent.solid"), 4.5);
    MoveMap moves;
    repair(f.tokens, moves, f.context);
    if (c == Contrast::Standard) {
      EXPECT_EQ(f.tokens.text.on_accent, bad_ink);
    } else {
      EXPECT_TRUE(f.tokens.text.on_accent == Rgba::rgb(0, 0, 0) || f.tokens.text.on_accent == Rgba::rgb(255, 255, 255))
          << f.tokens.text.on_accent;
      EXPECT_GE(ratio_on(f.tokens, "text.on_accent", "accent.solid"), 7.0);
    }
  }
}

TEST(Repair, PinnedTextPullsAnchoredBackgroundTowardThePanel) {
  Fixture f;
  Rgba panel = f.tokens.surface.panel;
  // Darkened, as if something else had moved it; a pinned mid-grey text then fails on it.
  f.tokens.surface.sunken = Oklch{0.8, 0.004, 260}.to_rgba();
  Rgba ink = Oklch{0.5, 0, 0}.to_rgba();
  f.pin("text.normal", ink);
  // The ink reads on the panel but not on the darkened surface, so moving the surface toward the
  // panel's lightness can solve the failure while the pinned ink stays.
  ASSERT_GE(ratio_on(f.tokens, "text.normal", "surface.panel"), 4.5);
  ASSERT_LT(ratio_on(f.tokens, "text.normal", "surface.sunken"), 4.5);
  MoveMap moves;
  repair(f.tokens, moves, f.context);
  EXPECT_EQ(f.tokens.text.normal, ink);
  EXPECT_GE(ratio_on(f.tokens, "text.normal", "surface.sunken"), 4.5);
  double l = f.tokens.surface.sunken.to_oklab().l;
  EXPECT_GT(l, 0.8);
  EXPECT_LE(l, panel.to_oklab().l + 0.005);  // no further than the anchor lightness
  ASSERT_TRUE(moves.contains(tok("surface.sunken")));
  EXPECT_EQ(moves.at(tok("surface.sunken")), (PassMove{PassMove::Kind::Pulled, tok("text.normal")}));
}

TEST(Repair, PinnedBackgroundStaysAndTheTextMoves) {
  Fixture f;
  // By the WCAG formula black reaches about 7.1 on this grey and white about 3.0, so a text has to
  // be dark to meet 4.5.
  Rgba raised = Rgba::rgb(150, 150, 150);
  f.pin("surface.raised", raised);
  MoveMap moves;
  repair(f.tokens, moves, f.context);
  EXPECT_EQ(f.tokens.surface.raised, raised);
  EXPECT_FALSE(moves.contains(tok("surface.raised")));
  // Text repair keeps the best it can find; each check either passes or could not be met at all.
  for (const char* text : {"text.normal", "status.good.fg"}) {
    EXPECT_GE(ratio_on(f.tokens, text, "surface.raised"), 4.5) << text;
  }
}

TEST(Pull, StopsWhereEvenTheFullPullCannotReach) {
  Fixture f;
  f.tokens.surface.sunken = Oklch{0.8, 0, 0}.to_rgba();
  Rgba sunken = f.tokens.surface.sunken;
  f.tokens.text.normal = Oklch{0.75, 0, 0}.to_rgba();  // unreadable even on the panel's lightness
  // The step works on the backdrops of rule 4 with a minimum of 4.5. first(5) spans rules 0 to 4,
  // so rule 4 itself is among the rules a change must not break.
  Step step{f.context, CONTRAST_RULES[4].backdrops, std::span(CONTRAST_RULES).first(5), 4.5};
  MoveMap moves;
  pull(f.tokens, step, tok("text.normal"), moves);
  // No partial pull remains: since the end point fails too, the surface keeps its colour and no
  // move is recorded.
  EXPECT_EQ(f.tokens.surface.sunken, sunken);
  EXPECT_TRUE(moves.empty());
}

TEST(Pull, NeverMovesPinnedOrUnanchoredBackgrounds) {
  Fixture f;
  f.tokens.surface.sunken = Oklch{0.8, 0, 0}.to_rgba();
  f.pin("surface.raised", Oklch{0.8, 0, 0}.to_rgba());
  f.tokens.surface.control = Oklch{0.8, 0, 0}.to_rgba();  // a copy of state.hover, not anchored itself
  // This grey reads on the panel, as the pinned-text test above asserts, so a pull would help.
  // What holds raised and control back is the pin and the missing anchor; sunken has neither
  // obstacle and moves.
  f.tokens.text.normal = Oklch{0.5, 0, 0}.to_rgba();
  Step step{f.context, CONTRAST_RULES[4].backdrops, std::span(CONTRAST_RULES).first(5), 4.5};
  MoveMap moves;
  pull(f.tokens, step, tok("text.normal"), moves);
  EXPECT_EQ(f.tokens.surface.raised, Oklch({0.8, 0, 0}).to_rgba());
  EXPECT_EQ(f.tokens.surface.control, Oklch({0.8, 0, 0}).to_rgba());
  EXPECT_TRUE(moves.contains(tok("surface.sunken")));
  EXPECT_FALSE(moves.contains(tok("surface.raised")));
}

TEST(FixText, UnreachableTextKeepsTheBestWorstCase) {
  Fixture f;
  // A mid-grey backdrop where neither extreme reaches 7 against it.
  f.pin("surface.raised", Rgba::rgb(118, 118, 118));
  // By the WCAG formula black reaches about 4.6 and white about 4.5 on rgb 118, so 7 is out of
  // reach whatever the text colour.
  f.tokens.text.normal = Rgba::rgb(100, 100, 100);
  Step step{f.context, CONTRAST_RULES[4].backdrops, std::span(CONTRAST_RULES).first(5), 7.0};
  auto result = fix_text(f.tokens, tok("text.normal"), step, CONTRAST_RULES[4].backdrops);
  EXPECT_GT(result.failures, 0u);
  Rgba got = result.tokens.text.normal;
  auto list = CONTRAST_RULES[4].backdrops;
  double start = worst(f.tokens, f.tokens.text.normal, list)->first;
  EXPECT_GT(worst(result.tokens, got, list)->first, start);
  EXPECT_LT(worst(result.tokens, got, list)->first, 7.0);
  // The caller's tokens are untouched.
  EXPECT_EQ(f.tokens.text.normal, Rgba::rgb(100, 100, 100));
}

TEST(FixText, MovesTextUntilItReads) {
  Fixture f;
  f.tokens.text.muted = Rgba::rgb(180, 180, 185);
  Step step{f.context, CONTRAST_RULES[4].backdrops, std::span(CONTRAST_RULES).first(5), 4.5};
  auto result = fix_text(f.tokens, tok("text.muted"), step, CONTRAST_RULES[4].backdrops);
  EXPECT_EQ(result.failures, 0u);
  for (const auto& b : CONTRAST_RULES[4].backdrops) {
    EXPECT_GE(ratio_over(result.tokens.text.muted, effective(result.tokens, b)), 4.5) << b;
  }
  // The text's own change is not listed in moves; an empty map shows that no background had to
  // move for it.
  EXPECT_TRUE(result.moves.empty());
}

TEST(StepBreaks, RefusesChangesThatBreakAnEarlierRule) {
  Fixture f;
  Step step{f.context, CONTRAST_RULES[4].backdrops, std::span(CONTRAST_RULES).first(5), 4.5};
  // Darkening surface.sunken to mid-grey breaks line.focus (rule 0) and the texts of rule 4.
  EXPECT_TRUE(step.breaks(f.tokens, tok("surface.sunken"), Rgba::rgb(60, 60, 60)));
  EXPECT_FALSE(step.breaks(f.tokens, tok("surface.sunken"), f.tokens.surface.sunken));
  // A token that no rule of the step uses as a backdrop breaks nothing.
  EXPECT_FALSE(step.breaks(f.tokens, tok("accent.soft"), Rgba::rgb(0, 0, 0)));
  // A change that already failed before is no break.
  f.tokens.line.focus = f.tokens.surface.sunken;
  // Text in the colour of its backdrop has a contrast of 1:1, so these checks already fail before
  // the change.
  f.tokens.text.normal = f.tokens.surface.sunken;
  f.tokens.text.muted = f.tokens.surface.sunken;
  f.tokens.text.faint = f.tokens.surface.sunken;
  EXPECT_FALSE(step.breaks(f.tokens, tok("surface.sunken"), f.tokens.surface.sunken));
}

TEST(Repair, ExtremeInkBecomesBlackOrWhiteAndFillsFollow) {
  Fixture f;
  // A coloured ink on status fills becomes an extreme, and fills that still fail move under it.
  f.tokens.text.on_status = Rgba::rgb(200, 30, 30);
  MoveMap moves;
  repair(f.tokens, moves, f.context);
  EXPECT_TRUE(f.tokens.text.on_status == Rgba::rgb(0, 0, 0) || f.tokens.text.on_status == Rgba::rgb(255, 255, 255));
  // Samples a base, a hover and a pressed fill from three statuses. They share one ink, so a fill
  // that does not suit the chosen extreme has to move.
  for (const char* fill : {"status.good.solid", "status.warn.solid_hover", "status.info.solid_pressed"}) {
    EXPECT_GE(ratio_on(f.tokens, "text.on_status", fill), 4.5) << fill;
  }
}

}  // namespace

}  // namespace repair_test
