#pragma once
// What the launcher's settings page decides about the interface language.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "palevo_launcher_ui/i18n/lang.hpp"
#include "palevo_launcher_ui/i18n/marker.hpp"

namespace palevo_launcher_ui::settings {

inline constexpr std::string_view NO_FONT_NOTE =
    TR("No font for this language was found on this system, so the interface stays in English. Installing one (for "
       "example Noto Sans CJK or Noto Sans Georgian) and restarting fixes it.");

// The picker's label for a stored language code: "Auto" (translated) for "auto" and unknown
// codes, the native name for a language without a script font, else the English name, with the
// native name added for the language whose script font is installed.
std::string language_label(std::string_view code, std::optional<i18n::lang::Lang> installed_font_lang);

struct Effective {
  i18n::lang::Lang lang;
  bool font_missing = false;  // the chosen language needs a script font that no installed font gives
};

// The language the interface shows: the stored setting when it names a language, else the
// system's; English when that language's script has no font here.
Effective effective_language(std::string_view stored, i18n::lang::Lang system,
                             const std::function<bool(i18n::lang::Lang)>& has_script_font);
// The same, asking this host's fonts.
Effective effective_language(std::string_view stored, i18n::lang::Lang system);

}  // namespace palevo_launcher_ui::settings
