// The accessibility report of a component run: when the access hook runs, which components get a
// node, what the node says, folding into an owner, the parts only their focus records name, and
// the text of an editor (never a secret) with the name its text gives it.

#include <gtest/gtest.h>

#include <gui/access_tree.hpp>
#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui/ui.hpp>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <tovrin_behavior/codec.hpp>
#include <tovrin_ui_contract/contract/component_source.hpp>
#include <tovrin_ui_contract/contract/cx/parts.hpp>
#include <tovrin_ui_contract/contract/steps/access.hpp>
#include <tovrin_ui_contract/contract/steps/text.hpp>
#include <tovrin_ui_contract/runtime/access/emit.hpp>
#include <tovrin_ui_contract/runtime/access/text.hpp>
#include "runtime/access/fold.hpp"
#include <tovrin_ui_contract/runtime/commands/records.hpp>
#include <tovrin_ui_contract/runtime/toolkit/access.hpp>
#include <tovrin_ui_contract/runtime/toolkit/focus.hpp>
#include <tovrin_ui_testing/harness.hpp>

#include "probe_hooks.hpp"
#include "tovrin_ui_contract/contract/internal/driver.hpp"

namespace access_report_steps_test {
namespace {

namespace contract = tovrin_ui_contract::contract;
namespace report = tovrin_ui_contract::contract::steps::report;
namespace ra = tovrin_ui_contract::runtime::access;
using gui::access::Role;
using tovrin_behavior::sense::Sense;


// With accessibility wanted, the hook runs for the button. With it off, it still runs for a scope
// label or when a variant differs in whether it has a node. A button with a NO_NODE variant gives
// true, while a button with a Link variant gives false because both roles have a node.
TEST(AccessReport, HookRunsWhenWantedOrWhenAVariantChangesHavingANode) {
  struct Case {
    std::string name;
    contract::TypeFacts facts;
    // The input to runs_hook; want, below it, is the expected answer.
    bool wanted;
    bool want;
  };
  const Role button = Role::Button;
  const std::vector<Case> cases{
      {"a button, accessibility off", {.role = button}, false, false},
      {"a button, accessibility on", {.role = button}, true, true},
      {"labels its scope", {.role = contract::role::SCOPE_ONLY}, false, true},
      {"a variant labels its scope", {.role = button, .extra_roles = {contract::role::SCOPE_ONLY}, .extra_role_count = 1},
       false, true},
      {"a variant without a node", {.role = button, .extra_roles = {contract::role::NO_NODE}, .extra_role_count = 1},
       false, true},
      {"no node, a variant with one", {.role = contract::role::NO_NODE, .extra_roles = {button}, .extra_role_count = 1},
       false, true},
      {"no node, no variants", {.role = contract::role::NO_NODE}, false, false},
      {"variants of the same kind", {.role = button, .extra_roles = {Role::Link}, .extra_role_count = 1}, false,
       false},
  };
  for (const Case& c : cases) EXPECT_EQ(report::runs_hook(c.facts, c.wanted), c.want) << c.name;
}

// A tooltip counts here through its disabled text, not its main one, and a command counts through
// a note that has text. Either one is enough to make disabled_reachable true.
TEST(AccessReport, ADisabledComponentStaysReachableOnlyWithADisabledTipOrACommandNote) {
  struct Case {
    std::string name;
    std::optional<contract::TooltipSpec> tooltip;
    std::optional<std::string> hint;
    bool want;
  };
  const std::vector<Case> cases{
      {"nothing", std::nullopt, std::nullopt, false},
      {"a tooltip without a disabled text", contract::TooltipSpec{.main = contract::props::Label::text("Save")},
       std::nullopt, false},
      {"a disabled text", contract::TooltipSpec{.disabled = contract::props::Label::text("Nothing to save")},
       std::nullopt, true},
      {"an empty note", std::nullopt, std::string{}, false},
      {"a note", std::nullopt, std::string{"Saves the file"}, true},
  };
  // RunFacts is built anew for each row, so a tooltip or command from one case cannot carry over
  // into the next.
  for (const Case& c : cases) {
    contract::run::RunFacts f;
    f.tooltip = c.tooltip;
    // A row without a hint leaves f.command null, while the empty note still attaches a resolved
    // command. The table therefore covers both no command at all and a command whose hint has no
    // text; both expect false.
    if (c.hint) {
      auto cmd = std::make_shared<tovrin_ui_contract::runtime::commands::ResolvedCommand>();
      cmd->hint = std::make_shared<const std::string>(*c.hint);
      f.command = cmd;
    }
    EXPECT_EQ(report::disabled_reachable(f), c.want) << c.name;
  }
}

using contract_probe::PlainKey;
using contract_probe::PlainStyle;

// A clickable leaf with an accessibility hook that counts its calls.
template <Role ROLE>
struct Reported : contract::Component<Reported<ROLE>> {
  // The role is a template argument because FACTS is a compile-time constant of the type. A
  // different role needs a different instantiation and cannot be set on an instance.
  static constexpr contract::TypeFacts FACTS{.type_name = "access_report_steps_test::Reported", .role = ROLE};
  using Style = PlainStyle;
  using StyleKey = PlainKey;
  static tovrin_ui_contract::style::cache::Styled<PlainStyle> style(const PlainKey&,
                                                                    const tovrin_ui_contract::style::cx::StyleCx&) {
    return {PlainStyle{}, false};
  }
  // Borrowed from the test, so the counter has to outlive the frame that shows the component. Left
  // null, the hook still fills in the description but counts nothing.
  int* hooks = nullptr;
  // The value reaches the node through value_text(), while the description is written by the
  // access hook. A test that sets both covers the two routes.
  std::optional<std::string> value{};
  std::optional<std::string> description{};

