/*
 * Steps through UTF-8 text one character at a time and classifies code points; the counting,
 * cutting and white-space helpers all move through next.
 */
#include "text.hpp"
#include <tovrin_utf8/decode.hpp>

namespace tovrin_font_store::text {

char32_t next(std::string_view s, std::size_t& i) {
  // An ill-formed byte reads as U+FFFD, one at a time.
  const tovrin_utf8::Decoded d = tovrin_utf8::decode(s, i);
  // Advancing by at least one byte is what ends the callers' loops, even on ill-formed text.
  i += d.ok ? d.length : 1;
  return d.value;
}

std::size_t count_chars(std::string_view s) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < s.size(); ++n) next(s, i);
  return n;
}

// Returns a view into s, so s must outlive it; a text shorter than n comes back whole.
std::string_view first_chars(std::string_view s, std::size_t n) {
  std::size_t i = 0;
  for (std::size_t k = 0; k < n && i < s.size(); ++k) next(s, i);
  return s.substr(0, i);
}

bool is_control(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

bool is_bidi_format(char32_t c) {
  return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Empty text counts as only white space.
bool only_white_space(std::string_view s) {
  for (std::size_t i = 0; i < s.size();)
    if (!is_white_space(next(s, i))) return false;
  return true;
}

}  // namespace tovrin_font_store::text
