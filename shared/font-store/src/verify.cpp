#include "tovrin_font_store/verify.hpp"

#include <tovrin_font_catalog/scan.hpp>

#include <fmt/format.h>
#include <openssl/evp.h>

#include <array>
#include <set>

namespace tovrin_font_store::verify {

std::string VerifyError::message() const {
  switch (kind) {
    case Kind::SizeMismatch: return fmt::format("the file is {} bytes, not {}", actual, expected);
    case Kind::Sha256Mismatch: return "the file's sha256 doesn't match the index";
    case Kind::NotAFont: return "the file is not a font, or a damaged one";
  }
  return {};
}

std::string sha256_hex(std::string_view bytes) {
  std::array<unsigned char, 32> md{};
  unsigned int len = 0;
  EVP_Digest(bytes.data(), bytes.size(), md.data(), &len, EVP_sha256(), nullptr);
  static constexpr char HEX[] = "0123456789abcdef";
  std::string out(64, '0');
  for (std::size_t i = 0; i < 32; ++i) {
    out[2 * i] = HEX[md[i] >> 4];
    out[2 * i + 1] = HEX[md[i] & 15];
  }
  return out;
}

namespace {

std::uint32_t u32(std::string_view b, std::size_t at) {
  return (std::uint32_t(std::uint8_t(b[at])) << 24) | (std::uint32_t(std::uint8_t(b[at + 1])) << 16) |
         (std::uint32_t(std::uint8_t(b[at + 2])) << 8) | std::uint32_t(std::uint8_t(b[at + 3]));
}
std::uint16_t u16(std::string_view b, std::size_t at) {
  return static_cast<std::uint16_t>((std::uint8_t(b[at]) << 8) | std::uint8_t(b[at + 1]));
}

bool known_version(std::uint32_t v) { return v == 0x00010000 || v == 0x74727565 /*true*/ || v == 0x4F54544F /*OTTO*/; }

// One face's table directory at `at`: a name table and an outline or colour bitmap table, each
// within the bytes.
bool face_ok(std::string_view b, std::uint64_t at) {
  if (at + 12 > b.size() || !known_version(u32(b, at))) return false;
  const std::uint64_t count = u16(b, at + 4);
  if (at + 12 + 16 * count > b.size()) return false;
  bool name = false, outline = false;
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::size_t rec = at + 12 + 16 * i;
    const std::uint64_t off = u32(b, rec + 8), len = u32(b, rec + 12);
    if (off + len > b.size()) continue;
    const auto tag = b.substr(rec, 4);
    if (tag == "name") name = true;
    // Colour bitmap strikes alone (an emoji face) draw as well as outlines.
    if (tag == "glyf" || tag == "CFF " || tag == "CFF2" || tag == "VARC" || tag == "CBDT" || tag == "sbix") outline = true;
  }
  return name && outline;
}

}  // namespace

bool is_font(std::string_view b) {
  if (b.size() < 12) return false;
  // Each face must also open in FreeType, which draws them, and load a glyph within the glyph work
  // budget. Faces are opened one by one, so a collection claiming more than the catalog reads is
  // refused rather than opened that many times.
  if (b.substr(0, 4) == "ttcf") {
    const std::uint64_t count = u32(b, 8);
    if (count == 0 || count > tovrin_font_catalog::scan::MAX_COLLECTION_FACES || 12 + 4 * count > b.size())
      return false;
    for (std::uint64_t i = 0; i < count; ++i)
      if (!face_ok(b, u32(b, 12 + 4 * i))) return false;
    // Faces at one offset are one face: it is opened once.
    std::set<std::uint32_t> opened;
    for (std::uint64_t i = 0; i < count; ++i)
      if (opened.insert(u32(b, 12 + 4 * i)).second && !tovrin_font_catalog::scan::face_opens(b, std::uint32_t(i)))
        return false;
    return true;
  }
  return face_ok(b, 0) && tovrin_font_catalog::scan::face_opens(b, 0);
}

std::expected<void, VerifyError> verify_font(const index::FontFile& file, std::string_view bytes) {
  if (bytes.size() != file.size)
    return std::unexpected(VerifyError{VerifyError::Kind::SizeMismatch, file.size, bytes.size()});
  if (sha256_hex(bytes) != file.sha256) return std::unexpected(VerifyError{VerifyError::Kind::Sha256Mismatch});
  if (!is_font(bytes)) return std::unexpected(VerifyError{VerifyError::Kind::NotAFont});
  return {};
}

}  // namespace tovrin_font_store::verify
