/*
 * Parses typed digits into a number and sends values up to 255 through a code page, larger ones
 * straight on as code points. Both byte decoders answer the low range themselves and index a
 * 128-entry upper half with byte - 0x80. alt_code_char then filters the result, so undefined table
 * entries and control characters come out as no character.
 */
#include "tovrin_codepage/codepage.hpp"

#include <algorithm>

#include "tables.hpp"

namespace tovrin_codepage {
namespace {

using Half = std::array<char16_t, 128>;

// Null sends windows_byte to its 1252 branch, which needs a table just for 0x80 to 0x9F because
// the bytes above equal their code points.
const Half* windows_half(std::uint16_t page) {
  switch (page) {
    case 874: return &tables::CP874;
    case 1250: return &tables::CP1250;
    case 1251: return &tables::CP1251;
    case 1253: return &tables::CP1253;
    case 1254: return &tables::CP1254;
    case 1255: return &tables::CP1255;
    case 1256: return &tables::CP1256;
    case 1257: return &tables::CP1257;
    case 1258: return &tables::CP1258;
    case 10000: return &tables::MAC_ROMAN;
    default: return nullptr;
  }
}

const Half& oem_half(std::uint16_t page) {
  switch (page) {
    case 737: return tables::CP737;
    case 850: return tables::CP850;
    case 852: return tables::CP852;
    case 857: return tables::CP857;
    case 866: return tables::CP866;
    default: return tables::CP437;
  }
}

}  // namespace

char32_t windows_byte(std::uint16_t page, std::uint8_t byte) {
  if (byte < 0x80) return byte;
  if (const Half* half = windows_half(page)) return (*half)[byte - 0x80];
  if (byte < 0xA0) return tables::CP1252_C1[byte - 0x80];
  return byte;
}

char32_t oem_byte(std::uint16_t page, std::uint8_t byte) {
  if (byte == 0) return 0;
  // The table starts at byte 1, hence the shift.
  if (byte < 0x20) return tables::CONTROL_GLYPHS[byte - 1];
  if (byte < 0x7F) return byte;
  if (byte == 0x7F) return 0x2302;
  return oem_half(page)[byte - 0x80];
}

std::optional<char32_t> alt_code_char(std::string_view digits, std::uint16_t ansi_page, std::uint16_t oem_page) {
  if (digits.empty()) return std::nullopt;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  // For "000" the search gives npos; the clamp keeps substr in range and leaves nothing.
  const auto significant = digits.substr(std::min(digits.find_first_not_of('0'), digits.size()));
  // Seven digits reach at most 9999999, so n cannot overflow.
  if (significant.empty() || significant.size() >= 8) return std::nullopt;
  std::uint32_t n = 0;
  for (const char c : significant) n = n * 10 + static_cast<std::uint32_t>(c - '0');

  char32_t cp = 0;
  if (n <= 255) {
    const auto byte = static_cast<std::uint8_t>(n);
    cp = digits.front() == '0' ? windows_byte(ansi_page, byte) : oem_byte(oem_page, byte);
    if (cp < 0x20) return std::nullopt;
  } else {
    if ((n >= 0xD800 && n <= 0xDFFF) || n > 0x10FFFF) return std::nullopt;
    cp = n;
  }
  if ((cp >= 0x7F && cp <= 0x9F) || cp == 0xFFFC || cp == 0xFFFD) return std::nullopt;
  return cp;
}

}  // namespace tovrin_codepage
