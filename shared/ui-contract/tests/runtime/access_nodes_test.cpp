// Node contents: a report's node record in the tree, text runs, folded editors and label patches.

#include <gtest/gtest.h>

#include <gui/access_tree.hpp>
#include <gui/context.hpp>
#include <gui/response.hpp>

#include <functional>
#include <string>
#include <vector>

#include <tovrin_ui_contract/runtime/toolkit/access.hpp>
#include <tovrin_ui_contract/runtime/toolkit/access/node.hpp>
#include <tovrin_ui_contract/runtime/toolkit/access/patch.hpp>
#include "runtime/toolkit/access/text.hpp"
#include <tovrin_ui_testing/harness.hpp>

namespace tovrin_ui_contract::runtime::toolkit::access {
namespace access_nodes_test {
namespace {

using gui::access::Action;
using gui::access::Node;
using node::NodeAction;
using node::NodeSpec;
using node::Role;

// Most tests here write to this one node, and after() looks it up unless given another id.
const gui::Id TARGET = gui::Id::make("target");

// Accessibility is switched on in the constructor, before a test's first frame. Each call to
// after() or spec() runs one whole frame and reads the node from the tree update of that frame, so
// a test can change one field of its spec and write it again.
struct Written : ::testing::Test {
  tovrin_ui_testing::Harness h;
  Written() { h.set_accessibility(true); }
  // The node of `id` after a pass that ran `f`.
  Node after(const std::function<void(const gui::Context&)>& f, gui::Id id = TARGET) {
    h.frame(f);
    // The pointer leads into the tree update, so the node is returned by value and stays valid
    // across later frames. A missing node marks the test as failed but still yields a default
    // Node. ASSERT_NE can't be used here because it returns without a value.
    const Node* n = h.tree_update()->find(gui::access::node_id(id));
    EXPECT_NE(n, nullptr);
    return n != nullptr ? *n : Node{};
  }
  // Writes the spec to TARGET in a frame of its own, with no other node around it.
  Node spec(const NodeSpec& s) {
    return after([&](const gui::Context& c) { node::write_node(c, TARGET, s); });
  }
};

TEST_F(Written, ALabelNodesNameIsItsValueToo) {
  NodeSpec s;
  s.role = Role::Label;
  s.name = "Volume";
  Node n = spec(s);
  EXPECT_EQ(n.label, "Volume");
  EXPECT_EQ(n.value, "Volume");
  // As a button the same name is a label only. The value has to be gone as well, so nothing from
  // the label pass may linger on the node.
  s.role = Role::Button;
  n = spec(s);
  EXPECT_EQ(n.label, "Volume");
  EXPECT_FALSE(n.value.has_value());
}

TEST_F(Written, NumericFactsGiveRangeStepAndTheirTextWins) {
  NodeSpec s;
  s.role = Role::Slider;
  // Both text sources are set on purpose: the text inside the numeric facts, "3 dB", has to beat
  // this one.
  s.value_text = "ignored";
  s.value = node::ValueFacts{.value = 3.0, .step = 0.5, .text = "3 dB", .min = -6.0, .max = 6.0};
  const Node n = spec(s);
  EXPECT_EQ(n.value, "3 dB");
  EXPECT_EQ(n.numeric_value, 3.0);
  EXPECT_EQ(n.min_numeric_value, -6.0);
  EXPECT_EQ(n.max_numeric_value, 6.0);
  EXPECT_EQ(n.numeric_value_step, 0.5);
}

// Each channel is clamped to 0..1, scaled by 255 and rounded, then packed with the first channel
// in the top byte and the fourth in the lowest. 1.2 becomes FF, -0.1 becomes 00, and 0.5 gives
// 127.5, which rounds up to 80 hex. 0.002 gives 0.51 and so 01, while 0.001 gives 0.255 and so 00.
TEST(NodeColour, ChannelsAreClampedAndRoundedHalfAway) {
  struct Case {
    node::Colour colour;
    std::uint32_t packed;
  };
  for (const Case& c : {Case{{1.2F, -0.1F, 0.5F, 1.0F}, 0xFF0080FFU}, Case{{0.0F, 1.0F, 0.25F, 0.0F}, 0x00FF4000U},
                        Case{{0.002F, 0.001F, 1.0F, 0.5F}, 0x0100FF80U}}) {
    EXPECT_EQ(node::pack_colour(c.colour), c.packed) << std::hex << c.packed;
  }
}

TEST_F(Written, ActionsMergeAndCustomActionsComeAlone) {
  NodeSpec s;
  s.role = Role::Button;
  // Click is listed twice but may reach the tree only once. The expected vector also fixes the
  // order: first appearance first.
  s.actions = {NodeAction::Click, NodeAction::Click, NodeAction::ContextMenu};
  Node n = spec(s);
  EXPECT_EQ(n.actions, (std::vector<Action>{Action::Click, Action::ShowContextMenu}));

  s.actions.clear();
  // Two custom actions need just one CustomAction entry among the actions. Their ids and names
  // travel in the separate custom_actions list.
  s.custom_actions = {{7, "Pin"}, {9, "Remove"}};
  n = spec(s);
  EXPECT_EQ(n.actions, std::vector<Action>{Action::CustomAction});
  EXPECT_EQ(n.custom_actions, (std::vector<gui::access::CustomAction>{{7, "Pin"}, {9, "Remove"}}));
}

TEST(NodeActions, EveryCodeMeetsItsTreeActionByName) {
  const std::vector<std::pair<NodeAction, Action>> table = {
      {NodeAction::Focus, Action::Focus},           {NodeAction::Click, Action::Click},
      {NodeAction::ContextMenu, Action::ShowContextMenu}, {NodeAction::Increment, Action::Increment},
      {NodeAction::Decrement, Action::Decrement},   {NodeAction::SetValue, Action::SetValue},
      {NodeAction::Expand, Action::Expand},         {NodeAction::Collapse, Action::Collapse},
      {NodeAction::ScrollUp, Action::ScrollUp},     {NodeAction::ScrollDown, Action::ScrollDown},
      {NodeAction::ScrollLeft, Action::ScrollLeft}, {NodeAction::ScrollRight, Action::ScrollRight},
      {NodeAction::SetScrollOffset, Action::SetScrollOffset}};
  // The count check comes first: if NODE_ACTION_COUNT grows without a new row in the table, the
  // test stops here instead of passing over the unmapped code.
  ASSERT_EQ(table.size(), node::NODE_ACTION_COUNT);
  for (const auto& [code, action] : table) EXPECT_EQ(node::tree_action(code), action);
}

TEST_F(Written, SortDirectionIsOtherOnlyForASortableColumnWithoutOne) {
  NodeSpec s;
  s.role = Role::ColumnHeader;
  // Neither sortable nor sorted, so the header has no direction at all. Sortable alone gives
  // Other, and an actual sort replaces Other with its own direction.
  EXPECT_FALSE(spec(s).sort_direction.has_value());
  s.sortable = true;
  EXPECT_EQ(spec(s).sort_direction, gui::access::SortDirection::Other);
  s.sort = node::Sort::Descending;
  EXPECT_EQ(spec(s).sort_direction, gui::access::SortDirection::Descending);
}

TEST_F(Written, StatesRelationsAndPositionsArrive) {
  NodeSpec s;
  s.role = Role::CheckBox;
  s.checked = node::Checked::Mixed;
  // An explicit false must arrive as false and not as unset: a node that is collapsed differs from
  // one that can't be expanded.
  s.expanded = false;
  s.current = true;
  s.live = node::Live::Assertive;
  // A single code point that takes two bytes in UTF-8, so the tree's key must be the encoded
  // string C3 A9.
  s.access_key = U'\u00E9';
  // Position first, then size: item 2 of 5.
  s.set_position = node::SpecPosition{2, 5};
  s.labelled_by = {gui::Id::make("label")};
  s.disabled = s.required = s.invalid = true;
  const Node n = spec(s);
  EXPECT_EQ(n.toggled, gui::access::Toggled::Mixed);
  EXPECT_EQ(n.expanded, false);
  EXPECT_EQ(n.current, gui::access::Current::Page);
  EXPECT_EQ(n.live, gui::access::Live::Assertive);
  EXPECT_EQ(n.access_key, "\xC3\xA9");
  EXPECT_EQ(n.position_in_set, 2u);
  EXPECT_EQ(n.size_of_set, 5u);
  EXPECT_EQ(n.labelled_by, std::vector<gui::access::NodeId>{gui::access::node_id(gui::Id::make("label"))});
  EXPECT_TRUE(n.disabled && n.required && n.invalid);
  // The sum is zero only if all three lists are empty, so a relation the spec left out must not
  // appear on the node.
  EXPECT_FALSE(n.described_by.size() + n.controls.size() + n.flow_to.size());
}

// One text with the values its run must carry. The lengths are UTF-8 bytes per character, while
// the word starts are character indexes, not byte offsets.
struct RunCase {
  std::string text;
  std::vector<std::uint8_t> lengths;
  std::vector<std::uint8_t> word_starts;
};

TEST_F(Written, TextRunsCarryCharacterLengthsAndWordStarts) {
  // The text is 301 characters long: 299 times x, a space and y. Index 300 doesn't fit the eight
  // bits of a word start, so it is expected as 255; wrapping round would give 44.
  std::string long_text(299, 'x');
  long_text += " y";  // the word "y" starts at character 300
  std::vector<std::uint8_t> long_lengths(301, 1);
  // In "ab  cd" the two spaces make a single gap, so the second word starts at character 4. The
  // third text is split into two literals because a hex escape takes in every hex digit after it,
  // and the b would otherwise become part of \x83.
  const std::vector<RunCase> cases = {
      {"ab  cd", {1, 1, 1, 1, 1, 1}, {0, 4}},
      {"\xC3\xA9", {2}, {0}},
      {"a\xE2\x80\x83" "b \xF0\x9F\x98\x80", {1, 3, 1, 1, 4}, {0, 2, 4}},  // em space separates words
      {long_text, long_lengths, {0, 255}},
  };
  const gui::Id owner = gui::Id::make("text");
  for (const auto& c : cases) {
    // Positions and widths need one entry per character, so the count comes from the lengths and
    // not from the byte size of the text. One vector serves for both, as only the number of
    // entries is checked.
    const std::vector<float> positions(c.lengths.size(), 1.0F);
    const Node n = after(
        [&](const gui::Context& ctx) {
          text::write_run(ctx, {.node = TARGET, .parent = owner, .text = c.text, .positions = positions,
                                .widths = positions, .bounds = gui::Rect::from_min_size({0, 0}, {10, 10})});
        });
    EXPECT_EQ(n.role, Role::TextRun);
    EXPECT_EQ(n.value, c.text);
    EXPECT_EQ(n.character_lengths, c.lengths) << c.text;
    EXPECT_EQ(n.word_starts, c.word_starts) << c.text;
    EXPECT_EQ(n.character_positions.size(), c.lengths.size());
    // The callback writes no owner node itself. Writing the run has to bring the parent into the
    // tree and make the run its child.
    const Node* parent = h.tree_update()->find(gui::access::node_id(owner));
    ASSERT_NE(parent, nullptr);
    EXPECT_EQ(parent->children, std::vector<gui::access::NodeId>{gui::access::node_id(TARGET)});
  }
}

TEST_F(Written, FoldingAPasswordEditorTurnsTheFieldIntoAPasswordInput) {
  const gui::Id editor = gui::Id::make("editor");
  // Both nodes are written before the fold, in the same pass: the editor's with the password role
  // and a focus action, the field's as a plain text input.
  Node field = after([&](const gui::Context& c) {
    (void)gui::access::with_node(c, editor, [](Node& n) {
      n.role = Role::PasswordInput;
      n.add_action(Action::Focus);
    });
    NodeSpec s;
    s.role = Role::TextInput;
    node::write_node(c, TARGET, s);
    text::fold_widget(c, editor, TARGET);
  });
  // The field takes over the editor's role, so a password is not presented as ordinary text.
  EXPECT_EQ(field.role, Role::PasswordInput);
  const Node* hidden = h.tree_update()->find(gui::access::node_id(editor));
  ASSERT_NE(hidden, nullptr);
  // The editor's node stays in the tree but is hidden and loses its actions, which leaves the
  // field as the one to act on.
  EXPECT_TRUE(hidden->hidden);
  EXPECT_TRUE(hidden->actions.empty());
}

TEST_F(Written, LabelPatchesAddOrReplaceAsTheirKindSays) {
  const gui::Id l1 = gui::Id::make("l1"), l2 = gui::Id::make("l2");
  using namespace patch;
  // The same two labels are written through both kinds of patch. DescribedBy collects l1 and l2 in
  // order, while for LabelledBy the last one replaces the first.
  Node n = after([&](const gui::Context& c) {
    write_label_patch(c, DescribedBy{TARGET, l1});
    write_label_patch(c, DescribedBy{TARGET, l2});
    write_label_patch(c, LabelledBy{TARGET, l1});
    write_label_patch(c, LabelledBy{TARGET, l2});
  });
  EXPECT_EQ(n.described_by, (std::vector<gui::access::NodeId>{gui::access::node_id(l1), gui::access::node_id(l2)}));
  EXPECT_EQ(n.labelled_by, std::vector<gui::access::NodeId>{gui::access::node_id(l2)});

  struct DescCase {
    std::optional<std::string> before;
    std::string want;
  };
  // An existing description is joined with ". ", giving "Saved. Units in px". An empty one counts
  // as none, so no separator is left at the front.
  for (const auto& c : {DescCase{"Saved", "Saved. Units in px"}, DescCase{"", "Units in px"},
                        DescCase{std::nullopt, "Units in px"}}) {
    n = after([&](const gui::Context& ctx) {
      (void)gui::access::with_node(ctx, TARGET, [&](Node& t) { t.description = c.before; });
      write_label_patch(ctx, Description{TARGET, "Units in px"});
    });
    EXPECT_EQ(n.description, c.want);
  }

  // NameFromLabel puts the text on the target and points it at the label l1. LabelText instead
  // makes l2 itself a label node; its leading true arrives as the disabled state.
  n = after([&](const gui::Context& c) {
    write_label_patch(c, NameFromLabel{l1, TARGET, "Width"});
    write_label_patch(c, LabelText{true, l2, "Height"});
  });
  EXPECT_EQ(n.label, "Width");
  // The target is no label, so its name must not be copied into its value. A label node such as l2
  // carries its text there.
  EXPECT_FALSE(n.value.has_value());
  EXPECT_EQ(n.labelled_by, std::vector<gui::access::NodeId>{gui::access::node_id(l1)});
  const Node* label = h.tree_update()->find(gui::access::node_id(l2));
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->role, Role::Label);
  EXPECT_EQ(label->value, "Height");
  EXPECT_TRUE(label->disabled);
}

}  // namespace
}  // namespace access_nodes_test
}  // namespace tovrin_ui_contract::runtime::toolkit::access
