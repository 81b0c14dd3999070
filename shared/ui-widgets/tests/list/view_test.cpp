// The list view in a headless frame: its node (a list, or a list box), its rows as the filter keeps
// them, a bound selection that holds across passes, and the facts the pipeline reads of it.

#include <gtest/gtest.h>

#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui/ui.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include <tovrin_ui_testing/harness.hpp>

#include "tovrin_ui_widgets/list/view.hpp"

namespace view_test {
namespace {

namespace view = tovrin_ui_widgets::list::view;
namespace row = tovrin_ui_widgets::list::row;
namespace contract = tovrin_ui_contract::contract;
using ListT = view::List<std::size_t>;

// A row's key is its position in `names`, so a key can be used directly as an index, as `show` and
// the filter's `texts` do. `index_of` answers nullopt for a key at or past the end, so with twenty
// names key 19 is found and key 20 is not.
struct Names final : view::ItemSource<std::size_t> {
  std::vector<std::string> names;
  std::size_t len() const override { return names.size(); }
  std::size_t key(std::size_t i) const override { return i; }
  std::optional<std::size_t> index_of(const std::size_t& k) const override {
    if (k >= names.size()) return std::nullopt;
    return k;
  }
};

// The number in a label equals the row's key: key 0 is "even 0" and key 11 is "odd 11". The key
// lists expected below depend on this.
Names twenty() {
  Names n;
  for (int i = 0; i < 20; ++i) n.names.push_back((i % 2 == 0 ? "even " : "odd ") + std::to_string(i));
  return n;
}

// One fixed id for the tests' lists, so that passes drawn in the same harness address the same
// list although `show` builds a new object for each call.
const gui::Id ID = gui::Id::make("view_test").with("list");

// Draws the list for one frame and hands its response out of the nested callbacks through `out`.
// `set` runs after the id and scroll defaults, so it can override them, and an empty `set` leaves
// them as they are.
ListT::Response show(tovrin_ui_testing::Harness& h, const Names& items, const std::function<void(ListT&)>& set) {
  std::optional<ListT::Response> out;
  h.frame([&](const gui::Context& ctx) {
    gui::CentralPanel().show(ctx, [&](gui::Ui& ui) {
      ListT list;
      list = std::move(list).id(ID);
      list.props.no_own_scroll = true;
      if (set) set(list);
      out = std::move(list).show_items(ui, items, [&](const std::size_t& k, contract::cx::item::ItemCx&) {
        return row::ListRow(view::Label::shared(items.names[k]));
      });
    });
  });
  // This needs the panel body to have run during the frame, since that is where `out` gets its
  // value.
  return std::move(*out);
}

std::vector<std::size_t> shown_keys(const ListT::Response& r) {
  std::vector<std::size_t> keys;
  for (const auto& s : r.out.shown) keys.push_back(s.key);
  return keys;
}

TEST(ListView, ReportsAListOrAListBox) {
  // A new harness for each role keeps the plain list's memory and tree out of the list box's turn.
  for (const bool box : {false, true}) {
    SCOPED_TRACE(box);
    tovrin_ui_testing::Harness h;
    h.set_accessibility(true);
    const Names items = twenty();
    for (int pass = 0; pass < 2; ++pass) show(h, items, [&](ListT& l) { l.list_box = box; });
    const auto tree = nlohmann::json::parse(h.tree());
    std::size_t found = 0;
    for (const auto& node : tree["nodes"]) {
      if (node["role"] == (box ? "ListBox" : "List")) ++found;
    }
    EXPECT_EQ(found, 1U);
  }
  EXPECT_EQ(ListT::FACTS.type_name, "tovrin_ui_widgets::list::view::List<std::size_t>");
  EXPECT_EQ(ListT{}.sense().bits, 0x4EU);
}

// The header reads as column headers with their titles and sort state, under the list; a column's
// remove button as a button named by its label.
TEST(ListView, ReportsItsHeaderCellsWithTheirSortAndTheRemoveButtonByItsLabel) {
  namespace cols = contract::collection::columns;
  tovrin_ui_testing::Harness h;
  h.set_accessibility(true);
  const Names items = twenty();
  // Columns start out sortable with a fixed width of 120; a test changes the returned copy where
  // it needs something else, as "Kind" does below.
  const auto column = [](std::uint32_t key, const char* title) {
    cols::ColumnSpec c;
    c.key = cols::ColumnKey::index(key);
    c.title = contract::props::Label::text(title);
    c.width_kind = cols::ColumnSpec::FIXED;
    c.width_value = 120.0F;
    c.sortable = true;
    return c;
  };
  // Both directions share one harness, so the descending turn starts from the list the ascending
  // turn left behind and has to replace its sort state.
  for (const cols::SortDirection direction : {cols::SortDirection::Ascending, cols::SortDirection::Descending}) {
    SCOPED_TRACE(static_cast<int>(direction));
    for (int pass = 0; pass < 2; ++pass) {
      show(h, items, [&](ListT& l) {
        l.props.show_header = true;
        auto size = column(2, "Size");
        size.remove_label = contract::props::Label::text("Remove Size");
        size.removable = 1;
        auto kind = column(3, "Kind");
        kind.sortable = false;
        l.props.columns = {column(1, "Name"), size, kind};
        l.props.sort_column = cols::ColumnKey::index(1);
        l.props.sort_direction = direction;
      });
    }
    const auto tree = nlohmann::json::parse(h.tree());
    const nlohmann::json* list = nullptr;
    std::map<std::string, std::string> headers;  // title: sort
    std::vector<std::string> removes, under_list;
    for (const auto& node : tree["nodes"]) {
      // The pointer refers into `tree`, so `tree` has to stay alive and unmodified while
      // `children` is read.
      if (node["role"] == "List") list = &node;
    }
    ASSERT_NE(list, nullptr) << tree.dump();
    const auto& children = (*list)["children"];
    for (const auto& node : tree["nodes"]) {
      const std::string label = node.value("label", "");
      const bool header = node["role"] == "ColumnHeader";
      // A header node without a "sort" entry is recorded as "none", the result expected for the
      // unsortable "Kind".
      if (header) headers[label] = node.value("sort", "none");
      if (label == "Remove Size") removes.push_back(node["role"]);
      // The id must be among the list's direct children; a header nested one level deeper would
      // not be counted.
      if ((header || label == "Remove Size") && std::find(children.begin(), children.end(), node["id"]) != children.end()) {
        under_list.push_back(label);
      }
    }
    // A column that can be sorted but is not reads as sorted some other way.
    const std::map<std::string, std::string> want{
        {"Name", direction == cols::SortDirection::Ascending ? "ascending" : "descending"}, {"Size", "other"}, {"Kind", "none"}};
    EXPECT_EQ(headers, want) << tree.dump();
    EXPECT_EQ(removes, (std::vector<std::string>{"Button"}));
    // Three headers and one remove button make four. The count also catches a repeated header,
    // which the map keyed by title would merge.
    EXPECT_EQ(under_list.size(), 4U) << "the header cells and the button sit under the list";
  }
}

TEST(ListView, ShowsTheRowsItsFilterKeeps) {
  tovrin_ui_testing::Harness h;
  const Names items = twenty();
  const auto filtered = [&](std::string text) {
    // An unfiltered pass comes first, then two with the filter; the keys returned are those of the
    // last pass.
    ListT::Response r = show(h, items, {});
    for (int pass = 0; pass < 2; ++pass) {
      r = show(h, items, [&](ListT& l) {
        view::Filter<std::size_t> f;
        // `text` is copied, not moved, because this callback runs once per filtered pass and the
        // second still needs it.
        f.search = text;
        f.texts = [&](const std::size_t& k) { return std::vector<view::Label>{view::Label::shared(items.names[k])}; };
        l.filter = std::move(f);
        l.rank_order = true;
      });
    }
    return shown_keys(r);
  };
  // "odd 1" is also the start of "odd 11" to "odd 19", while "odd 3" lacks the 1. The vectors are
  // compared in order, so row order is checked too.
  EXPECT_EQ(filtered("odd 1"), (std::vector<std::size_t>{1, 11, 13, 15, 17, 19}));
  // A search of spaces keeps all twenty rows, even right after the narrower search in the same
  // harness.
  EXPECT_EQ(filtered("   ").size(), 20U);
}

TEST(ListView, ABoundSelectionHoldsAcrossPasses) {
  tovrin_ui_testing::Harness h;
  const Names items = twenty();
  view::Selection<std::size_t> bound;
  bound.keys = {3, 4};
  bound.anchor = 3;
  bound.focus = 4;
  for (int pass = 0; pass < 3; ++pass) {
    // The selection is bound again on each pass because `show` starts from a fresh list.
    const auto r = show(h, items, [&](ListT& l) { l.selection = contract::values::Bind<view::Selection<std::size_t>>::value(bound); });
    // Drawing a selection that nobody touched must report no event, on the first pass as well as
    // on later ones.
    EXPECT_TRUE(r.events().empty());
  }
  EXPECT_EQ(bound.keys, (std::vector<std::size_t>{3, 4}));
}

}  // namespace
}  // namespace view_test