  Sense sense() const { return Sense::CLICK | Sense::FOCUS; }
  std::optional<std::string> value_text() const { return value; }
  // The method is const but can still count, because it changes the int behind the pointer and not
  // the component.
  void access(ra::Access& a) const {
    if (hooks != nullptr) ++*hooks;
    a.description = description;
  }
};
using Button = Reported<Role::Button>;
using Nodeless = Reported<contract::role::NO_NODE>;

// gtest builds a new fixture for each test, so the harness, its accessibility setting and its last
// tree start fresh. Accessibility is not turned on here: a test that expects nodes has to do so
// before its first frame.
struct Frames : ::testing::Test {
  tovrin_ui_testing::Harness h;

  template <class F>
  void frame(F&& f) {
    // Runs one harness frame with f drawing in a central panel that has no frame of its own around
    // the content.
    h.frame([&](const gui::Context& ctx) {
      gui::CentralPanel().with_frame(gui::Frame::none()).show(ctx, [&](gui::Ui& ui) { f(ui); });
    });
  }
  // Null means either that the harness has no tree update or that the update holds no node for
  // this id. A test that must tell the two apart has to check tree_update() itself. Look the node
  // up again after another frame, since the answer comes from the harness's current update.
  const gui::access::Node* node(gui::Id id) const {
    return h.tree_update() ? h.tree_update()->find(gui::access::node_id(id)) : nullptr;
  }
};

// A fixed id lets a test find the node of the component it showed; several tests can share it
// because their harnesses are separate.
const gui::Id BUTTON = gui::Id::make("access_report_steps_test.button");

TEST_F(Frames, AButtonReportsItsRoleNameValueAndActions) {
  h.set_accessibility(true);
  int hooks = 0;
  frame([&](gui::Ui& ui) {
    Button b;
    b.hooks = &hooks;
    b.value = "3 items";
    b.description = "Applies the changes";
    (void)std::move(b).id(BUTTON).label(contract::props::Label::text("Apply")).show_at(ui, {{0, 0}, {80, 24}});
  });
  // One frame was run, so the count also shows that the hook is not called twice within a frame.
  EXPECT_EQ(hooks, 1);
  const gui::access::Node* n = node(BUTTON);
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->role, Role::Button);
  EXPECT_EQ(n->label, "Apply");
  EXPECT_EQ(n->value, "3 items");
  EXPECT_EQ(n->description, "Applies the changes");
  // Both actions match what Reported senses: CLICK and FOCUS.
  EXPECT_TRUE(n->has_action(gui::access::Action::Click));
  EXPECT_TRUE(n->has_action(gui::access::Action::Focus));
  // The node carries the rectangle handed to show_at unchanged.
  EXPECT_EQ(n->bounds, (gui::Rect{{0, 0}, {80, 24}}));
}

// Button has a node and no variants, which is the first row of the runs_hook table: with
// accessibility off the answer is false, so the counter stays at 0.
TEST_F(Frames, WithAccessibilityOffTheHookDoesNotRun) {
  int hooks = 0;
  frame([&](gui::Ui& ui) {
    Button b;
    b.hooks = &hooks;
    (void)std::move(b).id(BUTTON).label(contract::props::Label::text("Apply")).show_at(ui, {{0, 0}, {80, 24}});
  });
  EXPECT_EQ(hooks, 0);
  // Holds whether the harness produced no tree at all or one without this id, since node() answers
  // null for both.
  EXPECT_EQ(node(BUTTON), nullptr);
}

TEST_F(Frames, ATypeWithoutANodeWritesNone) {
  h.set_accessibility(true);
  frame([&](gui::Ui& ui) {
    (void)Nodeless{}.id(BUTTON).label(contract::props::Label::text("Apply")).show_at(ui, {{0, 0}, {80, 24}});
  });
  const gui::access::Node* n = node(BUTTON);
  // Its sensing may leave a toolkit node; it carries nothing of the component.
  if (n != nullptr) {
    // The test accepts a missing node as well as a bare one. What it rules out is the component's
    // role or its label "Apply" showing up in the tree.
    EXPECT_NE(n->role, Role::Button);
    EXPECT_FALSE(n->label.has_value());
  }
}

// A zoom control whose two buttons are parts that only their focus records name.
struct Zoom : contract::Component<Zoom> {
  static constexpr contract::TypeFacts FACTS{.type_name = "access_report_steps_test::Zoom", .role = Role::Group};
  using Style = PlainStyle;
  using StyleKey = PlainKey;
  static tovrin_ui_contract::style::cache::Styled<PlainStyle> style(const PlainKey&,
                                                                    const tovrin_ui_contract::style::cx::StyleCx&) {
    return {PlainStyle{}, false};
  }
  // The control itself senses just hovering, so the click and focus actions checked below come
  // from its parts.
  Sense sense() const { return Sense::HOVER; }
  // Each part is a strip 20 wide at one end: shown at 100 by 20, "out" covers x 0 to 20 and "in"
  // covers 80 to 100. Both sense clicks, but "out" is also a stop and has a name and role, while
  // "in" has neither name nor role.
  void parts(contract::cx::PartsCx& p, contract::Cx<Zoom>&) const {
    const gui::Rect r = p.rect();
    (void)p.part(tovrin_behavior::part::PartKey("out"), {r.min, {r.min.x + 20, r.max.y}})
        .sense(Sense::CLICK)
        .stop()
        .access(contract::props::Label::key("zoom.out", "Zoom Out"), Role::Button);
    (void)p.part(tovrin_behavior::part::PartKey("in"), {{r.max.x - 20, r.min.y}, r.max}).sense(Sense::CLICK);
  }
};

TEST_F(Frames, APartNamedOnlyByItsFocusRecordGetsItsOwnNode) {
  h.set_accessibility(true);
  const gui::Id zoom = gui::Id::make("access_report_steps_test.zoom");
  frame([&](gui::Ui& ui) {
    (void)Zoom{}.id(zoom).label(contract::props::Label::text("Zoom")).show_at(ui, {{0, 0}, {100, 20}});
  });
  using tovrin_behavior::part::PartRef;
  // A part has no id of its own to look up, so part_node derives one from the component's id and
  // the part's key. The key must match the one used in parts(), or the lookup finds nothing.
  const gui::access::Node* out = node(ra::part_node(zoom, PartRef{tovrin_behavior::part::PartKey("out"), std::nullopt}));
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->role, Role::Button);
  // The label is the second argument of Label::key, the readable text, and not the key "zoom.out".
  EXPECT_EQ(out->label, "Zoom Out");
  EXPECT_TRUE(out->has_action(gui::access::Action::Click));
  EXPECT_TRUE(out->has_action(gui::access::Action::Focus)) << "a stop of its own";
  EXPECT_EQ(node(ra::part_node(zoom, PartRef{tovrin_behavior::part::PartKey("in"), std::nullopt})), nullptr)
      << "a part nothing names has no node";
}

