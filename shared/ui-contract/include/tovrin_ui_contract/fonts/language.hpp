#pragma once
// What the UI font set learns about a language: the scripts it is written in and the Han region it
// asks for.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tovrin_ui_contract::fonts::language {

// Han regions: 0 simplified Chinese, 1 traditional Chinese, 2 Hong Kong, 3 Japanese, 4 Korean.
inline constexpr std::uint8_t NO_HAN = 255;

class LanguageScripts {
 public:
  virtual ~LanguageScripts() = default;
  // Four-letter script tags ("Latn", "Hani").
  virtual std::vector<std::string> scripts(std::string_view tag) const = 0;
  virtual std::uint8_t han(std::string_view tag) const = 0;
};

// The i18n library's script tables.
class I18nScripts final : public LanguageScripts {
 public:
  std::vector<std::string> scripts(std::string_view tag) const override;
  std::uint8_t han(std::string_view tag) const override;
};

}  // namespace tovrin_ui_contract::fonts::language
