/*
 * Offers UTF-8 helpers for decoding, validating, repairing, lowering and trimming text. Decoding
 * and repair are delegated to tovrin_utf8, character properties and non-ASCII case mapping to ICU.
 * Positions are byte offsets, and the trimming functions return views into the caller's text.
 */
#include "tovrin_i18n/utf8.hpp"

#include "tovrin_i18n/case.hpp"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>
#include <tovrin_utf8/decode.hpp>
#include <tovrin_utf8/text.hpp>

namespace tovrin_i18n::utf8 {

// Moves i past the character it returns, so callers loop while i is below the text's size without
// stepping it themselves.
char32_t next(std::string_view text, std::size_t& i) {
  const tovrin_utf8::Decoded d = tovrin_utf8::decode(text, i);
  i += d.length;
  return d.value;
}

bool valid(std::string_view text, Nul nul) {
  if (nul == Nul::Refused && text.find('\0') != std::string_view::npos) return false;
  return tovrin_utf8::valid(text);
}

std::string lossy(std::string_view text, Replacement replacement, Nul nul) {
  if (valid(text, nul)) return std::string(text);
  return tovrin_utf8::lossy(text,
                            replacement == Replacement::EachByte ? tovrin_utf8::Replacement::EachByte
                                                                 : tovrin_utf8::Replacement::MaximalPart,
                            nul == Nul::Refused);
}

void append(std::string& out, char32_t c) {
  // A surrogate or a value past U+10FFFF has no UTF-8 form of its own.
  const auto value = c <= 0x10FFFF && !U_IS_SURROGATE(c) ? static_cast<UChar32>(c) : UChar32{0xFFFD};
  std::uint8_t buf[U8_MAX_LENGTH];
  std::int32_t n = 0;
  // The macro checks neither the value nor the buffer, hence the replacement above and the
  // U8_MAX_LENGTH bytes. U+00E9 gives C3 A9, while 0xD800 gives EF BF BD.
  U8_APPEND_UNSAFE(buf, n, value);
  out.append(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(n));
}

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = ascii_lower(c);
  return out;
}

std::string lower(std::string_view text) {
  // ASCII text lowers the same byte by byte; only other text needs the full case mapping.
  if (is_ascii(text)) return ascii_lower(text);
  std::string out;
  // The root locale keeps the result independent of the user's language: "I" becomes "i" even for
  // a Turkish user.
  icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())))
      .toLower(icu::Locale::getRoot())
      .toUTF8String(out);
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

// Tests the general category, so numbers such as "½" count, but combining marks do not.
bool is_letter_or_number(char32_t c) {
  return (U_GET_GC_MASK(static_cast<UChar32>(c)) & (U_GC_L_MASK | U_GC_N_MASK)) != 0;
}

std::string_view trim_unicode(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t i = start;
    char32_t c = next(text, i);
    if (!u_isUWhiteSpace(static_cast<UChar32>(c))) break;
    start = i;
  }
  // end follows the last character that is not white space, so inner spaces survive: for "a b " it
  // goes to 1, then 3. Text of white space alone gives an empty view.
  std::size_t end = start;
  for (std::size_t i = start; i < text.size();) {
    char32_t c = next(text, i);
    if (!u_isUWhiteSpace(static_cast<UChar32>(c))) end = i;
  }
  return text.substr(start, end - start);
}

}  // namespace tovrin_i18n::utf8
