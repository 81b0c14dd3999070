// A rich row described to assistive technology: its name, description, role and the sub-nodes of
// its disclosure, progress, cells, toggles and trailing items; the hover-only "more" button only
// while the row is revealed.

#include <gtest/gtest.h>

#include <gui/access_tree.hpp>
#include <gui/containers.hpp>
#include <gui/event.hpp>
#include <gui/context.hpp>
#include <gui/ui.hpp>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include <tovrin_ui_contract/fonts/defaults.hpp>
#include <tovrin_ui_contract/fonts/fonts.hpp>
#include <tovrin_ui_contract/runtime/access.hpp>
#include <tovrin_test_support/test_support.hpp>
#include <tovrin_ui_testing/harness.hpp>

#include "tovrin_ui_widgets/list/row.hpp"

#include "../sheet_harness.hpp"

namespace row_access_test {
namespace {

namespace row = tovrin_ui_widgets::list::row;
using row::ColumnKey;
using row::Label;
using row::ListRow;
using tovrin_behavior::part::PartKey;
using tovrin_behavior::part::PartRef;

// Every row shown here gets this one id, and node and part derive the node ids they look up from
// it, so a row given another id would not be found.
const gui::Id ROW = gui::Id::make("row_access_test").with("row");

// Builds a fresh row with one item of each kind. The columns are declared as eye, name, size and
// state, and the tests index cells by that position: the size text is "text-cell" 2 and the status
// is "status" 3.
ListRow rich(float progress, bool reveal) {
  row::ToggleCell eye;
  eye.kind = row::ToggleCell::Visibility{};
  eye.column = ColumnKey::named("eye");
  eye.follows_row = true;
  row::TextCell size;
  size.text = Label::text("12 pt");
  size.column = ColumnKey::named("size");
  row::StatusCell status;
  status.status.text = Label::text("Missing");
  status.status.tip = Label::text("Not on this computer");
  status.status.action = Label::text("Fix");
  status.status.tone = row::Tone::Warn;
  status.column = ColumnKey::named("state");
  row::trailing::Icon lock;
  lock.tip = Label::text("Locked");
  return ListRow(Label::text("Row"))
      .caption(Label::text("2 styles"))
      .clipped()
      .progress(progress)
      .disclosure(false)
      .column(ColumnKey::named("eye"), gui::Rect{{0, 0}, {24, 28}})
      .column(ColumnKey::named("name"), gui::Rect{{24, 0}, {200, 28}})
      .column(ColumnKey::named("size"), gui::Rect{{200, 0}, {260, 28}})
      .column(ColumnKey::named("state"), gui::Rect{{260, 0}, {400, 28}})
      .toggles(std::move(eye))
      .text_cells(std::move(size))
      .cell_tip(ColumnKey::named("size"), Label::text("Point size"))
      .status_cells(std::move(status))
      .trailing(std::move(lock))
      .row_menu()
      .reveal(reveal);
}

struct RowAccess : ::testing::Test {
  tovrin_ui_testing::Harness h;
  // Accessibility must be on before the first frame, because node reads the tree update that the
  // frames produce.
  RowAccess() {
    tovrin_ui_contract::fonts::load_with(h.ctx(), tovrin_ui_contract::fonts::defaults::deflated_default_definitions(),
                                         {});
    h.set_accessibility(true);
  }
  // Runs the row for some frames and returns the output of the last one. The events go to the last
  // frame only, so with the default of two the input meets a row that has already been laid out
  // once. The row is built anew each frame, which is why a maker is passed and not a row. With
  // zero frames the result stays empty.
  std::optional<row::RowOutput> show(const std::function<ListRow()>& make, std::vector<gui::Event> events = {},
                                     int frames = 2) {
    std::optional<row::RowOutput> out;
    for (int i = 0; i < frames; ++i) {
      h.frame(
          [&](const gui::Context& ctx) {
            gui::CentralPanel().show(ctx, [&](gui::Ui& ui) {
              std::optional<ListRow> slot(make().id(ROW));
              out = tovrin_ui_contract::contract::show_leaf(
                  slot, ui, tovrin_ui_contract::contract::Placement::at(gui::Rect{{0, 0}, {400, 40}}));
            });
          },
          i + 1 == frames ? events : std::vector<gui::Event>{});
    }
    return out;
  }
  // Needs an earlier show, since the tree update is dereferenced without a check. The result is
  // null when the latest tree holds no such node, which several tests rely on.
  const gui::access::Node* node(gui::Id id) const { return h.tree_update()->find(gui::access::node_id(id)); }
  // Parts that occur once, such as the disclosure, take no index; repeated ones, such as cells and
  // trailing items, need theirs to be found.
  const gui::access::Node* part(std::string_view key, std::optional<std::uint64_t> index = std::nullopt) const {
    return node(tovrin_ui_contract::runtime::access::part_node(ROW, PartRef{PartKey(key), index}));
  }
};

// The name joins label and caption with a comma, while the description collects the clipped note,
// the progress (0.5 reads as 50%) and the lock icon's tip. The caption therefore belongs to the
// name and not to the description.
TEST_F(RowAccess, RichRowNamesItsPartsAndDescribesItself) {
  show([] { return rich(0.5F, false); });
  ASSERT_TRUE(h.tree_update().has_value());
  const gui::access::Node* r = node(ROW);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->label, "Row, 2 styles");
  ASSERT_TRUE(r->description.has_value());
  EXPECT_EQ(*r->description, "Clipped to the layer below, 50%, Locked");

