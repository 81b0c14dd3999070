// Cells and members in the accessibility report: a cell's row and column from the row it stands
// in, a member's sub-node with its name, role and flags, members beside declared sub-nodes, and the
// tip a hovered member shows.

#include <gtest/gtest.h>

#include <gui/access.hpp>
#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui/ui.hpp>

#include <optional>
#include <string>
#include <vector>

#include <tovrin_ui_contract/contract/component_source.hpp>
#include <tovrin_ui_contract/contract/run/typed.hpp>
#include <tovrin_ui_contract/contract/steps/access.hpp>
#include <tovrin_ui_contract/contract/tooltip.hpp>
#include <tovrin_ui_contract/runtime/access/emit.hpp>
#include <tovrin_ui_contract/runtime/env/env.hpp>
#include <tovrin_ui_testing/harness.hpp>
#include "tovrin_ui_contract/contract/internal/driver.hpp"

namespace member_report_test {
namespace {

namespace contract = tovrin_ui_contract::contract;
namespace ra = tovrin_ui_contract::runtime::access;
namespace report = tovrin_ui_contract::contract::steps::report;
namespace typed = tovrin_ui_contract::contract::run::typed;
using gui::access::Role;
using tovrin_behavior::columns::ColumnKey;
using tovrin_behavior::part::PartRef;
using tovrin_behavior::sense::Sense;

// An index tells apart parts that share one name, as "tab" 1 and "tab" 2 do below; without it the
// name alone identifies the part.
PartRef part(std::string_view name, std::optional<std::uint64_t> index = std::nullopt) {
  return PartRef{tovrin_behavior::part::PartKey{name}, index};
}

// Leaves row_index and column_index unset, so a place seen on such a cell later was filled in from
// the row's facts, the column key or the part's index. A test that wants a cell with its own
// indices sets them afterwards.
ra::SubNode cell(Role role, PartRef p, std::optional<ColumnKey> key = std::nullopt) {
  ra::SubNode s;
  s.role = role;
  s.part = std::move(p);
  s.column_key = std::move(key);
  return s;
}

// All the cases go through a single place_cells call, so each result also has to hold with the
// other cells beside it.
TEST(Cells, RowAndColumnFromTheRowTheyStandIn) {
  report::ItemOwner owner;
  owner.row = 6;
  // The third column is named by the text "2" and also stands at position 2, so a number key of 2
  // has two ways to match by mistake. Its case expects no column at all.
  owner.columns = {ColumnKey::named("name"), ColumnKey::named("size"), ColumnKey::named("2")};
  struct Case {
    std::string name;
    ra::SubNode sub;
    std::optional<std::size_t> row;
    std::optional<std::size_t> column;
  };
  // The column comes from the first of these that applies: an index the cell already has, the
  // position of its key in the row's columns, the part's index. A key that is not found ends the
  // search: "gone" on part index 4 gives none, not 4. The part's index is not checked against the
  // columns, so 4 stands although the row lists three. A role that is not a cell gets neither row
  // nor column, even with a key that is in the list.
  std::vector<Case> cases{
      {"a key in the list", cell(Role::GridCell, part("size"), ColumnKey::named("size")), 6, 1},
      {"an owned key is the same column", cell(Role::Cell, part("n"), ColumnKey::owned("name")), 6, 0},
      {"a missing key gives none, index or not", cell(Role::GridCell, part("c", 4), ColumnKey::named("gone")), 6,
       std::nullopt},
      {"a number never matches a text", cell(Role::GridCell, part("c"), ColumnKey::index(2)), 6, std::nullopt},
      {"no key: the part's index", cell(Role::GridCell, part("c", 4)), 6, 4},
      {"no key and no index", cell(Role::Cell, part("c")), 6, std::nullopt},
      {"not a cell", cell(Role::Button, part("b", 1), ColumnKey::named("size")), std::nullopt, std::nullopt},
  };
  // Every source disagrees here: the row says 6, the key "size" is column 1 and the part's index
  // is 4. The expected 2 and 9 can only come from the cell itself.
  ra::SubNode own = cell(Role::GridCell, part("c", 4), ColumnKey::named("size"));
  own.row_index = 2;
  own.column_index = 9;
  cases.push_back({"its own indices first", own, 2, 9});

  std::vector<ra::SubNode> subs;
  // The sub-nodes keep the order of the cases, because the checks below pair the two lists by
  // position.
  for (const Case& c : cases) subs.push_back(c.sub);
  report::place_cells(subs, owner);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(subs[i].row_index, cases[i].row);
    EXPECT_EQ(subs[i].column_index, cases[i].column);
  }
}

struct PlainStyle final : tovrin_ui_contract::style::look::StyleOf<PlainStyle> {};
// Holds no state, so any two keys compare equal and the component has a single style.
struct PlainKey {
  friend bool operator==(PlainKey, PlainKey) = default;
};

// A row of a table: its cells are sub-nodes its access hook declares.
struct TableRow : contract::Component<TableRow> {
  static constexpr contract::TypeFacts FACTS{.type_name = "member_report_test::TableRow",
                                             .role = gui::access::Role::Row};
  using Style = PlainStyle;
  using StyleKey = PlainKey;
  static tovrin_ui_contract::style::cache::Styled<PlainStyle> style(const PlainKey&,
                                                                    const tovrin_ui_contract::style::cx::StyleCx&) {
    return {PlainStyle{}, false};
  }
  Sense sense() const { return Sense::CLICK; }
  // One cell for each way to find a column: a key the row lists, a key it lacks on a part with an
  // index, and an index alone. None of them sets a row, which has to come from the item facts
  // around the component.
  void access(ra::Access& a) const {
    a.sub_nodes.push_back(cell(Role::GridCell, part("size"), ColumnKey::named("size")));
    a.sub_nodes.push_back(cell(Role::GridCell, part("cells", 4), ColumnKey::named("gone")));
    a.sub_nodes.push_back(cell(Role::GridCell, part("cells", 2)));
  }
};

// The row test gives this id to a table row, while MemberHost reports a list node under it. Part
// nodes are looked up by this id together with the part.
const gui::Id ROW = gui::Id::make("member_report_test.row");

struct MemberFrames : ::testing::Test {
  tovrin_ui_testing::Harness h;
  // Switched on before the first frame runs, because node() reads the tree that the frames
  // produce.
  MemberFrames() { h.set_accessibility(true); }
  // Gives null both when there is no tree and when the tree has no such node, so the tests assert
  // on the pointer before they read it. Look the node up after the frame being checked, as the
  // tree changes with each frame.
  const gui::access::Node* node(gui::Id id) const {
    return h.tree_update() ? h.tree_update()->find(gui::access::node_id(id)) : nullptr;
  }
};

// The same row is shown twice and only the component named in the facts changes. That id decides
// whether the row and its cells may take their place from them.
TEST_F(MemberFrames, ARowsCellsAndPlaceComeFromTheItemFacts) {
  for (const bool named : {true, false}) {
    SCOPED_TRACE(named ? "the facts name the row" : "the facts name another component");
    h.frame([&](const gui::Context& ctx) {
      gui::CentralPanel().with_frame(gui::Frame::none()).show(ctx, [&](gui::Ui& ui) {
        // The facts go into an environment taken from this ui, which holds for the row only
        // because the row is shown inside run_in, on the ui handed to that callback.
        tovrin_ui_contract::runtime::env::Env env = tovrin_ui_contract::runtime::env::Env::of(ui);
        report::ItemOwner owner;
        owner.component = named ? ROW : gui::Id::make("member_report_test.other");
        owner.row = 6;
        owner.position = ra::SetPosition{.size = 10, .index = 3};
        owner.columns = {ColumnKey::named("name"), ColumnKey::named("size")};
        env.local_mut().inherited_mut().values.set(std::move(owner));
        tovrin_ui_contract::runtime::env::Env::run_in(ui, env, [&](gui::Ui& in) {
          (void)TableRow{}.id(ROW).label(contract::props::Label::text("Report.pdf")).show_at(in, {{0, 0}, {300, 20}});
        });
      });
    });
    const gui::access::Node* row = node(ROW);
    ASSERT_NE(row, nullptr);
    const gui::access::Node* size = node(ra::part_node(ROW, part("size")));
    const gui::access::Node* gone = node(ra::part_node(ROW, part("cells", 4)));
    const gui::access::Node* second = node(ra::part_node(ROW, part("cells", 2)));
    // The cells are expected in both passes: facts meant for another component take away their
    // place, not their nodes.
    ASSERT_NE(size, nullptr);
    ASSERT_NE(gone, nullptr);
    ASSERT_NE(second, nullptr);
    if (named) {
      EXPECT_EQ(row->position_in_set, 3U);
      EXPECT_EQ(size->row_index, 6U);
      EXPECT_EQ(size->column_index, 1U);
      EXPECT_EQ(gone->column_index, std::nullopt) << "a missing key, even with an index";
      // This cell has no key, so its part index 2 is its column, although the facts list only
      // columns 0 and 1.
      EXPECT_EQ(second->column_index, 2U);
    } else {
      EXPECT_EQ(row->position_in_set, std::nullopt);
      EXPECT_EQ(size->row_index, std::nullopt);
      EXPECT_EQ(size->column_index, std::nullopt);
    }
  }
}

// The member pipeline: a member's node with its name and role, and its tip.
struct MemberHost : MemberFrames {
  // Runs f in the middle of a real frame with a core built by hand, so a test can call the
  // reporting and tip functions without a component around them. What f learns has to be carried
  // out by reference, since the tree is read after the frame has ended.
  template <class F>
  void in_core(F&& f, std::vector<gui::Event> events = {}) {
    h.frame([&](const gui::Context& ctx) {
      gui::CentralPanel().with_frame(gui::Frame::none()).show(ctx, [&](gui::Ui& ui) {
        // The owner's node is reported before f runs, so that the sub-nodes f adds belong to a
        // node already in this frame.
        ra::emit::ReportRequest r;
        r.node = ROW;
        r.role = Role::List;
        r.text = "Files";
        r.bounds = {{0, 0}, {300, 100}};
        ra::emit::report(ctx, r);
        contract::CxCore core{.ctx = ctx};
        // Only the top strip, 20 high, senses the pointer, while the node's bounds are 100 high. A
        // pointer at height 80 is therefore over the list but does not hover the core.
        core.response = ui.interact({{0, 0}, {300, 20}}, ROW, gui::Sense::hover());
        core.rect = {{0, 0}, {300, 20}};
        f(core);
      });
    }, std::move(events));
  }
};

TEST_F(MemberHost, AMembersNodeTakesItsNameRoleAndFlags) {
  struct Case {
    std::string name;
    typed::MemberFacts::Name given;
    std::optional<std::string> value_text;
    // 255 means that the member has no role of its own; it then gets the fallback role passed to
    // report_member, here ListItem.
    std::uint8_t role;
    std::optional<std::string> label;
    Role expected_role;
  };
  // A list of texts is joined with a comma and a space, so "Report.pdf" and "2 MB" become
  // "Report.pdf, 2 MB". Own takes the name from the core's value text instead, which only that
  // case sets.
  const std::vector<Case> cases{
      {"its own text", std::string("Report.pdf"), std::nullopt, 255, "Report.pdf", Role::ListItem},
      {"a list joined", std::vector<std::string>{"Report.pdf", "2 MB"}, std::nullopt, 255, "Report.pdf, 2 MB",
       Role::ListItem},
      {"the component's value text", typed::MemberFacts::Own{}, "3 of 7", 255, "3 of 7", Role::ListItem},
      {"a role of its own", std::string("Open"), std::nullopt, static_cast<std::uint8_t>(Role::Button), "Open",
       Role::Button},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gui::Id sub{};
    in_core([&](contract::CxCore& core) {
      core.value_text = c.value_text;
      typed::MemberFacts m;
      m.name = c.given;
      m.role = c.role;
      m.flags = ra::state::SELECTED;
      // On an enabled member these two senses become the Click and Focus actions checked below.
      m.sense = Sense::CLICK | Sense::FOCUS;
      m.enabled = true;
      sub = typed::report_member(core, m, part("row", 1), Role::ListItem);
    });
    EXPECT_EQ(sub, ra::part_node(ROW, part("row", 1)));
    const gui::access::Node* n = node(sub);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->role, c.expected_role);
    EXPECT_EQ(n->label, c.label);
    EXPECT_TRUE(n->has_action(gui::access::Action::Click));
    EXPECT_TRUE(n->has_action(gui::access::Action::Focus));
  }

