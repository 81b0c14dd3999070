#pragma once
// Theme scopes: a subtree switching theme, mode, contrast or density.

#include <memory>
#include <optional>

#include <tovrin_theme/theme.hpp>

namespace gui {
class Context;
}  // namespace gui

namespace tovrin_ui_contract::runtime::env {
struct Scoped;
}  // namespace tovrin_ui_contract::runtime::env

namespace tovrin_ui_contract::runtime::env::overrides {

struct ThemeScope {
  std::shared_ptr<const tovrin_theme::theme::ThemeDef> theme{};
  std::optional<bool> dark{};
  std::optional<bool> contrast{};
  std::optional<bool> token_flag{};

  // Resolves the scope's tokens over the environment's current inputs; motion stays, and the
  // caller recomputes the key.
  void apply(const gui::Context& ctx, Scoped& scoped) const;

  friend bool operator==(const ThemeScope& a, const ThemeScope& b);
};

}  // namespace tovrin_ui_contract::runtime::env::overrides
