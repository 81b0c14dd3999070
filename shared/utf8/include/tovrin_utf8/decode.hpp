#pragma once
// Decoding UTF-8 one character at a time, strictly: an overlong form, a surrogate, a value past
// U+10FFFF, a stray continuation byte or a cut sequence is ill-formed. What stands for ill-formed
// bytes (U+FFFD per byte or per maximal part, a refusal, the bytes read as Latin-1) is the caller's
// choice; the decoder only says where the ill-formed part ends.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tovrin_utf8 {

struct Decoded {
  // The character; U+FFFD when `ok` is false.
  char32_t value = 0;
  // Bytes read: the character's length, or for ill-formed bytes the length of the maximal part
  // that could have begun a character (at least 1), which is where Unicode recommends one U+FFFD
  // to end. 0 only at or past the end of the text.
  std::uint8_t length = 0;
  bool ok = false;
};

inline constexpr char32_t REPLACEMENT = 0xFFFD;

// Whether `b` begins a character (is not a continuation byte).
constexpr bool starts_char(unsigned char b) { return (b & 0xC0U) != 0x80U; }

// The character that starts at byte `at`.
constexpr Decoded decode(std::string_view text, std::size_t at) {
  if (at >= text.size()) return {REPLACEMENT, 0, false};
  const auto b0 = static_cast<unsigned char>(text[at]);
  if (b0 < 0x80U) return {b0, 1, true};
  std::size_t need = 0;
  char32_t value = 0;
  // The allowed range of the second byte narrows for E0, ED, F0 and F4: that is what keeps
  // overlong forms, surrogates and values past U+10FFFF out.
  unsigned char low = 0x80U;
  unsigned char high = 0xBFU;
  if (b0 >= 0xC2U && b0 <= 0xDFU) {
    need = 1;
    value = b0 & 0x1FU;
  } else if (b0 >= 0xE0U && b0 <= 0xEFU) {
    need = 2;
    value = b0 & 0x0FU;
    if (b0 == 0xE0U) low = 0xA0U;
    if (b0 == 0xEDU) high = 0x9FU;
  } else if (b0 >= 0xF0U && b0 <= 0xF4U) {
    need = 3;
    value = b0 & 0x07U;
    if (b0 == 0xF0U) low = 0x90U;
    if (b0 == 0xF4U) high = 0x8FU;
  } else {
    return {REPLACEMENT, 1, false};
  }
  for (std::size_t k = 1; k <= need; ++k) {
    if (at + k >= text.size()) return {REPLACEMENT, static_cast<std::uint8_t>(k), false};
    const auto b = static_cast<unsigned char>(text[at + k]);
    if (b < low || b > high) return {REPLACEMENT, static_cast<std::uint8_t>(k), false};
    low = 0x80U;
    high = 0xBFU;
    value = (value << 6U) | (b & 0x3FU);
  }
  return {value, static_cast<std::uint8_t>(need + 1), true};
}

// The character that ends just before byte `end`: a well-formed character whose last byte is
// `end - 1`, else the one ill-formed byte `end - 1` (length 1). Length 0 when `end` is 0.
constexpr Decoded decode_before(std::string_view text, std::size_t end) {
  if (end == 0 || end > text.size()) return {REPLACEMENT, 0, false};
  std::size_t start = end - 1;
  while (start > 0 && end - start < 4 && !starts_char(static_cast<unsigned char>(text[start]))) --start;
  const Decoded d = decode(text, start);
  if (d.ok && start + d.length == end) return d;
  return {REPLACEMENT, 1, false};
}

// Whether every byte of `text` belongs to a well-formed character.
constexpr bool valid(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const Decoded d = decode(text, i);
    if (!d.ok) return false;
    i += d.length;
  }
  return true;
}

}  // namespace tovrin_utf8
