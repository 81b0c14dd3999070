#pragma once
// Debug forms of characters and texts for messages, escaping what would not show.

#include <string>
#include <string_view>

#include <tovrin_i18n/utf8.hpp>

namespace tovrin_theme::detail {

// Decodes one UTF-8 character at `pos` and advances it; a malformed sequence gives U+FFFD and one byte.
char32_t next_char(std::string_view text, std::size_t& pos);

// 'c' with \\ \' \t \r \n \0 and \u{hex} for characters that would not show.
std::string debug_char(char32_t c);
// "text" with \" \\ \t \r \n \0 and \u{hex} for characters that would not show.
std::string debug_text(std::string_view text);

}  // namespace tovrin_theme::detail