  // One expected sub-node. Names are composed where the part has no text of its own: the
  // disclosure of a collapsed row becomes "Expand Row" and the visibility toggle "Visibility Row".
  struct Want {
    std::string key;
    std::optional<std::uint64_t> index;
    gui::access::Role role;
    std::string name;
  } wants[] = {
      {"disclosure", std::nullopt, gui::access::Role::Button, "Expand Row"},
      {"progress", std::nullopt, gui::access::Role::ProgressIndicator, "Row"},
      {"label-cell", std::nullopt, gui::access::Role::Cell, "Row"},
      {"toggle-cell", 0, gui::access::Role::Cell, "Row"},
      {"toggle", 0, gui::access::Role::CheckBox, "Visibility Row"},
      {"text-cell", 2, gui::access::Role::Cell, "12 pt"},
      {"status", 3, gui::access::Role::Cell, "Missing"},
      {"status-action", 0, gui::access::Role::Link, "Fix"},
      {"trailing-icon", 0, gui::access::Role::Image, "Locked"},
  };
  for (const Want& w : wants) {
    // The missing-node check ends the whole test, so the trace tells which key it stopped at.
    SCOPED_TRACE(w.key);
    const gui::access::Node* n = part(w.key, w.index);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->role, w.role);
    EXPECT_EQ(n->label, w.name);
  }
  // The two tips come by different routes: this one was attached to the column with cell_tip, the
  // next one is part of the status itself. The loop above has already proved both nodes exist.
  EXPECT_EQ(part("text-cell", 2)->description, "Point size");
  EXPECT_EQ(part("status", 3)->description, "Not on this computer");
  // The hover-only "more" button is not offered on an idle row.
  EXPECT_EQ(part("trailing", 0xFFFF), nullptr);
}

// The whole tree of one rich row against a reviewed golden: the caption in the name, the clipped
// note, the clamped percentage (1.7 shows 100%) and the icon's tip in the description, and every
// sub-node with its role and name.
TEST_F(RowAccess, TheRichRowsTreeMatchesTheReviewedGolden) {
  show([] { return rich(1.7F, false); });
  sheet_harness::expect_matches_text_golden(h.tree() + "\n", "list_row_access.json");
  EXPECT_EQ(node(ROW)->description, "Clipped to the layer below, 100%, Locked");
}

