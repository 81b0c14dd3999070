// Focus queries and the Tab order's special cases: the dropdown a stop drives, group positions,
// the stop a press is about to focus, a list's tree facts, Tab past anchored popups and in dialogs
// that take only text inputs, and the focused record's flags while a press is held.

#include <gtest/gtest.h>

#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui/id.hpp>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <tovrin_behavior/part.hpp>
#include <tovrin_ui_contract/runtime/focus.hpp>
#include <tovrin_ui_contract/runtime/focus/registration.hpp>
#include <tovrin_ui_contract/runtime/pointer.hpp>
#include <tovrin_ui_testing/harness.hpp>

namespace tovrin_ui_contract::runtime::focus {
namespace focus_queries_test {
namespace {

using registration::Stop;
using tovrin_behavior::part::PartKey;

gui::Id id(const char* name) { return gui::Id::make(name); }

// One name serves as both stop id and widget id, so a test can put toolkit focus on a stop by that
// name alone.
Stop stop(const char* name) {
  Stop s;
  s.id = s.widget = id(name);
  return s;
}

const PartRef ROW{PartKey("row"), 1};

// Without a list the policy leaves list_target unset, which is how a layer or popup that takes no
// list keys is built here.
policy::FocusPolicy anchored(std::optional<const char*> list) {
  policy::FocusPolicy p;
  p.initial = policy::Initial::Anchored;
  if (list) p.list_target = id(*list);
  return p;
}

// ---- The dropdown a stop drives ----

struct Layer {
  const char* scope;
  std::optional<const char*> list;  // the stop that takes list keys
  // When false, the scope's policy still names the list, but no stop with that id is pushed, so
  // the name leads nowhere.
  bool registers_list = true;
  bool closing = false;
  // Part of the field recorded as the layer's opener. A layer opened from ROW is not found by a
  // query that asks without a part.
  std::optional<PartRef> from_part{};
};

TEST(FocusQueries, DropdownTargetAnswersTheLastOpenLayerWithARegisteredList) {
  struct Case {
    const char* name;
    std::vector<Layer> layers;
    std::optional<PartRef> asked_part;
    std::optional<const char*> want_scope;  // its list is "list_" and the scope's name
  };
  // In the second case b is the later layer but is closing, so the answer moves back to a and its
  // list_a. The two ROW cases differ in nothing but the asked part.
  const std::vector<Case> cases = {
      {"two layers from one stop: the later", {{"a", "list_a"}, {"b", "list_b"}}, {}, "b"},
      {"a closing layer is skipped", {{"a", "list_a"}, {"b", "list_b", true, true}}, {}, "a"},
      {"a list that never registered", {{"a", "list_a", false}}, {}, {}},
      {"a layer without a list", {{"a", {}}}, {}, {}},
      {"parts must match", {{"a", "list_a", true, false, ROW}}, {}, {}},
      {"equal parts match", {{"a", "list_a", true, false, ROW}}, ROW, "a"},
  };
  for (const auto& c : cases) {
    tovrin_ui_testing::Harness h;
    h.frame([&](const gui::Context& ctx) {
      register_stop(ctx, stop("field"));
      for (const Layer& l : c.layers) {
        // The list stop is registered between this push and the pop, which puts it inside the
        // layer. Autofocus::Never keeps the layer from asking for focus as it opens.
        push_scope_from(ctx, id(l.scope), anchored(l.list), Target{id("field"), l.from_part}, l.closing, policy::Autofocus::Never);
        if (l.list && l.registers_list) register_stop(ctx, stop(*l.list));
        pop_scope(ctx);
      }
    });
    std::optional<registration::Dropdown> got;
    // Registers nothing itself, so the answer has to come from what the frame before left behind.
    h.frame([&](const gui::Context& ctx) { got = registration::dropdown_target(ctx, id("field"), c.asked_part); });
    if (!c.want_scope) {
      EXPECT_FALSE(got) << c.name;
      continue;
    }
    ASSERT_TRUE(got) << c.name;
    EXPECT_EQ(got->scope, id(*c.want_scope)) << c.name;
    EXPECT_EQ(got->list, id(("list_" + std::string(*c.want_scope)).c_str())) << c.name;
  }
}

// ---- Group positions ----

TEST(FocusQueries, GroupPositionsCountEveryWholeMemberOfTheGroup) {
  tovrin_ui_testing::Harness h;
  std::vector<std::pair<gui::Id, access::SetPosition>> got;
  h.frame([&](const gui::Context& ctx) {
    for (const char* name : {"g1", "g2", "g3"}) {
      Stop s = stop(name);
      s.group = id("g");
      register_stop(ctx, s);
    }
    // Shares its id and group with the whole g2 and differs by its part, so counting records
    // instead of whole stops would give a size of 4.
    Stop part = stop("g2");
    part.part = ROW;
    part.group = id("g");
    register_stop(ctx, part);  // a part of a member is no member of its own
    Stop other = stop("o1");
    other.group = id("other");
    register_stop(ctx, other);
    // g1 and g3 report a position and g2 does not, so the result has two entries while the group
    // has three members.
    takes_group_position(ctx, id("g1"), id("g"));
    takes_group_position(ctx, id("g3"), id("g"));
    takes_group_position(ctx, id("o1"), id("g"));  // not in this group: ignored
    got = group_positions(ctx, id("g"));
  });
  using P = access::SetPosition;
  // g3 keeps index 2, its place among g1, g2 and g3, rather than closing up to 1 over the silent
  // g2.
  const std::vector<std::pair<gui::Id, P>> want = {{id("g1"), P{.size = 3, .index = 0}},
                                                    {id("g3"), P{.size = 3, .index = 2}}};
  EXPECT_EQ(got, want) << "a member without a reported position still counts in size and index";
}

// ---- The stop a press is about to focus ----

TEST(FocusQueries, PressedStopFallsBackToTheWholeStop) {
  struct Case {
    const char* name;
    std::optional<PartRef> registered_part;
    std::optional<PartRef> planned_part;
    PressFocus origin;
    bool registered;
    std::optional<Target> want;
  };
  const Target whole{id("list"), std::nullopt};
  const Target row{id("list"), ROW};
  // With ROW planned but the list registered without a part, the answer drops the part and names
  // the list. The last two cases give no target for different reasons: the origin is Stays, or no
  // stop carries the planned id.
  const std::vector<Case> cases = {
      {"the planned part", ROW, ROW, PressFocus::Takes, true, row},
      {"a part the stop never registered", {}, ROW, PressFocus::Takes, true, whole},
      {"a press that keeps focus", {}, {}, PressFocus::Stays, true, {}},
      {"a stop that is gone", {}, {}, PressFocus::Takes, false, {}},
  };
  for (const auto& c : cases) {
    tovrin_ui_testing::Harness h;
    std::optional<Target> got;
    h.frame([&](const gui::Context& ctx) {
      if (c.registered) {
        Stop s = stop("list");
        s.part = c.registered_part;
        register_stop(ctx, s);
      }
      with_state(ctx, [&](State& s) noexcept {
        // Writes the plan straight into the state, so no pointer input is needed; it names the
        // list even in the case that never registers it.
        s.settle_plan = SettlePlan{.part = c.planned_part, .stop = id("list"), .origin = c.origin};
      });
      got = pressed_stop(ctx);
    });
    EXPECT_EQ(got, c.want) << c.name;
  }
}

// ---- Facts kept between passes ----

TEST(FocusQueries, MemoryFactsCountForOnePassOnly) {
  tovrin_ui_testing::Harness h;
  h.frame([](const gui::Context& c) {
    registration::record_tree(c, id("tree"), true);
    registration::drive(c, id("entry"), id("tree"), true);
  });
  std::optional<registration::TreeFact> tree;
  std::optional<registration::Drive> drive;
  const auto read = [&](const gui::Context& c) {
    tree = registration::tree_of(c, id("tree"));
    drive = registration::drive_of(c, id("entry"));
  };
  // Neither this frame nor the next records the facts again; this read is one pass after the
  // recording and the next is two.
  h.frame(read);
  ASSERT_TRUE(tree);
  EXPECT_TRUE(tree->left_right);
  ASSERT_TRUE(drive);
  h.frame(read);
  EXPECT_FALSE(tree) << "two passes old";
  EXPECT_FALSE(drive) << "two passes old";
}

// ---- Tab past anchored popups and in text-only dialogs ----

struct TabCase {
  const char* name;
  const char* from;
  bool dialog_text_only;
  const char* want;
};

// A: a, opener, [popup anchored to the opener: p1], c; the popup returns to its opener.
// B: a dialog trapping t1, button, t2, where t1 and t2 are text inputs.
void build(State& s) {
  s.push_stop(stop("a"));
  s.push_stop(stop("opener"));
  policy::FocusPolicy popup = anchored({});
  popup.returns_focus = true;
  // p1 is pushed between opener and c, so it would be the plain next stop after opener; the
  // popup's policy and its opener set it apart from the order around it.
  s.push_scope(id("popup"), popup, Target{id("opener"), std::nullopt}, false, policy::Autofocus::Never, {});
  s.push_stop(stop("p1"));
  (void)s.pop_scope(0);
  s.push_stop(stop("c"));
  policy::FocusPolicy dialog;
  dialog.trap = true;
  dialog.role = policy::ScopeRole::Dialog;
  s.push_scope(id("dialog"), dialog, std::nullopt, false, policy::Autofocus::Never, {});
  for (const char* name : {"t1", "button", "t2"}) {
    Stop st = stop(name);
    // Marks t1 and t2 as text inputs by their first letter and leaves button unmarked; renaming a
    // stop here changes what the text-only cases see.
    st.tab_always = name[0] == 't';
    s.push_stop(st);
  }
  (void)s.pop_scope(0);
}

TEST(FocusTab, AnchoredPopupsAndTextOnlyDialogs) {
  const TabCase cases[] = {
      {"Tab in a popup moves on from its opener", "p1", false, "c"},
      {"Tab from the opener skips its popup", "opener", false, "c"},
      {"a dialog takes every control", "t1", false, "button"},
      {"a text-only dialog takes its text inputs", "t1", true, "t2"},
      {"and wraps among them", "t2", true, "t1"},
  };
  for (const auto& c : cases) {
    tovrin_ui_testing::Harness h;
    with_state(h.ctx(), [&](State& s) noexcept { build(s); });
    FocusBeginInput in;
    in.toolkit_focus = id(c.from);
    // One step forward: p1 goes to c past its opener, and t2 wraps to t1 when button is left out.
    in.tab_moves = {1};
    in.dialog_text_only = c.dialog_text_only;
    const BeginResult r = begin(h.ctx(), in);
    ASSERT_FALSE(r.acts.empty()) << c.name;
    EXPECT_EQ(r.acts.back(), Act::focus(id(c.want))) << c.name;
  }
}

// ---- The focused record's flags ----

bool always_held(const gui::Context&, gui::ViewportId) { return true; }

TEST(FocusRecord, ToolkitFlagsFollowItsPopupsUnlessAPressIsHeld) {
  struct Case {
    const char* name;
    bool popup;
    bool held;
    bool want_tab;
    bool want_moves;
  };
  // The second and third cases differ by the held press alone, which turns both expected flags
  // from true to false.
  const Case cases[] = {
      {"nothing open", false, false, false, false},
      {"a toolkit popup takes Tab and moves", true, false, true, true},
      {"a held press leaves keys to the runtime", true, true, false, false},
  };
  for (const auto& c : cases) {
    tovrin_ui_testing::Harness h;
    const auto ui = [&](const gui::Context& ctx) {
      register_stop(ctx, stop("a"));
      if (c.popup) gui::popup::open(ctx, id("menu"));
      // The probe answers true for every viewport, so a press counts as held without any pointer
      // input.
      if (c.held) pointer::register_press_probe(ctx, &always_held);
    };
    h.frame(ui);
    h.frame(ui);
    const FocusedRecord r = record(h.ctx());
    EXPECT_EQ(r.toolkit_tab, c.want_tab) << c.name;
    EXPECT_EQ(r.toolkit_moves, c.want_moves) << c.name;
    EXPECT_FALSE(r.toolkit_keys) << c.name;
    EXPECT_FALSE(r.toolkit_copy) << c.name;
  }
}

}  // namespace
}  // namespace focus_queries_test
}  // namespace tovrin_ui_contract::runtime::focus
