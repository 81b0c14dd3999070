/*
 * Walks a string one scalar at a time in either direction, leaving the byte-level work to the
 * included libraries.
 */
#pragma once
// UTF-8 to scalar values and back; malformed bytes read as U+FFFD.

#include <string>
#include <string_view>
#include <vector>

#include <unicode/uchar.h>

#include <tovrin_i18n/utf8.hpp>
#include <tovrin_utf8/decode.hpp>

namespace tovrin_behavior::utf8 {

inline std::u32string decode(std::string_view s) {
  std::u32string out;
  // The byte count bounds the scalar count from above, since each step must consume at least one
  // byte for the loop to end.
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const auto d = tovrin_utf8::decode(s, i);
    out.push_back(d.value);
    i += d.length;
  }
  return out;
}

inline std::string encode(std::u32string_view s) {
  std::string out;
  out.reserve(s.size());
  for (const char32_t c : s) tovrin_i18n::utf8::append(out, c);
  return out;
}

inline bool is_white_space(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE) != 0; }

}  // namespace tovrin_behavior::utf8