TEST_F(RowAccess, ProgressClampsAndRevealOffersTheMoreButton) {
  // 1.7 lies above the range and is reported as 100%.
  show([] { return rich(1.7F, true); });
  EXPECT_EQ(*node(ROW)->description, "Clipped to the layer below, 100%, Locked");
  // Index 0xFFFF is the "more" button's own, apart from the trailing items that count from 0, such
  // as the lock icon.
  const gui::access::Node* more = part("trailing", 0xFFFF);
  ASSERT_NE(more, nullptr);
  EXPECT_EQ(more->label, "More (Row)");
  // NaN compares false with both bounds, so a plain two-sided comparison would let it through; the
  // row has to report 0% for it.
  show([] { return rich(std::nanf(""), false); });
  EXPECT_EQ(*node(ROW)->description, "Clipped to the layer below, 0%, Locked");
}

TEST_F(RowAccess, HiddenAndSpacerRows) {
  // The row asks for a disclosure as well, so the missing node comes from accessible(false) and
  // not from a row without parts.
  show([] { return ListRow(Label::text("Hidden")).accessible(false).disclosure(true); });
  EXPECT_EQ(part("disclosure"), nullptr);
  show([] { return ListRow(Label::text("Gap")).spacer(); });
  const gui::access::Node* r = node(ROW);
  // A spacer may have no node at all or a node without a name; only a non-empty name, such as its
  // label "Gap", fails.
  if (r != nullptr) {
    EXPECT_FALSE(r->label.has_value() && !r->label->empty());
  }
  // An expanded row offers to collapse; a hidden disclosure still reports the state.
  show([] { return ListRow(Label::text("Open")).disclosure(true).row_name("Layer 1"); });
  // row_name replaces the visible label in both names: "Open" is announced as "Layer 1", and the
  // button follows it.
  ASSERT_NE(part("disclosure"), nullptr);
  EXPECT_EQ(part("disclosure")->label, "Collapse Layer 1");
  EXPECT_EQ(node(ROW)->label, "Layer 1");
  show([] { return ListRow(Label::text("Open")).disclosure(true).disclosure_hidden(); });
  EXPECT_EQ(part("disclosure"), nullptr);
}

TEST_F(RowAccess, AnAssistiveClickExpandOrCollapseTogglesTheDisclosureFromItsState) {
  using A = gui::access::Action;
  using Change = std::optional<std::pair<bool, bool>>;
  // Click flips the state, while Expand and Collapse give a change only when the row is in the
  // opposite state. Expand on an expanded row therefore expects no change at all, not a change to
  // the same value.
  struct Case {
    bool expanded;
    A action;
    Change change;  // from the current state, never for all groups
  };
  // The id depends only on ROW and the part key, so it can be computed before any row is shown.
  const gui::access::NodeId target = gui::access::node_id(
      tovrin_ui_contract::runtime::access::part_node(ROW, PartRef{PartKey("disclosure"), std::nullopt}));
  for (const Case& c : {Case{true, A::Click, Change{{false, false}}}, Case{true, A::Collapse, Change{{false, false}}},
                       Case{true, A::Expand, std::nullopt}, Case{false, A::Click, Change{{true, false}}},
                       Case{false, A::Expand, Change{{true, false}}}, Case{false, A::Collapse, std::nullopt}}) {
    SCOPED_TRACE(testing::Message() << gui::access::action_name(c.action) << (c.expanded ? " on an expanded row" : " on a collapsed row"));
    auto make = [&] { return ListRow(Label::text("Group")).disclosure(c.expanded); };
    // The row is shown without input first; the action then arrives in a single further frame,
    // whose output is the one examined.
    show(make);
    const auto out = show(make, {gui::event::AccessibilityAction{{c.action, target, std::nullopt}}}, 1);
    ASSERT_TRUE(out.has_value());
    EXPECT_EQ(out->disclosure_change, c.change);
    EXPECT_FALSE(out->event.has_value()) << "the row itself is not activated";
  }
}

}  // namespace
}  // namespace row_access_test
