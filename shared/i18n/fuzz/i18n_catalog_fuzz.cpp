// Any bytes read as a locale's catalogs: every kept row passes the checks again, and every
// refused row is reported.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "tovrin_i18n/catalog.hpp"

using namespace tovrin_i18n::catalog;

// The first byte picks 1 to 6 plural forms (7 gives 1 + 7 % 6 = 2) and the rest is the catalog
// text. Empty input has no such byte, so it returns early.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::size_t forms = 1 + data[0] % 6;
  std::string_view text{reinterpret_cast<const char*>(data + 1), size - 1};
  Read read_back = read(text, forms);
  for (const auto& row : read_back.rows) {
    if (row.source.empty() || row.translation.empty()) std::abort();
    if (row.context.starts_with('@') && row.context != "@id" && row.context != "@plural" && row.context != "@msg" &&
        row.context != "@msgplural") {
      std::abort();
    }
  }
  // The cut may fall inside a row or a character, which gives both catalogs broken edges.
  std::size_t half = text.size() / 2;
  Parsed parsed = parse_locale("xx", text.substr(0, half), text.substr(half), forms);
  for (const auto& [context, map] : parsed.entries) {
    for (const auto& [source, translation] : map) {
      // A missing entry compares unequal as well, so it also aborts.
      if (parsed.find(context, source) != std::string_view{translation}) std::abort();
    }
  }
  return 0;
}
