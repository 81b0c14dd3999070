#pragma once
// Theme tokens for a root or a theme scope, resolved once per distinct choice and kept in a small
// per-context cache. Sizes are matched by identity, themes by identity first, so hosts should hand
// in the same shared objects every frame.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <tovrin_theme/app_sizes.hpp>
#include <tovrin_theme/color.hpp>
#include <tovrin_theme/theme.hpp>

#include "tovrin_ui_contract/runtime/pass_state.hpp"
#include "tovrin_ui_contract/runtime/theme/tokens.hpp"

namespace tovrin_ui_contract::runtime::theme::tokens {

using SharedText = std::shared_ptr<const std::string>;

struct TokenInputs {
  SharedText app_id{};
  SharedText theme_id{};
  std::shared_ptr<const tovrin_theme::theme::ThemeDef> library_theme{};
  std::shared_ptr<const tovrin_theme::app_sizes::AppSizes> app_sizes{};
  std::uint8_t token_option = 1;
  std::optional<tovrin_theme::color::Rgba> accent{};
  bool dark = false;
  bool contrast = false;
  bool comfortable = false;  // comfortable control sizes, else compact
};

struct RootTokens {
  std::uint64_t stamp = 0;
  std::shared_ptr<const UiTokens> tokens;
  TokenInputs inputs;
};

// A part of the pass state; normally at most 8 entries, in insertion order.
struct RootTokenCache {
  static constexpr pass_state::Slot PASS_SLOT = pass_state::Slot::RootTokenCache;
  static constexpr std::size_t CAPACITY = 8;
  std::vector<RootTokens> entries;
};

// The tokens of the inputs, from the cache or resolved and cached.
std::shared_ptr<const UiTokens> tokens_for(const gui::Context& ctx, const TokenInputs& inputs);

// Two absent definitions are the same, the same object is, and so are equal definitions.
bool same_def(const tovrin_theme::theme::ThemeDef* a, const tovrin_theme::theme::ThemeDef* b);

// The resolution mode of an options word: bits 0-7 dark, 8-15 contrast, 16-23 density, 24-31
// reduced motion, 32-39 text step.
Mode mode_of_options(std::uint64_t options);

}  // namespace tovrin_ui_contract::runtime::theme::tokens
