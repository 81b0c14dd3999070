#pragma once
// Colour derivation helpers: anchors of the neutral tones, OKLab mixing, ink-aware lightness shifts,
// extreme ink, and the contrast rules with their repair.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <span>
#include <utility>
#include <variant>
#include <vector>

#include "tovrin_theme/color.hpp"
#include "tovrin_theme/detail/record.hpp"
#include "tovrin_theme/theme.hpp"
#include "tovrin_theme/tokens/color.hpp"

namespace tovrin_theme::derive {

using color::Rgba;
using theme::Contrast;
using tokens::color::ColorToken;
using tokens::color::ColorTokens;

// How a family of neutral tones is placed.
struct Anchor {
  struct Seed {
    Rgba colour;  // the neutral seed
    friend bool operator==(const Seed&, const Seed&) = default;
  };
  struct Hue {
    double chroma;
    double hue;  // degrees
    friend bool operator==(const Hue&, const Hue&) = default;
  };
  std::variant<Seed, Hue> base;
  unsigned step = 0;    // the step of the token that defines the anchor
  double offset = 0;    // added to the step table's lightness
  bool dark = false;    // which row of the lightness table

  // The anchor's opaque colour at `step` and `lightness` (clamped to 0..1).
  Rgba at(unsigned step, double lightness) const;
  // The lightness the anchor gives a token of `step`.
  double lightness_of(unsigned step) const;

  friend bool operator==(const Anchor&, const Anchor&) = default;
};
std::ostream& operator<<(std::ostream& os, const Anchor& a);

struct Anchoring {
  ColorToken anchor;  // surface.panel for the neutral anchor
  std::array<Rgba, 12> ramp;

  friend bool operator==(const Anchoring&, const Anchoring&) = default;
};
TOVRIN_THEME_PRINTABLE(Anchoring, anchor, ramp)

struct Anchors {
  Anchor neutral;
  std::map<ColorToken, Anchor> pinned;  // anchor tokens pinned away from their derived colour
  bool dark = false;

  // The anchor an anchored token follows, with the token that defines it; none for other recipes.
  std::optional<std::pair<ColorToken, const Anchor*>> anchor_of(ColorToken token) const;
  // For each anchored token of the list, in order, the anchor it follows and that anchor's ramp.
  std::vector<std::pair<ColorToken, Anchoring>> report(std::span<const ColorToken> tokens) const;

  friend bool operator==(const Anchors&, const Anchors&) = default;
};

// The mix of two colours in OKLab by `amount` (0 gives a, 1 gives b); opaque.
Rgba mix(Rgba a, Rgba b, double amount);

// `base` moved in lightness as far as `from` differs from `to` (at least `amount`), away from `ink`;
// keeps the base's alpha.
Rgba shifted(Rgba base, Rgba from, Rgba to, Rgba ink, double amount);

// Opaque white or black, whichever reads better on every listed token (composited over the panel).
Rgba best_extreme(const ColorTokens& tokens, std::span<const ColorToken> list);

// ---- Contrast rules and repair ----

// A background entry of a rule: a token, or a fixed colour seen through overlay.halo.
struct Backdrop {
  std::optional<ColorToken> token;
  Rgba fixed;

  static constexpr Backdrop of(ColorToken t) { return Backdrop{t, Rgba{}}; }
  static constexpr Backdrop fixed_colour(Rgba c) { return Backdrop{std::nullopt, c}; }
  constexpr bool is_token() const { return token.has_value(); }
  // The token that stands for this backdrop: overlay.halo for a fixed colour.
  constexpr ColorToken named() const { return token ? *token : ColorToken::OverlayHalo; }

  friend bool operator==(const Backdrop&, const Backdrop&) = default;
};
std::ostream& operator<<(std::ostream& os, const Backdrop& b);

struct ContrastRule {
  std::span<const ColorToken> texts;
  std::span<const Backdrop> backdrops;
  std::array<double, 2> minimum;  // normally, and in high contrast
  bool extreme_ink;               // texts on coloured fills stay black or white

  double minimum_for(Contrast c) const { return minimum[c == Contrast::High ? 1 : 0]; }
};

inline constexpr std::size_t CONTRAST_RULE_COUNT = 22;
extern const std::array<ContrastRule, CONTRAST_RULE_COUNT> CONTRAST_RULES;

struct ContrastCheck {
  double ratio;
  double minimum;
  ColorToken text;
  ColorToken against;  // overlay.halo for a fixed backdrop

  bool fails() const { return ratio < minimum; }
  friend bool operator==(const ContrastCheck&, const ContrastCheck&) = default;
};
TOVRIN_THEME_PRINTABLE(ContrastCheck, ratio, minimum, text, against)

struct PassMove {
  enum class Kind : std::uint8_t { Pulled, Pushed, UnderInk };
  Kind kind;
  ColorToken text;  // the text token of the rule that caused the move

  friend bool operator==(const PassMove&, const PassMove&) = default;
};
std::ostream& operator<<(std::ostream& os, const PassMove& m);

using MoveMap = std::map<ColorToken, PassMove>;

// What the derivation hands to every repair step.
struct RepairContext {
  std::set<ColorToken> pinned;
  ColorTokens unpinned;
  Anchors anchors;
  Contrast contrast = Contrast::Standard;
  bool dark = false;

  bool high() const { return contrast == Contrast::High; }
  bool is_pinned(ColorToken t) const { return pinned.contains(t); }
};

// One rule at work.
struct Step {
  const RepairContext& context;
  std::span<const Backdrop> backdrops;
  std::span<const ContrastRule> rules;  // from the first rule up to and including this one
  double minimum;

  // True when setting `token` to `colour` would make a text of these rules fail where it passed.
  bool breaks(const ColorTokens& tokens, ColorToken token, Rgba colour) const;
};

struct RepairResult {
  std::size_t failures;
  ColorTokens tokens;
  MoveMap moves;
};

// The backdrop's colour as a text sees it.
Rgba effective(const ColorTokens& tokens, const Backdrop& backdrop);
// The text composited over the effective backdrop, against it.
double ratio_over(Rgba text, Rgba effective_backdrop);

// The smallest ratio of `colour` over the list and the effective backdrop giving it; none when empty.
std::optional<std::pair<double, Rgba>> worst(const ColorTokens& tokens, Rgba colour, std::span<const Backdrop> list);

// Repairs one text against `list` on a copy of the tokens.
RepairResult fix_text(const ColorTokens& tokens, ColorToken text, const Step& step, std::span<const Backdrop> list);

// Pulls the step's anchored backgrounds toward their anchor lightness until `text` reads on them.
void pull(ColorTokens& tokens, const Step& step, ColorToken text, MoveMap& moves);

// Measures every text of every rule against each of its backdrops.
std::vector<ContrastCheck> measure(const ColorTokens& tokens, std::span<const ContrastRule> rules, Contrast contrast);

// Runs the 22 rules in order over the working tokens.
void repair(ColorTokens& tokens, MoveMap& moves, const RepairContext& context);

}  // namespace tovrin_theme::derive
