#pragma once
// Small UTF-8 helpers shared by the modules of the core library.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <tovrin_i18n/utf8.hpp>

namespace palevo_launcher_core::detail {

// The Unicode White_Space property.
constexpr bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// Decodes one scalar value at text[pos]; returns it with its length, or none for a malformed
// sequence (which callers treat as one opaque byte).
struct Decoded {
  char32_t value;
  std::size_t length;
};
std::optional<Decoded> decode_utf8(std::string_view text, std::size_t pos);

// Removes White_Space characters at both ends.
std::string_view trim_white_space(std::string_view text);

// A text of at most n bytes stays whole; a longer one is cut at the last character boundary at
// or before byte n and followed by "…".
std::string cut_text(std::string_view text, std::size_t n);

}  // namespace palevo_launcher_core::detail
