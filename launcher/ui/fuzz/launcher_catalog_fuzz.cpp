// Any bytes read as a launcher catalog: the reader never fails, and what it keeps is usable.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "palevo_launcher_ui/i18n/catalog.hpp"

using palevo_launcher_ui::i18n::catalog::Catalog;

// Parses the input as a catalog, ignoring what the reader reports, and aborts when a kept template
// or plural breaks a rule checked below. Input that is rejected in part or in full is no failure.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text{reinterpret_cast<const char*>(data), size};
  Catalog catalog = Catalog::parse(text, [](const std::string&) {});
  for (const auto& t : catalog.templates) {
    // Literals surround the names: two names need three literals.
    if (t.literals.size() != t.names.size() + 1) std::abort();
    // The first and last literals may be empty, but not one between two names.
    for (std::size_t j = 1; j + 1 < t.literals.size(); ++j) {
      if (t.literals[j].empty()) std::abort();
    }
  }
  for (const auto& [source, forms] : catalog.plurals) {
    if (forms.empty() || forms.size() > 3) std::abort();
  }
  // Templates must stand with the most literal bytes first; equal counts may follow each other.
  for (std::size_t i = 1; i < catalog.templates.size(); ++i) {
    if (catalog.templates[i - 1].literal_bytes() < catalog.templates[i].literal_bytes()) std::abort();
  }
  return 0;
}
