/*
 * Checks the test that decides whether some bytes are accepted as a font. is_font is given
 * hand-made table directories, fonts from a builder, fonts installed on the system and fonts that
 * are slow to load. verify_font is then shown to compare the size and the digest with the index
 * entry before it asks is_font. The hand-made files hold just zeros behind their directories, so
 * the accepted cases come from the builder, the system or the fixture script.
 */
#include "fixtures.hpp"
#include "tovrin_font_store/verify.hpp"
#include "tovrin_font_catalog/scan.hpp"
#include "tovrin_test_support/bounded.hpp"
#include "tovrin_test_support/font_fixtures.hpp"
#include "tovrin_test_support/test_support.hpp"

#include <font_builder.hpp>
#include <gtest/gtest.h>

#include <filesystem>

namespace verify_test {

namespace verify = tovrin_font_store::verify;
namespace fb = font_builder;

namespace {

// A table directory with the given tags, each table 4 bytes, appended after the directory.
std::string face(std::string_view version, std::vector<std::string> tags, std::uint32_t base = 0) {
  // Numbers in a font's table directory are stored with the highest byte first.
  auto be32 = [](std::string& s, std::uint32_t v) {
    for (int sh = 24; sh >= 0; sh -= 8) s += static_cast<char>((v >> sh) & 0xFF);
  };
  std::string out(version);
  out += static_cast<char>(0);
  // The table count takes two bytes and the high one is written as 0, so this helper handles up to
  // 255 tags.
  out += static_cast<char>(tags.size());
  out += std::string(6, '\0');
  // The data follows a 12-byte header and 16 bytes for each table. With two tags and base 0 it
  // starts at 12 + 32 = 44, the second table is at 48 and the file ends at 52. The base shifts the
  // offsets for a face placed further into a file.
  const std::uint32_t data = base + 12 + 16 * static_cast<std::uint32_t>(tags.size());
  for (std::size_t i = 0; i < tags.size(); ++i) {
    out += tags[i];
    be32(out, 0);
    be32(out, data + 4 * static_cast<std::uint32_t>(i));
    be32(out, 4);
  }
  out += std::string(4 * tags.size(), '\0');
  return out;
}
// The length is given because the text begins with a zero byte, where a plain C string would end
// and leave TT empty.
const std::string TT("\x00\x01\x00\x00", 4);

}  // namespace

TEST(FontCheck, TableDirectoryRules) {
  // One byte short of the 12-byte header.
  EXPECT_FALSE(verify::is_font(std::string(11, '\0')));
  // In turn these have no tables, no glyph data (CBLC just indexes bitmaps) and no name table; the
  // last one carries the WOFF2 signature.
  EXPECT_FALSE(verify::is_font(face(TT, {})));
  EXPECT_FALSE(verify::is_font(face(TT, {"CBLC", "name"})));
  EXPECT_FALSE(verify::is_font(face(TT, {"glyf"})));
  EXPECT_FALSE(verify::is_font(face("wOF2", {"glyf", "name"})));
  std::string cut = face(TT, {"glyf", "name"});
  cut.resize(cut.size() - 1);  // the last table now runs past the end
  EXPECT_FALSE(verify::is_font(cut));

  // Builds just the collection header: tag, version, face count and one offset for each face. The
  // caller appends the faces themselves, in the same order and without gaps.
  auto collection = [&](std::vector<std::string> faces) {
    std::string head = "ttcf";
    head += std::string("\x00\x01\x00\x00", 4);
    const auto n = static_cast<std::uint32_t>(faces.size());
    for (int sh = 24; sh >= 0; sh -= 8) head += static_cast<char>((n >> sh) & 0xFF);
    std::uint32_t at = 12 + 4 * n;
    for (auto& f : faces) {
      for (int sh = 24; sh >= 0; sh -= 8) head += static_cast<char>((at >> sh) & 0xFF);
      at += static_cast<std::uint32_t>(f.size());
    }
    return head;
  };
  EXPECT_FALSE(verify::is_font(collection({})));
  // Faces are laid out after the header; their table offsets count from the file's start.
  const std::uint32_t start = 12 + 8;
  const std::string good = face(TT, {"glyf", "name"}, start);
  // The header takes 20 bytes and the first face 52, so this face begins at 72. It lacks a name
  // table.
  const std::string broken = face(TT, {"glyf"}, start + static_cast<std::uint32_t>(good.size()));
  EXPECT_FALSE(verify::is_font(collection({good, broken}) + good + broken));
}

// Tables in their places are not yet a face: FreeType, which draws the fonts, must open every face
// and load a glyph of it.
TEST(FontCheck, EveryFaceMustOpen) {
  const auto font = [](const char* outline) {
    auto f = fb::simple("Acme");
    f.outline = outline;
    return f;
  };
  fb::Font no_strike = font("CBDT");
  std::string empty_cblc;
  // This CBLC is a version word followed by a strike count of 0, so the face has colour bitmap
  // tables but no bitmap size to load.
  fb::put32(empty_cblc, 0x00030000);
  fb::put32(empty_cblc, 0);
  no_strike.extra = {{"CBLC", empty_cblc}};
  // One face more than the catalog's limit, taken from its constant so that the case stays just
  // past the limit if that changes.
  const std::vector<fb::Font> crowded(tovrin_font_catalog::scan::MAX_COLLECTION_FACES + 1, font("glyf"));
  const struct {
    const char* what;
    std::string bytes;
    bool accepted;
  } cases[] = {
      {"outlines", font("glyf").bytes(), true},
      {"CFF outlines", font("CFF ").bytes(), true},
      {"CFF2 outlines", font("CFF2").bytes(), true},
      {"a colour bitmap strike", font("CBDT").bytes(), true},
      {"an sbix strike", font("sbix").bytes(), true},
      {"a collection of two", fb::collection({font("glyf"), font("CFF ")}), true},
      {"a name table and a few bytes of CBDT", face(TT, {"CBDT", "CBLC", "name"}), false},
      {"name and CFF tables of zeros", face("OTTO", {"CFF ", "name"}), false},
      {"a colour face whose CBLC lists no strike", no_strike.bytes(), false},
      {"a collection with one such face", fb::collection({font("glyf"), no_strike}), false},
      {"a collection of more faces than the catalog reads", fb::collection(crowded), false},
  };
  for (const auto& c : cases) EXPECT_EQ(verify::is_font(c.bytes), c.accepted) << c.what;
}

TEST(FontCheck, RealFontsFromTheSystem) {
  int seen = 0;
  for (const auto* dir : {"/usr/share/fonts/truetype/noto", "/usr/share/fonts/truetype/dejavu"}) {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
      // The counter runs across both folders: seven files are checked in all, not seven in each. A
      // missing folder gives an empty loop through the error code, and the check after the loops
      // makes sure that at least one file was found.
      if (seen++ > 6) break;
      EXPECT_TRUE(verify::is_font(tovrin_test_support::read_file(e.path()))) << e.path();
    }
  }
  EXPECT_GT(seen, 0);
  // These are read by fixed path, so the test depends on all three being installed.
  for (const char* file : {"/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf",
                           "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
                           "/usr/share/fonts/opentype/cantarell/Cantarell-Light.otf"})
    EXPECT_TRUE(verify::is_font(tovrin_test_support::read_file(file))) << file;
}

