// The measure of a glyph load: the hostile fonts past the budget (a composite chain, subroutines
// that call the next four times, thousands of tuples at a named instance) and measured without
// their work; crafted composites counted as FreeType expands them; CFF charstrings counted as
// fontTools' own decompiler runs them; and every face of Debian's fonts on this machine within it.

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MULTIPLE_MASTERS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tovrin_glyph_work/cost.hpp"
#include "tovrin_glyph_work/freetype.hpp"
#include "tovrin_test_support/font_fixtures.hpp"
#include "tovrin_test_support/test_support.hpp"

namespace glyph_work_test {
namespace {

namespace cost = tovrin_glyph_work::cost;
namespace fs = std::filesystem;

std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::error_code ec;
  std::string bytes(fs::file_size(path, ec), '\0');
  in.read(bytes.data(), std::streamsize(bytes.size()));
  return bytes;
}

// The hostile fonts of the toolkit's fixture script, written once for the run.
const fs::path& hostile() {
  static const fs::path dir = [] {
    const fs::path out = fs::temp_directory_path() / ("glyph-work-" + std::to_string(::getpid()));
    EXPECT_TRUE(tovrin_test_support::write_fixture_fonts(out, "--work"));
    return out;
  }();
  return dir;
}

struct Removed {
  ~Removed() {
    std::error_code ec;
    fs::remove_all(hostile(), ec);
  }
};

void put16(std::string& s, std::uint32_t v) {
  s += char(v >> 8);
  s += char(v);
}
void put32(std::string& s, std::uint32_t v) {
  put16(s, v >> 16);
  put16(s, v & 0xFFFF);
}

std::string sfnt(std::vector<std::pair<std::string, std::string>> tables) {
  std::string out;
  put32(out, 0x00010000);
  put16(out, std::uint32_t(tables.size()));
  out.append(6, '\0');
  std::uint32_t at = std::uint32_t(12 + 16 * tables.size());
  for (const auto& [tag, bytes] : tables) {
    out += tag;
    put32(out, 0);
    put32(out, at);
    put32(out, std::uint32_t(bytes.size()));
    at += std::uint32_t((bytes.size() + 3) / 4 * 4);
  }
  for (const auto& [tag, bytes] : tables) {
    out += bytes;
    out.append((4 - bytes.size() % 4) % 4, '\0');
  }
  return out;
}

// A TrueType face of the given glyphs: a list of components, or a simple glyph of `points` points.
struct GlyphSpec {
  std::vector<std::uint16_t> components;
  std::uint16_t points = 0;
};
std::vector<std::pair<std::string, std::string>> truetype_tables(const std::vector<GlyphSpec>& glyphs) {
  std::string glyf;
  std::string loca;
  for (const auto& g : glyphs) {
    put32(loca, std::uint32_t(glyf.size()));
    if (g.components.empty() && g.points == 0) continue;
    put16(glyf, g.components.empty() ? 1 : 0xFFFF);
    glyf.append(8, '\0');
    if (g.components.empty()) {
      put16(glyf, g.points - 1);
      put16(glyf, 0);                 // no instructions
      glyf.append(g.points, '\x01');  // on the curve, each coordinate a two-byte zero
      glyf.append(4 * std::size_t(g.points), '\0');
    } else {
      for (std::size_t i = 0; i < g.components.size(); ++i) {
        put16(glyf, i + 1 < g.components.size() ? 0x0020 : 0);
        put16(glyf, g.components[i]);
        glyf.append(2, '\0');
      }
    }
    glyf.append(glyf.size() % 2, '\0');
  }
  put32(loca, std::uint32_t(glyf.size()));
  std::string head(54, '\0');
  head[51] = 1;  // long offsets
  std::string maxp;
  put32(maxp, 0x00005000);
  put16(maxp, std::uint32_t(glyphs.size()));
  return {{"glyf", glyf}, {"head", head}, {"loca", loca}, {"maxp", maxp}};
}
std::string truetype(const std::vector<GlyphSpec>& glyphs) { return sfnt(truetype_tables(glyphs)); }

TEST(GlyphWork, CompositesAreCountedAsOftenAsTheyAreDrawnAndCyclesAreUnknown) {
  struct Case {
    const char* name;
    std::vector<GlyphSpec> glyphs;
    std::uint32_t glyph;
    std::uint64_t components;
    std::uint64_t points;
    bool known;
  };
  const Case cases[] = {
      {"simple", {{{}, 0}, {{}, 7}}, 1, 0, 7, true},
      {"a diamond: two of a glyph of two squares", {{{}, 0}, {{2, 2}, 0}, {{3, 3}, 0}, {{}, 4}}, 1, 6, 16, true},
      {"a component past the glyphs is refused", {{{}, 0}, {{9}, 0}}, 1, 1, 0, true},
      {"a cycle", {{{}, 0}, {{2}, 0}, {{1}, 0}}, 1, 2, 0, false},
      {"itself", {{{}, 0}, {{1, 1}, 0}}, 1, 2, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string bytes = truetype(c.glyphs);
    const auto source = cost::memory_source(bytes, 0);
    ASSERT_TRUE(source);
    cost::Measure m(*source);
    const auto got = m.glyph(c.glyph);
    EXPECT_EQ(got.known, c.known);
    if (!c.known) continue;
    EXPECT_EQ(got.components, c.components);
    EXPECT_EQ(got.points, c.points);
  }

  // A chain of 40 levels, each two copies of the next: 2^41 - 2 components, measured once a level.
  std::vector<GlyphSpec> chain{{{}, 0}};
  for (std::uint16_t g = 1; g <= 40; ++g) chain.push_back({{std::uint16_t(g + 1), std::uint16_t(g + 1)}, 0});
  chain.push_back({{}, 4});
  const std::string bytes = truetype(chain);
  const auto source = cost::memory_source(bytes, 0);
  cost::Measure m(*source, cost::Budget{UINT64_MAX, UINT64_MAX, UINT64_MAX, UINT64_MAX});
  const auto got = m.glyph(1);
  EXPECT_TRUE(got.known);
  EXPECT_EQ(got.components, (std::uint64_t{1} << 41) - 2);
  EXPECT_EQ(got.points, std::uint64_t{4} << 40);
  EXPECT_FALSE(cost::Measure(*source).face_within());
}

// The bytes of a table of a font of one face.
std::string_view table_of(std::string& font, std::string_view tag) {
  const auto be32 = [&](std::size_t at) {
    return (std::uint32_t(std::uint8_t(font[at])) << 24) | (std::uint32_t(std::uint8_t(font[at + 1])) << 16) |
           (std::uint32_t(std::uint8_t(font[at + 2])) << 8) | std::uint32_t(std::uint8_t(font[at + 3]));
  };
  const std::size_t tables = be32(4) >> 16;
  for (std::size_t i = 0; i < tables; ++i)
    if (std::string_view(font).substr(12 + 16 * i, 4) == tag)
      return std::string_view(font).substr(be32(12 + 16 * i + 8), be32(12 + 16 * i + 12));
  return {};
}

// Glyphs whose `loca` entries point at one composite record share its measure; one whose data
// ends inside the record fails as FreeType fails it, whichever of them is measured first.
TEST(GlyphWork, GlyphsOfOneRecordShareItsCostAndOneCutShortOfItFails) {
  // Glyph 2 is two copies of the square, glyph 1; glyphs 3 to 6 are rewritten below.
  std::string bytes = truetype({{{}, 0}, {{}, 4}, {{1, 1}, 0}, {{}, 0}, {{}, 0}, {{}, 0}, {{}, 0}});
  const std::string_view loca = table_of(bytes, "loca");
  ASSERT_EQ(loca.size(), 8U * 4);
  const auto entry = [&](std::size_t g) {
    const auto at = std::size_t(loca.data() - bytes.data()) + 4 * g;
    return std::pair{at, (std::uint32_t(std::uint8_t(bytes[at + 2])) << 8) | std::uint8_t(bytes[at + 3])};
  };
  const auto put = [&](std::size_t g, std::uint32_t v) {
    std::string e;
    put32(e, v);
    bytes.replace(entry(g).first, 4, e);
  };
  const std::uint32_t from = entry(2).second;
  const std::uint32_t to = entry(3).second;
  // Glyph 4 ends inside the record's second component, glyph 6 is the record; 3 and 5 end before
  // they start.
  put(4, from);
  put(5, to - 4);
  put(6, from);
  const auto source = cost::memory_source(bytes, 0);
  ASSERT_TRUE(source);
  for (const auto& order : {std::vector<std::uint32_t>{4, 6, 2, 3, 5}, std::vector<std::uint32_t>{6, 2, 5, 4, 3}}) {
    SCOPED_TRACE("glyph " + std::to_string(order[0]) + " first");
    cost::Measure m(*source);
    for (const std::uint32_t g : order) {
      const auto got = m.glyph(g);
      EXPECT_TRUE(got.known) << g;
      const bool whole = g == 2 || g == 6;
      EXPECT_EQ(got.components, whole ? 2U : 0U) << g;
      EXPECT_EQ(got.points, whole ? 8U : 0U) << g;
    }
  }
}

// Each hostile font as the scan, the store and the toolkit read it: from its bytes and through
// FreeType's own stream, past the budget where FreeType would spend seconds, within it elsewhere.
TEST(GlyphWork, HostileFontsArePastTheBudgetWhereFreeTypeWouldSpendSeconds) {
  Removed removed;
  struct Case {
    const char* file;
    std::uint32_t face;
    std::vector<float> coords;
    bool glyph_zero_within;
    bool face_within;
  };
  const Case cases[] = {
      {"composite-chain.ttf", 0, {}, false, false},
      {"cff-slow.ttc", 0, {}, false, false},
      {"cff-slow.ttc", 255, {}, false, false},
      {"many-tuples.ttf", 0, {}, true, true},  // at the default no variation is applied
      {"many-tuples.ttf", 0, {400}, true, true},
      {"many-tuples.ttf", 0, {900}, true, false},  // "Black": glyph 0 is empty, "A" is not
      {"many-tuples.ttf", 0, {650}, true, false},  // every tuple still applies on the way there
  };
  FT_Library lib = tovrin_glyph_work::freetype::thread_library();
  ASSERT_NE(lib, nullptr);
  EXPECT_EQ(tovrin_glyph_work::freetype::thread_library(), lib) << "one library a thread";
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " face " + std::to_string(c.face) + " at " +
                 (c.coords.empty() ? "default" : std::to_string(c.coords[0])));
    const std::string bytes = read(hostile() / c.file);
    ASSERT_FALSE(bytes.empty());
    const auto memory = cost::memory_source(bytes, c.face);
    ASSERT_TRUE(memory);
    FT_Face face = nullptr;
    ASSERT_EQ(FT_New_Memory_Face(lib, reinterpret_cast<const FT_Byte*>(bytes.data()), FT_Long(bytes.size()),
                                 FT_Long(c.face), &face),
              0);
    const auto streamed = tovrin_glyph_work::freetype::face_source(face);
    ASSERT_TRUE(streamed);
    FT_StreamRec stream{};
    stream.base = reinterpret_cast<unsigned char*>(const_cast<char*>(bytes.data()));
    stream.size = bytes.size();
    const auto unopened = tovrin_glyph_work::freetype::stream_source(&stream, c.face);
    ASSERT_TRUE(unopened);
    for (cost::Source* source : {memory.get(), streamed.get(), unopened.get()}) {
      cost::Measure m(*source);
      m.set_coordinates(c.coords);
      EXPECT_TRUE(m.has_outlines());
      EXPECT_EQ(m.glyph_within(0), c.glyph_zero_within);
      EXPECT_EQ(m.glyph_within(FT_Get_Char_Index(face, 'A')), c.face_within);
      EXPECT_EQ(m.face_within(), c.face_within);
    }
    FT_Done_Face(face);
  }
}

