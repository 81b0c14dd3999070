#include "fixtures.hpp"
#include "tovrin_font_store/verify.hpp"
#include "tovrin_test_support/test_support.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace verify_test {

namespace verify = tovrin_font_store::verify;

namespace {

// A table directory with the given tags, each table 4 bytes, appended after the directory.
std::string face(std::string_view version, std::vector<std::string> tags, std::uint32_t base = 0) {
  auto be32 = [](std::string& s, std::uint32_t v) {
    for (int sh = 24; sh >= 0; sh -= 8) s += static_cast<char>((v >> sh) & 0xFF);
  };
  std::string out(version);
  out += static_cast<char>(0);
  out += static_cast<char>(tags.size());
  out += std::string(6, '\0');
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
const std::string TT("\x00\x01\x00\x00", 4);

}  // namespace

TEST(FontCheck, TableDirectoryRules) {
  EXPECT_FALSE(verify::is_font(std::string(11, '\0')));
  EXPECT_FALSE(verify::is_font(face(TT, {})));
  EXPECT_TRUE(verify::is_font(face("OTTO", {"CFF ", "name"})));
  EXPECT_TRUE(verify::is_font(face("true", {"glyf", "name"})));
  EXPECT_TRUE(verify::is_font(face(TT, {"CBDT", "CBLC", "name"})));
  EXPECT_FALSE(verify::is_font(face(TT, {"CBLC", "name"})));
  EXPECT_FALSE(verify::is_font(face(TT, {"glyf"})));
  EXPECT_FALSE(verify::is_font(face("wOF2", {"glyf", "name"})));
  std::string cut = face(TT, {"glyf", "name"});
  cut.resize(cut.size() - 1);  // the last table now runs past the end
  EXPECT_FALSE(verify::is_font(cut));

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
  const std::string good1 = face(TT, {"glyf", "name"}, start);
  const std::string good2 = face(TT, {"glyf", "name"}, start + static_cast<std::uint32_t>(good1.size()));
  EXPECT_TRUE(verify::is_font(collection({good1, good2}) + good1 + good2));
  const std::string broken = face(TT, {"glyf"}, start + static_cast<std::uint32_t>(good1.size()));
  EXPECT_FALSE(verify::is_font(collection({good1, broken}) + good1 + broken));
}

TEST(FontCheck, RealFontsFromTheSystem) {
  int seen = 0;
  for (const auto* dir : {"/usr/share/fonts/truetype/noto", "/usr/share/fonts/truetype/dejavu"}) {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
      if (seen++ > 6) break;
      EXPECT_TRUE(verify::is_font(tovrin_test_support::read_file(e.path()))) << e.path();
    }
  }
  EXPECT_GT(seen, 0);
}

TEST(FontCheck, VerifyOrderSizeThenDigestThenFont) {
  const std::string png = "\x89PNG\r\n\x1a\n" + std::string(100, '\0');
  tovrin_font_store::index::FontFile file;
  file.size = png.size();
  file.sha256 = verify::sha256_hex(png);
  EXPECT_EQ(verify::verify_font(file, png).error().message(), "the file is not a font, or a damaged one");
  EXPECT_EQ(verify::verify_font(file, png.substr(1)).error().message(), "the file is 107 bytes, not 108");
  file.sha256 = verify::sha256_hex(png);
  for (auto& c : file.sha256) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(verify::verify_font(file, png).error().message(), "the file's sha256 doesn't match the index");
  const std::string font = face("OTTO", {"CFF ", "name"});
  file.size = font.size();
  file.sha256 = verify::sha256_hex(font);
  EXPECT_TRUE(verify::verify_font(file, font));
  EXPECT_EQ(verify::sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

}  // namespace verify_test
