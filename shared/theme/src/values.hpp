#pragma once
// The recipe from which each colour token starts, per mode.

#include <cstdint>
#include <ostream>
#include <span>
#include <variant>

#include "tovrin_theme/color.hpp"
#include "tovrin_theme/tokens/color.hpp"

namespace tovrin_theme::values {

using tokens::color::ColorToken;

// The four status seeds, in this order.
enum class StatusKind : std::uint8_t { Good, Warn, Bad, Info };

// Steps are 1-based positions in a 12-slot ramp.
struct Source {
  struct Neutral {
    unsigned step;
  };
  struct Anchored {
    unsigned step;
  };
  struct AnchoredTo {
    ColorToken token;
    unsigned step;
  };
  struct PanelShift {
    double delta;
  };
  struct Alpha {
    ColorToken token;
    std::uint8_t alpha;
  };
  struct Accent {
    unsigned step;
  };
  struct AccentMix {
    unsigned from;
    unsigned to;
    double amount;
  };
  struct Status {
    StatusKind kind;
    unsigned step;
  };
  struct StatusMix {
    StatusKind kind;
    unsigned from;
    unsigned to;
    double amount;
  };
  struct Fixed {
    color::Rgba colour;
  };
  struct Lch {
    double l;
    double c;
    double h;
  };
  struct Same {
    ColorToken token;
  };
  struct SameEarly {
    ColorToken token;
  };
  struct Shifted {
    ColorToken base;
    ColorToken from;
    ColorToken to;
    ColorToken ink;
    double amount;
  };
  struct BestExtreme {
    std::span<const ColorToken> tokens;
  };

  std::variant<Neutral, Anchored, AnchoredTo, PanelShift, Alpha, Accent, AccentMix, Status, StatusMix, Fixed, Lch,
               Same, SameEarly, Shifted, BestExtreme>
      kind;

  template <class K>
  const K* as() const& {
    return std::get_if<K>(&kind);
  }
  // A pointer into a temporary would dangle.
  template <class K>
  const K* as() const&& = delete;
  template <class K>
  bool is() const {
    return std::holds_alternative<K>(kind);
  }
};

// Total over the 111 tokens in both modes.
Source source(ColorToken token, bool dark);

// True when the token's colour derives, directly or through other tokens, from the accent seed.
bool follows_accent(ColorToken token, bool dark);

// The recipe step of an anchored token (Anchored or AnchoredTo), else 0.
unsigned anchored_step(const Source& s);

}  // namespace tovrin_theme::values