// The table a face's directory names for a tag is the one FreeType reads, whether the bytes are
// viewed or read through a stream before FreeType opens them: a record past the bytes is none, the
// first record left of a tag is the table, one of no bytes hides those after it, and an "hmtx" or
// "vmtx" one past the bytes is cut to them. A measure looking at another table than FreeType loads
// would let its loads through unmeasured.
TEST(GlyphWork, AFacesTablesAreTheOnesFreeTypeReads) {
  struct Record {
    const char* tag;
    std::uint32_t offset;  // into the data after the directory, unless FAR
    std::uint32_t length;
  };
  constexpr std::uint32_t FAR = 0x40000000;
  // FreeType opens a TrueType face of units per em and horizontal metrics.
  auto truetype_face = truetype_tables({{{}, 4}});
  truetype_face[1].second[19] = char(0xE8);
  truetype_face[1].second[18] = char(0x03);
  std::string hhea;
  put32(hhea, 0x00010000);
  hhea.resize(34, '\0');
  put16(hhea, 1);
  truetype_face.emplace_back("hhea", hhea);
  truetype_face.emplace_back("hmtx", std::string(4, '\0'));
  struct Case {
    const char* what;
    std::vector<Record> extra;
    const char* tag;
  };
  const Case cases[] = {
      {"a record past the bytes, then the table", {{"gvar", FAR, 16}, {"gvar", 0, 16}}, "gvar"},
      {"a record running past the bytes, then the table", {{"gvar", 0, FAR}, {"gvar", 4, 12}}, "gvar"},
      {"a record of no bytes, then the table", {{"gvar", 0, 0}, {"gvar", 0, 16}}, "gvar"},
      {"two records of a tag", {{"gvar", 0, 8}, {"gvar", 0, 16}}, "gvar"},
      {"a metrics record running past the bytes", {{"vmtx", 2, FAR}}, "vmtx"},
  };
  FT_Library lib = tovrin_glyph_work::freetype::thread_library();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string data;
    std::vector<Record> records;
    for (const auto& [tag, bytes] : truetype_face) {
      records.push_back({tag.c_str(), std::uint32_t(data.size()), std::uint32_t(bytes.size())});
      data += bytes;
      data.append((4 - data.size() % 4) % 4, '\0');
    }
    const auto extra_at = std::uint32_t(data.size());
    data.append(30, '\x11');  // what the extra records point into
    for (Record r : c.extra) {
      if (r.offset != FAR) r.offset += extra_at;
      records.push_back(r);
    }
    std::stable_sort(records.begin(), records.end(),
                     [](const Record& a, const Record& b) { return std::string_view(a.tag) < b.tag; });
    std::string bytes;
    put32(bytes, 0x00010000);
    put16(bytes, std::uint32_t(records.size()));
    bytes.append(6, '\0');
    const auto start = std::uint32_t(12 + 16 * records.size());
    for (const Record& r : records) {
      bytes += r.tag;
      put32(bytes, 0);
      put32(bytes, r.offset == FAR ? FAR : start + r.offset);
      put32(bytes, r.length);
    }
    bytes += data;
    FT_Face face = nullptr;
    ASSERT_EQ(FT_New_Memory_Face(lib, reinterpret_cast<const FT_Byte*>(bytes.data()), FT_Long(bytes.size()), 0, &face),
              0);
    const std::uint32_t tag = cost::tag(c.tag);
    FT_ULong length = 0;
    std::optional<std::uint64_t> freetype;
    if (FT_Load_Sfnt_Table(face, tag, 0, nullptr, &length) == 0) freetype = length;
    std::optional<std::string> first;
    if (freetype) {
      first.emplace(*freetype, '\0');
      FT_ULong got = length;
      ASSERT_EQ(FT_Load_Sfnt_Table(face, tag, 0, reinterpret_cast<FT_Byte*>(first->data()), &got), 0);
    }
    FT_Done_Face(face);
    FT_StreamRec stream{};
    stream.base = reinterpret_cast<unsigned char*>(bytes.data());
    stream.size = bytes.size();
    const auto memory = cost::memory_source(bytes, 0);
    const auto unopened = tovrin_glyph_work::freetype::stream_source(&stream, 0);
    ASSERT_TRUE(memory);
    ASSERT_TRUE(unopened);
    for (cost::Source* source : {memory.get(), unopened.get()}) {
      EXPECT_EQ(source->size(tag), freetype);
      if (first) {
        EXPECT_EQ(source->read(tag, 0, first->size()), std::optional<std::string_view>(*first));
      }
    }
  }
  // A WOFF file is read by FreeType only once converted: no table of it is taken as it lies.
  std::string woff = "wOFF";
  woff.append(40, '\0');
  EXPECT_FALSE(cost::memory_source(woff, 0));
}

