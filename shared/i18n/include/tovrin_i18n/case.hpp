#pragma once
// Case mappings of whole texts, as searches and name comparisons compare them.

#include <string>
#include <string_view>

namespace tovrin_i18n::utf8 {

// The full lower case of the root locale (İ, Σ and the Kelvin sign as Unicode maps them, whatever
// the language); ill-formed bytes read as U+FFFD.
std::string lower(std::string_view text);

}  // namespace tovrin_i18n::utf8
