#pragma once
// Alt codes: a decimal number typed on the keypad while Alt is held. With a leading zero it picks
// a character of the ANSI (Windows) code page, without one a character of the OEM (DOS) code
// page; 256 or more is a Unicode code point. Pure table lookups, cheap on every key release.

#include <cstdint>
#include <optional>
#include <string_view>

namespace tovrin_codepage {

inline constexpr char32_t UNDEFINED = 0xFFFD;

// The character for the typed digits, or nothing when they name no character worth inserting.
std::optional<char32_t> alt_code_char(std::string_view digits, std::uint16_t ansi_page, std::uint16_t oem_page);

// A byte of an ANSI code page: 874, 1250, 1251 and 1253 to 1258, 10000 (Mac OS Roman); any other
// page number means Windows-1252.
char32_t windows_byte(std::uint16_t page, std::uint8_t byte);

// A byte of an OEM code page: 737, 850, 852, 857 and 866; any other page number means 437.
char32_t oem_byte(std::uint16_t page, std::uint8_t byte);

}  // namespace tovrin_codepage