// A source that lends nothing in place: each look at a table is a read, counted.
class Counted final : public cost::Source {
 public:
  explicit Counted(cost::Source& inner) : inner_(inner) {}
  std::optional<std::uint64_t> size(std::uint32_t tag) override { return inner_.size(tag); }
  std::optional<std::string_view> read(std::uint32_t tag, std::uint64_t offset, std::uint64_t length) override {
    ++reads;
    return inner_.read(tag, offset, length);
  }
  std::uint64_t reads = 0;

 private:
  cost::Source& inner_;
};

// A font of 8,191 glyphs whose even ones all point at one record of 4,096 components, made by the
// toolkit's font script: every glyph is within the budget, so the face is hinted, and walking it
// reads the record once, not once for each of the 4,096 glyphs that share it (16 million reads,
// a fifth of a second of the window's thread).
TEST(GlyphWork, ARecordSharedByManyGlyphsIsMeasuredOnceForTheWholeFace) {
  tovrin_test_support::TempDir dir;
  ASSERT_TRUE(tovrin_test_support::write_fixture_fonts(dir.path(), "--shared-record"));
  const std::string bytes = read(dir / "shared-record.ttf");
  const auto memory = cost::memory_source(bytes, 0);
  ASSERT_TRUE(memory);
  Counted counted(*memory);
  cost::Measure m(counted);
  ASSERT_EQ(m.glyph_count(), 8191U);
  const auto worst = m.face();
  EXPECT_TRUE(worst.within()) << worst.components << " components, known " << worst.known;
  EXPECT_EQ(worst.components, 4096U);
  EXPECT_LT(counted.reads, 65536U) << "a few reads a glyph and one a component of the record";
  for (const std::uint32_t g : {0U, 2U, 8190U}) EXPECT_EQ(m.glyph(g).components, 4096U) << g;
  EXPECT_EQ(m.glyph(1).components, 0U) << "odd glyphs end before they start: empty";
}

