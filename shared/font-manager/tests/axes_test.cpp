// Variation axes read from Debian's Inter variable files, checked against HarfBuzz's own reading,
// with damaged "fvar" tables; and what the sliders make of them.

#include "axes.hpp"
#include "axes_sliders.hpp"

#include <font_builder.hpp>
#include <tovrin_test_support/test_support.hpp>

#include <hb-ot.h>
#include <hb.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace tovrin_font_manager::axes {
namespace axes_test {

using Bytes = std::vector<std::uint8_t>;

// Copies the file's chars into unsigned bytes, so the shifts in fvar_at and the byte comparisons
// never see a negative value where char is signed.
Bytes bytes_of(const std::string& path) {
  const std::string text = tovrin_test_support::read_file(path);
  return Bytes(text.begin(), text.end());
}

// A view and not a copy, so the bytes must outlive it. A temporary from bytes_of passed straight
// in lives until the end of the full expression, long enough for read_axes to run.
std::span<const std::uint8_t> span_of(const Bytes& b) { return {b.data(), b.size()}; }

// HarfBuzz's reading of the same face: tags, ranges, defaults, hidden flags and English names.
std::vector<FontAxis> harfbuzz_axes(const Bytes& bytes, unsigned index) {
  // The blob borrows the bytes: read-only mode copies nothing and there is no destroy callback.
  // The caller's bytes must stay put until the face and the blob are released below.
  hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(bytes.data()), static_cast<unsigned>(bytes.size()),
                                   HB_MEMORY_MODE_READONLY, nullptr, nullptr);
  // The face takes its own reference to the blob, which is why both are destroyed at the end.
  hb_face_t* face = hb_face_create(blob, index);
  std::vector<FontAxis> out;
  // A font without an fvar table has 0 axes. The list then stays empty, as read_axes must answer
  // for DejaVuSans.
  unsigned count = hb_ot_var_get_axis_count(face);
  std::vector<hb_ot_var_axis_info_t> infos(count);
  hb_ot_var_get_axis_infos(face, 0, &count, infos.data());
  for (const auto& info : infos) {
    FontAxis a;
    // HarfBuzz packs a tag with its first letter in the top byte: "wght" is 0x77676874, so k = 0
    // shifts by 24 to give 'w' and k = 3 shifts by 0 to give 't'.
    for (int k = 0; k < 4; ++k) a.tag[static_cast<std::size_t>(k)] = static_cast<char>((info.tag >> (24 - 8 * k)) & 0xFF);
    a.min = info.min_value;
    a.default_value = info.default_value;
    a.max = info.max_value;
    a.hidden = (info.flags & HB_OT_VAR_AXIS_FLAG_HIDDEN) != 0;
    unsigned size = 0;
    // With no buffer the call only measures, and its length leaves out the terminator. The second
    // call therefore gets one byte more, and `room` goes in as the capacity and comes back as the
    // length written, so the resize drops the terminator. A name that isn't found measures 0 and
    // ends up empty.
    size = hb_ot_name_get_utf8(face, info.name_id, hb_language_from_string("en", -1), nullptr, nullptr);
    std::string name(size + 1, '\0');
    unsigned room = size + 1;
    hb_ot_name_get_utf8(face, info.name_id, hb_language_from_string("en", -1), &room, name.data());
    name.resize(room);
    a.name = name;
    out.push_back(a);
  }
  hb_face_destroy(face);
  hb_blob_destroy(blob);
  return out;
}

