// Component, sub-node, layer and header reports.

#include <gtest/gtest.h>

#include <gui/access_tree.hpp>
#include <gui/context.hpp>

#include <functional>
#include <string>
#include <vector>

#include <tovrin_ui_contract/runtime/access/emit.hpp>
#include <tovrin_ui_contract/runtime/access/items.hpp>
#include <tovrin_ui_contract/runtime/inspect.hpp>
#include <tovrin_ui_testing/harness.hpp>
#include "tovrin_ui_contract/contract/internal/driver.hpp"

namespace tovrin_ui_contract::runtime::access {
namespace access_report_test {
namespace {

using emit::NodeAction;
using gui::access::Action;
using gui::access::Node;
using gui::access::NodeId;

// The component node of these tests. Sub-nodes name it as owner and parent, and their own ids come
// from part_node() with this id and their part.
const gui::Id OWNER = gui::Id::make("owner");

// Resolves a name in order: the explicit name, the visible text, then the two fallbacks, with
// empty strings skipped. An explicit empty text is a case of its own: it passes over the visible
// "Open" and goes straight to the fallback "tip". Naming by another node gives only the relation
// and no text, and a hidden name gives only the flag.
TEST(AccessNamed, VariantsAndFallbacks) {
  struct Case {
    Name name;
    std::string text;
    std::optional<std::string_view> first, second;
    emit::Named want;
  };
  const gui::Id by = gui::Id::make("by");
  const std::vector<Case> cases = {
      {{}, "Open", "tip", std::nullopt, {{}, "Open", false}},
      {{}, "", "tip", "alt", {{}, "tip", false}},
      {{}, "", "", "alt", {{}, "alt", false}},
      {{}, "", std::nullopt, std::nullopt, {{}, std::nullopt, false}},
      {{Name::Text{"Save"}}, "Open", "tip", std::nullopt, {{}, "Save", false}},
      {{Name::Text{""}}, "Open", "tip", std::nullopt, {{}, "tip", false}},
      {{Name::Joined{{"Inter", "Bold"}}}, "", std::nullopt, std::nullopt, {{}, "Inter, Bold", false}},
      {{Name::Joined{{}}}, "", "tip", std::nullopt, {{}, "tip", false}},
      {{Name::ByNode{by}}, "Open", "tip", std::nullopt, {{by}, std::nullopt, false}},
      {{Name::Hidden{}}, "Open", "tip", std::nullopt, {{}, std::nullopt, true}},
  };
  for (const auto& c : cases) EXPECT_EQ(emit::named(c.name, c.text, c.first, c.second), c.want) << c.text;
}

// Increment and Decrement need a step and room to move. At 10 of 0..10 only Decrement is left and
// at 0 only Increment, while a wrapping value keeps both at its end. Without a step just SetValue
// remains. A read-only value offers none of the three.
TEST(AccessActions, ValueStepsFollowTheRangeAndReadOnly) {
  struct Case {
    std::optional<ValueFacts> value;
    bool read_only;
    std::vector<NodeAction> want;
  };
  const ValueFacts at_max{.value = 10.0, .step = 1.0, .min = 0.0, .max = 10.0};
  // Differs from at_max in the flag alone, so the extra Increment can only come from wrapping.
  ValueFacts wraps = at_max;
  wraps.wraps = true;
  const std::vector<Case> cases = {
      {at_max, false, {NodeAction::Focus, NodeAction::Decrement, NodeAction::SetValue}},
      {ValueFacts{.value = 0.0, .step = 1.0, .min = 0.0, .max = 10.0}, false,
       {NodeAction::Focus, NodeAction::Increment, NodeAction::SetValue}},
      {wraps, false, {NodeAction::Focus, NodeAction::Increment, NodeAction::Decrement, NodeAction::SetValue}},
      {at_max, true, {NodeAction::Focus}},
      {ValueFacts{.value = 4.0, .min = 0.0, .max = 10.0}, false, {NodeAction::Focus, NodeAction::SetValue}},
      {std::nullopt, false, {NodeAction::Focus}},
  };
  for (const auto& c : cases) {
    emit::NodeSpec spec;
    // Has to be set before declare_actions(), which reads it from the spec it fills.
    spec.read_only = c.read_only;
    emit::declare_actions(spec, true, false, false, c.value);
    EXPECT_EQ(spec.actions, c.want);
  }
}

// Runs reports with accessibility and inspection both on, so a test can check the resulting node
// as well as the diagnostics. The frame has to run first: node(), has() and findings() only read
// what it left behind.
struct Reports : ::testing::Test {
  tovrin_ui_testing::Harness h;
  Reports() {
    h.set_accessibility(true);
    tovrin_ui_testing::open_inspection(h.ctx());
  }
  // Inspection is closed while the harness still lives, since members are destroyed after this
  // body.
  ~Reports() override { (void)tovrin_ui_testing::close_inspection(h.ctx()); }
  Node node(gui::Id id) {
    const Node* n = h.tree_update()->find(gui::access::node_id(id));
    EXPECT_NE(n, nullptr);
    return n != nullptr ? *n : Node{};
  }
  // For nodes that may be absent. node() would fail the test when it finds nothing.
  bool has(gui::Id id) { return h.tree_update()->find(gui::access::node_id(id)) != nullptr; }
  // Reports one component alone in a frame of its own and returns its node.
  Node reported(const emit::ReportRequest& r) {
    h.frame([&](const gui::Context& c) { emit::report(c, r); });
    return node(r.node);
  }
  // Each finding becomes one string of kind, place and message, so a test compares the whole list,
  // order included.
  std::vector<std::string> findings() {
    return pass_state::with<inspect::Log>(h.ctx(), [](inspect::Log& log) noexcept {
      std::vector<std::string> out;
      for (const auto& f : log.findings) out.push_back(f.kind + " " + f.place + " " + f.message);
      return out;
    });
  }
};

// A report with the least a component needs. It is neither focusable nor clickable, and without a
// text it has no name, which some tests rely on.
emit::ReportRequest request(Role role, std::string text = {}) {
  emit::ReportRequest r;
  r.node = OWNER;
  r.component = "Widget";
  r.role = role;
  r.text = std::move(text);
  r.bounds = gui::Rect::from_min_size({0, 0}, {40, 20});
  return r;
}

TEST_F(Reports, CheckedAndSelectedFollowRoleStatesAndOnValue) {
  struct Case {
    Role role;
    std::uint32_t states;
    std::optional<bool> on_value;
    std::optional<gui::access::Toggled> toggled;
    std::optional<bool> selected;
  };
  using T = gui::access::Toggled;
  // A checkbox without states is explicitly unchecked, and MIXED beats CHECKED. A list item is
  // always selected or not and ignores the on value. A button is a toggle only when it has an on
  // value, which then also outweighs SELECTED; without one, SELECTED counts as selection.
  const std::vector<Case> cases = {
      {Role::CheckBox, 0, std::nullopt, T::False, std::nullopt},
      {Role::CheckBox, state::CHECKED | state::MIXED, std::nullopt, T::Mixed, std::nullopt},
      {Role::RadioButton, state::CHECKED, std::nullopt, T::True, std::nullopt},
      {Role::ListItem, state::SELECTED, true, std::nullopt, true},
      {Role::ListItem, 0, true, std::nullopt, false},
      {Role::Button, 0, true, T::True, std::nullopt},
      {Role::Button, state::SELECTED, false, T::False, std::nullopt},
      {Role::Button, state::SELECTED, std::nullopt, std::nullopt, true},
  };
  for (const auto& c : cases) {
    auto r = request(c.role, "x");
    r.states = c.states;
    r.on_value = c.on_value;
    const Node n = reported(r);
    EXPECT_EQ(n.toggled, c.toggled) << gui::access::role_name(c.role) << " " << c.states;
    EXPECT_EQ(n.selected, c.selected) << gui::access::role_name(c.role) << " " << c.states;
  }
}

TEST_F(Reports, ATooltipNamesAnEmptyButtonAndDescribesItOnlyWhenDetached) {
  auto r = request(Role::Button);
  // With no visible text the tooltip becomes the name. Repeating it as the description would have
  // it read twice, so the description stays empty until the report is detached.
  r.tooltip = "Close";
  Node n = reported(r);
  EXPECT_EQ(n.label, "Close");
  EXPECT_FALSE(n.description.has_value());
  r.detached = true;
  n = reported(r);
  EXPECT_EQ(n.description, "Close");
  // A dropped name keeps its labelled-by relation and frees the tooltip as description.
  r = request(Role::Button, "Visible");
  r.tooltip = "Visible";
  r.drop_name = true;
  // The name is given by relation here while drop_name removes the text. Only the text may go: the
  // link to the heading has to survive.
  r.access.name = Name{Name::ByNode{gui::Id::make("heading")}};
  n = reported(r);
  EXPECT_FALSE(n.label.has_value());
  EXPECT_EQ(n.labelled_by, std::vector<NodeId>{gui::access::node_id(gui::Id::make("heading"))});
}

TEST_F(Reports, AComboBoxWithItsPopupOpenControlsThePopupLayer) {
  const gui::Id popup = gui::Id::make("popup layer");
  auto r = request(Role::ComboBox, "Language");
  r.focusable = r.clickable = true;
  // The entry holds the popup's layer, its kind and whether it is open. Open gives the expanded
  // state, Collapse instead of Expand, and the controls relation.
  r.popups = {{popup, PopupKind::Listbox, true}};
  h.frame([&](const gui::Context& c) {
    // The combo box is reported before the layer it controls, so the relation may point to a node
    // that appears only later in the same pass.
    emit::report(c, r);
    (void)emit::report_layer(c, popup, gui::Rect::from_min_size({0, 20}, {40, 80}), false);
  });
  const Node n = node(OWNER);
  EXPECT_EQ(n.controls, std::vector<NodeId>{gui::access::node_id(emit::layer_node(popup))});
  EXPECT_EQ(n.expanded, true);
  EXPECT_EQ(n.has_popup, PopupKind::Listbox);
  EXPECT_TRUE(n.has_action(Action::Collapse));
  EXPECT_FALSE(n.has_action(Action::Expand));
  EXPECT_EQ(node(emit::layer_node(popup)).role, Role::GenericContainer);

  // Closed, and the popup gone: no dangling relation reaches the bridge.
  r.popups = {{popup, PopupKind::Listbox, false}};
  // The relation is now asked for directly, but reported() runs a frame in which no layer is
  // reported. The target is therefore not in the tree and the relation must be dropped.
  r.access.controls = {emit::layer_node(popup)};
  const Node closed = reported(r);
  EXPECT_TRUE(closed.controls.empty());
  EXPECT_TRUE(closed.has_action(Action::Expand));
  // Dropping the relation is normal when a popup closes, so it leaves no finding.
  EXPECT_TRUE(findings().empty());
}

TEST_F(Reports, RowsTakeRowFactsFromTheirSetPositionAndScrollersScroll) {
  auto r = request(Role::Row, "Inter");
  // For a row these facts count twice: index 3 is both the row index and the position in the set,
  // and size 40 is both the row count and the set size.
  r.access.set_position = SetPosition{.size = 40, .index = 3, .level = 2, .columns = 4};
  // Competes with the 4 columns of the set position, which win.
  r.access.column_count = 9;
  // Vertical scrolling adds the up, down and set-offset actions but none to the left or right.
  r.access.scroll_vertical = true;
  const Node n = reported(r);
  EXPECT_EQ(n.row_index, 3u);
  EXPECT_EQ(n.row_count, 40u);
  EXPECT_EQ(n.column_count, 4u);
  EXPECT_EQ(n.level, 2u);
  EXPECT_EQ(n.position_in_set, 3u);
  EXPECT_EQ(n.size_of_set, 40u);
  for (Action a : {Action::ScrollUp, Action::ScrollDown, Action::SetScrollOffset}) EXPECT_TRUE(n.has_action(a));
  EXPECT_FALSE(n.has_action(Action::ScrollLeft));
}

TEST_F(Reports, MissingRoleFactsBecomeFindings) {
  // The request has no text, and its range gets an infinite end below. Each gap is a finding of
  // its own, with the range before the name.
  auto r = request(Role::Slider);
  r.component = "Slider";
  r.access.value = ValueFacts{.value = 1.0, .min = 0.0, .max = std::numeric_limits<double>::infinity()};
  (void)reported(r);
  EXPECT_EQ(findings(), (std::vector<std::string>{"RoleRule Slider Slider: a finite range", "RoleRule Slider Slider: a name"}));
}

TEST_F(Reports, AHiddenSubNodeLeavesNoTrace) {
  emit::SubReport s;
  s.owner = s.parent = OWNER;
  s.component = "List";
  s.sub.part = PartRef{PartKey("toggle"), 2};
  // A button without a name would normally be a finding. Being hidden on purpose, it must leave
  // neither a node nor a diagnostic.
  s.sub.name = Name{Name::Hidden{}};
  s.sub.role = Role::Button;
  h.frame([&](const gui::Context& c) {
    emit::report(c, request(Role::List, "Fonts"));
    emit::report_sub(c, s);
  });
  EXPECT_FALSE(has(part_node(OWNER, s.sub.part)));
  EXPECT_TRUE(findings().empty());
}

TEST_F(Reports, SubNodesInheritTheOwnersValueAndSteppersStep) {
  emit::SubReport s;
  s.owner = s.parent = OWNER;
  s.component = "Stepper";
  s.focusable = true;
  s.sub.part = PartRef{PartKey("up"), std::nullopt};
  s.sub.role = Role::SpinButton;
  // The sub-node has no text or value of its own, so both come from the owner. The value 5 is at
  // the maximum, so Increment is missing from its actions.
  s.owner_facts = emit::OwnerFacts{.text = "Size", .value = ValueFacts{.value = 5.0, .step = 1.0, .min = 0.0, .max = 5.0}};
  emit::SubReport stepper = s;
  // Without owner facts there is no value to derive steps from. The stepper flag alone must bring
  // both Increment and Decrement.
  stepper.owner_facts.reset();
  stepper.text = "Count";
  stepper.sub.part = PartRef{PartKey("step"), std::nullopt};
  stepper.sub.stepper = true;
  h.frame([&](const gui::Context& c) {
    emit::report(c, request(Role::Group, "Size"));
    emit::report_sub(c, s);
    emit::report_sub(c, stepper);
  });
  const Node inherited = node(part_node(OWNER, s.sub.part));
  EXPECT_EQ(inherited.label, "Size");
  EXPECT_EQ(inherited.numeric_value, 5.0);
  EXPECT_EQ(inherited.actions, (std::vector<Action>{Action::Focus, Action::Decrement, Action::SetValue}));
  const Node stepping = node(part_node(OWNER, stepper.sub.part));
  EXPECT_EQ(stepping.label, "Count");
  EXPECT_TRUE(stepping.has_action(Action::Increment) && stepping.has_action(Action::Decrement));
  // Children appear in the order in which they were reported.
  EXPECT_EQ(node(OWNER).children, (std::vector<NodeId>{gui::access::node_id(part_node(OWNER, s.sub.part)),
                                                       gui::access::node_id(part_node(OWNER, stepper.sub.part))}));
}

TEST_F(Reports, RowSubNodesTakeRowFactsFromTheirSetPositionAndOpenStatesExpand) {
  emit::SubReport s;
  s.owner = s.parent = OWNER;
  s.component = "Tree";
  s.text = "Fonts";
  s.focusable = true;
  s.sub.part = PartRef{PartKey("row"), 4};
  s.sub.role = Role::Row;
  s.sub.set_position = SetPosition{.size = 12, .index = 4, .level = 1, .columns = 3};
  // Column 0 is a real index and must arrive as 0, not as unset.
  s.sub.column_index = 0;
  // An open row is expanded and offers Collapse. SELECTED is left out, and for a row that means
  // selected is false rather than unset.
  s.sub.states = state::OPEN;
  h.frame([&](const gui::Context& c) {
    emit::report(c, request(Role::TreeGrid, "Fonts"));
    emit::report_sub(c, s);
  });
  const Node row = node(part_node(OWNER, s.sub.part));
  EXPECT_EQ(row.row_index, 4u);
  EXPECT_EQ(row.row_count, 12u);
  EXPECT_EQ(row.column_count, 3u);
  EXPECT_EQ(row.column_index, 0u);
  EXPECT_EQ(row.level, 1u);
  EXPECT_EQ(row.expanded, true);
  EXPECT_EQ(row.selected, false);
  EXPECT_TRUE(row.has_action(Action::Collapse));
}

TEST_F(Reports, TextRunSubNodesCarryOnlyTheirText) {
  emit::SubReport s;
  s.owner = s.parent = OWNER;
  s.component = "Text";
  // Set although a text run can take no actions: the role has to win and leave the list empty.
  s.focusable = s.clickable = true;
  s.sub.part = PartRef{PartKey("run"), 0};
  s.sub.role = Role::TextRun;
  // One position and one width for each of the five characters. The text arrives as the node's
  // value and not as a label, and that must not count as a missing name.
  s.sub.run = RunFacts{.text = "hello", .positions = {0, 1, 2, 3, 4}, .widths = {1, 1, 1, 1, 1}};
  h.frame([&](const gui::Context& c) {
    emit::report(c, request(Role::Paragraph, "hello"));
    emit::report_sub(c, s);
  });
  const Node run = node(part_node(OWNER, s.sub.part));
  EXPECT_EQ(run.role, Role::TextRun);
  EXPECT_EQ(run.value, "hello");
  EXPECT_FALSE(run.label.has_value());
  EXPECT_TRUE(run.actions.empty());
  EXPECT_TRUE(findings().empty());
}

TEST_F(Reports, HeaderCellsOfADisabledCollectionTakeNoActions) {
  const std::vector<items::HeaderCell> cells = {
      {PartRef{PartKey("column"), 0}, "Name", gui::Rect::from_min_size({0, 0}, {50, 20}), true, false, Sort::Ascending},
      {PartRef{PartKey("column"), 1}, "Size", gui::Rect::from_min_size({50, 0}, {50, 20}), false, false, Sort::None},
  };
  // The same cells are reported for an enabled and a disabled table. Disabling removes click and
  // focus and marks the cell, while its name and sort direction stay readable.
  for (bool enabled : {true, false}) {
    h.frame([&](const gui::Context& c) {
      emit::report(c, request(Role::Table, "Fonts"));
      items::report_header(c, OWNER, enabled, cells);
    });
    const Node name = node(part_node(OWNER, cells[0].part));
    const Node size = node(part_node(OWNER, cells[1].part));
    EXPECT_EQ(name.role, Role::ColumnHeader);
    EXPECT_EQ(name.label, "Name");
    EXPECT_EQ(name.sort_direction, gui::access::SortDirection::Ascending);
    EXPECT_FALSE(size.sort_direction.has_value());
    EXPECT_EQ(name.disabled, !enabled);
    EXPECT_EQ(name.has_action(Action::Click), enabled);
    EXPECT_EQ(name.has_action(Action::Focus), enabled);
    // The second column isn't sortable, so it takes no click even in an enabled table.
    EXPECT_FALSE(size.has_action(Action::Click));
  }
}

TEST_F(Reports, LayerNodesAreStablePerLayerAndModalsAreMarked) {
  const gui::Id a = gui::Id::make("layer a"), b = gui::Id::make("layer b");
  EXPECT_NE(emit::layer_node(a), emit::layer_node(b));
  std::vector<gui::Id> first, second;
  // Two passes collect the node ids of both layers. Equal lists show that a layer keeps its node
  // from one pass to the next, which the first check alone, that a and b differ, does not.
  for (auto* out : {&first, &second}) {
    h.frame([&](const gui::Context& c) {
      out->push_back(emit::report_layer(c, a, gui::Rect::from_min_size({0, 0}, {10, 10}), false));
      out->push_back(emit::report_layer(c, b, gui::Rect::from_min_size({0, 0}, {10, 10}), true));
      // Takes the node id that report_layer() returned, not the layer's own id.
      emit::report_modal(c, out->back());
      // Marking a node that was never reported must not create it, as the last check of this test
      // confirms.
      emit::report_modal(c, gui::Id::make("unknown"));
    });
  }
  EXPECT_EQ(first, second);
  EXPECT_TRUE(node(emit::layer_node(b)).modal);
  // The true given to report_layer() for b arrives as hidden, independently of the modal mark.
  EXPECT_TRUE(node(emit::layer_node(b)).hidden);
  EXPECT_FALSE(node(emit::layer_node(a)).modal);
  EXPECT_FALSE(has(gui::Id::make("unknown")));
}

}  // namespace
}  // namespace access_report_test
}  // namespace tovrin_ui_contract::runtime::access
