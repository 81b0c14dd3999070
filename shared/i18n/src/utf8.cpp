#include "tovrin_i18n/utf8.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace tovrin_i18n::utf8 {

char32_t next(std::string_view text, std::size_t& i) {
  const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
  auto length = static_cast<std::int32_t>(text.size());
  auto at = static_cast<std::int32_t>(i);
  UChar32 c = 0;
  U8_NEXT(s, at, length, c);
  i = static_cast<std::size_t>(at);
  return c < 0 ? U'\uFFFD' : static_cast<char32_t>(c);
}

void append(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = ascii_lower(c);
  return out;
}

bool equals_ignore_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && is_ascii_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_ascii_space(text.back())) text.remove_suffix(1);
  return text;
}

std::string_view trim_unicode(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t i = start;
    char32_t c = next(text, i);
    if (!u_isUWhiteSpace(static_cast<UChar32>(c))) break;
    start = i;
  }
  std::size_t end = start;
  for (std::size_t i = start; i < text.size();) {
    char32_t c = next(text, i);
    if (!u_isUWhiteSpace(static_cast<UChar32>(c))) end = i;
  }
  return text.substr(start, end - start);
}

}  // namespace tovrin_i18n::utf8
