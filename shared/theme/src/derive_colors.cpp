/*
 * Builds a full colour set for one theme and mode. Seeds become ramps, ramps fill the tokens, and
 * anchors then recolour the tokens tied to the panel or to another token; pins go on top,
 * followers are read from the result, and contrast repair comes after that, with a second round of
 * following behind it. The order matters, because later stages read what earlier ones wrote.
 * Snapshots taken between the stages keep the values before pins and before repair, so the result
 * can show what changed.
 */
#include <algorithm>

#include "tovrin_theme/derive.hpp"
#include "tovrin_theme/ramp.hpp"
#include "values.hpp"

namespace tovrin_theme::derive {

namespace {

using color::Oklch;
using ramp::Ramp;
using theme::PinLayer;
using values::Source;
using values::StatusKind;
using T = ColorToken;

// Indices into ColorSteps::ramps.
constexpr std::size_t NEUTRAL = 4;
constexpr std::size_t ACCENT = 5;

// The enum value is the ramp index, so its order must match the good, warn, bad, info order in
// which colors() fills steps.ramps.
std::size_t status_ramp(StatusKind k) { return static_cast<std::size_t>(k); }

// Tokens that some contrast rule repairs as a text.
const std::set<ColorToken>& rule_texts() {
  static const std::set<ColorToken> texts = [] {
    std::set<ColorToken> out;
    for (const ContrastRule& rule : CONTRAST_RULES) out.insert(rule.texts.begin(), rule.texts.end());
    return out;
  }();
  return texts;
}

// Must name the same kinds as follow_value, or a follower would be skipped or turn black in
// steps.derived.
bool is_follow_kind(const Source& s) {
  return s.is<Source::PanelShift>() || s.is<Source::Alpha>() || s.is<Source::Same>() || s.is<Source::SameEarly>() ||
         s.is<Source::Shifted>() || s.is<Source::BestExtreme>();
}

Rgba panel_shift(Rgba panel, double delta) {
  Oklch lch = panel.to_oklab().to_oklch();
  return Oklch{std::clamp(lch.l + delta, 0.0, 1.0), lch.c, lch.h}.to_rgba();
}

// The recipe value of a token that reads other tokens; `read` gives the working values,
// `unpinned` the values before pins.
Rgba follow_value(const Source& s, const ColorTokens& read, const ColorTokens& unpinned) {
  if (auto v = s.as<Source::PanelShift>()) return panel_shift(read.surface.panel, v->delta);
  if (auto v = s.as<Source::Alpha>()) return read.get(v->token).with_alpha(v->alpha);
  if (auto v = s.as<Source::Same>()) return read.get(v->token);
  if (auto v = s.as<Source::SameEarly>()) return read.get(v->token);
  if (auto v = s.as<Source::Shifted>()) {
    // from and to are read from the values before pins, so a colour pinned on either isn't what
    // sets the size of the shift.
    return shifted(read.get(v->base), unpinned.get(v->from), unpinned.get(v->to), read.get(v->ink), v->amount);
  }
  if (auto v = s.as<Source::BestExtreme>()) return best_extreme(read, v->tokens);
  return color::BLACK;
}

}  // namespace

// Writes in place in token order, so a follower that reads another sees its new value only if that
// one comes earlier. Pinned tokens are left as they are.
void follow(ColorTokens& tokens, const ColorTokens& unpinned, const std::set<ColorToken>& pinned, bool dark,
            bool first_pass) {
  for (ColorToken t : tokens::color::all_tokens()) {
    if (pinned.contains(t)) continue;
    Source s = values::source(t, dark);
    bool every_pass = s.is<Source::PanelShift>() || s.is<Source::Alpha>();
    // A copy that some rule repairs as a text isn't copied again after repair, or the repaired
    // colour would be lost.
    bool same_again = s.is<Source::Same>() && !rule_texts().contains(t);
    // SameEarly, Shifted and BestExtreme run only before repair; repair refreshes the first two
    // itself where they serve as backdrops.
    bool first_only = s.is<Source::Same>() || s.is<Source::SameEarly>() || s.is<Source::Shifted>() ||
                      s.is<Source::BestExtreme>();
    if (every_pass || (first_pass && first_only) || (!first_pass && same_again)) {
      tokens.set(t, follow_value(s, tokens, unpinned));
    }
  }
}

std::pair<ColorTokens, ColorSteps> colors(const theme::ThemeDef& theme, const theme::AppId* app, bool dark,
                                          Contrast contrast) {
  ColorSteps steps;
  const theme::SeedOverrides& over = dark ? theme.dark_seeds : theme.light_seeds;
  theme::Seeds seeds{
      over.accent.value_or(theme.seeds.accent), over.neutral.value_or(theme.seeds.neutral),
      over.good.value_or(theme.seeds.good),     over.warn.value_or(theme.seeds.warn),
      over.bad.value_or(theme.seeds.bad),       over.info.value_or(theme.seeds.info),
  };
  steps.ramps = {Ramp::from_seed(seeds.good, dark, true),     Ramp::from_seed(seeds.warn, dark, true),
                 Ramp::from_seed(seeds.bad, dark, true),      Ramp::from_seed(seeds.info, dark, true),
                 Ramp::from_seed(seeds.neutral, dark, false), Ramp::from_seed(seeds.accent, dark, true)};
  const auto& ramps = steps.ramps;

  // First pass: every recipe that reads only ramps, the table or fixed values.
  ColorTokens work;
  // Followers have no branch below, so black stands in until follow() sets them.
  for (ColorToken t : tokens::color::all_tokens()) work.set(t, color::BLACK);
  for (ColorToken t : tokens::color::all_tokens()) {
    Source s = values::source(t, dark);
    if (auto v = s.as<Source::Neutral>()) {
      work.set(t, ramps[NEUTRAL].step(v->step));
    } else if (auto v = s.as<Source::Anchored>()) {
      work.set(t, ramps[NEUTRAL].step(v->step));
    } else if (auto v = s.as<Source::AnchoredTo>()) {
      work.set(t, ramps[NEUTRAL].step(v->step));
    } else if (auto v = s.as<Source::Accent>()) {
      work.set(t, ramps[ACCENT].step(v->step));
    } else if (auto v = s.as<Source::AccentMix>()) {
      work.set(t, mix(ramps[ACCENT].step(v->from), ramps[ACCENT].step(v->to), v->amount));
    } else if (auto v = s.as<Source::Status>()) {
      work.set(t, ramps[status_ramp(v->kind)].step(v->step));
    } else if (auto v = s.as<Source::StatusMix>()) {
      const Ramp& r = ramps[status_ramp(v->kind)];
      work.set(t, mix(r.step(v->from), r.step(v->to), v->amount));
    } else if (auto v = s.as<Source::Fixed>()) {
      work.set(t, v->colour);
    } else if (auto v = s.as<Source::Lch>()) {
      work.set(t, Oklch{v->l, v->c, v->h}.to_rgba());
    }
  }

  std::vector<theme::ColourPin> pins = theme::colour_pins(theme, app, dark, contrast);
  // The last pin for a token wins, as in the loop further down that writes pins in order.
  auto last_pin = [&](ColorToken t) -> std::optional<Rgba> {
    for (auto it = pins.rbegin(); it != pins.rend(); ++it) {
      if (it->token == t) return it->colour;
    }
    return std::nullopt;
  };

  // The neutral anchor follows a pinned panel when the pin moves it off the ramp.
  unsigned panel_step = dark ? 3 : 2;
  Rgba panel = ramps[NEUTRAL].step(panel_step);
  Anchors anchors;
  anchors.dark = dark;
  anchors.neutral = Anchor{Anchor::Seed{seeds.neutral}, panel_step, 0.0, dark};
  if (auto pinned_panel = last_pin(T::SurfacePanel)) {
    if (*pinned_panel != panel) {
      Oklch lch = pinned_panel->to_oklab().to_oklch();
      // A panel pinned at lightness 0.90 where the ramp has 0.95 gives an offset of -0.05, which
      // then shifts each step read through this anchor.
      anchors.neutral = Anchor{Anchor::Hue{lch.c, lch.h}, panel_step,
                               lch.l - ramp::step_lightness(dark, panel_step), dark};
    }
    panel = *pinned_panel;
  }

  // Anchor tokens pinned away from where the neutral anchor puts them carry their own family.
  for (ColorToken t : tokens::color::all_tokens()) {
    Source own_source = values::source(t, dark);
    auto to = own_source.as<Source::AnchoredTo>();
    if (!to) continue;
    Source a_source = values::source(to->token, dark);
    auto anchor_source = a_source.as<Source::Anchored>();
    if (!anchor_source) continue;
    auto p = last_pin(to->token);
    if (!p) continue;
    unsigned a_step = anchor_source->step;
    // A pin that equals what the neutral anchor gives needs no family of its own.
    if (*p == anchors.neutral.at(a_step, anchors.neutral.lightness_of(a_step))) continue;
    // A translucent pin is judged as it looks on the panel, so panel must already hold its pinned
    // colour.
    Oklch lch = color::composite(*p, panel).to_oklab().to_oklch();
    anchors.pinned.insert_or_assign(
        to->token, Anchor{Anchor::Hue{lch.c, lch.h}, a_step, lch.l - ramp::step_lightness(dark, a_step), dark});
  }

  for (ColorToken t : tokens::color::all_tokens()) {
    auto found = anchors.anchor_of(t);
    if (!found) continue;
    unsigned own = values::anchored_step(values::source(t, dark));
    work.set(t, found->second->at(own, found->second->lightness_of(own)));
  }

  // Taken after the anchors but before the pins are written, so it holds colours from pinned
  // families yet not the pins themselves.
  ColorTokens unpinned = work;
  std::set<ColorToken> pinned_set;
  for (const auto& pin : pins) {
    work.set(pin.token, pin.colour);
    steps.pinned_by.insert_or_assign(pin.token, pin.layer);
    pinned_set.insert(pin.token);
  }

  follow(work, unpinned, pinned_set, dark, true);
  // High contrast flattens the border onto the panel, even a pinned one.
  if (contrast == Contrast::High) work.accent.border = color::composite(work.accent.border, work.surface.panel);
  steps.pinned = work;

  RepairContext context{pinned_set, unpinned, anchors, contrast, dark};
  repair(work, steps.moves, context);
  // Tokens that follow repaired ones must be read again, or they'd keep the colours from before
  // repair.
  follow(work, unpinned, pinned_set, dark, false);
  if (!pinned_set.contains(T::AccentBorder)) work.accent.border = work.accent.solid;
  // A token can be moved and still end at its old colour; such moves aren't reported.
  std::erase_if(steps.moves, [&](const auto& m) { return work.get(m.first) == steps.pinned.get(m.first); });

  // A pinned follower is derived again from the values it would read without its own pin.
  steps.derived = unpinned;
  for (ColorToken t : tokens::color::all_tokens()) {
    Source s = values::source(t, dark);
    if (!is_follow_kind(s)) continue;
    // An unpinned follower already has its recipe value in the snapshot before repair.
    steps.derived.set(t, pinned_set.contains(t) ? follow_value(s, steps.pinned, unpinned) : steps.pinned.get(t));
  }

  for (auto& [token, anchoring] : anchors.report(tokens::color::all_tokens())) {
    steps.anchorings.emplace(token, anchoring);
  }
  // Both calls walk the same rules, so their rows match one to one.
  steps.checks_before = measure(steps.pinned, CONTRAST_RULES, contrast);
  steps.checks_after = measure(work, CONTRAST_RULES, contrast);
  return {work, std::move(steps)};
}

}  // namespace tovrin_theme::derive