TEST(ReadAxes, AgreesWithHarfBuzzOnDebianFonts) {
  const struct {
    const char* path;
    unsigned index;
    std::size_t axes;
  } cases[] = {
      {"/usr/share/fonts/truetype/inter-vf/Inter-roman.var.ttf", 0, 0},
      {"/usr/share/fonts/truetype/inter-vf/Inter-italic.var.ttf", 0, 0},
      {"/usr/share/fonts/truetype/inter-vf/Inter.var.ttf", 0, 0},
      {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0, 0},
  };
  // Two empty lists agree as well, so agreement alone would pass if neither reader found anything.
  // Counting the files that gave axes rules that out: the three Inter files must, DejaVuSans must
  // not.
  std::size_t variable = 0;
  for (const auto& c : cases) {
    const Bytes bytes = bytes_of(c.path);
    const auto ours = read_axes(span_of(bytes), c.index);
    EXPECT_EQ(ours, harfbuzz_axes(bytes, c.index)) << c.path;
    variable += ours.empty() ? 0 : 1;
  }
  EXPECT_EQ(variable, 3U);
  const auto inter = read_axes(span_of(bytes_of("/usr/share/fonts/truetype/inter-vf/Inter-roman.var.ttf")), 0);
  ASSERT_FALSE(inter.empty());
  // Found by tag, since the axis may stand at any index; the assertion after it stops the test
  // before the end iterator could be dereferenced.
  const auto wght = std::ranges::find(inter, std::array<char, 4>{'w', 'g', 'h', 't'}, &FontAxis::tag);
  ASSERT_NE(wght, inter.end());
  EXPECT_EQ(wght->min, 100.0F);
  EXPECT_EQ(wght->max, 900.0F);
  // A face index the file lacks and bytes that are no font give nothing.
  EXPECT_TRUE(read_axes(span_of(bytes_of("/usr/share/fonts/truetype/inter-vf/Inter-roman.var.ttf")), 3).empty());
  // Long enough to hold a whole font header, so the bytes can't be turned down for their length
  // alone; "AAAA" is no font signature.
  const Bytes junk(1000, 0x41);
  EXPECT_TRUE(read_axes(span_of(junk), 0).empty());
}

// The offset of the face's "fvar" table in a single-face file.
std::size_t fvar_at(const Bytes& b) {
  // The table count is the big-endian 16-bit number at byte 4. In a font collection those bytes
  // mean something else, hence the limit to single-face files. The reads here are not
  // bounds-checked, so pass only an intact font.
  const unsigned tables = static_cast<unsigned>(b[4] << 8 | b[5]);
  for (unsigned i = 0; i < tables; ++i) {
    // Directory records follow the 12-byte header at 16 bytes each, so record 2 starts at 44. Each
    // holds a tag, a checksum, an offset and a length; the offset is at byte 8 of the record.
    const std::size_t r = 12 + 16 * i;
    if (b[r] == 'f' && b[r + 1] == 'v' && b[r + 2] == 'a' && b[r + 3] == 'r') {
      // Widened before the shift: a byte of 0x80 or more moved up by 24 would not fit in an int.
      return static_cast<std::size_t>(b[r + 8]) << 24 | static_cast<std::size_t>(b[r + 9]) << 16 |
             static_cast<std::size_t>(b[r + 10]) << 8 | b[r + 11];
    }
  }
  // 0 can stand for "no such table" because the file's own header is at that offset. Callers
  // assert on it before they write anywhere.
  return 0;
}

// Writes big-endian, as font tables are stored, and keeps only the low 16 bits: 0x1234 becomes
// 0x12, 0x34. Both `at` and `at + 1` must lie inside the bytes.
void put16(Bytes& b, std::size_t at, unsigned v) {
  b[at] = static_cast<std::uint8_t>(v >> 8);
  b[at + 1] = static_cast<std::uint8_t>(v);
}

TEST(ReadAxes, ADamagedFvarGivesNoAxes) {
  const Bytes good = bytes_of("/usr/share/fonts/truetype/inter-vf/Inter-roman.var.ttf");
  const std::size_t fvar = fvar_at(good);
  ASSERT_NE(fvar, 0U);
  // In the fvar header, byte 4 holds the offset of the axis records from the table's start and
  // byte 8 the number of axes. An offset of 0 would lay the records over the header itself, and
  // 0xFFFF axes of 20 bytes each would need 1,310,700 bytes.
  const struct {
    const char* name;
    std::size_t field;  // from the table's start
    unsigned value;
  } cases[] = {
      {"no axes", 8, 0},
      {"an axes offset of 0", 4, 0},
      {"an axes offset past the end", 4, 0xFFFF},
      {"a count that does not fit", 8, 0xFFFF},
  };
  for (const auto& c : cases) {
    // A new copy for each case, so one damaged field is tested at a time.
    Bytes bad = good;
    put16(bad, fvar + c.field, c.value);
    EXPECT_TRUE(read_axes(span_of(bad), 0).empty()) << c.name;
  }
}