// A face of 4,096 accented CFF glyphs whose two parts are listed last in a charset of every glyph,
// made by the toolkit's font script, and the same glyphs with a charset of one range. The parts are
// found from one reading of the charset, counted in the steps: measuring every glyph reads no more
// than the steps it counts, where looking the parts up afresh for each glyph read the whole
// charset twice a glyph (33 million reads).
TEST(GlyphWork, AnAccentedGlyphsPartsAreFoundFromOneCountedReadingOfTheCharset) {
  tovrin_test_support::TempDir dir;
  ASSERT_TRUE(tovrin_test_support::write_fixture_fonts(dir.path(), "--accented-cff"));
  struct Case {
    const char* file;
    std::uint64_t entries;  // of the charset
  };
  for (const Case& c : {Case{"accented-cff.otf", 4095}, Case{"accented-cff-ranges.otf", 1}}) {
    SCOPED_TRACE(c.file);
    const std::string bytes = read(dir / c.file);
    const auto memory = cost::memory_source(bytes, 0);
    ASSERT_TRUE(memory);
    {
      cost::Measure m(*memory);
      ASSERT_EQ(m.glyph_count(), 4096U);
      // Its own five, then the parts' 13 and 10.
      const auto first = m.glyph(1);
      EXPECT_TRUE(first.known);
      EXPECT_EQ(first.operators, 28U);
      const std::uint64_t read_once = m.steps_taken();
      EXPECT_GE(read_once, 28U + c.entries) << "a step an entry of the charset";
      EXPECT_EQ(m.glyph(4093).operators, 28U);
      EXPECT_EQ(m.steps_taken() - read_once, 28U) << "the charset is read once for the face";
    }
    Counted counted(*memory);
    cost::Measure m(counted);
    const auto worst = m.face();
    EXPECT_TRUE(worst.within()) << worst.operators << " operators, known " << worst.known;
    EXPECT_EQ(worst.operators, 28U);
    EXPECT_LE(counted.reads, m.steps_taken()) << "every read is counted";
  }
}

