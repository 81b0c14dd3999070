#include "tovrin_fonts_build/coverage.hpp"

#include <optional>

namespace tovrin_fonts_build::coverage {
namespace {

// Unsigned LEB128 of at most five bytes; of the fifth only the low four bits count.
std::optional<std::uint32_t> read_number(std::span<const std::uint8_t> table, std::size_t& pos) {
  std::uint32_t value = 0;
  for (int i = 0; i < 5; ++i) {
    if (pos >= table.size()) return std::nullopt;
    const std::uint8_t byte = table[pos++];
    if (i == 4) {
      if ((byte & 0x80) != 0) return std::nullopt;
      return value | (static_cast<std::uint32_t>(byte & 0x0F) << 28);
    }
    value |= static_cast<std::uint32_t>(byte & 0x7F) << (7 * i);
    if ((byte & 0x80) == 0) return value;
  }
  return std::nullopt;
}

}  // namespace

bool contains(std::span<const std::uint8_t> table, std::uint32_t code_point) {
  std::uint32_t cursor = 0;
  std::size_t pos = 0;
  while (pos < table.size()) {
    const auto gap = read_number(table, pos);
    if (!gap) return false;
    const auto extent = read_number(table, pos);
    if (!extent) return false;
    if (*gap > UINT32_MAX - cursor) return false;
    const std::uint32_t start = cursor + *gap;
    // Ranges ascend, so none further on can hold it.
    if (start > code_point) return false;
    if (*extent > UINT32_MAX - start) return false;
    const std::uint32_t end = start + *extent;
    if (code_point <= end) return true;
    cursor = end + 1;
  }
  return false;
}

}  // namespace tovrin_fonts_build::coverage