// ---- What the shape and the surroundings add to the node ----

// A pane whose record may state its own live kind, expanded state and place in its set.
struct Pane : contract::Component<Pane> {
  static constexpr contract::TypeFacts FACTS{.type_name = "access_report_steps_test::Pane", .role = Role::Group};
  using Style = PlainStyle;
  using StyleKey = PlainKey;
  static tovrin_ui_contract::style::cache::Styled<PlainStyle> style(const PlainKey&,
                                                                    const tovrin_ui_contract::style::cx::StyleCx&) {
    return {PlainStyle{}, false};
  }
  // An empty field means the record says nothing about that fact, which leaves it to the shape the
  // pane is shown with.
  struct Own {
    std::optional<ra::Live> live{};
    std::optional<bool> expanded{};
    std::optional<ra::SetPosition> place{};
  };
  Own own{};

  Sense sense() const { return Sense::HOVER; }
  void access(ra::Access& a) const {
    // The live kind is assigned under a check because the record's field takes a plain value, not
    // an optional one. The two assignments after it can pass an empty optional straight through.
    if (own.live) a.live = *own.live;
    a.expanded = own.expanded;
    a.set_position = own.place;
  }
};

// A shape that answers what the report step gathers of it for the tree.
class Shape final : public contract_probe::ProbeHooks {
 public:
  // The defaults describe a shape with nothing to add, so a case sets just the fact it is about.
  contract::Expansion open = contract::Expansion::None;
  ra::Live live_kind = ra::Live::None;
  std::optional<ra::SetPosition> place{};
  // The first flag is vertical scrolling and the second horizontal: {true, false} offers down, up
  // and set offset, and {true, true} adds left and right.
  std::pair<bool, bool> axes{};