  // A disabled member is neither clickable nor focusable.
  gui::Id sub{};
  // The sense is the same as in the cases above, so the missing actions come from enabled alone.
  // The member still gets a node, marked disabled.
  in_core([&](contract::CxCore& core) {
    typed::MemberFacts m;
    m.name = std::string("Locked");
    m.sense = Sense::CLICK | Sense::FOCUS;
    m.enabled = false;
    sub = typed::report_member(core, m, part("row", 2), Role::ListItem);
  });
  const gui::access::Node* n = node(sub);
  ASSERT_NE(n, nullptr);
  EXPECT_TRUE(n->disabled);
  EXPECT_FALSE(n->has_action(gui::access::Action::Click));
  EXPECT_FALSE(n->has_action(gui::access::Action::Focus));
}

// The parts of a component in its node: declared sub-nodes, then members, then parts that only
// their focus record names.
TEST_F(MemberHost, PartsNamedOnlyByTheirFocusRecordGetNodesOfTheirOwn) {
  using Label = contract::props::Label;
  struct Case {
    std::string name;
    PartRef part;
    Label label;
    std::uint8_t role;
    std::optional<std::string> expected_label;  // none: no node for the part
    Role expected_role;
  };
  // A part's focus record gives its node a name and a role, with Button when the role is 255. An
  // empty label gives no node, so the Unknown in that case is never compared. In the last two
  // cases the part is also a declared sub-node or a member, and both the name and the role of the
  // record lose to it.
  const std::vector<Case> cases{
      {"a named part with its role", part("zoom"), Label::text("Zoom in"), static_cast<std::uint8_t>(Role::Button),
       "Zoom in", Role::Button},
      {"an indexed part", part("tab", 1), Label::text("Second"), static_cast<std::uint8_t>(Role::Tab), "Second",
       Role::Tab},
      {"a word in its English default", part("tab", 2), Label::key("tab.third", "Third"),
       static_cast<std::uint8_t>(Role::Tab), "Third", Role::Tab},
      {"no role: a button", part("close"), Label::text("Close"), 255, "Close", Role::Button},
      {"no name: no node", part("grip"), Label{}, static_cast<std::uint8_t>(Role::Button), std::nullopt,
       Role::Unknown},
      {"a declared sub-node keeps its own name", part("declared"), Label::text("Not this"),
       static_cast<std::uint8_t>(Role::Button), "From the record", Role::CheckBox},
      {"a member keeps its own name", part("member"), Label::text("Not this either"),
       static_cast<std::uint8_t>(Role::Button), "From the member", Role::ListItem},
  };
  contract::cx::PartsStep parts;
  for (const Case& c : cases) {
    tovrin_ui_contract::runtime::sensing::PartDecl d;
    d.key = c.part.key;
    d.index = c.part.index;
    // The name and role sit in the extras that belong to the pushed declaration, so they are
    // written after the push and reach the record through this binding.
    auto [decl, extras] = parts.decls.push(std::move(d));
    extras.access_label = c.label;
    extras.access_role = c.role;
  }
  // Shares its part with the second to last case and differs from that record in both name and
  // role, so the node shows which source won. The member below does the same for the last case.
  ra::SubNode declared;
  declared.part = part("declared");
  declared.role = Role::CheckBox;
  declared.name.kind = ra::Name::Text{"From the record"};
  typed::MemberFacts member;
  member.part = part("member");
  member.name = std::string("From the member");
  member.role = static_cast<std::uint8_t>(Role::ListItem);

  in_core([&](contract::CxCore& core) {
    contract::run::RunFacts rf;
    // The run record keeps a pointer to these facts, so they have to outlive the report_parts
    // call.
    rf.label = "Viewer";
    contract::run::RunRecord run{.ctx = core.ctx, .id = ROW, .run_facts = &rf};
    // The three sources meet here: the focus records in parts, one declared sub-node and one
    // member, each of the latter passed as a span of one.
    report::report_parts(core, run, &parts, {&declared, 1}, {&member, 1}, ROW);
  });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const gui::access::Node* n = node(ra::part_node(ROW, c.part));
    // Without an expected name the node must be absent, and the loop moves on before anything
    // reads the null pointer.
    if (!c.expected_label) {
      EXPECT_EQ(n, nullptr);
      continue;
    }
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->role, c.expected_role);
    EXPECT_EQ(n->label, c.expected_label);
  }
}

