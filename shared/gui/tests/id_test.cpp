// Ids: deterministic hashes (they reach the storage file), distinct children, the root viewport.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "gui/id.hpp"
#include "gui/id_table.hpp"
#include "gui/recycling.hpp"
#include "gui/memory.hpp"
#include "gui/shape.hpp"

namespace id_test {

namespace {

using gui::Id;

TEST(GuiId, HashesArePinnedBecauseStoredMemoryIsFoundByThem) {
  // Changing the hash orphans every value users have in their storage files.
  EXPECT_EQ(gui::hash::bytes(""), 12591593934349417548ULL);
  EXPECT_EQ(Id::make("window").value(), 16002194953269568878ULL);
  EXPECT_EQ(Id::make("window").with(std::uint64_t{3}).value(), 9305802140665194739ULL);
}

TEST(GuiId, SourcesAndChildrenGiveDistinctIds) {
  std::set<std::uint64_t> seen;
  const Id parent = Id::make("list");
  for (std::uint64_t i = 0; i < 2000; ++i) {
    EXPECT_TRUE(seen.insert(parent.with(i).value()).second) << i;
    EXPECT_TRUE(seen.insert(Id::make("item " + std::to_string(i)).value()).second) << i;
  }
  EXPECT_EQ(parent.with("a"), Id::make("list").with("a"));
  EXPECT_NE(parent.with("a"), Id::make("a").with("list"));
  EXPECT_NE(parent.with(Id::make("a")), Id::make("a").with(parent));
  EXPECT_NE(Id::make(std::uint64_t{1}), Id::from_hash(1));
  EXPECT_NE(gui::MemoryKey::of<int>(parent).type, gui::MemoryKey::of<unsigned>(parent).type);
}

TEST(GuiId, TheRootViewportHasAllBitsSet) {
  EXPECT_EQ(gui::ViewportId::ROOT.value(), ~std::uint64_t{0});
  EXPECT_EQ(gui::ViewportId{}, gui::ViewportId::ROOT);
  EXPECT_NE(gui::ViewportId(Id::make("child")), gui::ViewportId::ROOT);
}

TEST(GuiIdTable, AgreesWithAMapThroughGrowthAndClears) {
  // Ids from small constants land on neighbouring homes; hashed ids spread. Both kinds, and the
  // zero id, through several growths and clears.
  gui::IdTable<int> table;
  std::map<std::uint64_t, int> model;
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 300; ++i) {
      const Id id = i % 2 == 0 ? Id::from_hash(static_cast<std::uint64_t>(i)) : Id::make("w").with(static_cast<std::uint64_t>(i));
      table[id] += i + round;
      model[id.value()] += i + round;
    }
    ASSERT_EQ(table.size(), model.size());
    for (const auto& [value, expected] : model) {
      const int* found = table.find(Id::from_hash(value));
      ASSERT_NE(found, nullptr) << value;
      EXPECT_EQ(*found, expected);
    }
    std::size_t visited = 0;
    table.for_each([&](Id id, int v) {
      ++visited;
      EXPECT_EQ(model.at(id.value()), v);
    });
    EXPECT_EQ(visited, model.size());
    EXPECT_FALSE(table.contains(Id::make("never")));
    table.clear();
    model.clear();
    EXPECT_TRUE(table.empty());
    EXPECT_FALSE(table.contains(Id::from_hash(0)));
    EXPECT_EQ(table[Id::from_hash(0)], 0) << "a cleared entry comes back value-initialised";
    table.clear();
  }
}

TEST(GuiRecycling, AFreedBlockIsHandedOutAgainAndSharedRecordsStayIntact) {
  struct Record {
    Id id{};
    std::shared_ptr<const Record> parent{};
  };
  const void* first = nullptr;
  {
    auto a = std::allocate_shared<Record>(gui::detail::Recycling<Record>{}, Record{Id::make("a"), nullptr});
    first = a.get();
  }
  auto b = std::allocate_shared<Record>(gui::detail::Recycling<Record>{}, Record{Id::make("b"), nullptr});
  EXPECT_EQ(static_cast<const void*>(b.get()), first);
  auto c = std::allocate_shared<Record>(gui::detail::Recycling<Record>{}, Record{Id::make("c"), b});
  EXPECT_NE(c.get(), b.get());
  EXPECT_EQ(c->parent->id, Id::make("b"));

  // Lists are kept by size rounded up to a power of two: a list of 100 ints frees a 512-byte
  // block that a list of 120 takes again, its elements its own.
  const void* kept = nullptr;
  {
    std::vector<int, gui::detail::Recycling<int>> many(100, 7);
    EXPECT_EQ(many[99], 7);
    kept = many.data();
  }
  std::vector<int, gui::detail::Recycling<int>> more(120, 3);
  EXPECT_EQ(static_cast<const void*>(more.data()), kept);
  EXPECT_EQ(more.front(), 3);
  EXPECT_EQ(more.back(), 3);
  // Growing moves the elements into a larger block.
  more.resize(1000, 5);
  EXPECT_EQ(more[119], 3);
  EXPECT_EQ(more[999], 5);
  // Lists larger than what is kept come from the heap and go back to it.
  std::vector<char, gui::detail::Recycling<char>> huge(gui::detail::LARGEST_KEPT_ARRAY + 1, 'x');
  EXPECT_EQ(huge.back(), 'x');
}

TEST(GuiRecycling, PathPointsConvertFromEveryListAndCompareWithPlainLists) {
  const std::vector<gui::Pos2> plain{{0, 0}, {4, 0}, {4, 3}};
  gui::Points from_plain = plain;
  gui::Points from_braces{{0, 0}, {4, 0}, {4, 3}};
  EXPECT_EQ(from_plain, from_braces);
  EXPECT_EQ(from_plain, plain);
  EXPECT_EQ(from_plain.to_vector(), plain);
  const auto path = gui::Shape::convex_polygon({{1, 1}, {2, 1}, {2, 2}}, gui::WHITE, {});
  EXPECT_EQ(std::get<gui::shape::Path>(path.v).points, (std::vector<gui::Pos2>{{1, 1}, {2, 1}, {2, 2}}));
  EXPECT_EQ(path.visual_bounding_rect(), (gui::Rect{{1, 1}, {2, 2}}));
}

}  // namespace

}  // namespace id_test
