// Label and folding scopes: who names whom, which diagnostics survive, and what a finish keeps.

#include <gtest/gtest.h>

#include <gui/access_tree.hpp>
#include <gui/context.hpp>

#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <tovrin_ui_contract/runtime/access/emit.hpp>
#include <tovrin_ui_contract/runtime/access/scope.hpp>
#include <tovrin_ui_contract/runtime/focus.hpp>
#include <tovrin_ui_contract/runtime/inspect.hpp>
#include <tovrin_ui_contract/runtime/layout_memory.hpp>
#include <tovrin_ui_testing/harness.hpp>

namespace tovrin_ui_contract::runtime::access {
namespace access_scope_test {
namespace {

using gui::access::Node;
using gui::access::NodeId;

// Serves as the id of the scope and of the field's own node; LABEL is the node that shows the
// label text.
const gui::Id FIELD = gui::Id::make("field");
const gui::Id LABEL = gui::Id::make("field label");

// A label with a text and a node. Everything else keeps its default, and tests change single flags
// on the result.
scope::FieldLabel label(std::string text) {
  scope::FieldLabel l;
  l.text = std::move(text);
  l.label_node = LABEL;
  return l;
}

// The node id is made from the name, so a test finds the control again with gui::Id::make(name).
// Without a text the control has no name of its own, which is a finding unless a label supplies
// one.
emit::ReportRequest control(std::string_view name, Role role, std::string text = {}) {
  emit::ReportRequest r;
  r.node = gui::Id::make(name);
  r.component = name;
  r.role = role;
  r.text = std::move(text);
  r.focusable = true;
  r.clickable = true;
  r.bounds = gui::Rect::from_min_size({0, 0}, {20, 20});
  return r;
}

// Runs a control inside the scope as the run steps do: enter at sensing, report at the end.
void run(const gui::Context& c, const emit::ReportRequest& r) {
  // Whatever is entered between this call and the report of the same node counts as lying inside
  // it. The scope test with the picker depends on that.
  scope::enter(c, r.node);
  emit::report(c, r);
}

// The scopes work on per-pass state and act when they are finished, so each test opens and closes
// them inside a frame and checks the tree, the findings and the kept facts afterwards.
struct Scoped : ::testing::Test {
  tovrin_ui_testing::Harness h;
  Scoped() {
    h.set_accessibility(true);
    tovrin_ui_testing::open_inspection(h.ctx());
  }
  // The harness is still alive here, because members are destroyed after the destructor body.
  ~Scoped() override { (void)tovrin_ui_testing::close_inspection(h.ctx()); }
  void frame(const std::function<void(const gui::Context&)>& f) {
    h.frame(f);
  }
  Node node(gui::Id id) {
    const Node* n = h.tree_update()->find(gui::access::node_id(id));
    EXPECT_NE(n, nullptr);
    return n != nullptr ? *n : Node{};
  }
  // Findings are flattened to kind, place and message, so whole lists can be compared in order.
  std::vector<std::string> findings() {
    return pass_state::with<inspect::Log>(h.ctx(), [](inspect::Log& log) noexcept {
      std::vector<std::string> out;
      for (const auto& f : log.findings) out.push_back(f.kind + " " + f.place + " " + f.message);
      return out;
    });
  }
};

TEST_F(Scoped, OneControlIsNamedByTheLabelAndItsMissingNameIsForgiven) {
  frame([&](const gui::Context& c) {
    scope::begin(c, FIELD, FIELD, label("Agree"));
    run(c, control("check", Role::CheckBox));
    // Linking has to wait for the finish, since only then is it known that the label has exactly
    // one control. The nullopt says that there are no facts to merge.
    scope::finish(c, FIELD, std::nullopt);
  });
  const Node check = node(gui::Id::make("check"));
  EXPECT_EQ(check.label, "Agree");
  EXPECT_EQ(check.labelled_by, std::vector<NodeId>{gui::access::node_id(LABEL)});
  EXPECT_EQ(node(LABEL).role, Role::Label);
  EXPECT_EQ(node(LABEL).value, "Agree");
  EXPECT_TRUE(findings().empty());
  // The name outlives the pass and can be read by the field's id once the frame is over.
  EXPECT_EQ(scope::label_name(h.ctx(), FIELD), "Agree");
}

// Long names live on the heap: a finished label's text is refilled by the next label, and the kept
// name follows every change of text, back and forth.
TEST_F(Scoped, RefilledLabelTextsNameTheirControlAsGiven) {
  const gui::Id other = gui::Id::make("other field");
  const std::string first = "Opacity of the selected layer";
  const std::string second = "Width of the selected layer in points";
  // The first two passes are alike, the third swaps the texts, and the fourth gives both fields
  // the same one. A name left over from an earlier pass, or mixed up between the fields, would
  // show in one of them.
  for (const auto& names : {std::pair{first, second}, std::pair{first, second}, std::pair{second, first},
                             std::pair{first, first}}) {
    const std::string& a = names.first;
    const std::string& b = names.second;
    frame([&](const gui::Context& c) {
      for (const auto& [id, text, ctl] : {std::tuple{FIELD, a, "one"}, std::tuple{other, b, "two"}}) {
        scope::FieldLabel l = label({});
        // The text comes back empty whatever an earlier label held, so nothing of an old name can
        // leak into the new one.
        l.text = scope::spare_text(c);
        EXPECT_TRUE(l.text.empty());
        l.text.assign(text);
        scope::begin(c, id, id, std::move(l));
        run(c, control(ctl, Role::CheckBox));
        scope::finish(c, id, std::nullopt);
      }
    });
    EXPECT_EQ(node(gui::Id::make("one")).label, a);
    EXPECT_EQ(node(gui::Id::make("two")).label, b);
    EXPECT_EQ(scope::label_name(h.ctx(), FIELD), a);
    EXPECT_EQ(scope::label_name(h.ctx(), other), b);
    EXPECT_TRUE(scope::has_label_name(h.ctx(), FIELD));
  }
  EXPECT_FALSE(scope::has_label_name(h.ctx(), gui::Id::make("never labelled")));
}

TEST_F(Scoped, APressedLabelFocusesItsOneEnabledControlAndTooltipsDoNotName) {
  // A press moves the focus only if the control is enabled. The unpressed case shows that merely
  // being labelled requests nothing.
  struct Case {
    bool pressed;
    bool disabled;
    bool requested;
  };
  for (const Case& k : {Case{true, false, true}, Case{false, false, false}, Case{true, true, false}}) {
    bool requested = false;
    frame([&](const gui::Context& c) {
      auto l = label("Agree");
      l.focus_on_press = k.pressed;
      scope::begin(c, FIELD, FIELD, l);
      auto r = control("check", Role::CheckBox);
      // An empty control could be named by its tooltip. The label has to take precedence, so the
      // name is "Agree" in all three cases.
      r.tooltip = "Accept the licence";
      r.enabled = !k.disabled;
      run(c, r);
      scope::finish(c, FIELD, std::nullopt);
      // Read inside the pass, because the flag belongs to it, and after the finish, which is where
      // the label picks its control.
      requested = focus::with_state(c, [](focus::State& s) noexcept { return s.requested_in_pass; });
    });
    EXPECT_EQ(requested, k.requested);
    EXPECT_EQ(node(gui::Id::make("check")).label, "Agree");
  }
}

TEST_F(Scoped, TwoControlsLeaveTheirNamesAndTheFieldIsLabelled) {
  frame([&](const gui::Context& c) {
    scope::begin(c, FIELD, FIELD, label("Size"));
    run(c, control("width", Role::SpinButton));
    run(c, control("height", Role::SpinButton));
    // With two controls the label can't name either, so the field's own node is labelled instead.
    // Both missing names then come out as findings, in the order of the controls.
    scope::finish(c, FIELD, std::nullopt);
  });
  EXPECT_FALSE(node(gui::Id::make("width")).label.has_value());
  EXPECT_EQ(node(FIELD).labelled_by, std::vector<NodeId>{gui::access::node_id(LABEL)});
  EXPECT_EQ(findings(), (std::vector<std::string>{"RoleRule width SpinButton: a name", "RoleRule height SpinButton: a name"}));
  // No control took the label as its name, so none is kept for the field.
  EXPECT_FALSE(scope::label_name(h.ctx(), FIELD).has_value());
}

TEST_F(Scoped, DescriptiveUnlinkableAndSelfNamedControlsAreDescribed) {
  // The control already has the name "Pixels" and keeps it in each case. The label is attached as
  // a description when it is descriptive or when the control keeps its own name. If the label
  // can't be linked, its text "Units" is used in place of the relation.
  struct Case {
    bool descriptive;
    bool linkable;
    bool keeps_own_name;
    bool described_by;  // else a description text
  };
  for (const Case& k : {Case{true, true, false, true}, Case{false, true, true, true}, Case{true, false, false, false}}) {
    frame([&](const gui::Context& c) {
      auto l = label("Units");
      l.descriptive = k.descriptive;
      l.linkable = k.linkable;
      scope::begin(c, FIELD, FIELD, l);
      auto r = control("mode", Role::Button, "Pixels");
      r.keeps_own_name = k.keeps_own_name;
      run(c, r);
      scope::finish(c, FIELD, std::nullopt);
    });
    const Node mode = node(gui::Id::make("mode"));
    EXPECT_EQ(mode.label, "Pixels");
    if (k.described_by) {
      EXPECT_EQ(mode.described_by, std::vector<NodeId>{gui::access::node_id(LABEL)});
    } else {
      EXPECT_EQ(mode.description, "Units");
      EXPECT_TRUE(mode.described_by.empty());
    }
  }
}

TEST_F(Scoped, TheFirstMessageWinsAndDescribesTheField) {
  // Starts as true, so the false checked below can only come from register_message().
  bool shown = true;
  frame([&](const gui::Context& c) {
    auto l = label("Name");
    l.shows_message = false;
    scope::begin(c, FIELD, FIELD, l);
    run(c, control("a", Role::TextInput));
    run(c, control("b", Role::TextInput));
    // The result says whether the message is to be shown, which the label has ruled out. The
    // message is kept and used as a description all the same.
    shown = scope::register_message(c, {env::label::Label::text("Too long")},
                                    tovrin_theme::variant::Tone::Bad, "Too long");
    (void)scope::register_message(c, {env::label::Label::text("Taken")}, tovrin_theme::variant::Tone::Warn,
                                  "Taken");
    scope::finish(c, FIELD, std::nullopt);
  });
  EXPECT_FALSE(shown);
  // The first message and its tone are kept beyond the pass under the field's id; the later
  // "Taken" is ignored.
  const auto kept = scope::message(h.ctx(), FIELD);
  ASSERT_TRUE(kept.has_value());
  EXPECT_EQ(kept->first.label, env::label::Label::text("Too long"));
  EXPECT_EQ(kept->second, tovrin_theme::variant::Tone::Bad);
  // There are two controls, so the description goes to the field's node and not to one of them.
  EXPECT_EQ(node(FIELD).description, "Too long");
  // Without a label scope a message is dropped.
  frame([&](const gui::Context& c) {
    EXPECT_FALSE(scope::register_message(c, {}, tovrin_theme::variant::Tone::Bad, "lost"));
  });
}

TEST_F(Scoped, FinishingAnotherScopeChangesNothingAndNoScopeHandsFindingsBack) {
  std::vector<inspect::Finding> back;
  frame([&](const gui::Context& c) {
    scope::begin(c, FIELD, FIELD, label("Name"));
    // The id doesn't match the open scope, so neither the scope nor the merged name "x" may have
    // an effect. The control run afterwards is still named by the label.
    scope::finish(c, gui::Id::make("stranger"), scope::Merged{.name = "x"});
    EXPECT_TRUE(scope::in_label(c));
    run(c, control("x", Role::CheckBox));
    scope::finish(c, FIELD, std::nullopt);
    EXPECT_FALSE(scope::in_label(c));
    // With no scope open there is nobody to hold the finding until a finish, so it returns to the
    // caller. Inside a scope it would be held back, as the label may still supply the name.
    back = scope::register_node(c, scope::ScopeNode{.finding = inspect::Finding{"RoleRule", "Y", "CheckBox: a name"},
                                                    .node = gui::Id::make("y")});
  });
  EXPECT_EQ(node(gui::Id::make("x")).label, "Name");
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0].place, "Y");
}

TEST_F(Scoped, AFoldingScopeMergesItsFactsIntoTheFirstNode) {
  const gui::Id row = gui::Id::make("row");
  frame([&](const gui::Context& c) {
    // No label is given, so the scope only folds: what finish() gets in Merged goes to the first
    // control, and the second stays as it was.
    scope::begin(c, row, row, std::nullopt);
    auto play = control("play", Role::Button, "Play");
    play.access.description = "Starts playback";
    run(c, play);
    run(c, control("more", Role::Button, "More"));
    scope::finish(c, row,
                  scope::Merged{.name = "Track 3",
                                .description = "2:31",
                                .states = state::SELECTED | state::CHECKED | state::BUSY,
                                .enabled = false});
  });
  const Node play = node(gui::Id::make("play"));
  // The control's own text comes first and the merged text second: names are joined by a comma,
  // descriptions by a full stop.
  EXPECT_EQ(play.label, "Play, Track 3");
  EXPECT_EQ(play.description, "Starts playback. 2:31");
  EXPECT_TRUE(play.disabled);
  EXPECT_EQ(play.selected, true);
  // CHECKED arrives as a toggled state even on a plain button, since the merged states apply
  // whatever the role.
  EXPECT_EQ(play.toggled, gui::access::Toggled::True);
  EXPECT_TRUE(play.busy);
  EXPECT_EQ(node(gui::Id::make("more")).label, "More");

  // An empty merged name keeps the node's own name and lets its diagnostic through.
  frame([&](const gui::Context& c) {
    scope::begin(c, row, row, std::nullopt);
    run(c, control("blank", Role::Button));
    // An empty name can't stand in for the missing one, so the finding is released. With both
    // states set MIXED wins, as it does in a direct report.
    scope::finish(c, row, scope::Merged{.name = "", .states = state::MIXED | state::CHECKED});
  });
  EXPECT_FALSE(node(gui::Id::make("blank")).label.has_value());
  EXPECT_EQ(node(gui::Id::make("blank")).toggled, gui::access::Toggled::Mixed);
  EXPECT_EQ(findings(), std::vector<std::string>{"RoleRule blank Button: a name"});
}

TEST_F(Scoped, AComponentWithItsOwnNodeStandsForItsSubtree) {
  frame([&](const gui::Context& c) {
    scope::begin(c, FIELD, FIELD, label("Colour"));
    // The picker stays entered until its report below, so the swatch counts as part of it. Were
    // the swatch a control of the field, there would be two and the label could name neither.
    scope::enter(c, gui::Id::make("picker"));
    run(c, control("swatch", Role::Button));  // inside the picker: not a control of the field
    emit::report(c, control("picker", Role::Button));
    scope::finish(c, FIELD, std::nullopt);
  });
  EXPECT_EQ(node(gui::Id::make("picker")).label, "Colour");
  EXPECT_FALSE(node(gui::Id::make("swatch")).label.has_value());
  // The label covers the picker alone. The swatch's missing name is therefore not forgiven.
  EXPECT_EQ(findings(), std::vector<std::string>{"RoleRule swatch Button: a name"});
}

TEST_F(Scoped, ResetFactsLastUntilAFinishWithoutOne) {
  frame([&](const gui::Context& c) {
    scope::begin(c, FIELD, FIELD, label("Zoom"));
    scope::register_reset(c, "100 %", gui::Id::make("zoom"), true);
    // A second reset in the same scope is ignored, so "100 %" with its flag stays the field's
    // fact.
    scope::register_reset(c, "50 %", gui::Id::make("zoom"), false);
    scope::register_scrub(c);
    scope::finish(c, FIELD, std::nullopt);
  });
  EXPECT_EQ(scope::last_reset(h.ctx(), FIELD), (scope::ResetFact{"100 %", gui::Id::make("zoom"), true}));
  EXPECT_TRUE(scope::scrubs(h.ctx(), FIELD));
  frame([&](const gui::Context& c) {
    // The same field is finished without a reset or scrub, which must clear what the previous pass
    // kept.
    scope::begin(c, FIELD, FIELD, label("Zoom"));
    scope::finish(c, FIELD, std::nullopt);
  });
  EXPECT_FALSE(scope::last_reset(h.ctx(), FIELD).has_value());
  EXPECT_FALSE(scope::scrubs(h.ctx(), FIELD));
}

TEST_F(Scoped, ControlMinKeepsTheFirstContributionAndUndoRestoresIt) {
  frame([&](const gui::Context& c) {
    scope::begin(c, FIELD, FIELD, label("Width"));
    // Gives the field of the open scope, the one a minimum would count for. With no scope open
    // there is none, as the last check in this test shows.
    ASSERT_EQ(scope::record_control_min(c), FIELD);
    const scope::ControlMin first(FIELD, 80.0F), second(FIELD, 120.0F);
    // The undo is taken before apply(), so it remembers the state without any contribution, 0.
    auto undo_first = first.undo(c);
    first.apply(c);
    second.apply(c);
    EXPECT_EQ(scope::open_control_min(c, FIELD), 80.0F);
    undo_first(c);
    // The undo puts the remembered 0 back. The second minimum had no effect when it was applied,
    // so it doesn't move up to 120 now.
    EXPECT_EQ(scope::open_control_min(c, FIELD), 0.0F);
    // The command still reports its own 120, although the scope never took it over.
    EXPECT_EQ(second.report()->second, 120.0F);
    scope::finish(c, FIELD, std::nullopt);
    EXPECT_FALSE(scope::record_control_min(c).has_value());
  });
}

TEST_F(Scoped, TheFirstLineIsKeptRelativeToTheControlsForTheNextPass) {
  // The lines are given in absolute coordinates while the results are relative to the top of the
  // controls at 10. A line from 10 to 30 has its middle at 20 and yields 10; a baseline at 26
  // yields 16, and the 28 of the overlapping second line is not used.
  struct Case {
    std::vector<std::pair<gui::Rect, std::optional<float>>> lines;
    std::optional<float> baseline;  // relative to the controls' top
    std::optional<float> middle;
  };
  const auto line = [](float top, float bottom) { return gui::Rect{{0, top}, {100, bottom}}; };
  const std::vector<Case> cases = {
      // No baseline: the first line's middle.
      {{{line(10, 30), std::nullopt}}, std::nullopt, 10.0F},
      // A baseline on a line below the first line's bottom is not the first line's.
      {{{line(10, 30), std::nullopt}, {line(40, 60), 55.0F}}, std::nullopt, 10.0F},
      {{{line(10, 30), 26.0F}, {line(12, 32), 28.0F}}, 16.0F, std::nullopt},
  };
  for (const auto& k : cases) {
    auto pass = [&](const gui::Context& c) {
      scope::begin(c, FIELD, FIELD, label("Notes"));
      // Sets the top that both results are measured from.
      scope::place_controls(c, FIELD, 10.0F);
      for (const auto& [rect, baseline] : k.lines) scope::record_line(c, rect, baseline);
      scope::finish(c, FIELD, std::nullopt);
    };
    frame(pass);
    std::optional<gui::Vec2> baseline, middle;
    frame([&](const gui::Context& c) {
      // Reading comes before this pass records its own lines, so the values are those the previous
      // pass left.
      baseline = layout_memory::read(c, scope::baseline_key(FIELD));
      middle = layout_memory::read(c, scope::middle_key(FIELD));
      pass(c);
    });
    // Compared in both directions: a baseline that shouldn't exist fails as well. The middle is
    // checked only where a case expects one.
    EXPECT_EQ(baseline.has_value(), k.baseline.has_value());
    if (baseline && k.baseline) {
      EXPECT_EQ(baseline->y, *k.baseline);
    }
    if (k.middle) {
      ASSERT_TRUE(middle.has_value());
      EXPECT_EQ(middle->y, *k.middle);
    }
  }
}

TEST_F(Scoped, OutsideRunsWithNoScopeAndPutsTheStackBack) {
  frame([&](const gui::Context& c) {
    scope::begin(c, FIELD, FIELD, label("Font"));
    scope::outside(c, [&] {
      // The surrounding scope must be out of reach here, so that content drawn outside the field
      // isn't taken for its control.
      EXPECT_FALSE(scope::field_label(c).has_value());
      scope::begin(c, gui::Id::make("popup"), gui::Id::make("popup"), label("left open"));
    });
    // The scope begun inside was never finished. It must vanish with the return, or the label
    // found here would be "left open" and the finish for FIELD would not match.
    EXPECT_EQ(scope::field_label(c)->text, "Font");
    scope::finish(c, FIELD, std::nullopt);
  });
}

}  // namespace
}  // namespace access_scope_test
}  // namespace tovrin_ui_contract::runtime::access
