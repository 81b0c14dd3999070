#pragma once
// Character rules of index data, over UTF-8 text.

#include <cstddef>
#include <string>
#include <string_view>

namespace tovrin_font_store::text {

// Decodes the character at s[i] and advances i; an invalid byte reads as U+FFFD.
char32_t next(std::string_view s, std::size_t& i);
std::size_t count_chars(std::string_view s);
// The first n characters.
std::string_view first_chars(std::string_view s, std::size_t n);

bool is_control(char32_t c);
bool is_bidi_format(char32_t c);
bool is_white_space(char32_t c);
bool only_white_space(std::string_view s);

}  // namespace tovrin_font_store::text
