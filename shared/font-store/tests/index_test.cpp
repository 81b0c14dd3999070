/*
 * Runs GoogleTest cases over the font index, first with small hand-built or fixture data, then
 * with the index built into the program. The hand-built cases go through assembling, merging,
 * parsing and querying, so an expected order or position can be worked out from the inputs beside
 * it. The built-in cases take their index from one shared accessor and compare it with outside
 * witnesses: FreeType, the font catalog's reading of installed Noto faces, and a Python and gzip
 * check run through the shell. Those need the Noto fonts, python3 and gzip on the machine. A last
 * case holds the quick case-insensitive comparison to the full lower-casing.
 */
#include "fixtures.hpp"
#include "tovrin_font_store/index.hpp"
#include "source.hpp"
#include "tovrin_font_store/samples.hpp"
#include "tovrin_font_store/verify.hpp"
#include "tovrin_test_support/test_support.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>
#include <tovrin_font_catalog/scan.hpp>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>

namespace index_test {

using namespace tovrin_font_store::index;
using Doc = nlohmann::ordered_json;

// Builds a minimal source whose families carry the same key as the source, the link that queries
// later follow from a family back to its source. The URL stays unset, so a test that needs one
// sets it afterwards.
SourcePart part(const std::string& key, std::vector<std::string> family_names, std::vector<Language> langs = {}) {
  SourcePart p;
  p.source.key = key;
  p.source.name = key + " name";
  p.languages = std::move(langs);
  for (auto& n : family_names) {
    Family f;
    f.family = n;
    f.source = key;
    p.families.push_back(std::move(f));
  }
  return p;
}

// Writes each family as "family@source" in index order, so one comparison checks sorting, spelling
// and which source won.
std::vector<std::string> names(const Index& i) {
  std::vector<std::string> out;
  for (const auto& f : i.families) out.push_back(f.family + "@" + f.source);
  return out;
}

TEST(IndexAssembly, OrdersFamiliesAndMergesTablesFirstWins) {
  auto first = part("one", {"beta", "alpha"}, {{"en", "English"}, {"fr", "French"}});
  // These numbers are positions in this part's own language list (0 is en, 1 is fr), and
  // assembling has to translate them to positions in the merged list.
  first.families[1].languages = {1, 7, 0};  // 7 is past the list: dropped
  first.scripts = {{"Latn", "Latin"}};
  first.samples = {{"Latn", {"first", "", ""}}};
  auto second = part("two", {"Alpha"}, {{"de", "German"}, {"en", "Anglais"}});
  second.families[0].languages = {0};
  second.scripts = {{"Latn", "Latin (second)"}, {"Arab", "Arabic"}};
  second.samples = {{"Latn", {"second", "", ""}}, {"Arab", {"arab", "", ""}}};
  // Reuses the key "one", so the whole part is refused: gamma must not appear among the names, and
  // the clash is reported under this part's URL.
  auto again = part("one", {"gamma"});
  again.source.url = "https://x.example/i.json";

  auto index = Index::assemble({first, second, again}, {{"s", "n", "given"}});
  // Sorting ignores case, so "alpha" and "Alpha" tie and stay in source order, ahead of "beta".
  EXPECT_EQ(names(index), (std::vector<std::string>{"alpha@one", "Alpha@two", "beta@one"}));
  ASSERT_EQ(index.problems.size(), 2u);
  EXPECT_EQ(index.problems[0].message, "given");
  // Problems passed in come first, and those found while assembling follow.
  EXPECT_EQ(index.problems[1], (SourceProblem{"https://x.example/i.json", "one name", "another source already has the ID one"}));
  ASSERT_EQ(index.languages.size(), 3u);
  // The merged list runs de, en, fr, which is by ID: by name, German would come last. The second
  // source's "Anglais" loses to the earlier "English".
  EXPECT_EQ(index.languages[0].id, "de");
  EXPECT_EQ(index.languages[1].name, "English");
  // Local {1, 7, 0} meant fr, (nothing), en. In the merged list fr is 2 and en is 1, and the
  // family's own order is kept, giving {2, 1}.
  EXPECT_EQ(index.families[0].languages, (std::vector<std::uint64_t>{2, 1}));  // fr, en
  EXPECT_EQ(index.families[1].languages, (std::vector<std::uint64_t>{0}));
  EXPECT_EQ(index.scripts[1].name, "Latin");
  EXPECT_EQ(index.samples.at("Latn").text, "first");
  EXPECT_EQ(index.samples.at("Arab").text, "arab");
  // The shared table keeps the first source's sample, while the table per source, keyed by
  // position in the source list, still holds the second source's own text.
  EXPECT_EQ(index.source_samples.at(1).at("Latn").text, "second");
  // Keys are lower-case names, and one key can hold several family positions.
  EXPECT_EQ(index.by_name.at("alpha"), (std::vector<std::size_t>{0, 1}));

  // Merging a single index must change nothing, including language positions that were already
  // translated once.
  auto merged = Index::merge({index});
  EXPECT_EQ(names(merged), names(index));
  EXPECT_EQ(merged.languages, index.languages);
  EXPECT_EQ(merged.families, index.families);
  EXPECT_EQ(merged.problems, index.problems);

  EXPECT_TRUE(Index::assemble({}, {{"a", "b", "c"}}).families.empty());
}

TEST(IndexAssembly, PostScriptPairsAndMergeProblemOrder) {
  auto p = part("one", {"a", "b"});
  // One file gives the same PostScript name twice. It must yield a single (family, file) pair, so
  // "Dup" maps to {0, 0} and {1, 0}, not three entries.
  p.families[0].files = {FontFile{.path = "x.ttf", .postscript = {"Dup", "Dup"}}};
  p.families[1].files = {FontFile{.path = "y.ttf", .postscript = {"Dup"}}};
  auto index = Index::assemble({p}, {});
  EXPECT_EQ(index.by_postscript.at("Dup"), (std::vector<std::pair<std::size_t, std::size_t>>{{0, 0}, {1, 0}}));

  auto a = Index::assemble({part("one", {"x"})}, {{"p1", "", ""}});
  auto b = Index::assemble({part("one", {"y"})}, {{"p2", "", ""}});
  auto merged = Index::merge({a, b});
  ASSERT_EQ(merged.problems.size(), 3u);
  // Problems carried by the inputs come first, in input order, and the key clash found by the
  // merge itself comes last. The first index's family x survives the clash.
  EXPECT_EQ(merged.problems[0].source, "p1");
  EXPECT_EQ(merged.problems[1].source, "p2");
  EXPECT_EQ(merged.problems[2].message, "another source already has the ID one");
  EXPECT_EQ(names(merged), std::vector<std::string>{"x@one"});
}

TEST(IndexQueries, AddressesNamesAndSamples) {
  auto doc = fixtures::document();
  // Repo and ref are set at several levels with different values, so the resulting address shows
  // which level was used.
  doc["source_info"]["file_urls"] = {"https://a.example/{repo}/{ref}/{path}"};
  doc["repo"] = "doc/repo";
  doc["ref"] = "docref";
  auto& fam = doc["families"][0];
  fam["repo"] = "fam/repo";
  fam["ref"] = "famref";
  fam["sample_script"] = "Latn";
  fam["license_file"] = {{"path", "OFL.txt"}, {"size", 10}, {"sha256", fixtures::SHA_B}, {"ref", "licref"}};
  fam["files"][0]["ref"] = "fileref";
  fam["files"].push_back(fixtures::font_file("fonts/Alpha-Bold.ttf", 700));
  // The fixture family has to start with exactly one file, since the one just added is addressed
  // as number 1.
  fam["files"][1]["sample_text"] = "Own text";
  fam["files"][1]["sample_script"] = "Grek";
  auto index = tovrin_font_store::source::parse(doc.dump());
  ASSERT_TRUE(index) << index.error().message();
  const auto& f = index->families[0];
  // The file's own ref beats the family's and the document's. The file sets no repo, so the
  // family's "fam/repo" is used rather than "doc/repo".
  EXPECT_EQ(index->urls(f, f.files[0].path, f.files[0].repo, f.files[0].ref),
            std::vector<std::string>{"https://a.example/fam/repo/fileref/fonts/Alpha-Regular.ttf"});
  // The licence has its own ref, "licref", but takes its repo from the family.
  EXPECT_EQ(index->license_urls(f), std::vector<std::string>{"https://a.example/fam/repo/licref/OFL.txt"});
  Family stranger = f;
  // Address patterns belong to the source, so a family whose source is not in the index gets no
  // addresses at all.
  stranger.source = "nobody";
  EXPECT_TRUE(index->urls(stranger, "a.ttf", {}, {}).empty());
  Family bare = f;
  bare.license_file.reset();
  EXPECT_TRUE(index->license_urls(bare).empty());

  EXPECT_EQ(index->families_named("ALPHA SANS").size(), 1u);
  EXPECT_TRUE(index->families_named("nothing").empty());
  EXPECT_EQ(index->sample_text(f, f.files[0]), "Hello");
  // A file's own text wins even though the file also names a script.
  EXPECT_EQ(index->sample_text(f, f.files[1]), "Own text");
  FontFile greek = f.files[0];
  // A script named by the file replaces the family's. With no Grek sample to be found the result
  // is empty, and there is no falling back to the family's Latn "Hello".
  greek.sample_script = "Grek";
  EXPECT_FALSE(index->sample_text(f, greek));
}

TEST(IndexQueries, UserBytesPlainOrCompressed) {
  const auto text = fixtures::document().dump();
  auto plain = Index::from_user_bytes(text, "https://f.example/i.json");
  ASSERT_TRUE(plain) << plain.error().message();
  // The key joins "user:", the host of the address, and "acme/fonts", which the address does not
  // contain.
  EXPECT_EQ(plain->sources[0].key, "user:f.example/acme/fonts");
  // The leading bytes 1f 8b are the gzip signature, so this input is taken as compressed and fails
  // in unpacking. The next one lacks them and fails in reading instead.
  EXPECT_EQ(Index::from_user_bytes("\x1f\x8b not gzip", "https://f.example/").error().kind, IndexError::Kind::Gzip);
  EXPECT_EQ(Index::from_user_bytes("{", "https://f.example/").error().kind, IndexError::Kind::Read);
}

TEST(IndexQueries, FilesStillToInstall) {
  tovrin_test_support::TempDir store;
  std::vector<FontFile> requested = {FontFile{.path = "fonts/A.ttf", .sha256 = fixtures::SHA_A},
                                     FontFile{.path = "fonts/B.ttf", .sha256 = fixtures::SHA_A}};
  // Recorded names are bare file names, while requested paths have folders, so "fonts/A.ttf" has
  // to match "A.ttf".
  std::vector<InstalledFile> record = {{"A.ttf", fixtures::SHA_A}, {"B.ttf", fixtures::SHA_B}};
  store.write("fam/A.ttf", "x");
  store.write("fam/B.ttf", "x");
  const auto folder = (store / "fam").string();
  // A file is skipped only if the record has it with the same digest and it is present in the
  // folder. A.ttf meets this. B.ttf is present, but recorded under another digest.
  auto picked = files_to_install(requested, &record, folder);
  ASSERT_EQ(picked.size(), 1u);
  EXPECT_EQ(picked[0]->path, "fonts/B.ttf");  // another digest
  std::filesystem::remove(store / "fam/A.ttf");
  EXPECT_EQ(files_to_install(requested, &record, folder).size(), 2u);  // deleted from the folder
  std::filesystem::create_directory(store / "fam/A.ttf");
  EXPECT_EQ(files_to_install(requested, &record, folder).size(), 2u);  // a folder in its place
  // Without a record nothing counts as installed, whatever the folder holds.
  EXPECT_EQ(files_to_install(requested, nullptr, folder).size(), 2u);
}

TEST(BuiltinIndex, DecodesOnceWithTwoSourcesInListOrder) {
  const auto& index = Index::bundled();
  ASSERT_TRUE(index) << index.error().message();
  // Equal addresses show that both calls return the one stored result, so references into it can
  // be kept across calls.
  EXPECT_EQ(&index, &Index::bundled());
  ASSERT_EQ(index->sources.size(), 2u);
  EXPECT_EQ(index->sources[0].key, "google/fonts");
  EXPECT_EQ(index->sources[1].key, "tovrin/extras");
  EXPECT_GT(index->families.size(), 100u);
  EXPECT_FALSE(index->families_named("Noto Sans").empty());
  for (const auto& f : index->families) {
    EXPECT_TRUE(tovrin_font_store::source::safe_dir(f.dir)) << f.dir;
    EXPECT_FALSE(index->urls(f, f.files[0].path, f.files[0].repo, f.files[0].ref).empty()) << f.family;
  }
}

TEST(BuiltinIndex, RefusesDataThatDoesNotMatch) {
  const auto& real = builtin_data();
  std::string changed(real.sources);
  // Flipping one bit in the middle keeps the length the same, so only a check of the content can
  // notice it.
  changed[changed.size() / 2] ^= 1;
  BuiltinData data = real;
  data.sources = changed;
  EXPECT_EQ(Index::decode_builtin(data).error(), IndexError::digest());

  // Starts again from the real data, or the altered list would fail on its digest before the
  // missing document is reached.
  data = real;
  data.documents.pop_back();
  auto missing = Index::decode_builtin(data);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message(), "the index has an invalid entry: tovrin/extras is not compiled in");
}

