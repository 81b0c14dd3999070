/*
 * Holds the contrast rules and repairs the tokens that break them. Rules are taken in table order,
 * and for a neutral rule the ink is changed first, then movable backdrops that still fail are
 * shifted as little as needed. Rules marked for extreme ink try both black and white, move the
 * backdrops under each, and keep the ink with fewer failures. Before a neutral rule changes a
 * backdrop, the new colour is checked against the rules handled so far. Trials run on copies of
 * the token set, and a moved backdrop is recorded with the text that caused the move.
 */
#include <algorithm>
#include <cmath>
#include <limits>

#include "tovrin_theme/contrast.hpp"
#include "tovrin_theme/derive.hpp"
#include "tovrin_theme/ramp.hpp"
#include "values.hpp"

namespace tovrin_theme::derive {

namespace {

using T = ColorToken;
using values::Source;

constexpr double INF = std::numeric_limits<double>::infinity();

constexpr Backdrop B(T t) { return Backdrop::of(t); }

// The number is the rule's row in CONTRAST_RULES. Rows 10 and 17 reuse the texts of 9 and 16, so
// changing those lists affects two rows.
constexpr T R0_TEXTS[] = {T::LineFocus};
constexpr Backdrop R0_BACK[] = {B(T::SurfaceBackground), B(T::SurfacePanel), B(T::SurfaceChrome),
                                B(T::SurfaceRaised), B(T::SurfaceSunken)};
constexpr T R1_TEXTS[] = {T::AccentSolid};
constexpr Backdrop PANEL_RAISED_SUNKEN[] = {B(T::SurfacePanel), B(T::SurfaceRaised), B(T::SurfaceSunken)};
constexpr T R2_TEXTS[] = {T::AccentBorder};
constexpr T R3_TEXTS[] = {T::LineMark};
constexpr Backdrop R3_BACK[] = {B(T::SurfacePanel), B(T::SurfaceRaised), B(T::SurfaceSunken), B(T::StateHover),
                                B(T::StatePressed)};
constexpr T R4_TEXTS[] = {T::TextNormal, T::TextMuted, T::TextFaint};
constexpr Backdrop R4_BACK[] = {B(T::SurfaceBackground), B(T::SurfacePanel), B(T::SurfaceChrome),
                                B(T::SurfaceRaised),     B(T::SurfaceSunken), B(T::SurfaceControl),
                                B(T::StateHover),        B(T::StatePressed)};
constexpr T R5_TEXTS[] = {T::TextFaint, T::TextMuted};
constexpr Backdrop R5_BACK[] = {B(T::SurfaceChrome)};
constexpr T R6_TEXTS[] = {T::TextOnSelected};
constexpr Backdrop R6_BACK[] = {B(T::StateSelected), B(T::StateSelectedHover)};
constexpr T R7_TEXTS[] = {T::TextOnInverse};
constexpr Backdrop R7_BACK[] = {B(T::SurfaceInverse)};
constexpr T R8_TEXTS[] = {T::AccentText};
constexpr T R9_TEXTS[] = {T::AccentOnSoft};
constexpr Backdrop R9_BACK[] = {B(T::AccentSoft)};
constexpr T R11_TEXTS[] = {T::StatusGoodFg};
constexpr Backdrop R11_BACK[] = {B(T::SurfacePanel), B(T::SurfaceRaised), B(T::StatusGoodBg)};
constexpr T R12_TEXTS[] = {T::StatusWarnFg};
constexpr Backdrop R12_BACK[] = {B(T::SurfacePanel), B(T::SurfaceRaised), B(T::StatusWarnBg)};
constexpr T R13_TEXTS[] = {T::StatusBadFg};
constexpr Backdrop R13_BACK[] = {B(T::SurfacePanel), B(T::SurfaceRaised), B(T::StatusBadBg)};
constexpr T R14_TEXTS[] = {T::StatusInfoFg};
constexpr Backdrop R14_BACK[] = {B(T::SurfacePanel), B(T::SurfaceRaised), B(T::StatusInfoBg)};
constexpr T R15_TEXTS[] = {T::TextOnAccent};
constexpr Backdrop R15_BACK[] = {B(T::AccentSolid), B(T::AccentHover), B(T::AccentPressed)};
constexpr T R16_TEXTS[] = {T::TextOnStrong};
constexpr Backdrop R16_BACK[] = {B(T::AccentStrong)};
constexpr Backdrop R17_BACK[] = {B(T::AccentStrongHover), B(T::AccentStrongPressed)};
constexpr T R18_TEXTS[] = {T::TextOnStatus};
constexpr Backdrop R18_BACK[] = {
    B(T::StatusGoodSolid), B(T::StatusGoodSolidHover), B(T::StatusGoodSolidPressed),
    B(T::StatusWarnSolid), B(T::StatusWarnSolidHover), B(T::StatusWarnSolidPressed),
    B(T::StatusBadSolid),  B(T::StatusBadSolidHover),  B(T::StatusBadSolidPressed),
    B(T::StatusInfoSolid), B(T::StatusInfoSolidHover), B(T::StatusInfoSolidPressed),
};
constexpr T R19_TEXTS[] = {T::OverlayStroke};
// effective() lays overlay.halo over each fixed colour, so the stroke is tested on the halo above
// both black and white.
constexpr Backdrop R19_BACK[] = {Backdrop::fixed_colour(Rgba::rgba(0, 0, 0, 255)),
                                 Backdrop::fixed_colour(Rgba::rgba(255, 255, 255, 255))};
constexpr T R20_TEXTS[] = {T::OverlayHandleStroke};
constexpr Backdrop R20_BACK[] = {B(T::OverlayHandleFill)};
constexpr T R21_TEXTS[] = {T::DataRed, T::DataGreen, T::DataBlue, T::DataCyan, T::DataMagenta, T::DataYellow};
constexpr Backdrop R21_BACK[] = {B(T::SurfaceSunken)};

bool is_state_fill(T t) {
  return t == T::StateHover || t == T::StatePressed || t == T::StateSelected || t == T::StateSelectedHover;
}

// Surfaces on which fix_text's last resort may not make a text read worse than it did;
// SurfaceControl and the state fills aren't among them.
bool is_listed_surface(T t) {
  switch (t) {
    case T::SurfaceBackground:
    case T::SurfaceCanvas:
    case T::SurfaceCanvasPattern:
    case T::SurfacePage:
    case T::SurfacePanel:
    case T::SurfaceChrome:
    case T::SurfaceRaised:
    case T::SurfaceSunken:
    case T::SurfaceKnob:
    case T::SurfaceInverse:
      return true;
    default:
      return false;
  }
}

bool is_anchored(T t, bool dark) {
  Source s = values::source(t, dark);
  return s.is<Source::Anchored>() || s.is<Source::AnchoredTo>();
}

// Backdrops that a text repair may not move: fixed colours, pins, and tokens without an anchor.
bool immovable(const Backdrop& b, const RepairContext& ctx) {
  // is_token() must be tested first, since the other two read b.token.
  return !b.is_token() || ctx.is_pinned(*b.token) || !is_anchored(*b.token, ctx.dark);
}

double worst_ratio(const ColorTokens& tokens, Rgba colour, std::span<const Backdrop> list) {
  auto w = worst(tokens, colour, list);
  // With no backdrops nothing can fail, so an empty list counts as infinitely good.
  return w ? w->first : INF;
}

std::size_t failures_against(const ColorTokens& tokens, T text, std::span<const Backdrop> list, double minimum) {
  std::size_t n = 0;
  for (const Backdrop& b : list) {
    if (ratio_over(tokens.get(text), effective(tokens, b)) < minimum) ++n;
  }
  return n;
}

// Refreshes backdrops copied or shifted from other tokens, because earlier rules may have moved
// those and the second follow() doesn't redo these kinds. Without it, ink would be judged on stale
// fills.
void preamble(ColorTokens& tokens, const ContrastRule& rule, const RepairContext& ctx) {
  for (const Backdrop& b : rule.backdrops) {
    if (!b.is_token() || ctx.is_pinned(*b.token)) continue;
    Source s = values::source(*b.token, ctx.dark);
    if (auto same = s.as<Source::SameEarly>()) {
      tokens.set(*b.token, tokens.get(same->token));
    } else if (auto sh = s.as<Source::Shifted>()) {
      tokens.set(*b.token, shifted(tokens.get(sh->base), ctx.unpinned.get(sh->from), ctx.unpinned.get(sh->to),
                                   tokens.get(sh->ink), sh->amount));
    }
  }
}

// Tries the ink against the whole list and, if something still fails, against only the backdrops
// that can't move, leaving pull() to bring the rest into line. The second try replaces the first
// only with strictly fewer failures, both counted over the full rule.
void repair_neutral(ColorTokens& tokens, MoveMap& moves, T text, const ContrastRule& rule, const Step& step) {
  const RepairContext& ctx = step.context;
  RepairResult chosen = fix_text(tokens, text, step, rule.backdrops);
  if (chosen.failures > 0) {
    std::vector<Backdrop> fixed_ones;
    for (const Backdrop& b : rule.backdrops) {
      if (immovable(b, ctx)) fixed_ones.push_back(b);
    }
    // If no backdrop is fixed, this list is empty: the ink keeps its colour and only pull() acts.
    RepairResult second = fix_text(tokens, text, step, fixed_ones);
    if (second.failures < chosen.failures) chosen = std::move(second);
  }
  tokens = chosen.tokens;
  for (const auto& [token, move] : chosen.moves) moves.insert_or_assign(token, move);

  // Only high contrast goes on to change state fills, and this reaches pinned ones too.
  if (!ctx.high()) return;
  for (const Backdrop& b : rule.backdrops) {
    if (!b.is_token() || !is_state_fill(*b.token)) continue;
    Rgba eff = effective(tokens, b);
    Rgba ink = tokens.get(text);
    if (ratio_over(ink, eff) >= step.minimum) continue;
    // The roles are swapped here: the fill is the colour to move and the ink, made opaque, is the
    // background. The fill takes the panel's alpha.
    Rgba fresh = contrast::ensure_contrast(eff.with_alpha(tokens.surface.panel.a()), ink.with_alpha(255), step.minimum);
    if (step.breaks(tokens, *b.token, fresh)) continue;
    tokens.set(*b.token, fresh);
    moves.insert_or_assign(*b.token, PassMove{PassMove::Kind::Pushed, text});
  }
}

// Leaves everything alone when the worst backdrop already passes. Otherwise each ink gets its own
// copy of tokens and moves, so the losing trial leaves no trace; on a tie the first ink stays.
void repair_extreme(ColorTokens& tokens, MoveMap& moves, T text, const ContrastRule& rule, const Step& step) {
  const RepairContext& ctx = step.context;
  auto w = worst(tokens, tokens.get(text), rule.backdrops);
  if (!w || w->first >= step.minimum) return;

  Rgba current = tokens.get(text);
  Rgba first;
  if (current == color::BLACK || current == color::WHITE) {
    first = current;
  } else {
    std::vector<T> named;
    for (const Backdrop& b : rule.backdrops) named.push_back(b.named());
    first = best_extreme(tokens, named);
  }
  Rgba second = first == color::BLACK ? color::WHITE : color::BLACK;

  std::optional<std::pair<std::size_t, std::pair<ColorTokens, MoveMap>>> kept;
  for (Rgba candidate : {first, second}) {
    ColorTokens trial = tokens;
    MoveMap trial_moves = moves;
    trial.set(text, candidate);
    for (const Backdrop& b : rule.backdrops) {
      T named = b.named();
      if (!ctx.high() && ctx.is_pinned(named)) continue;
      Rgba eff = effective(trial, b);
      Rgba ink = trial.get(text);
      if (ratio_over(ink, eff) >= step.minimum) continue;
      trial.set(named, contrast::ensure_contrast(eff, ink.with_alpha(255), step.minimum));
      trial_moves.insert_or_assign(named, PassMove{PassMove::Kind::UnderInk, text});
    }
    // step.rules ends with the current rule, so the count covers it and the earlier ones, whose
    // texts or backdrops this trial may have changed; later rules aren't weighed.
    auto checks = measure(trial, step.rules, ctx.contrast);
    auto failing = static_cast<std::size_t>(std::count_if(checks.begin(), checks.end(), [](const ContrastCheck& c) {
      return c.fails();
    }));
    if (!kept || failing < kept->first) kept = {failing, {std::move(trial), std::move(trial_moves)}};
  }
  tokens = std::move(kept->second.first);
  moves = std::move(kept->second.second);
}

}  // namespace

// Order is part of the meaning: repair goes from top to bottom, and each step checks only the rows
// up to its own. A minimum of 0.0 can't fail, as a contrast ratio is at least 1. Row 10 repeats
// row 9 with extreme ink.
const std::array<ContrastRule, CONTRAST_RULE_COUNT> CONTRAST_RULES = {{
    {R0_TEXTS, R0_BACK, {3.0, 4.5}, false},
    {R1_TEXTS, PANEL_RAISED_SUNKEN, {3.0, 4.5}, false},
    {R2_TEXTS, PANEL_RAISED_SUNKEN, {0.0, 4.5}, false},
    {R3_TEXTS, R3_BACK, {3.0, 4.5}, false},
    {R4_TEXTS, R4_BACK, {4.5, 7.0}, false},
    {R5_TEXTS, R5_BACK, {0.0, 3.0}, false},
    {R6_TEXTS, R6_BACK, {4.5, 7.0}, false},
    {R7_TEXTS, R7_BACK, {4.5, 7.0}, false},
    {R8_TEXTS, PANEL_RAISED_SUNKEN, {4.5, 7.0}, false},
    {R9_TEXTS, R9_BACK, {4.5, 7.0}, false},
    {R9_TEXTS, R9_BACK, {0.0, 7.0}, true},
    {R11_TEXTS, R11_BACK, {4.5, 7.0}, false},
    {R12_TEXTS, R12_BACK, {4.5, 7.0}, false},
    {R13_TEXTS, R13_BACK, {4.5, 7.0}, false},
    {R14_TEXTS, R14_BACK, {4.5, 7.0}, false},
    {R15_TEXTS, R15_BACK, {4.5, 7.0}, true},
    {R16_TEXTS, R16_BACK, {4.5, 7.0}, true},
    {R16_TEXTS, R17_BACK, {4.5, 7.0}, true},
    {R18_TEXTS, R18_BACK, {4.5, 7.0}, true},
    {R19_TEXTS, R19_BACK, {3.0, 4.5}, false},
    {R20_TEXTS, R20_BACK, {0.0, 4.5}, false},
    {R21_TEXTS, R21_BACK, {0.0, 4.5}, false},
}};

std::ostream& operator<<(std::ostream& os, const Backdrop& b) {
  if (b.is_token()) return os << "Token(" << *b.token << ')';
  return os << "Fixed(" << b.fixed << ')';
}

std::ostream& operator<<(std::ostream& os, const PassMove& m) {
  static constexpr const char* NAMES[] = {"Pulled", "Pushed", "UnderInk"};
  return os << NAMES[static_cast<int>(m.kind)] << '(' << m.text << ')';
}

// Gives the colour seen behind a text: a token over the panel, or the halo over a fixed colour.
Rgba effective(const ColorTokens& tokens, const Backdrop& b) {
  if (b.is_token()) return color::composite(tokens.get(*b.token), tokens.surface.panel);
  return color::composite(tokens.overlay.halo, b.fixed);
}

// Translucent text is blended with its backdrop first, as contrast_ratio ignores alpha.
double ratio_over(Rgba text, Rgba eff) { return contrast::contrast_ratio(color::composite(text, eff), eff); }

std::optional<std::pair<double, Rgba>> worst(const ColorTokens& tokens, Rgba colour, std::span<const Backdrop> list) {
  std::optional<std::pair<double, Rgba>> out;
  for (const Backdrop& b : list) {
    Rgba eff = effective(tokens, b);
    double r = ratio_over(colour, eff);
    if (!out || r < out->first) out = {r, eff};
  }
  return out;
}

// Tells whether painting token in colour would push a text that reads now below its minimum, over
// the rules up to the current one. A drop from 5.1 to 4.4 at minimum 4.5 counts, one from 4.2 to
// 4.0 doesn't, so an existing failure can't block a repair.
bool Step::breaks(const ColorTokens& tokens, ColorToken token, Rgba colour) const {
  ColorTokens after = tokens;
  after.set(token, colour);
  for (const ContrastRule& rule : rules) {
    if (rule.texts.empty()) continue;
    bool present = std::any_of(rule.backdrops.begin(), rule.backdrops.end(),
                               [&](const Backdrop& b) { return b.is_token() && *b.token == token; });
    if (!present) continue;
    double minimum = rule.minimum_for(context.contrast);
    Rgba before_bg = color::composite(tokens.get(token), tokens.surface.panel);
    // When token is the panel itself, after.surface.panel holds the new colour, so the blend has
    // to use the copy.
    Rgba after_bg = color::composite(colour, after.surface.panel);
    for (ColorToken text : rule.texts) {
      if (ratio_over(tokens.get(text), before_bg) >= minimum && ratio_over(after.get(text), after_bg) < minimum) {
        return true;
      }
    }
  }
  return false;
}

// Works on a copy, so the caller can compare several attempts from the same start. list steers the
// choice of ink, while pulling and the failure count use step.backdrops, which makes results for
// different lists comparable.
RepairResult fix_text(const ColorTokens& tokens, ColorToken text, const Step& step, std::span<const Backdrop> list) {
  RepairResult out{0, tokens, {}};
  ColorTokens& work = out.tokens;
  std::vector<Rgba> history{work.get(text)};

  auto reaches = [&] {
    auto w = worst(work, work.get(text), list);
    return !w || w->first >= step.minimum;
  };

  bool done = false;
  // Fixing the ink for the worst backdrop can make another one the worst, so it's measured again,
  // at most eight times.
  for (int round = 0; round < 8; ++round) {
    auto w = worst(work, work.get(text), list);
    if (!w || w->first >= step.minimum) {
      done = true;
      break;
    }
    Rgba c = contrast::ensure_contrast(work.get(text).with_alpha(255), w->second, step.minimum);
    if (c == work.get(text)) break;
    work.set(text, c);
    history.push_back(c);
  }

  if (!done && !reaches()) {
    double white = worst_ratio(work, color::WHITE, list);
    double black = worst_ratio(work, color::BLACK, list);
    // Black only when white reads strictly worse; a tie gives white.
    Rgba extreme = white < black ? color::BLACK : color::WHITE;
    if (std::max(white, black) >= step.minimum) {
      work.set(text, extreme);
    } else {
      std::vector<Backdrop> surfaces;
      for (const Backdrop& b : list) {
        if (b.is_token() && is_listed_surface(*b.token)) surfaces.push_back(b);
      }
      // Neither extreme passes everywhere. The ink may change only if its worst ratio over the
      // list rises and it reads on the listed surfaces no worse than at the start. With no such
      // surface both sides are infinite and the second condition holds.
      double floor = worst_ratio(work, history.front(), surfaces);
      Rgba best = history.front();
      double score = worst_ratio(work, best, list);
      std::vector<Rgba> candidates(history.begin() + 1, history.end());
      candidates.push_back(color::WHITE);
      candidates.push_back(color::BLACK);
      for (Rgba c : candidates) {
        double r = worst_ratio(work, c, list);
        if (r > score && worst_ratio(work, c, surfaces) >= floor) {
          best = c;
          score = r;
        }
      }
      work.set(text, best);
    }
  }

  // Runs after success too, because list may have left out backdrops that still fail.
  pull(work, step, text, out.moves);
  out.failures = failures_against(work, text, step.backdrops, step.minimum);
  return out;
}

// Moves failing backdrops along their own family towards the lightness of their anchor, just far
// enough for the ink to read. The ink itself isn't touched.
void pull(ColorTokens& tokens, const Step& step, ColorToken text, MoveMap& moves) {
  const RepairContext& ctx = step.context;
  for (const Backdrop& b : step.backdrops) {
    if (immovable(b, ctx)) continue;
    ColorToken bg = *b.token;
    auto found = ctx.anchors.anchor_of(bg);
    if (!found) continue;
    const Anchor& anchor = *found->second;
    Rgba ink = tokens.get(text);
    if (ratio_over(ink, effective(tokens, b)) >= step.minimum) continue;

    unsigned own_step = values::anchored_step(values::source(bg, ctx.dark));
    double l = tokens.get(bg).to_oklab().l;
    // delta is the full way to the anchor: from 0.80 to 0.95 it's 0.15, and a fraction of 0.4
    // stops at 0.86.
    double delta = ramp::step_lightness(anchor.dark, anchor.step) + anchor.offset - l;
    auto reads = [&](Rgba c) { return ratio_over(ink, c) >= step.minimum; };
    if (!reads(anchor.at(own_step, l + delta))) continue;
    double low = 0.0;
    double high = 1.0;
    for (int i = 0; i < 24; ++i) {
      double mid = (low + high) * 0.5;
      // high is a fraction known to read, low one taken as too small; high starts at 1.0, which
      // was just tested.
      if (reads(anchor.at(own_step, l + delta * mid))) {
        high = mid;
      } else {
        low = mid;
      }
    }
    Rgba fresh = anchor.at(own_step, l + delta * high);
    if (step.breaks(tokens, bg, fresh)) continue;
    tokens.set(bg, fresh);
    moves.insert_or_assign(bg, PassMove{PassMove::Kind::Pulled, text});
  }
}

std::vector<ContrastCheck> measure(const ColorTokens& tokens, std::span<const ContrastRule> rules, Contrast contrast) {
  std::vector<ContrastCheck> out;
  for (const ContrastRule& rule : rules) {
    if (rule.texts.empty() || rule.backdrops.empty()) continue;
    double minimum = rule.minimum_for(contrast);
    // The search for duplicates starts here, so rows of different rules stay apart even for the
    // same pair.
    std::size_t first_of_rule = out.size();
    for (ColorToken text : rule.texts) {
      for (const Backdrop& b : rule.backdrops) {
        double r = ratio_over(tokens.get(text), effective(tokens, b));
        ColorToken against = b.named();
        auto same = std::find_if(out.begin() + static_cast<std::ptrdiff_t>(first_of_rule), out.end(),
                                 [&](const ContrastCheck& c) { return c.text == text && c.against == against; });
        if (same != out.end()) {
          // Backdrops that share a name give one row with the lowest ratio.
          same->ratio = std::min(same->ratio, r);
        } else {
          out.push_back({r, minimum, text, against});
        }
      }
    }
  }
  return out;
}

void repair(ColorTokens& tokens, MoveMap& moves, const RepairContext& ctx) {
  for (std::size_t k = 0; k < CONTRAST_RULES.size(); ++k) {
    const ContrastRule& rule = CONTRAST_RULES[k];
    preamble(tokens, rule, ctx);
    Step step{ctx, rule.backdrops, std::span(CONTRAST_RULES).first(k + 1), rule.minimum_for(ctx.contrast)};
    if (rule.texts.empty()) continue;
    // In high contrast, a second pass lets the first texts respond to fills moved for later ones.
    int passes = !rule.extreme_ink && ctx.high() ? 2 : 1;
    for (int pass = 0; pass < passes; ++pass) {
      for (ColorToken text : rule.texts) {
        // Without high contrast a pinned text keeps its colour: a neutral rule may still pull
        // backdrops to suit it, an extreme-ink rule skips it. High contrast repairs pinned texts
        // like the others.
        if (!ctx.high() && ctx.is_pinned(text)) {
          if (!rule.extreme_ink) pull(tokens, step, text, moves);
          continue;
        }
        if (rule.extreme_ink) {
          repair_extreme(tokens, moves, text, rule, step);
        } else {
          repair_neutral(tokens, moves, text, rule, step);
        }
      }
    }
  }
}

}  // namespace tovrin_theme::derive
