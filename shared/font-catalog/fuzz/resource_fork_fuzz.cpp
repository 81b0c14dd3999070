// The "sfnt" resources of a resource fork.
#include "suitcase.hpp"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view fork(reinterpret_cast<const char*>(data), size);
  // Resources may share data, but each one lies inside the fork.
  for (const auto& font : tovrin_font_catalog::suitcase::fonts_of_fork(fork))
    if (font.size() > size) __builtin_trap();
  return 0;
}