TEST(BuiltinIndex, GeneratedFilesAgreeWithIndependentTools) {
  const std::string dir = tovrin_test_support::test_path("builtin_dir").string();
  // python3's json reads every document; sha256sum and gzip agree with the sources list.
  const std::string check =
      "cd " + dir + " && python3 -c '"
      "import json,sys,hashlib,gzip\n"
      "s=json.load(open(\"sources.json\"))\n"
      "for e in s[\"indexes\"]:\n"
      "  p=open(e[\"path\"],\"rb\").read(); g=open(e[\"gz_path\"],\"rb\").read()\n"
      "  assert len(p)==e[\"size\"] and hashlib.sha256(p).hexdigest()==e[\"sha256\"]\n"
      "  assert len(g)==e[\"gz_size\"] and hashlib.sha256(g).hexdigest()==e[\"gz_sha256\"]\n"
      "  assert gzip.decompress(g)==p and json.loads(p)[\"version\"].startswith(\"1.\")\n"
      "' && gzip -t index/*.gz";
  // The commands are chained with &&, so a failed Python assertion or a bad archive gives a
  // non-zero status.
  EXPECT_EQ(std::system(check.c_str()), 0);
}

// The Noto files the index is built from, as this machine has them.
const std::filesystem::path NOTO = "/usr/share/fonts/truetype/noto";

