#pragma once
// Resolved built-in themes for the style tests, made once per process.

#include <memory>
#include <vector>

#include <tovrin_theme/app_sizes.hpp>
#include <tovrin_theme/builtins.hpp>

#include "tovrin_ui_contract/runtime/theme/tokens.hpp"

namespace style_support {

using tovrin_ui_contract::runtime::theme::tokens::Mode;
using tovrin_ui_contract::runtime::theme::tokens::UiTokens;

inline UiTokens resolve(const tovrin_theme::theme::ThemeDef& theme, Mode mode) {
  static const tovrin_theme::app_sizes::AppSizes sizes{};
  return UiTokens::of_theme(theme, mode, std::nullopt, sizes);
}

inline Mode light() { return Mode{}; }
inline Mode dark() { return Mode{.dark = true}; }
inline Mode high() { return Mode{.contrast = tovrin_theme::theme::Contrast::High}; }

// The default theme in light mode, and the bevelled one.
inline const UiTokens& palevo() {
  static const UiTokens t = resolve(tovrin_theme::builtins::BUILTINS[0], light());
  return t;
}
inline const UiTokens& classic() {
  static const UiTokens t = [] {
    for (const auto& theme : tovrin_theme::builtins::BUILTINS) {
      if (theme.id.text().ends_with("classic")) return resolve(theme, light());
    }
    return palevo();
  }();
  return t;
}

// A copy of the tokens with a change made to their record.
template <class F>
UiTokens changed(const UiTokens& base, F&& change) {
  auto t = *base.tokens;
  change(t);
  UiTokens out = base;
  out.tokens = std::make_shared<const tovrin_theme::tokens::Tokens>(std::move(t));
  return out;
}

}  // namespace style_support
