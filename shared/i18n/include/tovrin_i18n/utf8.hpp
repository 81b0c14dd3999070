#pragma once
// UTF-8 helpers of the library, for its modules and the libraries above it.

#include <cstddef>
#include <string>
#include <string_view>

namespace tovrin_i18n::utf8 {

// Decodes the code point at `i` and advances past it; an ill-formed byte reads as U+FFFD and
// advances by one, so a scan always ends.
char32_t next(std::string_view text, std::size_t& i);

// True when the bytes are well-formed UTF-8: no overlong form, surrogate, value past U+10FFFF or
// cut sequence.
bool valid(std::string_view text);

// The text with each ill-formed part replaced by U+FFFD: one for each maximal part that could have
// begun a character, as Unicode recommends.
std::string lossy(std::string_view text);

// Appends `c` as UTF-8; a surrogate or a value past U+10FFFF appends U+FFFD.
void append(std::string& out, char32_t c);

inline bool is_ascii(std::string_view text) {
  for (unsigned char b : text) {
    if (b >= 0x80) return false;
  }
  return true;
}

inline char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
inline char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
inline bool is_ascii_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
inline bool is_ascii_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string ascii_lower(std::string_view text);
bool equals_ignore_ascii_case(std::string_view a, std::string_view b);
std::string_view trim(std::string_view text);

// Unicode White_Space trimming at both ends.
std::string_view trim_unicode(std::string_view text);

}  // namespace tovrin_i18n::utf8
