#pragma once
// The process-wide locale data provider: plural rules and decimal symbols from the CLDR data
// built into the program, with fallback to parent locales up to the root.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tovrin_i18n::data {

// A BCP 47 tag as the provider's parser reads it. Subtags keep the parser's case.
struct LocaleId {
  std::string language;  // empty for the root locale
  std::string script;
  std::string region;
};

// Reads a BCP 47 tag; nothing when it is not well formed.
std::optional<LocaleId> parse_tag(std::string_view tag);

// What a locale writes numbers with.
struct DecimalData {
  std::string numbering;               // numbering system, such as latn or arab
  std::array<std::string, 10> digits;  // the numbering system's digits 0 to 9
  std::string decimal;
  std::string group;
  std::string minus;  // sign affixes of a negative number
  std::string plus;   // sign affixes of an explicitly positive number
  std::uint8_t primary = 3;    // digits in the group next to the decimal separator; 0 for none
  std::uint8_t secondary = 0;  // digits in the further groups; 0 means as primary
  std::uint8_t min_grouping = 1;  // groups start only above primary + max(1, this) digits
};

class Provider {
 public:
  // Cardinal plural rules in CLDR's rule syntax, for a canonical locale name such as pt_PT.
  std::optional<std::string> plural_rules(std::string_view locale) const;

  // Decimal data for a BCP 47 tag; an unreadable tag is the root locale. With `latin`, Latin
  // digits are asked for; a numbering system the data lacks falls back to the locale's own.
  std::optional<DecimalData> decimal_data(std::string_view tag, bool latin) const;

 private:
  friend const Provider* provider();
  Provider() = default;
};

// The shared provider, made on first use; nothing when the locale data cannot be read.
const Provider* provider();

}  // namespace tovrin_i18n::data
