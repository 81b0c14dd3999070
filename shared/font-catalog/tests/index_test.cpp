/*
 * Checks Index::build, which takes faces held in memory and faces found by scanning, merges
 * copies, groups the rest into families and derives lookup tables and digests. The tests make
 * faces with face(), alter the few fields they are about and read the resulting tables. Families,
 * duplicates and the PostScript table refer to faces by their position in idx.faces, so the
 * expected numbers depend on input order and on which copies were merged.
 */
#include "tovrin_font_catalog/catalog.hpp"

#include <gtest/gtest.h>

namespace index_test {

namespace cat = tovrin_font_catalog::catalog;
namespace scan = tovrin_font_catalog::scan;
using Alias = cat::Alias;
using Numbers = std::vector<std::uint32_t>;

namespace {

// Keys are computed here once, so a test that changes info afterwards must change the keys itself
// if they matter. norm drops the space, which makes the PostScript and full name keys equal:
// "Acme" with "Bold" gives acmebold for both. An empty path leaves info.path untouched.
scan::Face face(const std::string& family, const std::string& style = "Regular", scan::Source source = scan::Source::System,
                const std::string& path = "") {
  scan::Face f;
  f.info.family = family;
  f.info.style = style;
  f.info.source = source;
  if (!path.empty()) f.info.path = path;
  f.info.postscript_name = family + "-" + style;
  f.keys.family_keys = {scan::norm(family)};
  f.keys.style_keys = {scan::norm(style)};
  f.keys.postscript_keys = {scan::norm(family + style)};
  f.keys.full_name_keys = {scan::norm(family + " " + style)};
  return f;
}

}  // namespace

TEST(IndexBuild, EmptyInputs) {
  auto idx = cat::Index::build({}, {});
  EXPECT_TRUE(idx.faces.empty());
  // The infos and family names sit behind pointers, which must be set even for an empty index.
  EXPECT_TRUE(idx.infos->empty());
  EXPECT_TRUE(idx.family_names->empty());
  EXPECT_TRUE(idx.families.empty());
  EXPECT_TRUE(idx.aliases.empty());
  EXPECT_TRUE(idx.digests.empty());
  EXPECT_FALSE(idx.family_named("acme"));
}

TEST(IndexBuild, CopiesPreferMemoryThenStore) {
  auto sys = face("Acme", "Regular", scan::Source::System, "/usr/share/fonts/Acme.ttf");
  auto store = face("Acme", "Regular", scan::Source::Store, "/store/Acme.ttf");
  auto store2 = face("Acme", "Regular", scan::Source::Store, "/store2/Acme.ttf");
  // Store beats System although sys comes first; between the two store copies the earlier wins.
  // The losers are kept under the winner's position, 0, in input order.
  auto idx = cat::Index::build({}, {sys, store, store2});
  ASSERT_EQ(idx.faces.size(), 1u);
  EXPECT_EQ(idx.faces[0].info.source, scan::Source::Store);
  EXPECT_EQ(idx.faces[0].info.path, "/store/Acme.ttf");
  ASSERT_EQ(idx.duplicates.at(0).size(), 2u);
  EXPECT_EQ(idx.duplicates.at(0)[0].path, "/usr/share/fonts/Acme.ttf");
  EXPECT_EQ(idx.duplicates.at(0)[1].path, "/store2/Acme.ttf");

  auto mem = face("Acme", "Regular", scan::Source::Memory);
  mem.info.memory_id = 0;
  // A memory face outranks both files, which become its duplicates.
  idx = cat::Index::build({mem}, {store, sys});
  ASSERT_EQ(idx.faces.size(), 1u);
  EXPECT_EQ(idx.faces[0].info.memory_id, 0u);
  EXPECT_EQ(idx.duplicates.at(0).size(), 2u);
}

TEST(IndexBuild, IdentityKeyParts) {
  auto a = face("Acme");
  auto b = face("ACME");  // same family key
  auto c = face("Acme");
  // A coordinate of zero is not the same as having no coordinates, so c is separate from a.
  c.info.coords = {{{'w', 'g', 'h', 't'}, 0.0f}};
  auto d = c;
  // 0.0f and -0.0f compare equal as floats, yet they count as different identities here.
  d.info.coords[0].second = -0.0f;
  auto e = face("Acme");
  e.keys.postscript_keys = {"other"};
  auto idx = cat::Index::build({}, {a, b, c, d, e});
  EXPECT_EQ(idx.faces.size(), 4u);  // a and b are copies; c, d and e differ
  EXPECT_EQ(idx.families.size(), 1u);
  EXPECT_EQ(idx.families.at("acme").size(), 4u);
}

TEST(IndexBuild, FamiliesNamesAndStyleOrder) {
  auto inter = face("Inter", "Bold");
  inter.info.weight = 700;
  auto upper = face("INTER", "Regular");
  auto open1 = face("Open Sans");
  auto open2 = face("OpenSans");
  auto idx = cat::Index::build({}, {inter, upper, open1, open2});
  // One family has one entry whatever its letter case, here in the spelling of the earlier face.
  // Open Sans and OpenSans stay two families because the space counts.
  EXPECT_EQ(*idx.family_names, (std::vector<std::string>{"Inter", "Open Sans", "OpenSans"}));
  // Style order puts the Regular (400) first; its letter case answers.
  EXPECT_EQ(idx.family_named("inter"), "INTER");
  EXPECT_FALSE(idx.family_named("Inter"));  // keys are not lowered again
  // Family keys are lowercased but keep spaces, while alias keys come from norm and drop them.
  // That is why both families meet under the alias opensans.
  EXPECT_TRUE(idx.families.contains("open sans"));
  EXPECT_TRUE(idx.families.contains("opensans"));
  ASSERT_EQ(idx.aliases.at("opensans").size(), 2u);  // two families share the family key

  auto idx2 = cat::Index::build({}, {face("cherry"), face("Banana"), face("apple")});
  // Sorting ignores case; plain byte order would put Banana before apple.
  EXPECT_EQ(*idx2.family_names, (std::vector<std::string>{"apple", "Banana", "cherry"}));

  auto w75 = face("Acme", "Bold Condensed");
  w75.info.width = 75;
  w75.info.weight = 700;
  auto up = face("Acme", "Regular");
  auto it = face("Acme", "Italic");
  it.info.italic = true;
  // Width is compared before weight: the condensed face at 75 comes first although it is bolder.
  // At equal width and weight, upright comes before italic.
  auto idx3 = cat::Index::build({}, {it, up, w75});
  std::vector<std::string> styles;
  for (auto i : idx3.families.at("acme")) styles.push_back(idx3.faces[i].info.style);
  EXPECT_EQ(styles, (std::vector<std::string>{"Bold Condensed", "Regular", "Italic"}));
}

TEST(IndexBuild, AliasesAndPostscriptTable) {
  auto regular = face("Acme");
  regular.keys.family_keys = {"acme", "akme"};  // a German name
  // A legacy pair holds a family key and a style key; the alias is filed under the first and
  // carries the second.
  regular.keys.legacy_pairs = {{"acmelight", "regular"}};
  auto bold = face("Acme", "Bold");
  bold.keys.full_name_keys = regular.keys.full_name_keys;
  auto idx = cat::Index::build({}, {regular, bold});
  const auto& fam = idx.aliases.at("acme");
  // Both faces have the key acme, but the family is listed under it once, not once for each face.
  EXPECT_EQ(std::count_if(fam.begin(), fam.end(), [](const Alias& a) { return a.kind == Alias::Kind::Family; }), 1);
  EXPECT_EQ(idx.aliases.at("akme"), (std::vector<Alias>{{Alias::Kind::Family, 0, {}}}));
  EXPECT_EQ(idx.aliases.at("acmelight"), (std::vector<Alias>{{Alias::Kind::Legacy, 0, "regular"}}));
  // Face 0 appears twice, through its PostScript key and its full name key, which are both
  // acmeregular. Face 1 has the PostScript key acmebold and appears only through the borrowed full
  // name key.
  EXPECT_EQ(idx.aliases.at("acmeregular"),
            (std::vector<Alias>{{Alias::Kind::Face, 0, {}}, {Alias::Kind::Face, 0, {}}, {Alias::Kind::Face, 1, {}}}));

  std::vector<scan::Face> many;
  for (int i = 0; i < 10; ++i) many.push_back(face("F" + std::to_string(i)));
  many[3].keys.postscript_keys.push_back("shared");
  many[8].keys.postscript_keys.push_back("shared");
  auto idx2 = cat::Index::build({}, many);
  // Faces 3 and 8 both claim the key; the lower position wins.
  EXPECT_EQ(idx2.postscript.at("shared"), 3u);
}

TEST(IndexBuild, DigestsFollowTheFieldsThatMatter) {
  auto base = face("Acme", "Regular", scan::Source::System, "/a/Acme.ttf");
  auto digest = [](const scan::Face& f) { return cat::Index::build({}, {f}).digests.at("acme"); };
  const auto d0 = digest(base);
  EXPECT_EQ(digest(base), d0);
  auto moved = base;
  moved.info.path = "/b/Acme.ttf";
  EXPECT_NE(digest(moved), d0);
  auto dotted = base;
  // The path is normalized before it enters the digest, so a "." component makes no difference.
  dotted.info.path = "/a/./Acme.ttf";
  EXPECT_EQ(digest(dotted), d0);
  auto heavier = base;
  heavier.info.weight = 401;
  EXPECT_NE(digest(heavier), d0);
  // Full name, file length and full name keys stay out of the digest, so a change in these alone
  // cannot be noticed by comparing digests.
  auto relabelled = base;
  relabelled.info.full_name = "Other";
  relabelled.info.file_len = 5;
  relabelled.keys.full_name_keys = {"x"};
  EXPECT_EQ(digest(relabelled), d0);
}

}  // namespace index_test
