/*
 * Checks how group() turns a flat list of scanned faces into families: which faces are left out,
 * how families are ordered and kept apart, and how faces are sorted and repeats dropped inside
 * one. face() builds the input and names() flattens the result, so that the tests compare plain
 * values.
 */
#include "tovrin_font_manager/installed.hpp"

#include <gtest/gtest.h>

namespace tovrin_font_manager::installed {
namespace installed_test {

FaceInfo face(std::string family, Source source, std::string path, float weight = 400, bool italic = false,
              std::vector<std::pair<std::array<char, 4>, float>> coords = {}, std::uint32_t index = 0) {
  FaceInfo f;
  f.family = std::move(family);
  f.source = source;
  f.path = std::move(path);
  f.weight = weight;
  f.italic = italic;
  f.coords = std::move(coords);
  f.index = index;
  return f;
}

// The suffix keeps a store family distinguishable from a system family of nearly the same name.
std::vector<std::string> names(const std::vector<InstalledFamily>& families) {
  std::vector<std::string> out;
  for (const auto& f : families) out.push_back(f.name + (f.source == Source::Store ? " (store)" : ""));
  return out;
}

TEST(Group, NothingOrOnlyHiddenFaces) {
  EXPECT_TRUE(group({}).empty());
  // A name that starts with a dot and a face held in memory both yield no family.
  EXPECT_TRUE(group({face(".SF NS", Source::System, "/a.ttf"), face("Added", Source::Memory, "/b.ttf")}).empty());
}

TEST(Group, FamiliesByLowerCaseNameAndSourceKind) {
  const auto families = group({
      face("Zeta", Source::System, "/z.ttf"),
      face("alpha", Source::Store, "/store/a.ttf"),
      face("Alpha", Source::System, "/sys/a.ttf"),
      face("ALPHA", Source::System, "/sys/a-bold.ttf", 700),
      face("beta", Source::System, "/b.ttf"),
      face("Hidden", static_cast<Source>(2), "/h.ttf"),
  });
  // "Alpha" and "ALPHA" merge under the spelling that came first, while the store's "alpha" stays
  // apart. Plain byte order would put "Zeta" ahead of "alpha".
  EXPECT_EQ(names(families), (std::vector<std::string>{"Alpha", "alpha (store)", "beta", "Zeta"}));
  EXPECT_EQ(families[0].faces.size(), 2u);
}

TEST(Group, FacesByStyleWithRepeatsDropped) {
  const std::array<char, 4> wght{'w', 'g', 'h', 't'};
  const auto families = group({
      face("Var", Source::System, "/v.ttf", 300, true),
      face("Var", Source::System, "/v.ttf", 700, false, {{wght, 700}}),
      face("Var", Source::System, "/v.ttf", 400, false),
      face("Var", Source::System, "/v.ttf", 400, false),              // a second scan of the same face
      face("Var", Source::System, "/v.ttf", 700, false, {{wght, 700}}),  // the same named instance again
      face("Var", Source::System, "/v.ttf", 700, false, {{wght, 650}}),  // another instance
      face("Var", Source::System, "/v.ttc", 400, false, {}, 1),          // another face of a collection
  });
  ASSERT_EQ(families.size(), 1u);
  std::vector<std::pair<float, bool>> styles;
  for (const auto& f : families[0].faces) styles.emplace_back(f.weight, f.italic);
  // Upright faces come before italic ones, then lighter before heavier, so the 300 italic is last.
  // Seven faces went in and two repeats were dropped.
  EXPECT_EQ(styles, (std::vector<std::pair<float, bool>>{{400, false}, {400, false}, {700, false}, {700, false}, {300, true}}));
  // Faces of equal style stand here in input order: "/v.ttf" before "/v.ttc", and the 700 instance
  // before the 650 one.
  EXPECT_EQ(families[0].faces[1].path, "/v.ttc");
  EXPECT_EQ(families[0].faces[3].coords[0].second, 650);
}

}  // namespace installed_test
}  // namespace tovrin_font_manager::installed