// A list whose shared host left its members in the pass core; its record declares a sub-node for
// the first of them.
struct Listing : contract::Component<Listing> {
  static constexpr contract::TypeFacts FACTS{.type_name = "member_report_test::Listing",
                                             .role = gui::access::Role::List};
  using Style = PlainStyle;
  using StyleKey = PlainKey;
  static tovrin_ui_contract::style::cache::Styled<PlainStyle> style(const PlainKey&,
                                                                    const tovrin_ui_contract::style::cx::StyleCx&) {
    return {PlainStyle{}, false};
  }
  Sense sense() const { return Sense::HOVER; }
  void update(gui::Ui&, contract::Cx<Listing>& cx) const {
    for (const char* name : {"Report.pdf", "Notes.txt"}) {
      typed::MemberFacts m;
      // The count is read before the member is added, so the members become row 0 and row 1.
      // Reading it after add_member would shift the indices away from the part that access()
      // declares.
      m.part = part("row", cx.member_count());
      m.name = std::string(name);
      m.role = static_cast<std::uint8_t>(Role::ListItem);
      m.flags = cx.member_count() == 0 ? ra::state::SELECTED : 0;
      cx.add_member(std::move(m));
    }
  }
  void access(ra::Access& a) const {
    // Declares row 0 without a name and with a role that differs from the member's, so the merged
    // node shows which side each value came from: name and role from the member, position from
    // here.
    ra::SubNode& first = a.node(part("row", 0), Role::Button);
    first.set_position = ra::SetPosition{.size = 2, .index = 0};
  }
};

