/*
 * Lays the choices a theme scope sets over the token inputs it inherits, derives the tokens from
 * the result and stores both in the scope. Because the inputs are stored too, a scope that
 * inherits from this one can change the contrast alone and still keep the dark choice made here.
 */
#include "tovrin_ui_contract/runtime/env/overrides.hpp"

#include "tovrin_ui_contract/runtime/env/env.hpp"
#include "tovrin_ui_contract/runtime/theme/token_cache.hpp"

namespace tovrin_ui_contract::runtime::env::overrides {

void ThemeScope::apply(const gui::Context& ctx, Scoped& scoped) const {
  tovrin_ui_contract::runtime::theme::tokens::TokenInputs inputs = scoped.inherited && scoped.inherited->token_inputs ? *scoped.inherited->token_inputs
                                                                                  : tovrin_ui_contract::runtime::theme::tokens::TokenInputs{};
  if (theme) {
    inputs.library_theme = theme;
    // The id follows the theme, so the inputs never pair a new theme with an inherited id.
    inputs.theme_id = std::make_shared<const std::string>(theme->id.text());
  }
  if (dark) inputs.dark = *dark;
  if (contrast) inputs.contrast = *contrast;
  if (token_flag) inputs.comfortable = *token_flag;
  Inherited& in = scoped.inherited_mut();
  // The tokens come first, because the next line moves the inputs away.
  in.tokens = tovrin_ui_contract::runtime::theme::tokens::tokens_for(ctx, inputs);
  in.token_inputs = std::make_shared<const tovrin_ui_contract::runtime::theme::tokens::TokenInputs>(std::move(inputs));
}

bool operator==(const ThemeScope& a, const ThemeScope& b) {
  return tovrin_ui_contract::runtime::theme::tokens::same_def(a.theme.get(), b.theme.get()) && a.dark == b.dark && a.contrast == b.contrast &&
         a.token_flag == b.token_flag;
}

}  // namespace tovrin_ui_contract::runtime::env::overrides