  bool in_flow() const override { return false; }
  contract::Expansion expanded() const override { return open; }
  ra::Live live() const override { return live_kind; }
  std::optional<ra::SetPosition> position() const override { return place; }
  std::pair<bool, bool> scrolls() const override { return axes; }
};

TEST_F(Frames, TheShapesLiveKindOpenStatePlaceAndScrollingReachTheNode) {
  using gui::access::Action;
  using GuiLive = gui::access::Live;
  // The first two fields after the name are the inputs, the shape and the record's own facts. The
  // remaining ones are what the node must hold, where nullopt means the fact is absent from it.
  struct Case {
    std::string name;
    Shape shape;
    Pane::Own own;
    std::optional<GuiLive> live;
    std::optional<bool> expanded;
    std::optional<std::size_t> index;
    std::optional<std::size_t> size;
    std::vector<Action> scroll;  // the scroll actions offered, in the tree's order
  };
  // Applies a small change to a default Shape, so that a table row can state it inline.
  const auto shape = [](auto&& set) {
    Shape s;
    set(s);
    return s;
  };
  // The order matters: the test collects the offered actions into a vector and compares it element
  // by element, so these lists must follow the order of the loop that collects them.
  const std::vector<Action> vertical{Action::ScrollDown, Action::ScrollUp, Action::SetScrollOffset};
  const std::vector<Action> both{Action::ScrollDown,  Action::ScrollLeft,      Action::ScrollRight,
                                 Action::ScrollUp,    Action::SetScrollOffset};
  const std::vector<Case> cases{
      {"a plain shape adds nothing", Shape{}, Pane::Own{}, std::nullopt, std::nullopt, std::nullopt, std::nullopt, {}},
      {"scrolls vertically", shape([](Shape& s) { s.axes = {true, false}; }), Pane::Own{}, std::nullopt, std::nullopt,
       std::nullopt, std::nullopt, vertical},
      {"scrolls both ways", shape([](Shape& s) { s.axes = {true, true}; }), Pane::Own{}, std::nullopt, std::nullopt,
       std::nullopt, std::nullopt, both},
      {"polite", shape([](Shape& s) { s.live_kind = ra::Live::Polite; }), Pane::Own{}, GuiLive::Polite, std::nullopt, std::nullopt,
       std::nullopt, {}},
      {"assertive", shape([](Shape& s) { s.live_kind = ra::Live::Assertive; }), Pane::Own{}, GuiLive::Assertive, std::nullopt, std::nullopt,
       std::nullopt, {}},
      {"open", shape([](Shape& s) { s.open = contract::Expansion::Open; }), Pane::Own{}, std::nullopt, true, std::nullopt, std::nullopt, {}},
      {"closed", shape([](Shape& s) { s.open = contract::Expansion::Closed; }), Pane::Own{}, std::nullopt, false, std::nullopt, std::nullopt, {}},
      {"placed in its set", shape([](Shape& s) { s.place = ra::SetPosition{.size = 4, .index = 2}; }), Pane::Own{},
       std::nullopt, std::nullopt, 2, 4, {}},
      {"the record's own facts come first",
       shape([](Shape& s) {
         // The shape and the record disagree on all three facts, so the result shows which one
         // wins. The record's false and its index 0 must still beat Open and index 2: what counts
         // is that a value is present, not that it is true or nonzero.
         s.live_kind = ra::Live::Polite;
         s.open = contract::Expansion::Open;
         s.place = ra::SetPosition{.size = 4, .index = 2};
       }),
       Pane::Own{ra::Live::Assertive, false, ra::SetPosition{.size = 9, .index = 0}},
       GuiLive::Assertive, false, 0, 9, {}},
  };
  h.set_accessibility(true);
  // All cases show the pane under one id in one harness, so a fact left over from an earlier case
  // would fail a later one. The row after "open", for instance, expects false on the same node.
  const gui::Id id = gui::Id::make("access_report_steps_test.pane");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The rows are const, so the run gets a shape of its own to work on.
    Shape hooks = c.shape;
    frame([&](gui::Ui& ui) {
      Pane p;
      p.own = c.own;
      contract_probe::show_with(ui, std::move(p).id(id).label(contract::props::Label::text("Pane")),
                                {{0, 0}, {120, 80}}, hooks);
    });
    const gui::access::Node* n = node(id);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->live, c.live);
    EXPECT_EQ(n->expanded, c.expanded);
    // Index and size pass through as given: a place of index 2 in a set of 4 is reported as 2 and
    // 4, with no shift to counting from one.
    EXPECT_EQ(n->position_in_set, c.index);
    EXPECT_EQ(n->size_of_set, c.size);
    std::vector<Action> scroll;
    // Asks about the five scroll actions one by one, so other actions on the node, such as Expand,
    // do not disturb the comparison.
    for (const Action a : {Action::ScrollDown, Action::ScrollLeft, Action::ScrollRight, Action::ScrollUp,
                           Action::SetScrollOffset}) {
      if (n->has_action(a)) scroll.push_back(a);
    }
    EXPECT_EQ(scroll, c.scroll);
    // The action offered is the one that would change the state: an open pane offers Collapse and
    // a closed one Expand. In the last case the shape is open but the record says false, so Expand
    // is expected.
    if (c.expanded) {
      EXPECT_TRUE(n->has_action(*c.expanded ? Action::Collapse : Action::Expand));
    }
  }
}

