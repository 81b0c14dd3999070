#include "tovrin_behavior/nav/roving.hpp"

namespace tovrin_behavior::nav::roving {

namespace {

void append_utf8(std::string& out, char32_t ch) {
  // Surrogates and values past U+10FFFF are no characters: they become U+FFFD.
  if ((ch >= 0xD800 && ch <= 0xDFFF) || ch > 0x10FFFF) ch = 0xFFFD;
  if (ch < 0x80) {
    out.push_back(static_cast<char>(ch));
  } else if (ch < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (ch >> 6)));
    out.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
  } else if (ch < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (ch >> 12)));
    out.push_back(static_cast<char>(0x80 | ((ch >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (ch >> 18)));
    out.push_back(static_cast<char>(0x80 | ((ch >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((ch >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
  }
}

}  // namespace

std::string_view TypeAhead::push(char32_t ch, double now) {
  if (now - last > 1.0) buffer.clear();
  last = now;
  append_utf8(buffer, ch);
  return buffer;
}

}  // namespace tovrin_behavior::nav::roving
