#include "escape.hpp"

#include <fmt/format.h>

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
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  unsigned char b0 = byte(pos);
  std::size_t len = b0 < 0x80 ? 1 : (b0 >> 5) == 0x6 ? 2 : (b0 >> 4) == 0xe ? 3 : (b0 >> 3) == 0x1e ? 4 : 0;
  if (len == 0 || pos + len > s.size()) {
    ++pos;
    return len == 1 ? b0 : 0xfffd;
  }
  if (len == 1) {
    ++pos;
    return b0;
  }
  char32_t c = b0 & (0x7f >> len);
  for (std::size_t i = 1; i < len; ++i) {
    unsigned char b = byte(pos + i);
    if ((b & 0xc0) != 0x80) {
      ++pos;
      return 0xfffd;
    }
    c = (c << 6) | (b & 0x3f);
  }
  static constexpr char32_t LEAST[] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < LEAST[len] || c > 0x10ffff || (c >= 0xd800 && c <= 0xdfff)) {
    ++pos;
    return 0xfffd;
  }
  pos += len;
  return c;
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
