#pragma once
// The resolved theme as the UI framework reads it: the tokens of one theme in one mode, the icon
// set of its pack, and a fingerprint of all of it. Built when the theme choice changes, shared and
// never modified after.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <tovrin_theme/app_sizes.hpp>
#include <tovrin_theme/resolve.hpp>
#include <tovrin_theme/theme.hpp>
#include <tovrin_theme/token_group.hpp>
#include <tovrin_theme/tokens.hpp>

#include "tovrin_ui_contract/runtime/theme/icon_set.hpp"

namespace tovrin_ui_contract::runtime::theme::tokens {

using tovrin_ui_contract::runtime::theme::svg_set::IconSet;
using tovrin_theme::theme::Contrast;
using tovrin_theme::theme::Size;
using tovrin_theme::token_group::GroupValues;
using tovrin_theme::tokens::Tokens;
// theme variant (dark), contrast, density and the rest of the request, one byte each
using Mode = tovrin_theme::resolve::ResolveOptions;

struct UiTokens {
  std::shared_ptr<const Tokens> tokens;
  std::shared_ptr<const GroupValues> groups;
  Contrast contrast = Contrast::Standard;
  Size density = Size::Compact;
  IconSet icons{};
  // Identifies tokens, groups, contrast, density and icon set; compared within one process only.
  std::uint64_t key = 0;

  bool high_contrast() const { return contrast == Contrast::High; }

  // Resolves the theme for the mode. An unknown icon pack draws the default set and warns once per
  // process.
  static UiTokens of_theme(const tovrin_theme::theme::ThemeDef& theme, Mode mode, std::optional<std::string_view> app,
                           const tovrin_theme::app_sizes::AppSizes& sizes);
};

// The fingerprint of `of_theme` over given parts.
std::uint64_t fingerprint(const Tokens& tokens, const GroupValues& groups, Contrast contrast, Size density,
                          IconSet icons);

// True the first time a key is reported in this process: messages that could repeat every frame
// are logged once per key. Shared by every context and thread.
bool report_once(std::string key);

}  // namespace tovrin_ui_contract::runtime::theme::tokens
