/*
 * Turns characters and texts into quoted debug forms for messages. debug_text walks the bytes with
 * next_char and hands each decoded character to append_escaped, which debug_char uses too, so both
 * share one set of escapes and differ only in the quote they guard.
 */
#include "escape.hpp"

#include <fmt/format.h>
#include <tovrin_utf8/decode.hpp>

namespace tovrin_theme::detail {

namespace {

// Controls, invisible spaces and format characters: shown by code point so a message never hides them.
bool shows(char32_t c) {
  if (c < 0x20 || (c >= 0x7f && c <= 0x9f)) return false;
  if (c == 0xa0 || c == 0xad || c == 0x1680 || c == 0x180e) return false;
  if (c >= 0x2000 && c <= 0x200f) return false;
  if (c >= 0x2028 && c <= 0x202f) return false;
  if (c >= 0x205f && c <= 0x206f) return false;
  if (c == 0x3000 || c == 0xfeff) return false;
  if (c >= 0xfff9 && c <= 0xfffb) return false;
  if (c >= 0xe000 && c <= 0xf8ff) return false;
  return c <= 0x10ffff;
}

void append_escaped(std::string& out, char32_t c, char32_t quote) {
  switch (c) {
    case '\\':
      out += "\\\\";
      return;
    case '\t':
      out += "\\t";
      return;
    case '\r':
      out += "\\r";
      return;
    case '\n':
      out += "\\n";
      return;
    case 0:
      out += "\\0";
      return;
    default:
      break;
  }
  if (c == quote) {
    out += '\\';
    out += static_cast<char>(c);
  } else if (!shows(c)) {
    out += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(c));
  } else {
    tovrin_i18n::utf8::append(out, c);
  }
}

}  // namespace

char32_t next_char(std::string_view s, std::size_t& pos) {
  // An ill-formed byte reads as U+FFFD, one at a time.
  const tovrin_utf8::Decoded d = tovrin_utf8::decode(s, pos);
  // A failed decode still moves on by one byte, so the loop in debug_text ends.
  pos += d.ok ? d.length : 1;
  return d.value;
}

std::string debug_char(char32_t c) {
  std::string out = "'";
  append_escaped(out, c, U'\'');
  out += '\'';
  return out;
}

std::string debug_text(std::string_view text) {
  std::string out = "\"";
  for (std::size_t pos = 0; pos < text.size();) append_escaped(out, next_char(text, pos), U'"');
  out += '"';
  return out;
}

}  // namespace tovrin_theme::detail