// Operators that move many values count each value moved: a roll of 46 values, one by a count that
// cannot be told, and a CFF2 blend of 500 values in a store of no regions. "A" of the font script's
// roll font rolls 46 values 16,384 times in calls of five subroutines deep, within the budget when a
// roll was one step; now past it, as FreeType's work for it is. CFF holds 48 values, as FreeType
// does, and a 49th ends the glyph; CFF2 holds 513.
TEST(GlyphWork, ValuesMovedAreCountedAndTheStackHoldsWhatTheFormatAllows) {
  tovrin_test_support::TempDir dir;
  ASSERT_TRUE(tovrin_test_support::write_fixture_fonts(dir.path(), "--roll"));
  struct Case {
    const char* file;
    std::uint32_t glyph;
    const char* name;
    std::uint64_t operators;  // what is counted; 0 where the glyph is past the budget
    bool freetype_loads;
  };
  const Case cases[] = {
      {"roll.otf", 2, "one: 46 values, a roll of them, two operators", 46 + (3 + 46) + 2, true},
      {"roll.otf", 3, "two rolls", 46 + 2 * (3 + 46) + 2, true},
      {"roll.otf", 4, "a roll by a random count, which FreeType refuses", 45 + 1 + (2 + 45) + 2, false},
      {"roll.otf", 5, "a 49th value pushed", 49, false},
      {"roll.otf", 1, "16,384 rolls", 0, true},
      {"stack-cff2.otf", 1, "60 values pushed", 60 + 1, true},
      {"stack-cff2.otf", 2, "a blend of 500 values", 500 + 2 + 500 + 1, true},
  };
  FT_Library lib = tovrin_glyph_work::freetype::thread_library();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + ": " + c.name);
    const std::string bytes = read(dir / c.file);
    const auto source = cost::memory_source(bytes, 0);
    ASSERT_TRUE(source);
    cost::Measure m(*source);
    const auto got = m.glyph(c.glyph);
    EXPECT_TRUE(got.known);
    if (c.operators != 0) EXPECT_EQ(got.operators, c.operators);
    else EXPECT_GT(got.operators, cost::BUDGET.operators);
    FT_Face face = nullptr;
    ASSERT_EQ(FT_New_Memory_Face(lib, reinterpret_cast<const FT_Byte*>(bytes.data()), FT_Long(bytes.size()), 0, &face),
              0);
    EXPECT_EQ(FT_Load_Glyph(face, c.glyph, FT_LOAD_NO_SCALE) == 0, c.freetype_loads) << "as FreeType runs it";
    FT_Done_Face(face);
  }
  const std::string roll = read(dir / "roll.otf");
  const auto source = cost::memory_source(roll, 0);
  EXPECT_FALSE(cost::Measure(*source).face_within());
}

// CID-keyed faces whose 256 Font DICTs all name one Private DICT, made by the toolkit's font script.
// The DICT is read once for the face, its bytes counted as the face's steps. FreeType parses it again
// for each Font DICT as it opens the face (256 times 16 KiB took it 47 ms, 256 times 1 MiB 3 s): a
// face whose Private DICTs it would parse past what one DICT may hold cannot be measured, and is
// not to be opened, and a DICT longer than any needs to be is not read at all.
TEST(GlyphWork, APrivateDictThatManyFontDictsNameIsReadOnceAndCountedAsFreeTypeParsesIt) {
  tovrin_test_support::TempDir dir;
  ASSERT_TRUE(tovrin_test_support::write_fixture_fonts(dir.path(), "--shared-private"));
  struct Case {
    const char* file;
    std::uint64_t private_bytes;
    bool readable;
  };
  constexpr std::uint64_t FONT_DICTS = 256 * 11;
  constexpr std::uint64_t TOP_DICT = 64;
  const Case cases[] = {
      {"shared-private-tiny.otf", 64, true},
      {"shared-private-small.otf", 16384, false},
      {"shared-private.otf", 1U << 20, false},
  };
  FT_Library lib = tovrin_glyph_work::freetype::thread_library();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string bytes = read(dir / c.file);
    const auto memory = cost::memory_source(bytes, 0);
    ASSERT_TRUE(memory);
    cost::Measure m(*memory);
    EXPECT_TRUE(m.has_outlines());
    EXPECT_EQ(m.readable(), c.readable);
    EXPECT_EQ(m.face_within(), c.readable);
    if (c.private_bytes > 65536) {
      EXPECT_LT(m.steps_taken(), 65536U) << "the long DICT is not read";
    } else {
      EXPECT_LT(m.steps_taken(), 2 * c.private_bytes + FONT_DICTS + TOP_DICT)
          << "the Private DICT once, not once a Font DICT";
    }
    const auto a = m.glyph(1);
    EXPECT_EQ(a.known, c.readable);
    if (!c.readable) continue;
    EXPECT_GE(m.steps_taken(), c.private_bytes + FONT_DICTS) << "a step a byte of each DICT";
    EXPECT_EQ(a.operators, 13U);
    FT_Face face = nullptr;
    ASSERT_EQ(FT_New_Memory_Face(lib, reinterpret_cast<const FT_Byte*>(bytes.data()), FT_Long(bytes.size()), 0, &face),
              0);
    EXPECT_EQ(FT_Load_Glyph(face, FT_Get_Char_Index(face, 'A'), FT_LOAD_NO_SCALE), 0) << "FreeType draws it";
    FT_Done_Face(face);
  }
}