// An owner whose content runs the children it is given.
class Owner final : public contract_probe::ProbeHooks {
 public:
  // Starts as a function that does nothing, since calling an empty std::function would throw when
  // content() runs.
  std::function<void(gui::Ui&)> children = [](gui::Ui&) {};
  bool in_flow() const override { return false; }
  void content(contract::CxCore&, gui::Ui& ui) override { children(ui); }
};

// Folding merges an inner component into its owner for the reader. The owner is given no value of
// its own, so the "12" found on its node can have come just from the inner button.
TEST_F(Frames, AContextMenuOfferAndFocusOnAFoldedComponentReachTheOwnersNode) {
  h.set_accessibility(true);
  const gui::Id owner = gui::Id::make("access_report_steps_test.owner");
  const gui::Id inner = gui::Id::make("access_report_steps_test.inner");
  // A request for the next pass to move the focus; empty means leave the focus alone.
  std::optional<gui::Id> focus_to{};
  Owner body;
  body.children = [&](gui::Ui& ui) {
    // The request names the inner id and its owner, and is made before the inner button is shown
    // in the same frame.
    ra::fold::request(ui.ctx(), inner, owner);
    Button b;
    b.value = "12";
    (void)std::move(b).id(inner).show_at(ui, {{0, 0}, {40, 20}});
  };
  const auto pass = [&] {
    frame([&](gui::Ui& ui) {
      // The exchange empties the request as it reads it, so of the two passes run after setting
      // focus_to just the first gives the focus, and the second shows where it settled.
      if (focus_to) tovrin_ui_contract::runtime::toolkit::focus::give(ui.ctx(), *std::exchange(focus_to, std::nullopt), {});
      // The offer is made under the owner's id, before the owner is shown.
      tovrin_ui_contract::runtime::toolkit::access::offer_context_menu(ui.ctx(), owner);
      contract_probe::show_with(ui, Button{}.id(owner).label(contract::props::Label::text("Count")),
                                {{0, 0}, {120, 20}}, body);
    });
  };
  pass();
  pass();
  // Looked up after the second pass, so the checks read the tree of that frame.
  const gui::access::Node* n = node(owner);
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->value, "12") << "the folded value";
  EXPECT_TRUE(n->has_action(gui::access::Action::ShowContextMenu));
  const gui::access::Node* folded = node(inner);
  // The inner button may be missing from the tree or be there but hidden; either way a reader does
  // not meet the value twice.
  EXPECT_TRUE(folded == nullptr || folded->hidden);

  focus_to = inner;
  pass();
  pass();
  // Checked first because the next line reads through the optional, which would be undefined if it
  // were empty.
  ASSERT_TRUE(h.tree_update().has_value());
  EXPECT_EQ(h.tree_update()->focus, gui::access::node_id(owner)) << "focus on the folded component is the owner's";
}

