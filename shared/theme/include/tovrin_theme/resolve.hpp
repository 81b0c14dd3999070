#pragma once
// Resolution of a theme into the complete token set of one request, with its references settled.

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "tovrin_theme/app_sizes.hpp"
#include "tovrin_theme/derive.hpp"
#include "tovrin_theme/theme.hpp"
#include "tovrin_theme/tokens.hpp"

namespace tovrin_theme::resolve {

using app_sizes::AppSizes;
using theme::ThemeDef;

// One byte a field, small enough to pass by value in a register.
struct ResolveOptions {
  bool dark = false;
  theme::Contrast contrast = theme::Contrast::Standard;
  theme::Size size = theme::Size::Compact;
  bool reduced_motion = false;
  std::uint8_t text_step = 1;  // 0 to 3; larger values read as 3

  friend bool operator==(const ResolveOptions&, const ResolveOptions&) = default;
};
static_assert(sizeof(ResolveOptions) <= sizeof(std::uint64_t));

struct Core {
  std::vector<derive::ContrastCheck> failed;  // final checks below their minimum, in rule order
  tokens::Tokens tokens;
  derive::ColorSteps steps;
  theme::ContrastIntent contrast_intent = theme::ContrastIntent::Standard;
  bool dark = false;  // the effective mode

  friend bool operator==(const Core&, const Core&) = default;
};

struct UnsettledPin {
  theme::PinLayer layer;
  tokens::color::ColorToken token;

  friend bool operator==(const UnsettledPin&, const UnsettledPin&) = default;
};

struct Settled {
  ThemeDef theme;                      // every reference replaced by a colour pin
  std::vector<UnsettledPin> unsettled;  // pins still changing in the last pass
  std::optional<Core> core;            // present when the references settled
};

// The mode a request gets: what it asks for when the theme offers both, else the one offered.
bool effective_dark(const ThemeDef& theme, ResolveOptions options);

// The token set of a request. Never fails; references that never settle use their last values.
std::pair<Core, std::optional<ThemeDef>> resolve_core(const ThemeDef& theme, ResolveOptions options,
                                                      std::optional<std::string_view> app, const AppSizes& sizes);

// Turns the references of a request into colour pins by repeated resolution; nothing when the request
// has no reference.
std::optional<Settled> settle_references(const ThemeDef& theme, ResolveOptions options,
                                         std::optional<std::string_view> app, const AppSizes& sizes);

// One resolution, reading colour pins only.
Core resolve_concrete(const ThemeDef& theme, ResolveOptions options, std::optional<std::string_view> app,
                      const AppSizes& sizes);

}  // namespace tovrin_theme::resolve
