/*
 * Builds fonts in memory with font_builder and checks the faces that scan::data_faces and
 * scan::file_faces list from them. A test changes fields of an fb::Font, turns it into bytes and
 * compares the names, lookup keys and style facts that come back. A font that is refused is simply
 * missing from the returned vector, so sizes are checked before elements are read. Later tests
 * write the same kind of bytes to a temporary folder and expect the file route to agree with the
 * memory route, also for oversized or damaged input.
 */
#include "font_builder.hpp"
#include "tovrin_font_catalog/scan.hpp"
#include "suitcase.hpp"

#include <gtest/gtest.h>
#include <tovrin_test_support/test_support.hpp>

#include <fstream>

namespace faces_test {

namespace scan = tovrin_font_catalog::scan;
namespace fb = font_builder;
using tovrin_test_support::TempDir;
using Strings = std::vector<std::string>;

namespace {

// The 16 limits how many fonts of a collection are read, so it does not matter for the single
// fonts passed here.
std::vector<scan::Face> faces_of(const fb::Font& f) {
  return scan::data_faces(f.bytes(), 16, std::nullopt, scan::Source::Memory);
}

// Uses EXPECT because the ASSERT macros need a function returning void. With no face it hands back
// an empty one, so the caller's checks fail instead of reading the front of an empty vector.
scan::Face only_face(const fb::Font& f) {
  auto faces = faces_of(f);
  EXPECT_EQ(faces.size(), 1u);
  return faces.empty() ? scan::Face{} : faces.front();
}

}  // namespace

TEST(FontFaces, FamilyAndStyleSources) {
  fb::Font none;
  // Name ID 2 is only a style; without a family name there is no face.
  none.names = {{2, "Bold"}};
  EXPECT_TRUE(faces_of(none).empty());

  fb::Font legacy_only;
  legacy_only.names = {{1, "Acme"}};
  auto face = only_face(legacy_only);
  EXPECT_EQ(face.info.family, "Acme");
  // The style falls back to Regular when the font has no style name, but the fallback makes no
  // legacy pair: that needs a real name ID 2.
  EXPECT_EQ(face.info.style, "Regular");
  EXPECT_EQ(face.keys.style_keys, Strings{"regular"});
  EXPECT_FALSE(face.info.legacy_family);
  EXPECT_TRUE(face.keys.legacy_pairs.empty());
}

TEST(FontFaces, TypographicFamilyWithLegacyNames) {
  fb::Font f;
  // IDs 1 and 2 are the legacy family and style, 16 and 17 the typographic ones that take
  // precedence, 4 the full name and 6 the PostScript name. Records without a language are US
  // English; 0x0407 is German.
  f.names = {{1, "Acme Sans Light"}, {2, "Regular"}, {16, "Acme Sans"}, {17, "Light"}, {4, "Acme Sans Light"},
             {6, "AcmeSans-Light"}, {16, "Akme Sans", 0x0407}, {1, "Akme Sans Leicht", 0x0407}};
  auto face = only_face(f);
  EXPECT_EQ(face.info.family, "Acme Sans");
  EXPECT_EQ(face.info.style, "Light");
  EXPECT_EQ(face.info.legacy_family, "Acme Sans Light");
  EXPECT_EQ(face.info.legacy_style, "Regular");
  EXPECT_EQ(face.keys.legacy_pairs, (std::vector<std::pair<std::string, std::string>>{{"acmesanslight", "regular"}}));
  // Keys are lower case without spaces or hyphens, so "Acme Sans Light" and "AcmeSans-Light" both
  // become acmesanslight. Family keys gather the spellings of all typographic languages.
  EXPECT_EQ(face.keys.family_keys, (Strings{"acmesans", "akmesans"}));
  EXPECT_EQ(face.keys.style_keys, (Strings{"light"}));
  // Legacy names in languages the typographic names cover are not taken.
  ASSERT_EQ(face.info.localized_names.size(), 1u);
  EXPECT_EQ(face.info.localized_names[0].value, "Akme Sans");
  EXPECT_EQ(face.info.localized_names[0].language, "de-DE");
  EXPECT_EQ(face.keys.full_name_keys, Strings{"acmesanslight"});
  EXPECT_EQ(face.keys.postscript_keys, Strings{"acmesanslight"});
}

TEST(FontFaces, LegacyNamesOfLanguagesTheTypographicNamesLack) {
  fb::Font f;
  // Japanese (0x0411) has no ID 16 here, so its ID 1 is taken as the localized name. In the test
  // above German has one, and its ID 1 is dropped.
  f.names = {{16, "Acme"}, {1, "Acme"}, {1, "Acme JA", 0x0411}, {2, "Regular"}, {2, "標準", 0x0411}};
  auto face = only_face(f);
  EXPECT_FALSE(face.info.legacy_family);  // name ID 1 equals the family
  ASSERT_EQ(face.info.localized_names.size(), 1u);
  EXPECT_EQ(face.info.localized_names[0].value, "Acme JA");
  EXPECT_EQ(face.info.localized_names[0].language, "ja-JP");
  // Legacy pairs are still filled, per language.
  EXPECT_EQ(face.keys.legacy_pairs,
            (std::vector<std::pair<std::string, std::string>>{{"acme", "regular"}, {"acmeja", "標準"}}));
  // Without names17 the subfamily strings become style keys.
  EXPECT_EQ(face.keys.style_keys, (Strings{"regular", "標準"}));
}

TEST(FontFaces, Os2Facts) {
  // The first three values go into the OS/2 table and the style into the names; the rest is what
  // the face must report.
  struct Case {
    std::uint16_t weight_class, width_class, selection;
    const char* style;
    float weight, width;
    bool italic;
  };
  // A weight class of 7 is read as 700. Classes 0 and 1001 are not usable, so the style word
  // decides: Bold gives 700, Light 300. Width works alike: class 0 with "Condensed" gives 75,
  // class 10 with no width word gives 100, and class 9 gives 200. Italic follows from selection
  // bit 0 (italic) or bit 9 (oblique), or from the word Italic when neither is set.
  const Case cases[] = {
      {7, 5, 0x40, "Regular", 700, 100, false},    {0, 5, 0x40, "Bold", 700, 100, false},
      {1001, 5, 0x40, "Light", 300, 100, false},  {400, 0, 0x40, "Condensed", 400, 75, false},
      {400, 10, 0x40, "Regular", 400, 100, false}, {400, 9, 0x40, "Regular", 400, 200, false},
      {400, 5, 0x200, "Regular", 400, 100, true},  {400, 5, 0x01, "Regular", 400, 100, true},
      {400, 5, 0x40, "Italic", 400, 100, true},
  };
  for (const auto& c : cases) {
    auto f = fb::simple("Acme", c.style);
    f.os2->weight_class = c.weight_class;
    f.os2->width_class = c.width_class;
    f.os2->selection = c.selection;
    auto face = only_face(f);
    EXPECT_EQ(face.info.weight, c.weight) << c.weight_class;
    EXPECT_EQ(face.info.width, c.width) << c.width_class;
    EXPECT_EQ(face.info.italic, c.italic) << c.selection;
    // The stored class is reported unchanged beside the derived weight, so 7 stays 7 while the
    // weight is 700.
    EXPECT_EQ(face.info.weight_class, c.weight_class);
  }
  auto f = fb::simple("Acme");
  f.os2->fs_type = 8;
  f.os2->family_class = 0x0801;
  f.os2->panose[0] = 2;
  f.os2->panose[9] = 4;
  // The two words join into one 64-bit value with the first in the low half: 0x80000000 shifted up
  // 32 bits, plus 0x20000001, gives 0x8000000020000001.
  f.os2->code_pages1 = 0x20000001;
  f.os2->code_pages2 = 0x80000000;
  auto face = only_face(f);
  EXPECT_EQ(face.info.fs_type, 8);
  EXPECT_EQ(face.info.family_class, 0x0801);
  EXPECT_EQ(face.info.panose[0], 2);
  EXPECT_EQ(face.info.panose[9], 4);
  EXPECT_EQ(face.info.code_pages, 0x8000000020000001ULL);

  f.os2->version = 0;  // 78 bytes, no code page ranges
  EXPECT_EQ(only_face(f).info.code_pages, 0u);
  // The licence bits lie within the first 78 bytes, so the short table still supplies them.
  EXPECT_EQ(only_face(f).info.fs_type, 8);

  auto bare = fb::simple("Acme", "Bold Condensed");
  // Without an OS/2 table the weight and width come from the style words, and the weight class is
  // absent rather than 0.
  bare.os2.reset();
  face = only_face(bare);
  EXPECT_EQ(face.info.weight, 700);
  EXPECT_EQ(face.info.width, 75);
  EXPECT_FALSE(face.info.weight_class);
  EXPECT_EQ(face.info.code_pages, 0u);
}

TEST(FontFaces, OutlinesMonospaceAndSkippedFaces) {
  const std::pair<const char*, scan::OutlineKind> kinds[] = {{"glyf", scan::OutlineKind::Glyf},
                                                             {"CFF ", scan::OutlineKind::Cff},
                                                             {"CFF2", scan::OutlineKind::Cff2},
                                                             {"CBDT", scan::OutlineKind::ColorBitmaps},
                                                             {"sbix", scan::OutlineKind::ColorBitmaps}};
  for (auto [tag, kind] : kinds) {
    auto f = fb::simple("Acme");
    f.outline = tag;
    EXPECT_EQ(only_face(f).info.outlines, kind) << tag;
  }
  auto f = fb::simple("Acme");
  // With no outline set the builder leaves out head, maxp and the other tables of its skeleton
  // too.
  f.outline.reset();
  EXPECT_TRUE(faces_of(f).empty());
  // FreeType draws nothing of composites alone, without the outlines they are made of.
  f.outline = "VARC";
  EXPECT_TRUE(faces_of(f).empty());

  auto mono = fb::simple("Acme Mono");
  mono.fixed_pitch = true;
  EXPECT_TRUE(only_face(mono).info.monospace);
  // False still writes a post table, with its fixed pitch field 0; an unset value would write no
  // post table at all.
  mono.fixed_pitch = false;
  EXPECT_FALSE(only_face(mono).info.monospace);
}

namespace {

// Seven instances that must shrink to three faces beside the default. 256 and 259 sit at the
// default position: 400.0004 is only 26 steps of 1/65536 away from 400. 258 repeats Bold in lower
// case at the same coordinates, and 999 has no name record. No instance uses name 261.
fb::Font variable_font() {
  fb::Font f;
  f.names = {{1, "Acme Var"}, {2, "Regular"}, {6, "AcmeVar-Regular"}, {256, "Regular"}, {257, "Bold"},
             {258, "bold"}, {259, "Book"},   {260, "Black Condensed"}, {261, "Broken"}, {262, "Custom PS"},
             {263, "Slanted"}};
  f.axes = {{"wght", 100, 400, 900}, {"wdth", 50, 100, 100}, {"slnt", -10, 0, 0}};
  // Gives each instance record a PostScript name ID; those without one get 0xFFFF, meaning none,
  // so only "Black Condensed" names its own.
  f.with_ps_ids = true;
  f.instances = {{256, {400, 100, 0}},  {257, {700, 100, 0}},         {258, {700, 100, 0}},
                 {259, {400.0004, 100, 0}}, {260, {900, 75, 0}, 262}, {999, {300, 100, 0}},
                 {263, {400, 100, -10}}};
  return f;
}

}  // namespace

TEST(FontFaces, NamedInstances) {
  auto faces = faces_of(variable_font());
  ASSERT_EQ(faces.size(), 4u);  // default, Bold, Black Condensed, Slanted
  const auto& def = faces[0];
  EXPECT_TRUE(def.info.variable);
  EXPECT_TRUE(def.info.coords.empty());
  // Book sits at the default coordinates: a second name of the default face.
  EXPECT_EQ(def.keys.style_keys, (Strings{"book", "regular"}));
  // The second key comes from the font's own name, the first from a built one: AcmeVar-Book.
  EXPECT_EQ(def.keys.postscript_keys, (Strings{"acmevarbook", "acmevarregular"}));

  const auto& bold = faces[1];
  EXPECT_EQ(bold.info.style, "Bold");
  EXPECT_EQ(bold.info.postscript_name, "AcmeVar-Bold");
  EXPECT_EQ(bold.info.weight, 700);
  EXPECT_EQ(bold.info.width, 100);
  EXPECT_FALSE(bold.info.full_name);
  EXPECT_TRUE(bold.info.variable);
  // All axes are listed, also those the instance leaves at their default.
  ASSERT_EQ(bold.info.coords.size(), 3u);
  EXPECT_EQ(std::string(bold.info.coords[0].first.data(), 4), "wght");
  EXPECT_EQ(bold.info.coords[0].second, 700);
  EXPECT_EQ(bold.keys.family_keys, def.keys.family_keys);
  EXPECT_TRUE(bold.keys.full_name_keys.empty());

  const auto& black = faces[2];
  EXPECT_EQ(black.info.weight, 900);
  EXPECT_EQ(black.info.width, 75);
  EXPECT_EQ(black.info.postscript_name, "Custom PS");
  // The built name stays findable beside the one the font gives for this instance.
  EXPECT_EQ(black.keys.postscript_keys, (Strings{"acmevarblackcondensed", "customps"}));

  EXPECT_TRUE(faces[3].info.italic);  // slnt -10
}

TEST(FontFaces, InstanceWithoutWeightAxisTakesWordsAndPrefixFromNameId25) {
  fb::Font f;
  // Name ID 25 replaces the family as the PostScript prefix: AcmeV, not AcmeVar. The only axis is
  // optical size, so weight 900 and width 75 must come from the words Black and Condensed.
  f.names = {{1, "Acme Var"}, {25, "AcmeV"}, {256, "Black Condensed"}};
  f.axes = {{"opsz", 8, 12, 72}};
  f.instances = {{256, {72}}};
  auto faces = faces_of(f);
  ASSERT_EQ(faces.size(), 2u);
  EXPECT_EQ(faces[1].info.weight, 900);
  EXPECT_EQ(faces[1].info.width, 75);
  EXPECT_EQ(faces[1].info.postscript_name, "AcmeV-BlackCondensed");
}

TEST(FontFaces, TooManyAxesKeepsOnlyTheDefaultFace) {
  fb::Font f;
  f.names = {{1, "Acme"}, {256, "Bold"}};
  // The tags run from a100 to a164. The instance at 1.0 on each axis is away from the default 0,
  // so it would be a face of its own if instances were read.
  for (int i = 0; i < 65; ++i) f.axes.push_back({"a" + std::to_string(100 + i).substr(0, 3), 0, 0, 1});
  f.instances = {{256, std::vector<double>(65, 1.0)}};
  auto faces = faces_of(f);
  ASSERT_EQ(faces.size(), 1u);
  EXPECT_TRUE(faces[0].info.variable);
}

TEST(DataFaces, CollectionsAndLimits) {
  auto coll = fb::collection({fb::simple("One"), fb::simple("Two"), fb::simple("Three")});
  // The limit of 2 ends the reading before "Three".
  auto faces = scan::data_faces(coll, 2, std::nullopt, scan::Source::Memory);
  ASSERT_EQ(faces.size(), 2u);
  EXPECT_EQ(faces[1].info.family, "Two");
  EXPECT_EQ(faces[1].info.index, 1u);
  EXPECT_EQ(faces[1].info.source, scan::Source::Memory);
  EXPECT_FALSE(faces[1].info.path);
  // A claimed face count whose offset table does not fit gives nothing.
  std::string lying = coll;
  // Byte 9 belongs to the big-endian count in bytes 8 to 11, so 3 becomes 0x00010003, or 65,539
  // faces. Their offsets alone would take 262,156 bytes.
  lying[9] = char(1);
  EXPECT_TRUE(scan::data_faces(lying, 512, std::nullopt, scan::Source::Memory).empty());
  EXPECT_TRUE(scan::data_faces("OTTO", 1, std::nullopt, scan::Source::Memory).empty());
  EXPECT_TRUE(scan::data_faces(std::string(64, 'x'), 1, std::nullopt, scan::Source::Memory).empty());
}

// Naming tables whose records share their texts: small files that name far more text than they hold.
TEST(HostileNames, LongOrManyNamesRefuseTheFontLikeADamagedOne) {
  // Gives n letters as 2n bytes of UTF-16. The length limit counts decoded bytes, so 1,024 letters
  // pass although they take 2,048 bytes in the table. 32,767 letters make 65,534 bytes, the
  // longest even length a 16-bit field holds.
  const auto a = [](std::size_t n) { return fb::utf16be(std::string(n, 'A')); };
  struct Case {
    const char* what;
    std::vector<fb::NameGroup> names;
    bool read;
  };
  // The last case breaks no single limit: 3 times 512 names of 1,000 bytes make 1,536,000 bytes,
  // more than the 1 MiB a file may use.
  const Case cases[] = {
      {"a family name at the length limit", {{1, 1, a(1'024)}}, true},
      {"a family name one byte past it", {{1, 1, a(1'025)}}, false},
      // Only the English-or-first record is decoded, and 512 of the rest for the other spellings.
      {"5,000 records of one family name", {{1, 5'000, a(1'000)}}, true},
      {"5,000 records of one name of 64 KiB", {{1, 5'000, a(32'767)}}, false},
      {"a full name of 64 KiB beside a good family", {{1, 1, a(4)}, {4, 1, a(32'767)}}, false},
      {"three names of 512 records of 1,000 bytes", {{1, 512, a(1'000)}, {4, 512, a(1'000)}, {6, 512, a(1'000)}}, false},
  };
  for (const auto& c : cases) {
    fb::Font f;
    // The names field stays empty, so this is the font's only name table.
    f.extra = {{"name", fb::shared_names(c.names)}};
    EXPECT_EQ(faces_of(f).size(), c.read ? 1u : 0u) << c.what;
  }
  EXPECT_TRUE(faces_of(fb::hostile::crowded_family()).empty());
}

TEST(HostileNames, InstancesNamingOneCrowdedIdReadItOnce) {
  auto faces = faces_of(fb::hostile::crowded_instances());
  // Every instance has the same name: one instance face beside the default one.
  ASSERT_EQ(faces.size(), 2u);
  EXPECT_EQ(faces[0].info.family, "Crowded Instances");
  EXPECT_EQ(faces[1].info.style, std::string(1'000, 'B'));
  // The instances lie at weights 100 to 611, but sharing a name makes them one; the first is kept.
  EXPECT_EQ(faces[1].info.coords[0].second, 100);
}

TEST(HostileNames, FacesOfOneFileShareOneBudget) {
  // Each face keeps some 390 KB of names: two fit in a file's 1 MiB, the rest are refused.
  const auto coll = fb::hostile::crowded_collection();
  // The collection holds 256 fonts and the limit is 512, so it is the name budget that stops the
  // list at two.
  auto faces = scan::data_faces(coll, 512, std::nullopt, scan::Source::Memory);
  ASSERT_EQ(faces.size(), 2u);
  EXPECT_EQ(faces[1].info.index, 1u);
  EXPECT_EQ(faces[1].info.localized_names.size(), 127u);  // the 128 kept spellings hold the family's own
  TempDir dir;
  // Reading from disk must keep to the same budget as reading from memory.
  EXPECT_EQ(scan::file_faces(dir.write("crowded.ttc", coll), scan::Source::System).size(), 2u);
  // A file's own budget: the next file reads again.
  EXPECT_EQ(scan::data_faces(coll, 1, std::nullopt, scan::Source::Memory).size(), 1u);
}

TEST(FileFaces, ReadsFilesThroughAMinimalFont) {
  TempDir dir;
  auto f = variable_font();
  f.fixed_pitch = true;
  // Differs from the weight axis default of 400, so both routes must settle the conflict alike.
  f.os2->weight_class = 300;
  auto path = dir.write("Acme.ttf", f.bytes());
  auto from_file = scan::file_faces(path, scan::Source::Store);
  // Passes the path along with the bytes, as the reference that the file route is compared with.
  auto from_data = scan::data_faces(f.bytes(), 1, path, scan::Source::Store);
  // Must be an ASSERT, since the loop uses one index for both vectors.
  ASSERT_EQ(from_file.size(), from_data.size());
  for (std::size_t i = 0; i < from_file.size(); ++i) {
    EXPECT_EQ(from_file[i].info.style, from_data[i].info.style);
    EXPECT_EQ(from_file[i].info.weight, from_data[i].info.weight);
    EXPECT_EQ(from_file[i].keys.postscript_keys, from_data[i].keys.postscript_keys);
    EXPECT_EQ(from_file[i].info.file_len, f.bytes().size());
    EXPECT_EQ(from_file[i].info.path, path);
    EXPECT_EQ(from_file[i].info.source, scan::Source::Store);
  }
  // Monospace survives the minimal font.
  EXPECT_TRUE(from_file[0].info.monospace);
  EXPECT_TRUE(scan::file_faces(dir / "missing.ttf", scan::Source::System).empty());
}

TEST(FileFaces, SignatureDecidesAndCollectionsAreBounded) {
  TempDir dir;
  auto coll = fb::collection({fb::simple("One"), fb::simple("Two")});
  // The name suggests a single font; the ttcf signature makes it a collection.
  auto faces = scan::file_faces(dir.write("looks-single.ttf", coll), scan::Source::System);
  ASSERT_EQ(faces.size(), 2u);
  EXPECT_EQ(faces[1].info.index, 1u);

  // 10,000 claimed faces in 1,000 bytes: at most (1000 - 12) / 4 offsets are tried, and no crash;
  // FreeType opens none of them, as the offsets run past the file.
  std::string big = "ttcf";
  fb::put32(big, 0x00010000);
  fb::put32(big, 10'000);
  // Table offsets are counted from 1000, where this font is appended. The 12-byte header and 247
  // offsets of 4 bytes fill exactly the 1,000 bytes before it.
  auto one = fb::simple("Claimed").bytes(std::uint32_t(1000));
  for (int i = 0; i < 247; ++i) fb::put32(big, 1000);
  big.resize(1000, '\0');
  big += one;  // the font lies past byte 1000, where the first 247 offsets point
  EXPECT_TRUE(scan::file_faces(dir.write("many.ttc", big), scan::Source::System).empty());

  // Damaged table records: a name table length beyond 1 MiB skips the face.
  auto bytes = fb::simple("Huge").bytes();
  // Walks the first four 16-byte table records after the 12-byte header; the builder writes name
  // first. The length starts 12 bytes into a record, so 0x10 in its top byte claims at least
  // 268,435,456 bytes.
  for (std::size_t r = 12; r < 12 + 16 * 4; r += 16)
    if (bytes.compare(r, 4, "name") == 0) bytes[r + 12] = char(0x10);
  EXPECT_TRUE(scan::file_faces(dir.write("huge.ttf", bytes), scan::Source::System).empty());
}

// Tables that look right but hold nothing FreeType opens a face from, or no glyph it loads: such a
// face is not listed, from a file, from bytes or as a font of a collection, while its neighbours are.
TEST(FileFaces, OnlyFacesThatOpenAreListed) {
  fb::Font no_strike = fb::simple("No Strike");
  no_strike.outline = "CBDT";
  std::string empty_cblc;
  fb::put32(empty_cblc, 0x00030000);
  fb::put32(empty_cblc, 0);
  // An extra table replaces the skeleton's table of the same tag, so this CBLC, with a strike
  // count of 0, is the only one. The empty head below works the same way.
  no_strike.extra = {{"CBLC", empty_cblc}};
  fb::Font no_head = fb::simple("No Head");
  no_head.extra = {{"head", ""}};
  const std::pair<const char*, std::string> cases[] = {
      {"a name table and a few bytes of CBDT", fb::font_of({{"name", fb::simple("Tiny").name_table()},
                                                            {"CBDT", std::string(8, '\0')}})},
      {"a colour face whose CBLC lists no strike", no_strike.bytes()},
      {"an outline face without a head table", no_head.bytes()},
  };
  TempDir dir;
  for (const auto& [what, bytes] : cases) {
    SCOPED_TRACE(what);
    EXPECT_TRUE(scan::data_faces(bytes, 1, std::nullopt, scan::Source::Memory).empty());
    EXPECT_TRUE(scan::file_faces(dir.write("hostile.ttf", bytes), scan::Source::Store).empty());
  }
  const std::string both = fb::collection({no_head, fb::simple("Good"), no_strike});
  for (const auto& faces : {scan::data_faces(both, 3, std::nullopt, scan::Source::Memory),
                            scan::file_faces(dir.write("both.ttc", both), scan::Source::Store)}) {
    ASSERT_EQ(faces.size(), 1u);
    EXPECT_EQ(faces[0].info.family, "Good");
    // The index is the place in the collection, so it stays 1 although the font before it is not
    // listed.
    EXPECT_EQ(faces[0].info.index, 1u);
  }
}

TEST(FileFaces, SuitcaseFontsInForkOrder) {
  TempDir dir;
  // The third resource is itself a collection, and only its first font is expected.
  auto fork = fb::resource_fork({fb::simple("First").bytes(), fb::simple("Second").bytes(),
                                 fb::collection({fb::simple("Third"), fb::simple("Fourth")})});
  auto path = dir.write("Suitcase", "");
  // The data fork is empty; the fonts lie in the companion file whose name starts with "._".
  dir.write("._Suitcase", fb::apple_double(fork));
  auto faces = scan::file_faces(path, scan::Source::System);
  ASSERT_EQ(faces.size(), 3u);  // one face per suitcase font
  const char* families[] = {"First", "Second", "Third"};
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(faces[k].info.family, families[k]);
    EXPECT_EQ(faces[k].info.index, k);
    // The length is that of the fork, neither the 0 bytes of the file itself nor the companion,
    // which is 38 header bytes longer.
    EXPECT_EQ(faces[k].info.file_len, fork.size());
    EXPECT_EQ(faces[k].info.path, path);
  }
  // With data in the data fork it is an ordinary (here unreadable) file.
  auto full = dir.write("Suitcase", "0123456789");
  EXPECT_TRUE(scan::file_faces(full, scan::Source::System).empty());
}

}  // namespace faces_test
