// The default faces compiled in: each stream unpacks to its source file byte for byte, damaged and
// oversized streams unpack to nothing, and the default definitions leave a face that did not
// unpack out of every list with one error line.

#include <gtest/gtest.h>
#include <zlib.h>

#include <tovrin_log/log.hpp>
#include <tovrin_ui_testing/harness.hpp>

#include <span>
#include <string>
#include <vector>

#include "tovrin_ui_contract/fonts/defaults.hpp"
#include "fonts/reader.hpp"
#include "text_support.hpp"

namespace tovrin_ui_contract::fonts::defaults {
namespace defaults_test {
namespace {

using text_support::bytes_of;

// Compresses in one call to a bare deflate stream: the negative window bits leave out the zlib
// header and checksum and keep a 32 KiB window. The checks are EXPECT because ASSERT cannot be
// used in a function that returns a value.
std::vector<std::uint8_t> raw_deflate(std::span<const std::uint8_t> in) {
  z_stream z{};
  EXPECT_EQ(deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY), Z_OK);
  // Must follow deflateInit2, as the bound depends on the stream's settings. With this much room a
  // single Z_FINISH call reaches Z_STREAM_END.
  std::vector<std::uint8_t> out(deflateBound(&z, static_cast<uLong>(in.size())));
  z.next_in = const_cast<std::uint8_t*>(in.data());
  z.avail_in = static_cast<uInt>(in.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  // Cuts the buffer from the bound to the bytes written; otherwise zero padding would trail the
  // stream.
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// A family that is not defined gives an empty list, so a comparison fails with a readable
// difference instead of dereferencing the end iterator.
std::vector<std::string> names(const gui::FontDefinitions& d, const gui::FontFamily& family) {
  auto it = d.families.find(family);
  return it == d.families.end() ? std::vector<std::string>{} : it->second;
}

TEST(DefaultFaces, EachStreamUnpacksToItsSourceFile) {
  const struct {
    const Embedded& face;
    const char* source;
  } faces[] = {{INTER_REGULAR, "face_inter_regular"}, {INTER_SEMIBOLD, "face_inter_semibold"}, {HACK, "face_hack"},
               {UBUNTU_LIGHT, "face_ubuntu_light"},   {TOOLKIT_ICONS, "face_toolkit_icons"}};
  for (const auto& f : faces) {
    SCOPED_TRACE(std::string(f.face.key()));
    const auto want = bytes_of(text_support::font_file(f.source));
    // An empty source would equal an empty unpacking, and the comparison below would pass without
    // proving anything.
    ASSERT_FALSE(want.empty());
    const auto got = f.face.bytes();
    EXPECT_TRUE(std::equal(got.begin(), got.end(), want.begin(), want.end()));
    EXPECT_LT(f.face.deflated().size(), want.size());
    // Later uses share the one unpacking.
    EXPECT_EQ(f.face.bytes().data(), got.data());
    EXPECT_TRUE(reader::Face::open(got, 0));
  }
}

TEST(DefaultFaces, TheIconFaceMapsItsFiveCodePoints) {
  const auto face = reader::Face::open(TOOLKIT_ICONS.bytes(), 0);
  ASSERT_TRUE(face);
  for (char32_t c : {0xE618, 0xE61F, 0xE624, 0xE625, 0xF8FF}) EXPECT_TRUE(face->covers(c)) << std::hex << static_cast<std::uint32_t>(c);
  // The icon face stands last in the families as a fallback, and it must not claim ordinary
  // letters.
  EXPECT_FALSE(face->covers(U'A'));
  EXPECT_EQ(face->metrics().units_per_em, 1024);
}

TEST(Inflate, DamagedTruncatedAndOversizedStreamsGiveNothing) {
  // One repeated byte packs to a tiny fraction of its length, so inflate has to produce far more
  // output than it is given input.
  const std::vector<std::uint8_t> text(100000, 'a');
  const auto good = raw_deflate(text);
  EXPECT_EQ(inflate(good), text);

  auto truncated = good;
  // Half a stream still decodes to some bytes before the input runs out. Those must be thrown
  // away, not returned as a short result.
  truncated.resize(truncated.size() / 2);
  EXPECT_TRUE(inflate(truncated).empty());
  // Block type 3 does not exist.
  EXPECT_TRUE(inflate(std::vector<std::uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}).empty());
  EXPECT_TRUE(inflate({}).empty());

  // The limit is inclusive: 16,777,216 bytes unpack whole, while one byte more gives an empty
  // result and not the first 16 MiB.
  const std::vector<std::uint8_t> limit(std::size_t{16} << 20, 0);
  EXPECT_EQ(inflate(raw_deflate(limit)).size(), limit.size());
  const std::vector<std::uint8_t> over(limit.size() + 1, 0);
  EXPECT_TRUE(inflate(raw_deflate(over)).empty());
}

TEST(DefaultDefinitions, FiveFacesInThreeFamilies) {
  const auto d = deflated_default_definitions();
  EXPECT_EQ(d.font_data.size(), 5U);
  EXPECT_EQ(d.families.size(), 3U);
  using V = std::vector<std::string>;
  // Order matters in these lists: the family's own face comes first, then the same two fallbacks
  // in all three.
  EXPECT_EQ(names(d, gui::FontFamily::monospace()), (V{"Hack", "Ubuntu-Light", "toolkit-icons"}));
  EXPECT_EQ(names(d, gui::FontFamily::proportional()), (V{"Inter-Regular", "Ubuntu-Light", "toolkit-icons"}));
  EXPECT_EQ(names(d, gui::FontFamily::named("semibold")), (V{"Inter-SemiBold", "Ubuntu-Light", "toolkit-icons"}));
  const auto& icons = *d.font_data.at("toolkit-icons");
  EXPECT_FLOAT_EQ(icons.tweak.scale, 0.9F);
  EXPECT_EQ(icons.index, 0U);
  EXPECT_TRUE(icons.variations.empty());
  // The data points at the unpacked statics, never at a copy.
  EXPECT_EQ(d.font_data.at("Inter-Regular")->bytes->data(), INTER_REGULAR.bytes().data());
  EXPECT_FLOAT_EQ(d.font_data.at("Inter-Regular")->tweak.scale, 1.0F);
}

// The low three bits of 0xFF mark a final block of the invalid type 3, so unpacking fails at the
// first byte. The array is static because the returned span outlives the call.
std::span<const std::uint8_t> damaged_stream() {
  static const std::uint8_t junk[] = {0xFF, 0x00, 0x13, 0x37};
  return junk;
}
// Carries the real face's key, so it takes that place in the definitions, but it is a separate
// object and leaves the unpacked bytes of HACK alone.
constinit const Embedded DAMAGED_HACK{"Hack", 1.0F, &damaged_stream};

TEST(DefaultDefinitions, AFaceThatDoesNotUnpackLeavesEveryListWithOneErrorLine) {
  tovrin_ui_testing::LogCapture log;
  // The capture above has to exist before this call, or the error line would be missed.
  const auto d = definitions_of({INTER_REGULAR, INTER_SEMIBOLD, DAMAGED_HACK, UBUNTU_LIGHT, TOOLKIT_ICONS});
  EXPECT_FALSE(d.font_data.contains("Hack"));
  EXPECT_EQ(d.font_data.size(), 4U);
  using V = std::vector<std::string>;
  EXPECT_EQ(names(d, gui::FontFamily::monospace()), (V{"Ubuntu-Light", "toolkit-icons"}));
  // A list that never held the failed face stays complete, so one bad stream costs only its own
  // entry.
  EXPECT_EQ(names(d, gui::FontFamily::proportional()), (V{"Inter-Regular", "Ubuntu-Light", "toolkit-icons"}));
  const auto lines = log.lines("tovrin_ui_contract::fonts::defaults");
  ASSERT_EQ(lines.size(), 1U);
  EXPECT_EQ(lines[0].level, tovrin_log::Level::Error);
  EXPECT_NE(lines[0].message.find("\"Hack\""), std::string::npos);
  EXPECT_NE(lines[0].message.find("unavailable"), std::string::npos);
}

}  // namespace
}  // namespace defaults_test
}  // namespace tovrin_ui_contract::fonts::defaults