TEST_F(MemberFrames, TheMembersInThePassCoreBecomeSubNodesOfTheComponentsNode) {
  const gui::Id list = gui::Id::make("member_report_test.list");
  // With two frames, members left over from the first would raise the count to 2 before the second
  // adds its own, and a row 2 would appear. The last check of this test rules that out.
  for (int pass = 0; pass < 2; ++pass) {
    h.frame([&](const gui::Context& ctx) {
      gui::CentralPanel().with_frame(gui::Frame::none()).show(ctx, [&](gui::Ui& ui) {
        (void)Listing{}.id(list).label(contract::props::Label::text("Files")).show_at(ui, {{0, 0}, {300, 40}});
      });
    });
  }
  ASSERT_NE(node(list), nullptr);
  struct Case {
    std::string name;
    PartRef part;
    std::string label;
    std::optional<std::size_t> position;
  };
  // Only row 0 has a declaration, so only it has a position; row 1 comes from its member alone and
  // has none.
  const std::vector<Case> cases{
      {"declared: the member names it, the declaration places it", part("row", 0), "Report.pdf", 0},
      {"a member alone", part("row", 1), "Notes.txt", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const gui::access::Node* n = node(ra::part_node(list, c.part));
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->role, Role::ListItem) << "the member's role over the declaration's";
    EXPECT_EQ(n->label, c.label);
    EXPECT_EQ(n->position_in_set, c.position);
  }
  EXPECT_EQ(node(ra::part_node(list, part("row", 2))), nullptr);
}

