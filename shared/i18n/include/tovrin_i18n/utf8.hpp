#pragma once
// UTF-8 helpers of the library, for its modules and the libraries above it.

#include <cstddef>
#include <string>
#include <string_view>

namespace tovrin_i18n::utf8 {

// Decodes the code point at `i` and advances past it; an ill-formed part reads as U+FFFD and
// advances past its maximal part (at least one byte), so a scan always ends.
char32_t next(std::string_view text, std::size_t& i);

// Whether a NUL byte counts as text. C strings end at one, and GLib and D-Bus refuse one inside a
// text of known length.
enum class Nul { Allowed, Refused };

// True when the bytes are well-formed UTF-8: no overlong form, surrogate, value past U+10FFFF or
// cut sequence; with `Nul::Refused`, no NUL byte either.
bool valid(std::string_view text, Nul nul = Nul::Allowed);

// How much of an ill-formed part one U+FFFD stands for.
enum class Replacement {
  MaximalPart,  // each maximal part that could have begun a character, as Unicode recommends
  EachByte,     // each byte, so every byte that broke the text is seen
};

// The text with its ill-formed parts replaced by U+FFFD; with `Nul::Refused`, each NUL byte too.
std::string lossy(std::string_view text, Replacement replacement = Replacement::MaximalPart, Nul nul = Nul::Allowed);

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

// Whether Unicode files `c` as a letter or a number (general categories L and N).
bool is_letter_or_number(char32_t c);

// Unicode White_Space trimming at both ends.
std::string_view trim_unicode(std::string_view text);

}  // namespace tovrin_i18n::utf8