// Random damage where a reader can go wrong: the table directory's fvar record, the fvar header and
// its records, and the file's end. Run under the sanitizers, any read outside the bytes fails.
TEST(ReadAxes, RandomDamageNeverReadsOutsideTheBytes) {
  const Bytes good = bytes_of("/usr/share/fonts/truetype/inter-vf/Inter-roman.var.ttf");
  const std::size_t fvar = fvar_at(good);
  ASSERT_NE(fvar, 0U);
  std::size_t record = 0;
  // Unlike fvar_at, this keeps the position of the directory record and not the table's offset,
  // because case 2 damages the record itself. The scan starts at 12, so 0 is free to mean "not
  // found".
  for (std::size_t r = 12; r + 16 <= good.size(); r += 16) {
    if (good[r] == 'f' && good[r + 1] == 'v' && good[r + 2] == 'a' && good[r + 3] == 'r') {
      record = r;
      break;
    }
  }
  ASSERT_NE(record, 0U);
  // The span to damage: 20 bytes per axis, the 16-byte header, and 64 bytes more so that some hits
  // and cuts land just after the records. Two axes would give 120.
  const std::size_t length = read_axes(span_of(good), 0).size() * 20 + 16 + 64;
  // The fixed seed makes the rounds repeat from run to run with the same standard library, so a
  // round number in a failure message can be reproduced.
  std::mt19937 random(161);
  // Gives 0 to n - 1. n must not be 0, since n - 1 would wrap to the largest value.
  auto below = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
  std::size_t read_some = 0;
  for (int round = 0; round < 400; ++round) {
    Bytes bad = good;
    switch (round % 4) {
      case 0:  // bytes of the header and records
        for (int k = 0; k < 6; ++k) bad[fvar + below(length)] = static_cast<std::uint8_t>(below(256));
        break;
      case 1:  // the header's offset, size and count fields
        // Picks one of the six 16-bit fields at bytes 4, 6, 8, 10, 12 and 14 of the table.
        put16(bad, fvar + 4 + 2 * below(6), static_cast<unsigned>(below(65536)));
        break;
      case 2:  // the directory's offset and length of the table
        // Bytes 8 to 11 of the record are the table's offset and 12 to 15 its length, so one
        // changed byte can point the reader far away or stretch the table.
        bad[record + 8 + below(8)] = static_cast<std::uint8_t>(below(256));
        break;
      case 3:  // the file cut short inside or after the table
        // A draw of 0 leaves nothing of the table, one below 16 cuts its header, and larger ones
        // cut the records or the bytes after them.
        bad.resize(fvar + below(length));
        break;
    }
    const auto axes = read_axes(span_of(bad), 0);
    // Every axis takes 20 bytes of the file, so a longer list would have to come from records that
    // aren't there.
    EXPECT_LE(axes.size() * 20, bad.size()) << round;
    // Without this count, a reader that turned down every damaged file would pass as well.
    read_some += axes.empty() ? 0 : 1;
  }
  // Damage to names and flags alone still reads.
  EXPECT_GT(read_some, 0U);
}

// Debian's Inter with its "fvar" and "name" tables replaced: `axes` axes, the k-th named by name ID
// `name_id(k)`, and the naming table `names`.
Bytes inter_with(std::size_t axes, const std::function<std::uint16_t(std::size_t)>& name_id, const std::string& names) {
  font_builder::Font f;
  // The axes differ only in their name ID; tag and range repeat, so the cases vary the number of
  // axes and the naming alone.
  for (std::size_t k = 0; k < axes; ++k) f.axes.push_back({"wght", 100, 400, 900, name_id(k)});
  const std::string font =
      font_builder::with_tables(tovrin_test_support::read_file("/usr/share/fonts/truetype/inter-vf/Inter-roman.var.ttf"),
                                {{"fvar", f.fvar_table()}, {"name", names}});
  return Bytes(font.begin(), font.end());
}

