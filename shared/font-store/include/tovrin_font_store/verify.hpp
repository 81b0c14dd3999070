#pragma once
// Checks that every downloaded font file passes before it is stored or used.

#include "tovrin_font_store/index.hpp"

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace tovrin_font_store::verify {

struct VerifyError {
  enum class Kind { SizeMismatch, Sha256Mismatch, NotAFont };
  Kind kind;
  std::uint64_t expected = 0;
  std::uint64_t actual = 0;
  std::string message() const;
};

// SHA-256 as 64 lowercase hexadecimal digits.
std::string sha256_hex(std::string_view bytes);

// A TrueType or OpenType font or collection whose every face has a name table and outlines or colour
// bitmaps, and opens with a glyph that loads.
bool is_font(std::string_view bytes);

std::expected<void, VerifyError> verify_font(const index::FontFile& file, std::string_view bytes);

}  // namespace tovrin_font_store::verify
