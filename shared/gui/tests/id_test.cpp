// Ids: deterministic hashes (they reach the storage file), distinct children, the root viewport.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "gui/id.hpp"
#include "gui/memory.hpp"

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

}  // namespace

}  // namespace id_test