std::vector<std::filesystem::path> noto_files() {
  std::vector<std::filesystem::path> out;
  for (const auto& entry : std::filesystem::directory_iterator(NOTO))
    if (entry.path().extension() == ".ttf") out.push_back(entry.path());
  // Directory iteration has no specified order, so sorting keeps runs repeatable.
  std::sort(out.begin(), out.end());
  return out;
}

// Whether FreeType finds every letter of the English alphabet, both cases, in the file's map.
bool draws_english(const std::filesystem::path& file) {
  FT_Library lib = nullptr;
  FT_Face face = nullptr;
  if (FT_Init_FreeType(&lib) != 0) return false;
  bool all = FT_New_Face(lib, file.c_str(), 0, &face) == 0 && FT_Select_Charmap(face, FT_ENCODING_UNICODE) == 0;
  // Subtracting 32 turns an ASCII small letter into its capital, 'a' (97) into 'A' (65). Index 0
  // is FreeType's answer for a character without a glyph.
  for (char c = 'a'; all && c <= 'z'; ++c)
    all = FT_Get_Char_Index(face, static_cast<FT_ULong>(c)) != 0 && FT_Get_Char_Index(face, static_cast<FT_ULong>(c - 32)) != 0;
  // The face is released before the library that owns it, and only if it was opened.
  if (face) FT_Done_Face(face);
  FT_Done_FreeType(lib);
  return all;
}

