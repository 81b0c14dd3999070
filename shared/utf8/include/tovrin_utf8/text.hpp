#pragma once
// Whole-text operations over the decoder: where a cut may fall, and a text made well-formed.

#include <cstddef>
#include <string>
#include <string_view>

#include "tovrin_utf8/decode.hpp"

namespace tovrin_utf8 {

// The byte offset `at` (at most the text's size) moved back to the start of the character it falls
// in, so a cut there splits no character. Only continuation bytes are stepped over: an ill-formed
// part cuts anywhere its bytes are not continuation bytes.
constexpr std::size_t boundary_at_or_before(std::string_view text, std::size_t at) {
  if (at >= text.size()) return text.size();
  while (at > 0 && !starts_char(static_cast<unsigned char>(text[at]))) --at;
  return at;
}

// How much of an ill-formed part one U+FFFD stands for.
enum class Replacement {
  MaximalPart,  // each maximal part that could have begun a character, as Unicode recommends
  EachByte,     // each byte, so every byte that broke the text is seen
};

inline constexpr std::string_view REPLACEMENT_UTF8 = "\xEF\xBF\xBD";

// The text with each ill-formed part replaced by U+FFFD; with `replace_nul`, each NUL byte too.
inline std::string lossy(std::string_view text, Replacement replacement = Replacement::MaximalPart,
                         bool replace_nul = false) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const Decoded d = decode(text, i);
    if (!d.ok || (replace_nul && d.value == 0)) {
      out.append(REPLACEMENT_UTF8);
      i += !d.ok && replacement == Replacement::EachByte ? 1 : d.length;
    } else {
      out.append(text.substr(i, d.length));
      i += d.length;
    }
  }
  return out;
}

}  // namespace tovrin_utf8