// Fonts whose one glyph would cost FreeType seconds, made by the toolkit's fixture script: refused
// where the glyph the check loads is one of them, accepted where only a named instance's is (the
// window draws that instance from its default outlines); each in a moment, within bounds.
TEST(FontCheck, FontsOfSecondsOfWorkAreRefusedInAMoment) {
  // The text repeats this test's suite and name, so the two have to be changed together. When the
  // call returns true, the body is not run here.
  if (tovrin_test_support::ran_bounded("FontCheck.FontsOfSecondsOfWorkAreRefusedInAMoment", {3072, 60})) return;
  tovrin_test_support::TempDir dir;
  ASSERT_TRUE(tovrin_test_support::write_fixture_fonts(dir.path(), "--work"));
  const struct {
    const char* file;
    bool accepted;
  } cases[] = {{"composite-chain.ttf", false}, {"cff-slow.ttc", false}, {"many-tuples.ttf", true}};
  for (const auto& c : cases)
    EXPECT_EQ(verify::is_font(tovrin_test_support::read_file(dir / c.file)), c.accepted) << c.file;
}

TEST(FontCheck, VerifyOrderSizeThenDigestThenFont) {
  // The data is 8 + 100 = 108 bytes. Its size and digest are entered correctly, so just the font
  // check is left to refuse it.
  const std::string png = "\x89PNG\r\n\x1a\n" + std::string(100, '\0');
  tovrin_font_store::index::FontFile file;
  file.size = png.size();
  file.sha256 = verify::sha256_hex(png);
  EXPECT_EQ(verify::verify_font(file, png).error().message(), "the file is not a font, or a damaged one");
  // Dropping a byte makes the digest wrong as well, yet the size is what gets reported, so it is
  // compared first.
  EXPECT_EQ(verify::verify_font(file, png.substr(1)).error().message(), "the file is 107 bytes, not 108");
  file.sha256 = verify::sha256_hex(png);
  // The right digest in capital letters is refused: the comparison is exact, and the index has to
  // hold lowercase hex. The data still isn't a font, so this error also shows that the digest
  // comes before the font check.
  for (auto& c : file.sha256) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(verify::verify_font(file, png).error().message(), "the file's sha256 doesn't match the index");
  fb::Font cff = fb::simple("Acme");
  cff.outline = "CFF ";
  const std::string font = cff.bytes();
  file.size = font.size();
  file.sha256 = verify::sha256_hex(font);
  EXPECT_TRUE(verify::verify_font(file, font));
  // Empty input is hashed like any other, and the result is lowercase hex.
  EXPECT_EQ(verify::sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

}  // namespace verify_test
