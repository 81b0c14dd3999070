#pragma once
// Choosing a user-interface language: candidate tags to try, and a locale's plural rules.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tovrin_i18n/plural.hpp"

namespace tovrin_i18n::data {
class Provider;
}

namespace tovrin_i18n::negotiation {

// The language subtags for which plural rules are offered.
extern const std::array<std::string_view, 222> PLURAL_LANGUAGES;

// Lower-case tags to try for a BCP 47 tag or POSIX locale name, most specific first. The tag is
// neither trimmed nor length-limited here.
std::vector<std::string> candidates_unchecked(std::string_view tag);

// The locale's cardinal plural rules and the categories its catalogs must give forms for.
std::optional<plural::LocaleRules> plural_rules(std::string_view tag);
std::optional<plural::LocaleRules> plural_rules(std::string_view tag, const data::Provider* provider);

}  // namespace tovrin_i18n::negotiation