// A `cmap` whose `records` encoding records all name the one subtable given.
std::string cmap_of(std::uint32_t records, const std::string& subtable) {
  std::string out;
  put16(out, 0);
  put16(out, records);
  for (std::uint32_t r = 0; r < records; ++r) {
    put16(out, 3);
    put16(out, 10);
    put32(out, 4 + 8 * records);
  }
  return out + subtable;
}

// Format 12 of `groups` one-character groups.
std::string format12(std::uint32_t groups) {
  std::string out;
  put16(out, 12);
  put16(out, 0);
  put32(out, 16 + 12 * groups);
  put32(out, 0);
  put32(out, groups);
  for (std::uint32_t g = 0; g < groups; ++g) {
    put32(out, 0x20 + g);
    put32(out, 0x20 + g);
    put32(out, 1);
  }
  return out;
}

// Format 14 of `selectors` variation selectors that all name one default table of `ranges` ranges.
std::string format14(std::uint32_t selectors, std::uint32_t ranges) {
  const std::uint32_t defaults = 10 + 11 * selectors;
  std::string out;
  put16(out, 14);
  put32(out, defaults + 4 + 4 * ranges);
  put32(out, selectors);
  for (std::uint32_t s = 0; s < selectors; ++s) {
    out += char(0x0E);
    put16(out, 0x0100 + s);
    put32(out, defaults);
    put32(out, 0);
  }
  put32(out, ranges);
  for (std::uint32_t r = 0; r < ranges; ++r) put32(out, (2 * r) << 8);  // a character each, one apart
  return out;
}

// Faces whose open alone FreeType pays dearly, made by the toolkit's font script, as FreeType
// measured them: 256 Font DICTs naming one Private DICT of 65,535 subroutines, loaded again for each
// (200 ms, 257 MB); a CFF2 variation store whose 8,192 data offsets name one data of 65,535 region
// indices, read again for each (3 s, 2 GB); 65,535 `cmap` records naming one subtable of 65,536
// groups, validated again for each (5 s). None is to be opened, from its bytes or through FreeType's
// stream, and each is told from a few of its records; 256 Font DICTs naming 2,048 subroutines
// (8 MB) open and draw. Charmaps are counted alike whatever outlines a face has: FreeType copies
// its list of them again for each record where the allocator cannot grow it in place (4,096 records
// took 72 ms under the sanitizers), and walks a subtable of format 14 again for each of its
// selectors (1,000 selectors naming one table of 10,000 ranges cost it 9 ms; 20,000 naming one of
// 100,000, 2 s).
TEST(GlyphWork, AFaceWhoseOpenCostsFreeTypeDearlyIsNotToBeOpened) {
  tovrin_test_support::TempDir dir;
  ASSERT_TRUE(tovrin_test_support::write_fixture_fonts(dir.path(), "--costly-open"));
  struct Case {
    const char* file;
    bool opens;
  };
  const Case cases[] = {
      {"shared-subrs.otf", false},
      {"shared-regions.otf", false},
      {"many-encodings.ttf", false},
      {"shared-subrs-within.otf", true},
  };
  FT_Library lib = tovrin_glyph_work::freetype::thread_library();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string bytes = read(dir / c.file);
    EXPECT_EQ(cost::opens_within(bytes, 0), c.opens);
    FT_StreamRec stream{};
    stream.base = reinterpret_cast<unsigned char*>(const_cast<char*>(bytes.data()));
    stream.size = bytes.size();
    const auto unopened = tovrin_glyph_work::freetype::stream_source(&stream, 0);
    ASSERT_TRUE(unopened);
    cost::Measure m(*unopened);
    EXPECT_EQ(m.opens_within(), c.opens) << "through FreeType's stream";
    EXPECT_LT(m.steps_taken(), 4096U);
    if (!c.opens) continue;
    FT_Face face = nullptr;
    ASSERT_EQ(FT_New_Memory_Face(lib, reinterpret_cast<const FT_Byte*>(bytes.data()), FT_Long(bytes.size()), 0, &face),
              0);
    EXPECT_EQ(FT_Load_Glyph(face, FT_Get_Char_Index(face, 'A'), FT_LOAD_NO_SCALE), 0) << "FreeType draws it";
    FT_Done_Face(face);
  }

  struct Charmaps {
    const char* name;
    std::string cmap;
    bool opens;
  };
  const Charmaps charmaps[] = {
      {"65,535 records naming one subtable of 65,536 groups", cmap_of(65535, format12(65536)), false},
      {"four records naming it", cmap_of(4, format12(65536)), true},
      {"4,096 records of one group", cmap_of(4096, format12(1)), false},
      {"1,024 records of one group", cmap_of(1024, format12(1)), true},
      {"1,000 selectors naming one table of 10,000 ranges", cmap_of(1, format14(1000, 10000)), false},
      {"100 selectors naming it", cmap_of(1, format14(100, 10000)), true},
  };
  for (const auto& c : charmaps) {
    SCOPED_TRACE(c.name);
    auto tables = truetype_tables({{{}, 0}, {{}, 4}});
    tables.insert(tables.begin(), {"cmap", c.cmap});
    EXPECT_EQ(cost::opens_within(sfnt(tables), 0), c.opens);
    EXPECT_EQ(cost::opens_within(sfnt({{"cmap", c.cmap}}), 0), c.opens) << "in a face of no outlines";
  }
}

