/*
 * Tests the path from the bytes of an SVG file to UTF-8 text: inflate unpacks gzip under a byte
 * limit, decode settles the encoding, and text does both. Input that needs no change comes back as
 * a view of the caller's buffer, which the tests prove by comparing data pointers, so that buffer
 * must outlive the result. Failures arrive as an Error holding one of several kinds, compared by
 * value or by message.
 */
#include "tovrin_svg/svgz.hpp"

#include "gzip_bomb.hpp"

#include <tovrin_test_support/test_support.hpp>

#include <gtest/gtest.h>

#include <cstdlib>

namespace svgz_test {

namespace {

using namespace tovrin_svg::svgz;
using tovrin_svg_testing::gzip;
using tovrin_svg_testing::gzip_of_zeros;

// Success gives a visible marker, so a test that expected a refusal prints something readable when
// it fails.
std::string error_text(const std::expected<Bytes, Error>& r) { return r ? "<ok>" : r.error().to_string(); }

TEST(SvgzInflate, PlainInputUpToTheLimitIsAViewAndOneByteMoreIsTooLarge) {
  const std::string doc(1024, 'x');
  const auto ok = inflate(doc, 1024);
  ASSERT_TRUE(ok);
  EXPECT_FALSE(ok->is_owned());
  EXPECT_EQ(ok->view().data(), doc.data());

  // The limit holds for input that is not compressed as well.
  const auto big = inflate(doc, 1023);
  ASSERT_FALSE(big);
  EXPECT_EQ(big.error().to_string(), "the SVG is larger than the 1023 byte limit");
  // One byte is too short to be gzip and passes through.
  EXPECT_EQ(inflate("\x1f", 10)->view(), "\x1f");
}

TEST(SvgzInflate, DecompressedContentIsCappedAtTheLimit) {
  const std::string content(5000, 'a');
  const std::string gz = gzip(content);
  // Content of exactly the limit is accepted.
  const auto exact = inflate(gz, 5000);
  ASSERT_TRUE(exact);
  EXPECT_TRUE(exact->is_owned());
  EXPECT_EQ(exact->view(), content);

  EXPECT_EQ(error_text(inflate(gz, 4999)), "the SVG is larger than the 4999 byte limit");
  // The excess is reported even when the member is damaged after it.
  std::string damaged = gz;
  // A gzip member ends in eight bytes, a checksum and then a length, so this flips bits in the
  // checksum. The output passes 4999 bytes before the checksum is reached, and the size error
  // wins.
  damaged[damaged.size() - 6] ^= 0x55;
  EXPECT_EQ(error_text(inflate(damaged, 4999)), "the SVG is larger than the 4999 byte limit");
}

TEST(SvgzInflate, AGibibyteBombIsRefusedAfterAtMostTheLimit) {
  // The argument is in mebibytes: 1024 of them come out of less than 2 MiB of input, and the 2
  // below fit a limit of 2 << 20 exactly.
  const std::string bomb = gzip_of_zeros(1024);
  ASSERT_LT(bomb.size(), 2u << 20);
  // Sanity: the bomb is a valid member that holds what it claims.
  ASSERT_TRUE(inflate(gzip_of_zeros(2), 2u << 20));
  EXPECT_EQ(error_text(inflate(bomb, 1'048'576)), "the SVG is larger than the 1048576 byte limit");
  EXPECT_EQ(error_text(text(bomb, 1'048'576)), "the SVG is larger than the 1048576 byte limit");
}

TEST(SvgzInflate, ConcatenatedMembersAreJoinedAndTheLimitCoversThemAll) {
  // The parts are 5 and 6 bytes long. Each fits a limit of 10, but the joined 11 do not, so the
  // count must carry over from one member to the next.
  const std::string gz = gzip("<svg>") + gzip("</svg>");
  EXPECT_EQ(inflate(gz, 100)->view(), "<svg></svg>");
  EXPECT_EQ(error_text(inflate(gz, 10)), "the SVG is larger than the 10 byte limit");
  // Bytes after the last member that are not gzip are ignored.
  EXPECT_EQ(inflate(gz + "trailing", 100)->view(), "<svg></svg>");
}

TEST(SvgzInflate, TrailingMembersWithABadHeaderAreIgnoredButBadDataIsDamage) {
  const std::string first = gzip("<svg/>");
  // The letter g ends the \x07 escape; a hex digit in its place would be read as part of it.
  // Compression method 7 is not the deflate method, 8, so these bytes do not open a new member.
  EXPECT_EQ(inflate(first + "\x1f\x8b\x07garbage", 100)->view(), "<svg/>");
  EXPECT_EQ(inflate(first + "\x1f\x8b", 100)->view(), "<svg/>");

  std::string second = gzip(std::string(300, 'z'));
  second[12] ^= 0x7f;  // inside the deflate data, header intact
  // The contents come to 6 + 300 bytes, well under 1000, so size cannot be the cause of the
  // failure.
  const auto r = inflate(first + second, 1000);
  ASSERT_FALSE(r);
  EXPECT_TRUE(std::holds_alternative<Damaged>(r.error().value));
  EXPECT_TRUE(error_text(r).starts_with("the compressed SVG is damaged: ")) << error_text(r);
}

TEST(SvgzInflate, DamagedFirstMembersReportTheDecompressorsMessage) {
  // The explicit length of 10 keeps the zero bytes, at the first of which a plain literal would
  // end. The header that is ignored behind a good member is an error at the start of the input.
  EXPECT_EQ(error_text(inflate(std::string("\x1f\x8b\x07\0\0\0\0\0\0\x03", 10) + "xyz", 100)),
            "the compressed SVG is damaged: unknown compression method");
  const std::string gz = gzip("<svg/>");
  // Cuts into the eight closing bytes: the content is complete, but its check is not.
  EXPECT_EQ(error_text(inflate(gz.substr(0, gz.size() - 3), 100)), "the compressed SVG is damaged: unexpected end of file");
  std::string bad_crc = gz;
  // The first byte of the stored checksum.
  bad_crc[bad_crc.size() - 8] ^= 1;
  EXPECT_EQ(error_text(inflate(bad_crc, 100)), "the compressed SVG is damaged: incorrect data check");
}

TEST(SvgzInflate, GzipInsideGzipIsNested) {
  const std::string inner = gzip("<svg/>");
  const auto r = inflate(gzip(inner), 1000);
  ASSERT_FALSE(r);
  // One layer is unpacked and no more; the error reports the size of the inner file after that
  // step.
  EXPECT_EQ(r.error(), (Error{Nested{inner.size()}}));
  EXPECT_EQ(r.error().to_string(), "the compressed SVG holds another compressed file, not UTF-8 SVG text (" +
                                       std::to_string(inner.size()) + " decoded bytes)");
}

TEST(SvgzInflate, GzipFromTheGzipProgramIsRead) {
  tovrin_test_support::TempDir dir;
  dir.write("a.svg", "<svg xmlns='http://www.w3.org/2000/svg'>");
  dir.write("b.svg", "</svg>");
  const std::string out = (dir / "ab.svgz").string();
  // Without -n the gzip program stores the file name in the header, so the two members have
  // headers of different shapes. The append joins them into one file.
  const std::string cmd = "gzip -9 -c '" + (dir / "a.svg").string() + "' > '" + out + "' && gzip -1 -n -c '" +
                          (dir / "b.svg").string() + "' >> '" + out + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  const auto r = text(tovrin_test_support::read_file(out), 1'048'576);
  ASSERT_TRUE(r) << error_text(r);
  EXPECT_EQ(r->view(), "<svg xmlns='http://www.w3.org/2000/svg'></svg>");
}

TEST(SvgzDecode, Utf8IsAViewAndABomIsDropped) {
  const std::string plain = "<svg>\xc3\xa9</svg>";
  const auto a = decode(plain);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->view().data(), plain.data());

