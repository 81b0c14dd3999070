/*
 * Answers script and Han region questions about a language tag by asking the i18n library and
 * turning its enumerators into four-letter tags and plain numbers.
 */
#include "tovrin_ui_contract/fonts/language.hpp"

#include <tovrin_i18n/scripts.hpp>

#include <array>

namespace tovrin_ui_contract::fonts::language {

namespace {

// The tags of the i18n library's scripts, in its order.
constexpr std::array<std::string_view, 30> SCRIPT_TAGS = {
    "Arab", "Armn", "Beng", "Cyrl", "Deva", "Ethi", "Geor", "Grek", "Gujr", "Guru", "Hang", "Hani", "Hebr", "Hira", "Kana",
    "Khmr", "Knda", "Laoo", "Latn", "Mlym", "Mong", "Mymr", "Orya", "Sinh", "Syrc", "Taml", "Telu", "Thaa", "Thai", "Tibt",
};
// Tibt is the last entry, index 29 of 30. This catches a changed count, but not two entries
// swapped.
static_assert(static_cast<std::size_t>(tovrin_i18n::scripts::Script::Tibt) + 1 == SCRIPT_TAGS.size());

}  // namespace

std::vector<std::string> I18nScripts::scripts(std::string_view tag) const {
  std::vector<std::string> out;
  for (const auto s : tovrin_i18n::scripts::scripts(tag)) out.emplace_back(SCRIPT_TAGS[static_cast<std::size_t>(s)]);
  return out;
}

// A tag without a Han region gives NO_HAN.
std::uint8_t I18nScripts::han(std::string_view tag) const {
  const auto region = tovrin_i18n::scripts::han(tag);
  return region ? static_cast<std::uint8_t>(*region) : NO_HAN;
}

}  // namespace tovrin_ui_contract::fonts::language
