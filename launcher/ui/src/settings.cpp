/*
 * Turns a stored language code into the name the settings show and into the language the interface
 * can really use, given the fonts at hand.
 */
#include "palevo_launcher_ui/settings.hpp"

#include <fmt/format.h>

#include "palevo_launcher_ui/i18n/translate.hpp"
#include "palevo_launcher_ui/theme.hpp"

namespace palevo_launcher_ui::settings {

using i18n::lang::Lang;

std::string language_label(std::string_view code, std::optional<Lang> installed_font_lang) {
  auto lang = Lang::from_code(code);
  if (!lang) return std::string{i18n::translate::t("Auto")};
  if (!(*lang)->script) return std::string{(*lang)->native_name};
  // The native name needs the script's own font, so without a font for this very language the
  // English name stands alone.
  if (installed_font_lang && *installed_font_lang == *lang) {
    return fmt::format("{} ({})", (*lang)->english_name, (*lang)->native_name);
  }
  return std::string{(*lang)->english_name};
}

Effective effective_language(std::string_view stored, Lang system, const std::function<bool(Lang)>& has_script_font) {
  Lang chosen = Lang::from_code(stored).value_or(system);
  // The system language passes the same font test as a stored one. The true tells the caller that
  // the default Lang{} is a fallback.
  if (chosen->script && !has_script_font(chosen)) return {Lang{}, true};
  return {chosen, false};
}

Effective effective_language(std::string_view stored, Lang system) {
  return effective_language(stored, system, [](Lang lang) { return theme::cjk_font(lang) != nullptr; });
}

}  // namespace palevo_launcher_ui::settings
