/*
 * Checks `contains` in two ways. The first test feeds it hand-written bytes, broken tables
 * included, and names code points that must be found or missed. The second reads the character map
 * of installed fonts through FreeType, merges it into ranges, encodes those as a table and
 * compares `contains` with FreeType's own lookup. Both sides use the same selected charmap, so a
 * mismatch points at the encoding or the decoding.
 */
#include "tovrin_fonts_build/coverage.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include <fmt/format.h>

namespace coverage_test {

namespace {

using tovrin_fonts_build::coverage::contains;
using Bytes = std::vector<std::uint8_t>;

TEST(GlyphCoverage, TheDescribedTables) {
  const Bytes letters{0x41, 0x19, 0x06, 0x19, 0x00, 0x09};  // A-Z, a-z, then U+007B-U+0084
  struct Case {
    const char* name;
    Bytes table;
    std::vector<std::uint32_t> in;
    std::vector<std::uint32_t> out;
  };
  // In "end overflows" the cursor is 0x42 after the first range, so the second starts at 0x42 +
  // 0x80 = 0xC2. Its extent of 0xFFFFFFFF cannot be added to that, so even the start, 0xC2, must
  // be missed, while 0x41 is still found.
  const Case cases[] = {
      {"empty", {}, {}, {0, 0x41, 0x10FFFF}},
      {"letters", letters, {0x41, 0x5A, 0x61, 0x7A, 0x7B, 0x84}, {0, 0x40, 0x5B, 0x60, 0x85, 0xFFFFFFFF}},
      {"only zero", {0x00, 0x00}, {0}, {1, 0x80}},
      {"gap without extent", {0x41}, {}, {0x41, 0}},
      {"cut inside a number", {0x41, 0x80}, {}, {0x41}},
      {"two-byte gap", {0x80, 0x01, 0x00}, {0x80}, {0x7F, 0x81}},
      {"five-byte numbers", {0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 0x00}, {0xFFFFFFFF}, {0xFFFFFFFE}},
      {"high bits of a fifth byte are dropped", {0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0x00}, {0xFFFFFFFF}, {}},
      {"a fifth byte that goes on", {0xFF, 0xFF, 0xFF, 0xFF, 0x8F, 0x00, 0x00}, {}, {0xFFFFFFFF, 0}},
      // U+0041 first, then a range whose start passes 32 bits.
      {"start overflows", {0x41, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 0x00}, {0x41}, {0x42, 0xFFFFFFFF}},
      // U+0041 first, then a range whose end passes 32 bits.
      {"end overflows", {0x41, 0x00, 0x80, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F}, {0x41}, {0xC2, 0xC3, 0xFFFFFFFF}},
      {"a broken pair after the hit", {0x41, 0x00, 0x80}, {0x41}, {0x42}},
  };
  for (const auto& c : cases) {
    for (const auto cp : c.in) EXPECT_TRUE(contains(c.table, cp)) << c.name << fmt::format(" U+{:04X}", cp);
    for (const auto cp : c.out) EXPECT_FALSE(contains(c.table, cp)) << c.name << fmt::format(" U+{:04X}", cp);
  }
}

// ---- against real fonts ----

struct Range {
  std::uint32_t first;
  std::uint32_t last;
};

// Low seven bits first, with the top bit set while more follow: 0x80 becomes 0x80 0x01. The loop
// tests at its end so that zero still yields one byte.
void put_leb128(Bytes& out, std::uint32_t v) {
  do {
    std::uint8_t byte = v & 0x7F;
    v >>= 7;
    if (v != 0) byte |= 0x80;
    out.push_back(byte);
  } while (v != 0);
}

// The table a build step makes from a font's character map.
Bytes encode(const std::vector<Range>& ranges) {
  Bytes out;
  std::uint32_t cursor = 0;
  for (const auto& r : ranges) {
    // Needs ascending ranges that don't overlap, or the unsigned subtraction wraps. A-Z then a-z
    // gives 0x41 0x19 0x06 0x19, the 6 being 0x61 - 0x5B.
    put_leb128(out, r.first - cursor);
    put_leb128(out, r.last - r.first);
    cursor = r.last + 1;
  }
  return out;
}

class FontFace {
 public:
  explicit FontFace(const std::filesystem::path& path) {
    if (FT_Init_FreeType(&library_) != 0) return;
    if (FT_New_Face(library_, path.c_str(), 0, &face_) != 0) face_ = nullptr;
    if (face_ != nullptr) FT_Select_Charmap(face_, FT_ENCODING_UNICODE);
  }
  ~FontFace() {
    // The face goes first, because FT_Done_FreeType also destroys the faces its library still
    // holds.
    if (face_ != nullptr) FT_Done_Face(face_);
    if (library_ != nullptr) FT_Done_FreeType(library_);
  }
  // Each object owns its two handles; a copy would release them a second time.
  FontFace(const FontFace&) = delete;
  FontFace& operator=(const FontFace&) = delete;

  bool ok() const { return face_ != nullptr; }
  bool has_glyph(std::uint32_t cp) const { return FT_Get_Char_Index(face_, cp) != 0; }

  std::vector<Range> ranges() const {
    std::vector<Range> out;
    FT_UInt glyph = 0;
    // FreeType walks the charmap in ascending order and sets the glyph index to 0 at its end, or
    // at once if the map is empty.
    for (FT_ULong cp = FT_Get_First_Char(face_, &glyph); glyph != 0; cp = FT_Get_Next_Char(face_, cp, &glyph)) {
      const auto c = static_cast<std::uint32_t>(cp);
      if (!out.empty() && out.back().last + 1 == c) {
        out.back().last = c;
      } else {
        out.push_back({c, c});
      }
    }
    return out;
  }

 private:
  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
};

TEST(GlyphCoverage, AgreesWithFreeTypeOnDebianFonts) {
  for (const char* name : {"DejaVuSans.ttf", "DejaVuSansMono-Bold.ttf", "DejaVuSerif.ttf"}) {
    SCOPED_TRACE(name);
    const auto path = std::filesystem::path("/usr/share/fonts/truetype/dejavu") / name;
    const FontFace face(path);
    ASSERT_TRUE(face.ok()) << path << " (package fonts-dejavu-core)";
    const auto ranges = face.ranges();
    // With no ranges, table and charmap would both be empty and agree on everything.
    ASSERT_GT(ranges.size(), 10u);
    const auto table = encode(ranges);

    std::vector<std::uint32_t> probes;
    for (const auto& r : ranges) {
      // Off-by-one errors show at the edges. For a range starting at 0, `first - 1` wraps to
      // 0xFFFFFFFF, which is probed below anyway.
      probes.insert(probes.end(), {r.first, r.last, r.first - 1, r.last + 1, r.first + (r.last - r.first) / 2});
    }
    for (std::uint32_t cp = 0; cp <= 0x10FFFF; cp += 61) probes.push_back(cp);
    probes.insert(probes.end(), {0x110000, 0xFFFFFFFF});

    int mismatches = 0;
    for (const auto cp : probes) {
      // Every mismatch is counted, but only the first five are printed.
      if (contains(table, cp) != face.has_glyph(cp) && ++mismatches <= 5) {
        ADD_FAILURE() << fmt::format("U+{:04X}: table says {}, the font says {}", cp, contains(table, cp),
                                     face.has_glyph(cp));
      }
    }
    EXPECT_EQ(mismatches, 0);
  }
}

}  // namespace

}  // namespace coverage_test
