#include "text.hpp"

#include <unicode/uchar.h>

namespace tovrin_keymap::text {

Decoded decode(std::string_view s, std::size_t at) {
  const auto b0 = static_cast<unsigned char>(s[at]);
  if (b0 < 0x80) return {b0, 1};
  std::size_t need = 0;
  char32_t ch = 0;
  char32_t min = 0;
  if ((b0 & 0xE0) == 0xC0) {
    need = 1, ch = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    need = 2, ch = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    need = 3, ch = b0 & 0x07, min = 0x10000;
  } else {
    return {0xFFFD, 1};
  }
  if (at + need >= s.size()) return {0xFFFD, 1};
  for (std::size_t i = 1; i <= need; ++i) {
    const auto b = static_cast<unsigned char>(s[at + i]);
    if ((b & 0xC0) != 0x80) return {0xFFFD, 1};
    ch = (ch << 6) | (b & 0x3F);
  }
  if (ch < min || ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) return {0xFFFD, 1};
  return {ch, need + 1};
}

Decoded decode_last(std::string_view s) {
  std::size_t start = s.size() - 1;
  std::size_t steps = 0;
  while (start > 0 && steps < 3 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start, ++steps;
  const auto d = decode(s, start);
  if (start + d.size == s.size()) return d;
  return {0xFFFD, 1};
}

std::string utf8(char32_t ch) {
  std::string s;
  tovrin_i18n::utf8::append(s, ch);
  return s;
}

bool is_white_space(char32_t ch) { return u_isUWhiteSpace(static_cast<UChar32>(ch)) != 0; }

bool is_control(char32_t ch) { return ch <= 0x1F || (ch >= 0x7F && ch <= 0x9F); }

bool is_alphabetic(char32_t ch) { return u_isUAlphabetic(static_cast<UChar32>(ch)) != 0; }

bool is_alphanumeric(char32_t ch) {
  const auto c = static_cast<UChar32>(ch);
  if (u_isUAlphabetic(c) != 0) return true;
  const auto type = u_charType(c);
  return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

char32_t simple_lower(char32_t ch) { return static_cast<char32_t>(u_tolower(static_cast<UChar32>(ch))); }

char32_t simple_upper(char32_t ch) { return static_cast<char32_t>(u_toupper(static_cast<UChar32>(ch))); }

std::string_view trim(std::string_view s) {
  while (!s.empty()) {
    const auto d = decode(s, 0);
    if (!is_white_space(d.ch)) break;
    s.remove_prefix(d.size);
  }
  while (!s.empty()) {
    const auto d = decode_last(s);
    if (!is_white_space(d.ch)) break;
    s.remove_suffix(d.size);
  }
  return s;
}

bool has_white_space(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto d = decode(s, i);
    if (is_white_space(d.ch)) return true;
    i += d.size;
  }
  return false;
}

bool single_char(std::string_view s, char32_t& out) {
  if (s.empty()) return false;
  const auto d = decode(s, 0);
  if (d.size != s.size() || (d.ch == 0xFFFD && d.size == 1)) return false;
  out = d.ch;
  return true;
}

bool iequal_ascii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

}  // namespace tovrin_keymap::text