// Compares the part after the last slash. For a path without one, rfind gives npos, adding 1 wraps
// to 0, and the whole path is compared. The pointer returned points into the index, so the index
// must outlive it.
const Family* family_of_file(const Index& index, const std::string& file) {
  for (const auto& family : index.families)
    for (const auto& f : family.files)
      if (f.path.substr(f.path.rfind('/') + 1) == file) return &family;
  return nullptr;
}

// Turns language positions into names. The set makes the comparison independent of their order.
std::set<std::string> language_names(const Index& index, const Family& family) {
  std::set<std::string> out;
  for (const auto at : family.languages) out.insert(index.languages.at(at).name);
  return out;
}

// Each installed Noto file is found by the name the font catalog gives its face ("Noto Sans
// PhagsPa", not one made from the file name), so the panel counts its family as installed.
TEST(BuiltinIndex, NamesEachNotoFamilyAsTheFontCatalogReadsItsFaces) {
  const auto& index = Index::bundled();
  ASSERT_TRUE(index) << index.error().message();
  const auto files = noto_files();
  ASSERT_FALSE(files.empty());
  for (const auto& file : files) {
    const auto faces = tovrin_font_catalog::scan::file_faces(file, tovrin_font_catalog::scan::Source::System);
    ASSERT_FALSE(faces.empty()) << file;
    const std::string& name = faces.front().info.family;
    const Family* family = family_of_file(*index, file.filename().string());
    ASSERT_NE(family, nullptr) << file;
    EXPECT_EQ(family->family, name) << file;
    const auto named = index->families_named(name);
    // Compares pointers, so the lookup has to return this very family and not just one with an
    // equal name.
    EXPECT_TRUE(std::ranges::find(named, family) != named.end()) << name;
  }
  for (const std::string name : {"Noto Sans PhagsPa", "Noto Sans SignWriting", "Noto Serif Hmong Nyiakeng"})
    EXPECT_EQ(index->families_named(name).size(), 1U) << name;
  EXPECT_TRUE(index->families_named("Noto Sans Phags Pa").empty());
}

