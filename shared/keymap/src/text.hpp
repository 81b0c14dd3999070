#pragma once
// UTF-8 helpers shared by the parsers of this library. Input is never trusted to be valid UTF-8:
// a broken sequence decodes as one U+FFFD per byte, so scanning always moves forward.

#include <cstddef>
#include <string>
#include <string_view>

#include <tovrin_i18n/utf8.hpp>

namespace tovrin_keymap::text {

struct Decoded {
  char32_t ch;
  std::size_t size;  // bytes used, at least 1
};

Decoded decode(std::string_view s, std::size_t at);
// The last character of s (s not empty).
Decoded decode_last(std::string_view s);
std::string utf8(char32_t ch);

bool is_white_space(char32_t ch);
bool is_control(char32_t ch);
bool is_alphabetic(char32_t ch);
bool is_alphanumeric(char32_t ch);
char32_t simple_lower(char32_t ch);
char32_t simple_upper(char32_t ch);

std::string_view trim(std::string_view s);
bool has_white_space(std::string_view s);

// Exactly one character, or none.
bool single_char(std::string_view s, char32_t& out);

constexpr char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }
bool iequal_ascii(std::string_view a, std::string_view b);

}  // namespace tovrin_keymap::text
