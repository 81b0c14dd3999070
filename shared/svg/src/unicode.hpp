#pragma once
// Byte-level text helpers shared by the modules: the Unicode White_Space set over UTF-8, strict
// UTF-8 validation, and ASCII case folding.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <tovrin_i18n/utf8.hpp>
#include <tovrin_utf8/decode.hpp>

namespace tovrin_svg::unicode {

// Length of the white-space character starting at s[i], 0 when there is none.
inline std::size_t white_space_at(std::string_view s, std::size_t i) {
  if (i >= s.size()) return 0;
  const auto b = [&](std::size_t k) { return i + k < s.size() ? static_cast<unsigned char>(s[i + k]) : 0u; };
  const unsigned c = b(0);
  if (c == 0x20 || (c >= 0x09 && c <= 0x0D)) return 1;
  if (c == 0xC2) return (b(1) == 0x85 || b(1) == 0xA0) ? 2 : 0;
  if (c == 0xE1) return (b(1) == 0x9A && b(2) == 0x80) ? 3 : 0;
  if (c == 0xE2) {
    if (b(1) == 0x80) {
      const unsigned d = b(2);
      return ((d >= 0x80 && d <= 0x8A) || d == 0xA8 || d == 0xA9 || d == 0xAF) ? 3 : 0;
    }
    return (b(1) == 0x81 && b(2) == 0x9F) ? 3 : 0;
  }
  if (c == 0xE3) return (b(1) == 0x80 && b(2) == 0x80) ? 3 : 0;
  return 0;
}

// Length of the white-space character that ends at s[end - 1], 0 when there is none.
inline std::size_t white_space_before(std::string_view s, std::size_t end) {
  for (std::size_t n = 1; n <= 3 && n <= end; ++n)
    if (white_space_at(s, end - n) == n) return n;
  return 0;
}

inline std::size_t skip_white_space(std::string_view s, std::size_t i) {
  while (std::size_t n = white_space_at(s, i)) i += n;
  return i;
}

inline std::string_view trim(std::string_view s) {
  std::size_t b = skip_white_space(s, 0);
  std::size_t e = s.size();
  while (e > b)
    if (std::size_t n = white_space_before(s, e)) e -= n; else break;
  return s.substr(b, e - b);
}

inline bool is_ascii_white_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

inline std::string_view trim_ascii(std::string_view s) {
  while (!s.empty() && is_ascii_white_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_ascii_white_space(s.back())) s.remove_suffix(1);
  return s;
}

inline char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

inline std::string ascii_lowered(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = ascii_lower(c);
  return out;
}

inline bool is_ascii_alnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Length of the valid UTF-8 sequence at s[i], 0 when the bytes there are not one.
inline std::size_t utf8_sequence_at(std::string_view s, std::size_t i) {
  const tovrin_utf8::Decoded d = tovrin_utf8::decode(s, i);
  return d.ok ? d.length : 0;
}

inline std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return a > UINT64_MAX - b ? UINT64_MAX : a + b;
}
inline std::uint64_t saturating_mul(std::uint64_t a, std::uint64_t b) {
  if (a == 0 || b == 0) return 0;
  return a > UINT64_MAX / b ? UINT64_MAX : a * b;
}

}  // namespace tovrin_svg::unicode
