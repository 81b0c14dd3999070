// Variation axes of face 0 and 1 of any bytes: FreeType opens them, our reader walks the fvar table.
#include "axes.hpp"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace axes = tovrin_font_manager::axes;
  for (std::uint32_t index : {0U, 1U}) {
    const auto found = axes::read_axes({data, size}, index);
    // Every record is 20 bytes of the input.
    if (found.size() * 20 > size) __builtin_trap();
  }
  return 0;
}