// The cases fix two limits. 64 axes are read, while 65 give none at all and not the first 64. A
// name may take 1,024 bytes; a longer one is dropped but its axis stays.
TEST(ReadAxes, HostileTablesAreBoundedAsTheCatalogBoundsThem) {
  // Each 'W' takes two bytes in UTF-16, so 32,767 of them make 65,534 bytes, just within what a
  // name record's 16-bit length can state.
  const auto text = [](std::size_t n) { return font_builder::utf16be(std::string(n, 'W')); };
  // Name IDs below 256 are reserved, so the font's own start there. The cast wraps for large k:
  // axis 65,534 gets 65,790 - 65,536 = 254.
  const auto own_id = [](std::size_t k) { return std::uint16_t(256 + k); };
  const auto one_id = [](std::size_t) { return std::uint16_t(256); };
  std::vector<font_builder::NameGroup> own_names;
  // These groups cover IDs 256 to 319, one for each of 64 axes.
  for (std::size_t k = 0; k < 64; ++k) own_names.push_back({own_id(k), 1, font_builder::utf16be("Axis " + std::to_string(k))});
  const struct {
    const char* what;
    Bytes font;
    std::size_t axes;
    std::string first_name;
  } cases[] = {
      {"64 axes, each named", inter_with(64, own_id, font_builder::shared_names(own_names)), 64, "Axis 0"},
      {"65 axes: the index's are used", inter_with(65, own_id, font_builder::shared_names(own_names)), 0, ""},
      {"a name at the length limit", inter_with(2, one_id, font_builder::shared_names({{256, 1, text(1'024)}})), 2,
       std::string(1'024, 'W')},
      {"a name one byte past it is none", inter_with(2, one_id, font_builder::shared_names({{256, 1, text(1'025)}})),
       2, ""},
      {"64 axes naming one ID of 5,000 records",
       inter_with(64, one_id, font_builder::shared_names({{256, 5'000, text(1'000)}})), 64, std::string(1'000, 'W')},
      {"65,535 axes named by 65,535 records of 64 KiB",
       inter_with(65'535, own_id, font_builder::shared_names({{256, 65'535, text(32'767)}})), 0, ""},
  };
  for (const auto& c : cases) {
    const auto axes = read_axes(span_of(c.font), 0);
    // A wrong count ends the whole test here, so the cases after it don't run.
    ASSERT_EQ(axes.size(), c.axes) << c.what;
    if (!axes.empty()) {
      EXPECT_EQ(axes.front().name, c.first_name) << c.what;
    }
  }
}

}  // namespace axes_test

namespace sliders {
namespace axes_sliders_test {

// NaN compares false with everything, itself included, so a below-or-above range check alone
// doesn't catch it.
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float INF = std::numeric_limits<float>::infinity();

// `tag` must have four characters; they are copied without a terminator. With no name given,
// label_of has to find the label elsewhere.
FontAxis axis(const char* tag, float min, float def, float max, std::string name = {}, bool hidden = false) {
  return FontAxis{std::move(name), {tag[0], tag[1], tag[2], tag[3]}, min, def, max, hidden};
}

TEST(AxisSliders, WhichAxesGetSlidersAndTheirStepsLabelsAndResets) {
  const auto words = AxisSlidersWords::english();
  const struct {
    FontAxis a;
    bool optical;
    bool slider;
    double step;
    float reset;
    std::string label;
  } cases[] = {
      {axis("wght", 100, 400, 900), true, true, 1.0, 400, "Weight"},
      {axis("wght", 100, 400, 900, "Poids"), true, true, 1.0, 400, "Poids"},
      {axis("ital", 0, 0, 1), true, true, 0.01, 0, "Italic"},
      {axis("wdth", 75, 100, 85), true, true, 1.0, 85, "Width"},
      {axis("slnt", -10, 0, 0), true, true, 1.0, 0, "Slant"},
      {axis("opsz", 14, 14, 32), true, true, 1.0, 14, "Optical size"},
      {axis("opsz", 14, 14, 32), false, false, 1.0, 14, "Optical size"},
      {axis("GRAD", -1, 5, 1), true, true, 0.01, 1, "GRAD"},
      {axis("XHGT", 0, 0, 0), true, false, 0.01, 0, "XHGT"},
      {axis("wght", 100, 400, 900, {}, true), true, false, 1.0, 400, "Weight"},
      {axis("wght", 100, 400, INF), true, false, 1.0, 400, "Weight"},
      {axis("wght", 100, 40, 109.99F), true, true, 0.01, 100, "Weight"},
  };
  for (const auto& c : cases) {
    const std::string tag(c.a.tag.data(), 4);
    EXPECT_EQ(has_slider(c.a, c.optical), c.slider) << tag;
    // With an infinite end only the slider and the label are checked; that row's step and reset
    // are not compared.
    if (std::isfinite(c.a.max)) {
      EXPECT_EQ(step_of(c.a), c.step) << tag;
      EXPECT_EQ(reset_of(c.a), c.reset) << tag;
    }
    EXPECT_EQ(label_of(c.a, words), c.label) << tag;
  }
}

// A stored value comes before the face's hint, and the hint before the default; the result is
// clamped, so 1200 gives 900. A stored value that isn't finite is ignored and not clamped: -INF
// gives the default 400, not 100. A later pair doesn't stand in for an ignored first one, so NaN
// followed by 200 gives 400 too.
TEST(AxisSliders, ValueOfTheFirstStoredPairElseTheStart) {
  const FontAxis wght = axis("wght", 100, 400, 900);
  const FontAxis ital = axis("ital", 0, 0, 1);
  const FontAxis odd = axis("wdth", 75, NaN, 125);
  using Hint = std::optional<FaceHint>;
  const struct {
    const char* name;
    AxisValues values;
    const FontAxis* a;
    Hint face;
    float expected;
  } cases[] = {
      {"nothing stored: the default", {}, &wght, {}, 400},
      {"stored", {{{'w', 'g', 'h', 't'}, 650}}, &wght, {}, 650},
      {"only the first pair counts", {{{'w', 'g', 'h', 't'}, 650}, {{'w', 'g', 'h', 't'}, 200}}, &wght, {}, 650},
      {"a NaN stored value is ignored", {{{'w', 'g', 'h', 't'}, NaN}, {{'w', 'g', 'h', 't'}, 200}}, &wght, {}, 400},
      {"above the range", {{{'w', 'g', 'h', 't'}, 1200}}, &wght, {}, 900},
      {"below the range", {{{'w', 'g', 'h', 't'}, -INF}}, &wght, {}, 400},
      {"the face's weight", {}, &wght, FaceHint{700, false}, 700},
      {"the face's weight, clamped", {}, &wght, FaceHint{1000, false}, 900},
      {"a stored value beats the face", {{{'w', 'g', 'h', 't'}, 300}}, &wght, FaceHint{700, false}, 300},
      {"an italic face starts at the top", {}, &ital, FaceHint{400, true}, 1},
      {"an upright face at the default", {}, &ital, FaceHint{400, false}, 0},
      {"no default: the least value", {}, &odd, {}, 75},
      {"other tags are not read", {{{'w', 'd', 't', 'h'}, 80}}, &wght, {}, 400},
  };
  for (const auto& c : cases) EXPECT_EQ(value_of(c.values, *c.a, c.face), c.expected) << c.name;
}

TEST(AxisSliders, AnEditReplacesTheFirstPairOrAppendsOne) {
  const FontAxis wght = axis("wght", 100, 400, 900);
  const AxisValues empty;
  EXPECT_EQ(with_value(empty, wght, 500), (AxisValues{{{'w', 'g', 'h', 't'}, 500}}));
  // Only the first "wght" pair may change, since that is the one value_of reads. 1500 is stored as
  // 900, the axis's maximum, and the second pair and the other tag keep their places and values.
  const AxisValues others{{{'X', 'X', 'X', 'X'}, 3}, {{'w', 'g', 'h', 't'}, 200}, {{'w', 'g', 'h', 't'}, 300}};
  EXPECT_EQ(with_value(others, wght, 1500),
            (AxisValues{{{'X', 'X', 'X', 'X'}, 3}, {{'w', 'g', 'h', 't'}, 900}, {{'w', 'g', 'h', 't'}, 300}}));
}

}  // namespace axes_sliders_test
}  // namespace sliders
}  // namespace tovrin_font_manager::axes
