/*
 * Wraps the UTF-8 decoder and ICU's character tables for the parsers, which walk a string by
 * adding each decoded size to their position.
 */
#include "text.hpp"

#include <unicode/uchar.h>
#include <tovrin_utf8/decode.hpp>

namespace tovrin_keymap::text {

Decoded decode(std::string_view s, std::size_t at) {
  const tovrin_utf8::Decoded d = tovrin_utf8::decode(s, at);
  // A size of 1 makes the caller step over just the broken byte and try again at the next.
  if (!d.ok) return {tovrin_utf8::REPLACEMENT, 1};
  return {d.value, d.length};
}

Decoded decode_last(std::string_view s) {
  const tovrin_utf8::Decoded d = tovrin_utf8::decode_before(s, s.size());
  return {d.value, d.length};
}

std::string utf8(char32_t ch) {
  std::string s;
  tovrin_i18n::utf8::append(s, ch);
  return s;
}

bool is_white_space(char32_t ch) { return u_isUWhiteSpace(static_cast<UChar32>(ch)) != 0; }

// Tab and line breaks count here and as white space too.
bool is_control(char32_t ch) { return ch <= 0x1F || (ch >= 0x7F && ch <= 0x9F); }

bool is_alphabetic(char32_t ch) { return u_isUAlphabetic(static_cast<UChar32>(ch)) != 0; }

bool is_alphanumeric(char32_t ch) {
  const auto c = static_cast<UChar32>(ch);
  if (u_isUAlphabetic(c) != 0) return true;
  const auto type = u_charType(c);
  // Besides decimal digits this takes letter numbers such as Ⅷ and other numbers such as ½.
  return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

char32_t simple_lower(char32_t ch) { return static_cast<char32_t>(u_tolower(static_cast<UChar32>(ch))); }

// One code point gives one code point, so ß stays ß instead of becoming SS.
char32_t simple_upper(char32_t ch) { return static_cast<char32_t>(u_toupper(static_cast<UChar32>(ch))); }

// The result is a view into the caller's text and is empty when all of it is white space.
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
  // A genuine U+FFFD takes three bytes and is accepted; with size 1 it stands for a broken byte.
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