// A face of 32,769 table records of as many tags, two of them repeated: the first record of a tag
// is its table, as FreeType reads it. The directory is read once into an index (a benchmark shows it
// takes no time that grows with the square of the records).
TEST(GlyphWork, AFaceOfTensOfThousandsOfTableRecordsOpensOnTheFirstRecordOfEachTag) {
  auto tables = truetype_tables({{{}, 0}, {{2, 2}, 0}, {{}, 5}});
  const auto filler = [](std::uint32_t i) {
    return std::pair{std::string{'~', char(i >> 16), char(i >> 8), char(i)}, std::string(1, '~')};
  };
  std::vector<std::pair<std::string, std::string>> records;
  for (std::uint32_t i = 0; i < 16384; ++i) records.push_back(filler(i));
  records.insert(records.end(), tables.begin(), tables.end());
  std::string one_glyph;
  put32(one_glyph, 0x00005000);
  put16(one_glyph, 1);
  records.emplace_back("maxp", one_glyph);
  records.emplace_back("glyf", std::string(64, '\xff'));
  for (std::uint32_t i = 16384; records.size() < 32769; ++i) records.push_back(filler(i));
  const std::string bytes = sfnt(records);
  const auto source = cost::memory_source(bytes, 0);
  ASSERT_TRUE(source);
  EXPECT_EQ(source->size(cost::tag(std::string_view("~\0\x40\x01", 4))), 1U) << "a filler of the second half";
  EXPECT_FALSE(source->size(cost::tag(std::string_view("~\x01\0\0", 4))));
  cost::Measure m(*source);
  ASSERT_EQ(m.glyph_count(), 3U);
  const auto got = m.glyph(1);
  EXPECT_TRUE(got.known);
  EXPECT_EQ(got.components, 2U);
  EXPECT_EQ(got.points, 10U);
}

struct Faces {
  std::vector<std::pair<fs::path, std::uint32_t>> list;
};

// Every OpenType face of the machine's fonts, as FreeType opens them.
Faces machine_faces() {
  Faces out;
  FT_Library lib = tovrin_glyph_work::freetype::thread_library();
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator("/usr/share/fonts", ec); it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (ec || !it->is_regular_file()) continue;
    const auto ext = it->path().extension().string();
    if (ext != ".ttf" && ext != ".otf" && ext != ".ttc" && ext != ".otc") continue;
    FT_Face face = nullptr;
    if (FT_New_Face(lib, it->path().c_str(), -1, &face) != 0) continue;
    const auto faces = face->num_faces;
    FT_Done_Face(face);
    for (FT_Long i = 0; i < faces; ++i) out.list.emplace_back(it->path(), std::uint32_t(i));
  }
  return out;
}

