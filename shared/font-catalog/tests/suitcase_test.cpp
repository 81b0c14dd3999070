/*
 * Builds Mac resource forks in memory and checks which fonts the suitcase reader takes from them.
 * The first tests overwrite single header fields of a valid fork, so their offsets depend on the
 * layout the builder produces. Later ones put the fork in an AppleDouble companion, a "._" file
 * beside an empty file of the plain name, and read it by the plain path. The last does this with
 * real fonts and compares the catalog's scan with what FreeType says of the same bytes.
 */
#include "font_builder.hpp"
#include "tovrin_font_catalog/scan.hpp"
#include "suitcase.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>
#include <tovrin_test_support/test_support.hpp>

namespace suitcase_test {

namespace scan = tovrin_font_catalog::scan;
namespace suitcase = tovrin_font_catalog::suitcase;
namespace fb = font_builder;
using tovrin_test_support::TempDir;

namespace {

// The reader is expected to hand back resource bytes as they are, so short strings can stand in
// for fonts. Their length matters: "font0" to "font9" take 5 bytes each, which the offsets below
// count on.
std::vector<std::string> tiny_fonts(int n) {
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i) out.push_back("font" + std::to_string(i));
  return out;
}

// Writes the most significant byte first, the byte order of resource forks: value 0x0102 in 2
// bytes at 4 sets s[4] to 1 and s[5] to 2. It overwrites in place, so the string must already
// reach at + bytes.
void put_at(std::string& s, std::size_t at, std::uint32_t v, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) s[at + std::size_t(bytes - 1 - i)] = char(v >> (8 * i));
}

}  // namespace

TEST(ForkReading, BrokenStructuresGiveNoFonts) {
  auto good = fb::resource_fork(tiny_fonts(2));
  ASSERT_EQ(suitcase::fonts_of_fork(good), tiny_fonts(2));
  // Seven bytes end inside the fork's 16-byte header, before the map offset at bytes 4 to 7 is
  // complete.
  EXPECT_TRUE(suitcase::fonts_of_fork(good.substr(0, 7)).empty());
  std::string beyond = good;
  put_at(beyond, 4, std::uint32_t(good.size() + 1), 4);
  EXPECT_TRUE(suitcase::fonts_of_fork(beyond).empty());
  std::string short_map = good;
  // Leaves 25 bytes for the map, while its type count only starts at byte 28.
  put_at(short_map, 4, std::uint32_t(good.size() - 25), 4);
  EXPECT_TRUE(suitcase::fonts_of_fork(short_map).empty());
  std::string no_types = good;
  // The data area starts at 256 and holds each font after a 4-byte length, so two 5-byte fonts put
  // the map at 256 + 8 + 10 = 274. The assertion confirms this before the count is changed.
  std::uint32_t map_at = 256 + 2 * 4 + 5 + 5;
  ASSERT_EQ(no_types.compare(map_at + 28 + 2, 4, "sfnt"), 0);
  // The format stores the number of types minus one, so 0xFFFF means no types.
  put_at(no_types, map_at + 28, 0xFFFF, 2);
  EXPECT_TRUE(suitcase::fonts_of_fork(no_types).empty());
}

TEST(ForkReading, LimitsAndOrder) {
  auto many = fb::resource_fork(tiny_fonts(300));
  auto fonts = suitcase::fonts_of_fork(many);
  // Fonts past the limit are dropped from the end: of 300, font0 to font255 remain.
  ASSERT_EQ(fonts.size(), 256u);
  EXPECT_EQ(fonts.back(), "font255");

  // The second font claims a length running past the fork's end.
  auto fork = fb::resource_fork(tiny_fonts(2));
  // The first font takes 4 + 5 bytes from 256, so the second one's length field is at 265. The
  // font before it is still returned.
  put_at(fork, 256 + 4 + 5, 0x7FFFFFFF, 4);
  EXPECT_EQ(suitcase::fonts_of_fork(fork), std::vector<std::string>{"font0"});

  // A first type that is not "sfnt" is passed over.
  EXPECT_EQ(suitcase::fonts_of_fork(fb::resource_fork(tiny_fonts(2), "FOND")), tiny_fonts(2));
}

TEST(ForkReading, ForkOfAFileFromItsAppleDoubleCompanion) {
  TempDir dir;
  auto plain = dir.write("plain", "");
  EXPECT_EQ(suitcase::fork_len(plain), 0u);
  EXPECT_EQ(suitcase::fork_len(dir / "missing"), 0u);
  auto fork = fb::resource_fork(tiny_fonts(3));
  auto path = dir.write("Suitcase", "");
  dir.write("._Suitcase", fb::apple_double(fork));
  EXPECT_EQ(suitcase::fork_len(path), fork.size());
  EXPECT_EQ(suitcase::read_fonts(path), tiny_fonts(3));
  // A companion without the file it belongs to is no fork.
  dir.write("._Orphan", fb::apple_double(fork));
  EXPECT_EQ(suitcase::fork_len(dir / "Orphan"), 0u);
  // A companion whose fork entry runs past its end is ignored.
  auto bad = fb::apple_double(fork);
  bad.resize(bad.size() - 1);
  auto other = dir.write("Other", "");
  dir.write("._Other", bad);
  EXPECT_EQ(suitcase::fork_len(other), 0u);
}

// A suitcase of real fonts: our reader and FreeType, given each font of the fork, agree on the
// families, in fork order.
TEST(ForkReading, RealFontsAgreeWithFreeType) {
  const char* files[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                         "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf",
                         "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"};
  std::vector<std::string> fonts;
  for (const char* f : files) fonts.push_back(tovrin_test_support::read_file(f));
  TempDir dir;
  auto fork = fb::resource_fork(fonts);
  auto path = dir.write("DejaVu", "");
  dir.write("._DejaVu", fb::apple_double(fork));

  auto faces = scan::file_faces(path, scan::Source::System);
  ASSERT_EQ(faces.size(), 3u);
  FT_Library ft;
  ASSERT_EQ(FT_Init_FreeType(&ft), 0);
  // FreeType reads from these buffers without copying them, so `taken` has to outlive each face
  // opened below.
  auto taken = suitcase::read_fonts(path);
  ASSERT_EQ(taken.size(), 3u);
  for (std::size_t k = 0; k < 3; ++k) {
    FT_Face face;
    ASSERT_EQ(FT_New_Memory_Face(ft, reinterpret_cast<const FT_Byte*>(taken[k].data()), FT_Long(taken[k].size()), 0,
                                 &face),
              0);
    EXPECT_EQ(faces[k].info.family, face->family_name);
    EXPECT_EQ(faces[k].info.style, face->style_name);
    EXPECT_EQ(faces[k].info.monospace, FT_IS_FIXED_WIDTH(face) != 0);
    // The index is the font's place in the fork; within its own bytes each font is opened as face
    // 0.
    EXPECT_EQ(faces[k].info.index, k);
    FT_Done_Face(face);
  }
  // Comes after every FT_Done_Face, since closing the library also destroys the faces still open
  // in it.
  FT_Done_FreeType(ft);
}

}  // namespace suitcase_test
