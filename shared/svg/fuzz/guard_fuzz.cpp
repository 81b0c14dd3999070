// Decoded document text through every text-level check.
#include "guard.hpp"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  tovrin_svg::tree::ParseLimits limits;
  // Limits this small are within reach of short inputs, so the refusals get exercised as well.
  limits.entity_bytes = 4096;
  limits.scan_depth = 8;
  limits.attributes_per_element = 16;
  limits.attributes_total = 1024;
  (void)tovrin_svg::guard::check(text, limits);
  // The second pass lets entities with markup through to the checks that follow.
  limits.refuse_markup_entities = false;
  (void)tovrin_svg::guard::check(text, limits);
  // Tries each "<!", even inside comments or quotes. An end must lie past those two characters and
  // never beyond the text.
  for (std::size_t p = text.find("<!"); p != std::string_view::npos; p = text.find("<!", p + 1)) {
    const std::size_t end = tovrin_svg::guard::declaration_end(text, p);
    if (end < p + 2 || end > text.size()) std::abort();
    if (tovrin_svg::guard::subset_end(text, end) > text.size()) std::abort();
  }
  return 0;
}