// The budget is generous: no real font comes near it, at its default or at any named instance.
TEST(GlyphWork, EveryFaceOfTheMachinesFontsIsWithinTheBudget) {
  FT_Library lib = tovrin_glyph_work::freetype::thread_library();
  const auto faces = machine_faces();
  ASSERT_GT(faces.list.size(), 100U) << "Debian's font packages are installed";
  cost::Cost largest;
  std::map<std::string, std::string> worst;
  const auto note = [&](const char* what, std::uint64_t value, std::uint64_t& top, const std::string& where) {
    if (value > top || worst[what].empty()) worst[what] = where + " " + std::to_string(value);
    top = std::max(top, value);
  };
  // Faces of a collection share their outline tables: each is measured once.
  std::set<std::pair<fs::path, std::uint32_t>> seen;
  fs::path held;
  std::string bytes;
  for (const auto& [path, index] : faces.list) {
    if (path != held) bytes = read(held = path);
    const auto source = cost::memory_source(bytes, index);
    if (!source) continue;
    const auto outlines =
        std::max({source->size(cost::tag("glyf")), source->size(cost::tag("CFF ")), source->size(cost::tag("CFF2"))});
    const auto at = outlines ? source->read(cost::tag(source->size(cost::tag("glyf"))   ? "glyf"
                                                      : source->size(cost::tag("CFF ")) ? "CFF "
                                                                                        : "CFF2"),
                                            0, 0)
                             : std::nullopt;
    EXPECT_TRUE(cost::opens_within(bytes, index)) << path << "#" << index << " opens";
    if (at && !seen.emplace(path, std::uint32_t(at->data() - bytes.data())).second) continue;
    cost::Measure m(*source);
    std::vector<std::vector<float>> instances{{}};
    FT_Face face = nullptr;
    if (FT_New_Memory_Face(lib, reinterpret_cast<const FT_Byte*>(bytes.data()), FT_Long(bytes.size()), FT_Long(index),
                           &face) == 0) {
      FT_MM_Var* mm = nullptr;
      if (FT_HAS_MULTIPLE_MASTERS(face) && FT_Get_MM_Var(face, &mm) == 0) {
        for (FT_UInt i = 0; i < mm->num_namedstyles; ++i) {
          std::vector<float> coords;
          for (FT_UInt a = 0; a < mm->num_axis; ++a) coords.push_back(float(mm->namedstyle[i].coords[a]) / 65536.0F);
          instances.push_back(coords);
        }
        FT_Done_MM_Var(lib, mm);
      }
      FT_Done_Face(face);
    }
    for (const auto& coords : instances) {
      m.set_coordinates(coords);
      const std::string where =
          path.filename().string() + "#" + std::to_string(index) + (coords.empty() ? "" : " at instance");
      // Each glyph alone, as a load measures it; a face the auto-hinter reads is measured whole too.
      cost::Cost c;
      for (std::uint32_t g = 0; g < m.glyph_count(); ++g) c.widen(m.glyph(g));
      EXPECT_TRUE(c.within()) << where << ": " << c.components << " components, " << c.points << " points, " << c.deltas
                              << " deltas, " << c.operators << " operators";
      if (m.hints_from_other_glyphs()) {
        EXPECT_TRUE(m.face_within()) << where;
        // As the toolkit walks it, with nothing measured before: within the walk's own bound.
        cost::Measure walked(*source);
        walked.set_coordinates(coords);
        EXPECT_TRUE(walked.face_within()) << where << " walked whole";
      }
      note("components", c.components, largest.components, where);
      note("points", c.points, largest.points, where);
      note("deltas", c.deltas, largest.deltas, where);
      note("operators", c.operators, largest.operators, where);
    }
  }
  for (const auto& [what, at] : worst) std::printf("largest %s: %s\n", what.c_str(), at.c_str());
}

// The operands and operators a CFF glyph runs, subroutines followed and hint masks skipped, are
// those fontTools' decompiler runs, glyph by glyph.
TEST(GlyphWork, CharstringsRunAsFontToolsRunsThem) {
  struct Case {
    const char* path;
    std::uint32_t index;
    std::uint32_t first;
  };
  const Case cases[] = {
      {"/usr/share/fonts/opentype/cantarell/Cantarell-Regular.otf", 0, 0},
      {"/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", 2, 20000},
      {"/usr/share/fonts/opentype/urw-base35/NimbusRoman-Regular.otf", 0, 0},
  };
  const fs::path script = tovrin_test_support::test_path("test_dir") / "tests" / "charstring_counts.py";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    if (!fs::exists(c.path)) {
      ADD_FAILURE() << "the font is not installed";
      continue;
    }
    const fs::path out = fs::temp_directory_path() / ("glyph-work-counts-" + std::to_string(::getpid()));
    const std::string run = "'" + tovrin_test_support::test_path("python3").string() + "' '" + script.string() + "' '" +
                            c.path + "' " + std::to_string(c.index) + " " + std::to_string(c.first) + " 300 > '" +
                            out.string() + "'";
    ASSERT_EQ(std::system(run.c_str()), 0);
    std::istringstream lines(read(out));
    fs::remove(out);
    const std::string bytes = read(c.path);
    const auto source = cost::memory_source(bytes, c.index);
    ASSERT_TRUE(source);
    cost::Measure m(*source);
    std::size_t compared = 0;
    std::uint32_t gid = 0;
    std::uint64_t expected = 0;
    while (lines >> gid >> expected) {
      const auto got = m.glyph(gid);
      EXPECT_TRUE(got.known);
      EXPECT_EQ(got.operators, expected) << "glyph " << gid;
      ++compared;
    }
    EXPECT_GT(compared, 200U);
  }
}

}  // namespace
}  // namespace glyph_work_test