// A family's scripts are those its characters write, and its languages those of its scripts: only
// families that draw the English alphabet are listed under English, and a family of another script
// is of that script alone.
TEST(BuiltinIndex, ScriptsComeFromTheCharactersAndLanguagesFromTheScripts) {
  const auto& index = Index::bundled();
  ASSERT_TRUE(index) << index.error().message();
  const auto english = std::ranges::find(index->languages, std::string("en_Latn"), &Language::id);
  ASSERT_NE(english, index->languages.end());
  EXPECT_EQ(english->name, "English");
  // Families refer to languages by position, so the iterator is turned into one.
  const auto at = static_cast<std::uint64_t>(english - index->languages.begin());
  std::size_t listed = 0;
  for (const auto& family : index->families) {
    if (std::ranges::find(family.languages, at) == family.languages.end()) continue;
    ++listed;
    const std::string file = family.files.front().path.substr(family.files.front().path.rfind('/') + 1);
    EXPECT_TRUE(draws_english(NOTO / file)) << family.family << " is listed under English";
  }
  // Without a minimum the loop above would pass even if no family were listed under English.
  EXPECT_GE(listed, 4U) << "Noto Sans and Serif, and their Display forms";

  struct Case {
    std::string family;
    std::vector<std::string> scripts;
    std::set<std::string> languages;
  };
  const std::vector<Case> cases{
      {"Noto Sans", {"Latn", "Cyrl", "Grek"}, {"English", "Russian", "Greek"}},
      {"Noto Looped Lao", {"Laoo"}, {"Lao"}},
      {"Noto Sans Hanunoo", {"Hano"}, {}},  // ICU names no language of the script
      {"Noto Nastaliq Urdu", {"Arab"}, {"Arabic"}},
      {"Noto Music", {}, {}},  // symbols and a few combining marks: no writing at all
      {"Noto Sans Grantha", {"Gran"}, {"Sanskrit (Grantha)"}},
  };
  for (const auto& c : cases) {
    const auto found = index->families_named(c.family);
    ASSERT_EQ(found.size(), 1U) << c.family;
    EXPECT_EQ(found[0]->scripts, c.scripts) << c.family;
    EXPECT_EQ(language_names(*index, *found[0]), c.languages) << c.family;
    // The sample script is the first of the family's scripts, Latn for Noto Sans, and unset for
    // Noto Music, which has none.
    EXPECT_EQ(found[0]->sample_script, c.scripts.empty() ? std::nullopt : std::optional(c.scripts.front())) << c.family;
  }
  // A script without languages must still be listed with its name.
  const auto hanunoo = std::ranges::find(index->scripts, std::string("Hano"), &Script::id);
  ASSERT_NE(hanunoo, index->scripts.end());
  EXPECT_EQ(hanunoo->name, "Hanunoo");
}

