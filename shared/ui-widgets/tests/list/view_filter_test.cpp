// The list's filtered items: which items a search keeps and in what order (rank order, or the tree
// with its parents and section headers), the item under rename kept visible, and the filtered view's
// lookups from keys back to its own rows.

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include <tovrin_i18n/fold.hpp>
#include <tovrin_i18n/words.hpp>

#include "tovrin_ui_widgets/list/view_filter.hpp"

namespace view_filter_test {
namespace {

namespace view = tovrin_ui_widgets::list::view;

// A tree of named items; `section` rows are headers.
struct Entry {
  std::string name;
  // Nesting is given by order and depth together: an entry's children follow it directly with a
  // greater depth.
  std::size_t depth = 0;
  bool section = false;
};
// Keys are the index plus 1000, so a key used as an index, or the reverse, gives a wrong answer
// instead of passing by chance.
struct Tree final : view::ItemSource<std::size_t> {
  std::vector<Entry> entries;
  std::size_t len() const override { return entries.size(); }
  std::size_t key(std::size_t i) const override { return 1000 + i; }
  std::optional<std::size_t> index_of(const std::size_t& k) const override {
    // The range is checked before subtracting, since k - 1000 would wrap around for a smaller
    // unsigned key.
    if (k < 1000 || k >= 1000 + entries.size()) return std::nullopt;
    return k - 1000;
  }
  std::size_t depth(std::size_t i) const override { return entries[i].depth; }
  bool is_section(std::size_t i) const override { return entries[i].section; }
  bool has_children(std::size_t i) const override {
    // Looking at the next entry is enough: "Reports" at depth 0 is followed by "Page one" at depth
    // 1 and has children, while the header "Documents" is followed by depth 0 and has none. The
    // last entry has none either.
    return i + 1 < entries.size() && entries[i + 1].depth > entries[i].depth;
  }
};

// The texts callback holds the tree by reference, so the tree must outlive the filter.
view::Filter<std::size_t> search(const Tree& t, std::string text) {
  view::Filter<std::size_t> f;
  f.search = std::move(text);
  f.texts = [&t](const std::size_t& k) {
    return std::vector<view::Label>{view::Label::shared(t.entries[k - 1000].name)};
  };
  return f;
}

// Goes through the key of each shown row, because a row's position in a filtered view is not its
// index in the tree.
std::vector<std::string> names(const Tree& t, const view::ItemSource<std::size_t>& s) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < s.len(); ++i) out.push_back(t.entries[s.key(i) - 1000].name);
  return out;
}

TEST(ListFilter, KeepsTheMatchesInRankOrderOrInTheTreesShape) {
  Tree flat;
  // "page setup" is in lower case and the search "pa" still finds "Paste", so the cases also cover
  // matching without regard to case.
  for (const char* n : {"Paste", "Copy", "Open Recent", "Select Page", "page setup", "Print"}) flat.entries.push_back({n});
  Tree tree;
  tree.entries = {{"Documents", 0, true}, {"Reports", 0},   {"Page one", 1}, {"Notes", 1},
                  {"Pictures", 0, true},  {"Holiday", 0},   {"Archive", 0, true}, {"Old page", 0}};
  struct Case {
    const char* name;
    const Tree* tree;
    std::string search;
    bool rank_order;
    // A key, not an index: 1001 is "Copy" in the flat list and 1005 is "Holiday" in the tree.
    std::optional<std::size_t> keep;
    std::vector<std::string> shown;
  };
  const std::vector<Case> cases{
      // Rank 1 (a prefix) before rank 2 (a word start); equal ranks in source order.
      {"rank order", &flat, "pa", true, std::nullopt, {"Paste", "page setup", "Select Page"}},
      {"rank order with the renamed item last", &flat, "pa", true, 1001, {"Paste", "page setup", "Select Page", "Copy"}},
      {"a renamed item that matches stays in its place", &flat, "pa", true, 1000, {"Paste", "page setup", "Select Page"}},
      {"source order", &flat, "pa", false, std::nullopt, {"Paste", "Select Page", "page setup"}},
      // A matching child keeps its parent and its section header; a header with no match goes.
      {"tree", &tree, "page", false, std::nullopt, {"Documents", "Reports", "Page one", "Archive", "Old page"}},
      {"tree with the renamed item", &tree, "page", false, 1005,
       {"Documents", "Reports", "Page one", "Pictures", "Holiday", "Archive", "Old page"}},
      {"sections never match", &tree, "pictures", false, std::nullopt, {}},
      {"nothing", &flat, "zzz", true, std::nullopt, {}},
  };
  const tovrin_i18n::words::Words words;
  const auto folder = tovrin_i18n::fold::Folder::make("en");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto f = search(*c.tree, c.search);
    const view::ItemSource<std::size_t>& source = *c.tree;
    const auto shown = view::filter_view(source, f, folder, words, c.keep, c.rank_order);
    // A search without matches must still give a view, only an empty one; null is kept for a
    // search with no text, as the next test checks.
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(names(*c.tree, *shown), c.shown);
    EXPECT_EQ(shown->is_empty(), c.shown.empty());
  }
}

TEST(ListFilter, ASearchOfSpacesOnlyKeepsTheSource) {
  Tree t;
  t.entries = {{"a"}, {"b"}};
  const tovrin_i18n::words::Words words;
  for (const char* s : {"", "   ", "\t "}) {
    SCOPED_TRACE(s);
    const view::ItemSource<std::size_t>& source = t;
    // Null means that nothing is filtered and the source itself is to be shown, which differs from
    // an empty view.
    EXPECT_EQ(view::filter_view(source, search(t, s), tovrin_i18n::fold::Folder::make("en"), words,
                                std::optional<std::size_t>{}, true),
              nullptr);
  }
}

TEST(ListFilter, TheViewMapsKeysToItsOwnRowsAndAnswersForTheSource) {
  Tree t;
  t.entries = {{"a", 0}, {"b", 1}, {"c", 0}, {"d", 0}};
  // The list holds source indices in display order: row 0 is "d" and row 1 is "b". The order is
  // reversed on purpose, so a lookup that assumed rising indices would fail.
  const view::Filtered<std::size_t> f(t, {3, 1});
  EXPECT_EQ(f.len(), 2U);
  EXPECT_EQ(f.key(0), 1003U);
  EXPECT_EQ(f.depth(1), 1U);
  // Key 1001 is source index 1, which happens to be row 1 as well; key 1003 is source index 3 and
  // must come back as row 0.
  EXPECT_EQ(f.index_of(1001), std::optional<std::size_t>(1));
  EXPECT_EQ(f.index_of(1003), std::optional<std::size_t>(0));
  // Not kept, or not in the source at all: absent.
  EXPECT_EQ(f.index_of(1000), std::nullopt);
  EXPECT_EQ(f.index_of(7), std::nullopt);
  // Tree overrides none of the three members asked from here on, so these are the answers for a
  // source that leaves them at their defaults.
  EXPECT_EQ(f.revision(), std::optional<std::uint64_t>(0));
  EXPECT_FALSE(f.section_stop(0));
  EXPECT_TRUE(f.toggle_enabled(0, 0));
}

TEST(ListFilterDeathTest, AskingPastTheEndIsFatal) {
  Tree t;
  t.entries = {{"a"}};
  const view::Filtered<std::size_t> f(t, {0});
  // Row 1 is the first index past a view of one row. The call runs in a child process, whose error
  // output must contain this message.
  EXPECT_DEATH((void)f.key(1), "a filtered list is asked only for its items");
}

}  // namespace
}  // namespace view_filter_test
