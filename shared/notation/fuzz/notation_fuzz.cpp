// Any bytes read as the settings notation: the reader never crashes, and whatever it accepts is
// written in a form that it reads back to the same value.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "tovrin_notation/notation.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text{reinterpret_cast<const char*>(data), size};
  auto value = tovrin_notation::parse(text, {.max_depth = 128});
  if (!value) {
    if (value.error().line == 0 || value.error().column == 0) std::abort();
    return 0;
  }
  const std::string compact = tovrin_notation::write_compact(*value);
  auto again = tovrin_notation::parse(compact, {.max_depth = 128});
  // Floats such as NaN never compare equal, so the written forms are compared instead.
  if (!again || tovrin_notation::write_compact(*again) != compact) std::abort();
  auto pretty = tovrin_notation::parse(tovrin_notation::write_pretty(*value), {.max_depth = 128});
  if (!pretty || tovrin_notation::write_compact(*pretty) != compact) std::abort();
  return 0;
}