// The index shows a script's writing by the sentence the fonts panel falls back to for it, from
// their one table: a whole sentence for Armenian and Bengali, as for Latin, not a word of its own.
TEST(BuiltinIndex, SamplesAreTheSentencesOfTheSharedTable) {
  const auto& index = Index::bundled();
  ASSERT_TRUE(index) << index.error().message();
  for (const auto& script : index->scripts) {
    const auto sentence = tovrin_font_store::samples::for_script(script.id);
    const auto found = index->samples.find(script.id);
    if (!sentence) {
      EXPECT_EQ(found, index->samples.end()) << script.id;
      continue;
    }
    // Scripts that no listed language uses are left unchecked here, whether or not they have a
    // sample.
    if (std::ranges::none_of(index->languages, [&](const Language& l) { return l.script == script.id; })) continue;
    ASSERT_NE(found, index->samples.end()) << script.id;
    EXPECT_EQ(found->second.text, *sentence) << script.id;
  }
  for (const std::string script : {"Armn", "Beng", "Geor", "Latn"}) {
    const auto found = index->samples.find(script);
    ASSERT_NE(found, index->samples.end()) << script;
    // Five spaces mean about six words, which rules out a single-word sample.
    EXPECT_GE(std::ranges::count(found->second.text, ' '), 5) << script << " has a sentence";
  }
}

// A family's category is what its face says of itself: a colour face is a display face, a face
// whose PANOSE reads Latin text with or without serifs is that, and a face that says nothing (no
// family class, no PANOSE) has none, whatever its name.
TEST(BuiltinIndex, CategoriesComeFromTheFaces) {
  const auto& index = Index::bundled();
  ASSERT_TRUE(index) << index.error().message();
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases{
      {"Noto Sans", {"SANS_SERIF"}},     {"Noto Serif", {"SERIF"}},
      {"Noto Color Emoji", {"DISPLAY"}}, {"Noto Music", {}},
      {"Noto Rashi Hebrew", {"SERIF"}},  {"Noto Looped Lao", {"SANS_SERIF"}},  // its PANOSE: Latin text, sans
  };
  for (const auto& [family, categories] : cases) {
    const auto found = index->families_named(family);
    ASSERT_EQ(found.size(), 1U) << family;
    EXPECT_EQ(found[0]->categories, categories) << family;
  }
}

}  // namespace index_test

namespace tovrin_font_store::index {
namespace index_test {

// The quick comparison must agree with comparing the full lower-case forms, including where a
// letter's lower case depends on its neighbours (the final sigma).
TEST(SameLowercase, AgreesWithTheFullLowerCase) {
  // Besides plain case pairs, these cover a prefix on either side, empty strings, letters whose
  // lower case has another byte length (İ), ß against SS, and a byte that is not valid UTF-8.
  const std::vector<std::pair<std::string, std::string>> pairs{
      {"Kufi", "kUFI"}, {"Kufi", "Kuf"},     {"Kuf", "Kufi"},        {"", ""},         {"ÉCLAIR", "éclair"},
      {"ÉCLAIR", "eclair"}, {"AΣ", "aσ"},   {"AΣ", "aς"},           {"ΟΔΟΣ", "οδος"}, {"Straße", "STRASSE"},
      {"İstanbul", "i̇stanbul"}, {"Noto Sans", "noto sans"}, {"a\xFF", "A\xFF"}};
  for (const auto& [a, b] : pairs) {
    SCOPED_TRACE(a + " / " + b);
    EXPECT_EQ(same_lowercase(a, b), lowercase(a) == lowercase(b));
  }
  // The loop only shows that the two methods agree. These two lines pin the answer itself: a Σ
  // ending a word becomes ς, not σ.
  EXPECT_TRUE(same_lowercase("AΣ", "aς"));
  EXPECT_FALSE(same_lowercase("AΣ", "aσ"));
}

}  // namespace index_test
}  // namespace tovrin_font_store::index