TEST_F(MemberHost, AHoveredMemberShowsItsPartsTipElseItsOwn) {
  contract::TooltipSpec own{.main = contract::props::Label::text("Row tip")};
  contract::TooltipSpec badge{.main = contract::props::Label::text("Badge tip")};
  struct Case {
    std::string name;
    bool hovered;
    bool over_badge;
    std::optional<std::string> tip;
  };
  // The first case marks the badge as hovered while the member is not, and still expects no tip:
  // the member's own hover comes first, and only then does the part under the pointer win over the
  // member.
  const std::vector<Case> cases{
      {"not hovered", false, true, std::nullopt},
      {"over a part with a tip", true, true, "Badge tip"},
      {"elsewhere on the member", true, false, "Row tip"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<contract::tooltip::MemberTip> tip;
    // The core senses a strip 20 high from the origin, so (10, 10) hovers it and (200, 80) falls
    // below it.
    const gui::Pos2 at = c.hovered ? gui::Pos2{10, 10} : gui::Pos2{200, 80};
    // The toolkit hovers a widget it saw in the frame before.
    in_core([](contract::CxCore&) {}, {gui::event::PointerMoved{at}});
    // No events are sent in this frame; the pointer stays where the frame before left it.
    in_core([&](contract::CxCore& core) {
      typed::MemberFacts m;
      m.tooltip = own;
      contract::tooltip::Member p;
      p.name = "badge";
      p.spec = &badge;
      p.sensed = true;
      // This flag decides, not the rectangle: the pointer is at x 10 when the badge tip is
      // expected, while the badge starts at x 250.
      p.hovered = c.over_badge;
      p.rect = {{250, 0}, {300, 20}};
      tip = typed::member_tip(core, m, {&p, 1});
    });
    if (!c.tip) {
      EXPECT_FALSE(tip);
      continue;
    }
    ASSERT_TRUE(tip);
    EXPECT_EQ(*tip->spec.main.static_text(), *c.tip);
    // The target follows the choice of tip: the part when the badge's tip is shown, the component
    // when the member's own is.
    EXPECT_EQ(tip->target.kind, c.over_badge ? contract::tooltip::Target::Kind::Part : contract::tooltip::Target::Kind::Component);
  }
}

}  // namespace
}  // namespace member_report_test