// ---- The text of an editor ----

const gui::Id FIELD = gui::Id::make("access_report_steps_test.field");
// The editor's id is kept apart from the field's. The text is reported under FIELD, and the runs
// are looked up from FIELD too.
const gui::Id EDITOR = gui::Id::make("access_report_steps_test.editor");

struct TextFrames : Frames {
  TextFrames() { h.set_accessibility(true); }

  // The field's own node, then its text as the report step hands it over.
  void report(const ra::text::TextReport& t) {
    // Both calls are made in one frame and for the same node: the first gives it role, name and
    // bounds, the second adds the value, the runs and the selection.
    frame([&](gui::Ui& ui) {
      ra::emit::ReportRequest r;
      r.node = FIELD;
      r.role = Role::TextInput;
      r.text = "Password";
      r.bounds = {{0, 0}, {200, 24}};
      ra::emit::report(ui.ctx(), r);
      ra::text::report_text(ui.ctx(), FIELD, t);
    });
  }
  std::string run_text(std::size_t line) const {
    const gui::access::Node* n = node(ra::text::run_node(FIELD, line, 0));
    EXPECT_NE(n, nullptr) << line;
    return n != nullptr && n->value ? *n->value : std::string{"<none>"};
  }
  std::string tree() const { return h.tree(); }
};

