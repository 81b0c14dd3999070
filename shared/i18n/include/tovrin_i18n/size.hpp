#pragma once
// Byte counts written as short translated sizes such as 1.5 MB or 12 bytes.

#include <array>
#include <cstdint>
#include <string>

#include "tovrin_i18n/format.hpp"
#include "tovrin_i18n/words.hpp"

namespace tovrin_i18n::size {

struct FileSize {
  std::uint64_t base = 1024;
  std::uint32_t whole_from = 0;  // 0: off
  std::array<std::uint8_t, 5> fraction_digits{0, 1, 1, 1, 1};  // B, K, M, G, T
  std::uint8_t smallest = 0;
  std::uint8_t largest = 4;
  bool binary_names = false;
  bool bytes_unit = false;

  std::string text(std::uint64_t bytes, const format::Format& format, const words::Words& words) const;
};

// The settings the font manager shows family and download sizes with.
inline constexpr FileSize FONT_SIZES{};

}  // namespace tovrin_i18n::size