  const std::string bom = "\xef\xbb\xbf<svg/>";
  EXPECT_EQ(decode(bom)->view(), "<svg/>");
  // Behind a byte order mark the declaration is not consulted.
  EXPECT_EQ(error_text(decode("\xef\xbb\xbf<?xml version='1.0' encoding='latin1'?><svg>\xe9</svg>")),
            "the SVG is not UTF-8, UTF-16 or ISO 8859-1");
}

TEST(SvgzDecode, InvalidUtf8IsNotText) {
  // In order: a stray continuation byte, an overlong slash, an encoded surrogate, a code point
  // above U+10FFFF, a sequence cut short, and a byte UTF-8 does not use.
  for (const std::string bad : {"\x80", "\xc0\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80", "ok\xe2\x82", "\xff"}) {
    EXPECT_EQ(decode("<svg>" + bad + "</svg>").error(), Error{NotText{}}) << bad;
  }
  // Valid sequences of four, three and two bytes.
  EXPECT_TRUE(decode("\xf0\x9f\x98\x80 \xe2\x82\xac \xc3\xa9"));
}

TEST(SvgzDecode, Utf16WithAByteOrderMarkIsConvertedAndItsDeclarationRewritten) {
  const std::u16string doc = u"<?xml version=\"1.0\" encoding=\"UTF-16\"?><svg>\u00e9\U0001F600</svg>";
  std::string le = "\xff\xfe", be = "\xfe\xff";
  // U+1F600 takes two units, 0xD83D and 0xDE00. Each unit has its own bytes swapped, while the
  // order of the pair stays the same in both strings.
  for (char16_t u : doc) {
    le += static_cast<char>(u & 0xFF);
    le += static_cast<char>(u >> 8);
    be += static_cast<char>(u >> 8);
    be += static_cast<char>(u & 0xFF);
  }
  const std::string expected = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><svg>\xc3\xa9\xf0\x9f\x98\x80</svg>";
  EXPECT_EQ(decode(le)->view(), expected);
  EXPECT_EQ(decode(be)->view(), expected);
  // A byte order mark with nothing behind it is an empty text, not an error.
  EXPECT_EQ(decode("\xff\xfe")->view(), "");

  EXPECT_EQ(decode(le + "x").error(), Error{NotText{}});                          // odd length
  EXPECT_EQ(decode(std::string("\xff\xfe\x00\xd8<\0", 6)).error(), Error{NotText{}});  // high surrogate alone
  EXPECT_EQ(decode(std::string("\xff\xfe\x00\xdc", 4)).error(), Error{NotText{}});      // lone low surrogate
  EXPECT_EQ(decode(std::string("\xff\xfe\x00\xd8", 4)).error(), Error{NotText{}});      // cut after a high one
  // Without a byte order mark UTF-16 is not UTF-8.
  EXPECT_EQ(decode(std::string("\x3c\x00\xe9\x00", 4)).error(), Error{NotText{}});
}

TEST(SvgzDecode, Latin1IsConvertedOnlyWhenTheDeclarationNamesIt) {
  struct Case {
    std::string declaration;
    std::string rewritten;
  };
  // Just the encoding's name is replaced; the quotes, spacing and letter case around it stay as
  // written, even where the quoting is odd.
  const Case cases[] = {
      {"<?xml version='1.0' encoding='ISO-8859-1'?>", "<?xml version='1.0' encoding='UTF-8'?>"},
      {"<?xml version=\"1.0\" encoding=\"iso_8859-1\"?>", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"},
      {"<?xml ENCODING = \"Latin1\" ?>", "<?xml ENCODING = \"UTF-8\" ?>"},
      {"<?xml encoding==''l1'?>", "<?xml encoding==''UTF-8'?>"},
      // A no-break space counts as white space in the declaration, then converts like every byte.
      {"<?xml encoding=\xc2\xa0'latin-1'?>", "<?xml encoding=\xc3\x82\xc2\xa0'UTF-8'?>"},
      {"<?xml encoding='ISO8859-1'?>", "<?xml encoding='UTF-8'?>"},
  };
  for (const auto& c : cases) {
    // The byte \xe9 before "<" is not valid UTF-8, so success here depends on the declared name
    // being recognised.
    const auto r = decode(c.declaration + "<svg>\xe9</svg>");
    ASSERT_TRUE(r) << c.declaration;
    EXPECT_EQ(r->view(), c.rewritten + "<svg>\xc3\xa9</svg>");
  }
  for (const std::string other : {"windows-1252", "utf-8", "latin2", "iso-8859-15"}) {
    EXPECT_EQ(decode("<?xml version='1.0' encoding='" + other + "'?><svg>\xe9</svg>").error(), Error{NotText{}})
        << other;
  }
  // A UTF-8 document naming UTF-8 stays a view, its declaration untouched.
  const std::string utf8 = "<?xml version='1.0' encoding='utf-8'?><svg/>";
  EXPECT_EQ(decode(utf8)->view().data(), utf8.data());
}

TEST(SvgzDecode, TheDeclarationIsReadOnlyWithinTheFirst200Bytes) {
  // The part before the padding is 19 bytes, so the encoding starts at offset 219, out of reach.
  // With 150 spaces it starts at 169 and the declaration ends at 188, within the 200.
  const std::string pad(200, ' ');
  EXPECT_EQ(decode("<?xml version='1.0'" + pad + "encoding='latin1'?><svg>\xe9</svg>").error(), Error{NotText{}});
  // An encoding attribute on the root element lies inside the first 200 bytes but outside the
  // declaration, and has no effect.
  EXPECT_EQ(decode("<?xml version='1.0'?><svg encoding='latin1'>\xe9</svg>").error(), Error{NotText{}});
  EXPECT_TRUE(decode("<?xml version='1.0'" + std::string(150, ' ') + "encoding='latin1'?><svg>\xe9</svg>"));
}

TEST(SvgzText, DecompressedTextNeverRefersToTheBuffer) {
  // Dropping the byte order mark alone would leave a view, but the unpacked bytes live in a buffer
  // made during the call, so the result has to own its text.
  const std::string gz = gzip("\xef\xbb\xbf<svg/>");
  const auto r = text(gz, 100);
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->is_owned());
  EXPECT_EQ(r->view(), "<svg/>");

  const std::string plain = "<svg/>";
  EXPECT_EQ(text(plain, 100)->view().data(), plain.data());
  EXPECT_EQ(text(gzip("<svg>\xff</svg>"), 100).error(), Error{NotText{}});
  // The limit is measured on the unpacked text: 101 spaces compress to far less than 100 bytes and
  // are still refused.
  EXPECT_EQ(text(gzip(std::string(101, ' ')), 100).error(), Error{TooLarge{100}});
}

}  // namespace

}  // namespace svgz_test