TEST_F(TextFrames, AnEditorsRowsBecomeRunsAndItsSelectionLandsOnThem) {
  const std::string text = "naïve\nday";
  // A line is a byte range and its rectangle. "ï" takes two bytes, so "naïve" and its line break
  // fill bytes 0 to 7 and "day" fills 7 to 10. The break belongs to the run of the line it ends.
  const std::vector<ra::text::Line> lines{{0, 7, {{0, 0}, {50, 12}}}, {7, 10, {{0, 12}, {30, 24}}}};
  ra::text::TextReport t;
  t.editor = EDITOR;
  t.text = text;
  t.lines = lines;
  // Each end is a line and an offset within that line, so {1, 1} is after the "d" of "day" and not
  // a position in the whole text.
  t.selection = ra::text::LineSelection{{0, 2}, {1, 1}};
  t.writable = true;
  report(t);
  EXPECT_EQ(run_text(0), "naïve\n");
  EXPECT_EQ(run_text(1), "day");
  const gui::access::Node* field = node(FIELD);
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->value, text);
  // The counterpart of writable = true in the report.
  EXPECT_FALSE(field->read_only);
  ASSERT_TRUE(field->text_selection.has_value());
  // The ends of the selection sit on the run nodes, not on the field: the anchor on the first
  // line's run and the focus on the second's.
  EXPECT_EQ(field->text_selection->anchor.node, gui::access::node_id(ra::text::run_node(FIELD, 0, 0)));
  EXPECT_EQ(field->text_selection->anchor.character_index, 2U);
  EXPECT_EQ(field->text_selection->focus.node, gui::access::node_id(ra::text::run_node(FIELD, 1, 0)));
  EXPECT_EQ(field->text_selection->focus.character_index, 1U);
}

TEST_F(TextFrames, ASecretLeavesAsBulletsOnlyWithItsSelectionPositions) {
  const std::string secret = "pässwörd";
  // One line over the whole text, measured in bytes: "pässwörd" has 8 characters but 10 bytes, as
  // "ä" and "ö" take two each.
  const std::vector<ra::text::Line> lines{{0, secret.size(), {{0, 0}, {80, 12}}}};
  ra::text::TextReport t;
  t.editor = EDITOR;
  t.text = secret;
  t.lines = lines;
  t.selection = ra::text::LineSelection{{0, 0}, {0, 3}};  // after "pä"
  t.writable = true;
  t.secret = true;
  report(t);
  // Eight bullets, one for each character. Counting bytes would give ten and show where the
  // two-byte characters are.
  const std::string bullets = "\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022";
  EXPECT_EQ(run_text(0), bullets);
  const gui::access::Node* field = node(FIELD);
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->value, bullets);
  ASSERT_TRUE(field->text_selection.has_value());
  // The offset 3 given above is in bytes, one for "p" and two for "ä", and comes out as character
  // 2. It has to be worked out from the real text, since a bullet has a different length in bytes.
  EXPECT_EQ(field->text_selection->focus.character_index, 2U);
  // Searches the whole printed tree, so a leak through any node shown there is caught, and looks
  // for pieces as well as the full text. The field's name "Password" cannot match by accident, as
  // each piece holds an "ä" or an "ö".
  for (const std::string& clear : {std::string("pässwörd"), std::string("wörd"), std::string("pä")}) {
    EXPECT_EQ(tree().find(clear), std::string::npos) << clear;
  }
}

TEST_F(TextFrames, AnOffsetInsideACharacterGivesAnEmptyRunAndNoSelection) {
  const std::string text = "día";  // "í" is two bytes, 1..3
  // Both lines meet at byte 2, in the middle of "í": the first ends there and the second starts
  // there. Neither range can be cut out as whole characters, so both runs come back empty.
  const std::vector<ra::text::Line> lines{{0, 2, {{0, 0}, {10, 12}}}, {2, 4, {{10, 0}, {20, 12}}}};
  ra::text::TextReport t;
  t.editor = EDITOR;
  t.text = text;
  t.lines = lines;
  // The start is a valid position, but the end is byte 2, inside "í". One bad end is enough to
  // drop the whole selection.
  t.selection = ra::text::LineSelection{{0, 0}, {0, 2}};
  report(t);
  EXPECT_EQ(run_text(0), "");
  EXPECT_EQ(run_text(1), "");
  const gui::access::Node* field = node(FIELD);
  ASSERT_NE(field, nullptr);
  EXPECT_FALSE(field->text_selection.has_value());
}

// A text field whose text runs through the run's text slot, with the name its text job gives it.
struct NamedField : contract::Component<NamedField> {
  static constexpr contract::TypeFacts FACTS{.type_name = "access_report_steps_test::NamedField",
                                             .role = Role::TextInput};
  using Style = PlainStyle;
  using StyleKey = PlainKey;
  static tovrin_ui_contract::style::cache::Styled<PlainStyle> style(const PlainKey&,
                                                                    const tovrin_ui_contract::style::cx::StyleCx&) {
    return {PlainStyle{}, false};
  }
  using Value = std::string;
  // Handed to the text job and not to the component, so it competes with the field's own label for
  // the node's name.
  std::string access_label{};

  Sense sense() const { return Sense::CLICK | Sense::FOCUS; }
  void parts(contract::cx::PartsCx& p, contract::Cx<NamedField>&) const {
    namespace ct = tovrin_ui_contract::contract::text;
    namespace ts = tovrin_ui_contract::contract::steps::text;
    // The declaration is filled in first because TextJob::of takes it over by move; the name for
    // the reader is then set on the finished job.
    ct::TextDecl decl;
    decl.name = "main";
    decl.text = "typed";
    decl.resolver = ct::resolver(tovrin_behavior::codec::PlainText{}, ct::ResolverSettings<std::string>{});
    decl.value_ops = ct::ValueOps::of<std::string>();
    ts::TextJob job = ts::TextJob::of<std::string>(std::move(decl));
    job.access_label = access_label;
    // The text takes the whole rectangle of the field.
    p.text(std::move(job), p.rect());
  }
};

// The name is chosen in order: the field's own label, then the name of its text, then none. With
// "Find" and "Search" both given, the node is called "Find".
TEST_F(TextFrames, ATextsOwnNameNamesAFieldWithoutOne) {
  struct Case {
    std::string name;
    std::string label;
    std::string access_label;
    // Empty stands for a node with no label at all, which is not the same as a label without text.
    std::optional<std::string> expected;
  };
  const std::vector<Case> cases{
      {"the text's name stands in", "", "Search", "Search"},
      {"the field's label comes first", "Find", "Search", "Find"},
      {"neither: no name", "", "", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    frame([&](gui::Ui& ui) {
      NamedField f;
      f.access_label = c.access_label;
      (void)std::move(f).id(FIELD).label(contract::props::Label::shared(std::make_shared<const std::string>(c.label)))
          .show_at(ui, {{0, 0}, {200, 24}});
    });
    const gui::access::Node* n = node(FIELD);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->role, Role::TextInput);
    EXPECT_EQ(n->label, c.expected);
    // The same in all cases: which name is chosen has no effect on the text the field reports.
    EXPECT_EQ(n->value, "typed");
  }
}

}  // namespace
}  // namespace access_report_steps_test
