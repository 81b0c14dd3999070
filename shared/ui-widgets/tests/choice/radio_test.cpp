// Radio groups over an optional enumeration, the shape of a category filter: the bound value's
// radio checked from the first frame, a click committing its radio's value and drawn checked in
// the same frame, arrow keys moving focus without changing the value and Space committing, and the
// group fixtures: duplicate values, disabled radios and groups, values matching nothing, radios
// outside any group, nested groups, measuring runs, the invalid flag by validity, and the styles.

#include <gtest/gtest.h>

#include <gui/access.hpp>
#include <gui/event.hpp>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tovrin_ui_contract/layout/facts.hpp>
#include <tovrin_ui_contract/runtime/focus.hpp>
#include <tovrin_ui_contract/runtime/pass_state.hpp>
#include <tovrin_ui_contract/style/cache.hpp>
#include <tovrin_ui_contract/style/replacements.hpp>
#include <tovrin_ui_contract/widget_source.hpp>
#include <tovrin_ui_widgets/choice/radio.hpp>
#include <tovrin_ui_widgets/layout_components/layout_components.hpp>

#include "../display/display_fixture.hpp"

namespace radio_test {
// Drives radio groups through headless frames and checks the outcome in the bound value, in the
// responses of the radios and the group, and in the accessibility tree. `Groups` builds one group
// per frame from a list of entries and gives the radios fixed ids, so a test can name a radio by
// its index. A frame has to run before `checked` or `click` is of use, since both work from the
// radios that the last frame recorded. Tests with nested, measured or loose radios build their own
// body on a `Fixture`, and the style tests call the style functions and the style cache without
// showing anything.
enum class Cat : std::uint8_t { Serif, Sans, Mono, Display, Script };
// A second value type, whose radios and groups must stay apart from those over the optional
// category, both when a radio looks for its group and when styles are shared.
enum class Other : std::uint8_t { A, B };
}  // namespace radio_test

// Written at global scope and ahead of the first radio instantiation, as a specialization must be.
// It names the bare enumeration, while the groups below are bound to an optional of it.
template <>
struct tovrin_ui_widgets::choice::radio::ValueName<radio_test::Cat> {
  static constexpr std::string_view NAME = "radio_test::Cat";
};
template <>
struct tovrin_ui_widgets::choice::radio::ValueName<radio_test::Other> {
  static constexpr std::string_view NAME = "radio_test::Other";
};

// The types are spelled out in full because the short aliases `V`, `Group` and `Radio` are
// declared further down, inside the reopened namespace.
TOVRIN_UI_COMPONENT_SOURCE(tovrin_ui_widgets::choice::radio::Radio<std::optional<radio_test::Cat>>);
TOVRIN_UI_COMPONENT_SOURCE(tovrin_ui_widgets::choice::radio::RadioGroup<std::optional<radio_test::Cat>>);
TOVRIN_UI_COMPONENT_SOURCE(tovrin_ui_widgets::choice::radio::Radio<radio_test::Other>);
TOVRIN_UI_COMPONENT_SOURCE(tovrin_ui_widgets::choice::radio::RadioGroup<radio_test::Other>);

namespace radio_test {
namespace {

namespace radio = tovrin_ui_widgets::choice::radio;
namespace values = tovrin_ui_contract::contract::values;
namespace props = tovrin_ui_contract::contract::props;
using display_fixture::Fixture;
using display_fixture::Setting;
using V = std::optional<Cat>;
using Group = radio::RadioGroup<V>;
using Radio = radio::Radio<V>;

const gui::Id GROUP = gui::Id::make("radio_test.group");
// The id depends on the index and not on the value, so two radios with the same value keep
// separate ids, and a test can ask for a radio's focus or node without holding its response.
gui::Id radio_id(std::size_t i) { return GROUP.with("r").with(i); }

gui::Event press(gui::Pos2 p, bool down) { return gui::event::PointerButton{p, gui::PointerButton::Primary, down, {}}; }
// Press and release of the key arrive in one frame, in this order, without modifiers.
std::vector<gui::Event> tap(gui::Key k) {
  return {gui::event::Key{k, std::nullopt, true, false, {}}, gui::event::Key{k, std::nullopt, false, false, {}}};
}

// One radio of a fixture: its value, whether it is enabled, and its label.
struct Entry {
  V value;
  bool enabled = true;
  // Entries written with a value alone, such as {Cat::Mono}, are enabled and share this label, so
  // tests tell them apart by index.
  const char* label = "Choice";
};

// The indices used throughout: 0 has no category, 1 is Serif, 2 Sans, 3 Mono, 4 Script. Display is
// left out on purpose of the list, so binding it gives a group whose value matches none of these
// radios.
const std::vector<Entry> FILTER = {
    {std::nullopt, true, "All"}, {Cat::Serif, true, "Serif"}, {Cat::Sans, true, "Sans serif"},
    {Cat::Mono, true, "Monospaced"}, {Cat::Script, true, "Script"}};

// The state a test keeps between frames. The settings are read anew in each frame, so a test may
// change them in between; `radios` and `group` are refilled by each frame and describe the last
// one.
struct Groups {
  Fixture f;
  Setting s;
  bool group_enabled = true;
  // While this is empty no check is attached to the binding.
  std::function<values::Validity<V>(const V&)> check{};
  std::vector<tovrin_ui_contract::contract::Response> radios;
  std::optional<radio::GroupResponse<V>> group;
  // A request for the next frame alone: the frame takes it and leaves this empty.
  std::optional<gui::Id> focus_now{};

  // `node` and `checked` read the accessibility tree, so it is switched on before the first frame.
  Groups() { f.h.set_accessibility(true); }

  // Runs one step with the given events and may write to `bound` when they commit a choice. The
  // clock moves first, and the old responses are dropped so that a radio or group that is not
  // shown cannot leave a stale one behind.
  void frame(V& bound, const std::vector<Entry>& entries, std::vector<gui::Event> events = {}) {
    f.h.advance(0.1);
    radios.clear();
    group.reset();
    (void)f.show(
        s,
        [&](gui::Ui& ui) {
          // The exchange empties the request as it reads it, so focus is asked for once even if
          // this body runs again; a repeated request would pull focus back after the arrow keys
          // had moved it.
          if (const auto f = std::exchange(focus_now, std::nullopt)) {
            tovrin_ui_contract::runtime::focus::request_now(ui.ctx(), tovrin_ui_contract::runtime::focus::policy::bare(*f));
          }
          values::Bind<V> bind = values::Bind<V>::value(bound);
          if (check) bind.check.fn = std::make_shared<const values::CheckFn<V>>(values::CheckFn<V>{check, 1});
          const auto body = [&](gui::Ui& in, tovrin_ui_contract::contract::BodyCx& b) {
            // Only the shown run's radios count: measuring runs show them too.
            const bool shown = !b.measuring;
            // Starting over in the shown run keeps the list at one response per entry, so
            // `radios[i]` belongs to `entries[i]` even if the body runs more than once.
            if (shown) radios.clear();
            for (std::size_t i = 0; i < entries.size(); ++i) {
              const auto one = [&](gui::Ui& at) {
                auto r = Radio(entries[i].value, props::Label::text(entries[i].label)).id(radio_id(i)).show(at);
                if (shown) radios.push_back(r);
              };
              if (entries[i].enabled) {
                one(in);
              } else {
                // A disabled entry goes through the same lambda in a disabled scope, so it still
                // gets its id, its place in `radios` and its node.
                in.add_enabled_ui(false, one);
              }
            }
          };
          ui.add_enabled_ui(group_enabled, [&](gui::Ui& g) {
            group = Group(std::move(bind)).id(GROUP).show(g, body).output;
          });
        },
        1, std::move(events));
  }
  // Gives null when the tree holds no node with that id. The result points into the harness's
  // current tree, so look it up again after another frame.
  const gui::access::Node* node(std::size_t i) const { return f.h.tree_update()->find(gui::access::node_id(radio_id(i))); }
  // Gives one flag for each radio recorded in the last frame, in entry order, and is empty before
  // the first frame. A radio without a node counts as unchecked, so a false here does not prove
  // that the node exists.
  std::vector<bool> checked() const {
    std::vector<bool> out;
    for (std::size_t i = 0; i < radios.size(); ++i) {
      const auto* n = node(i);
      out.push_back(n != nullptr && n->toggled == gui::access::Toggled::True);
    }
    return out;
  }
  // Needs an earlier frame that recorded radio `i`, whose rectangle gives the point: 6 points in
  // from the left edge at half height, so a row starting at x = 10 is pressed at x = 16. The press
  // and the release go into separate frames, and the choice is committed in the second, so checks
  // after this call see the frame of the commit. It suits left-to-right rows, where the box comes
  // first.
  void click(V& bound, const std::vector<Entry>& entries, std::size_t i) {
    const gui::Pos2 at{radios[i].rect().min.x + 6.0F, radios[i].rect().center().y};
    frame(bound, entries, {gui::event::PointerMoved{at}, press(at, true)});
    frame(bound, entries, {press(at, false)});
  }
};

TEST(RadioGroup, AFilterShowsItsValueFromTheFirstFrameAndAClickCommitsInTheSameFrame) {
  Groups g;
  V bound = Cat::Sans;
  g.frame(bound, FILTER);
  EXPECT_EQ(g.checked(), (std::vector<bool>{false, false, true, false, false})) << "checked in the first frame";
  g.frame(bound, FILTER);
  const auto* group_node = g.f.h.tree_update()->find(gui::access::node_id(GROUP));
  ASSERT_NE(group_node, nullptr);
  EXPECT_EQ(group_node->role, gui::access::Role::RadioGroup);
  const auto* third = g.node(2);
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(third->role, gui::access::Role::RadioButton);
  EXPECT_EQ(third->label, std::optional<std::string>("Sans serif"));
  EXPECT_GT(g.radios[1].rect().min.y, g.radios[0].rect().min.y) << "one under another";

  // Press and release on the "Monospaced" radio: committed, and drawn checked in that frame.
  const gui::Pos2 at{g.radios[3].rect().min.x + 6.0F, g.radios[3].rect().center().y};
  // The pointer is moved before the button goes down, so the press lands on a radio the pointer is
  // already over.
  g.frame(bound, FILTER, {gui::event::PointerMoved{at}, press(at, true)});
  EXPECT_EQ(bound, V(Cat::Sans)) << "nothing before the release";
  g.frame(bound, FILTER, {press(at, false)});
  EXPECT_EQ(bound, V(Cat::Mono));
  ASSERT_TRUE(g.group);
  EXPECT_TRUE(g.group->changed());
  EXPECT_EQ(g.checked(), (std::vector<bool>{false, false, false, true, false})) << "in the same frame";

  // "All" stands for no category.
  g.click(bound, FILTER, 0);
  // An empty optional is a value like the others here: entry 0 carries it, so that radio is
  // checked, unlike in a group that has no entry for it.
  EXPECT_EQ(bound, std::nullopt);
  EXPECT_EQ(g.checked(), (std::vector<bool>{true, false, false, false, false}));
}

TEST(RadioGroup, ArrowKeysMoveFocusWithoutChangingTheValueAndSpaceCommits) {
  Groups g;
  V bound = Cat::Serif;
  g.frame(bound, FILTER);
  // The focus is requested inside the next frame, and one more runs before the tree is read. The
  // key presses below are likewise followed by a plain frame before focus is checked.
  g.focus_now = radio_id(1);
  g.frame(bound, FILTER);
  g.frame(bound, FILTER);
  EXPECT_EQ(g.f.h.tree_update()->focus, gui::access::node_id(radio_id(1)));
  g.frame(bound, FILTER, tap(gui::Key::ArrowDown));
  g.frame(bound, FILTER);
  EXPECT_EQ(g.f.h.tree_update()->focus, gui::access::node_id(radio_id(2)));
  EXPECT_EQ(bound, V(Cat::Serif)) << "moving focus changes nothing";
  g.frame(bound, FILTER, tap(gui::Key::ArrowUp));
  g.frame(bound, FILTER, tap(gui::Key::ArrowUp));
  // Starting from radio 2, the first two presses reach 1 and then 0; this third one has nowhere to
  // go and must leave focus at 0.
  g.frame(bound, FILTER, tap(gui::Key::ArrowUp));
  g.frame(bound, FILTER);
  EXPECT_EQ(g.f.h.tree_update()->focus, gui::access::node_id(radio_id(0))) << "no wrap-around at the start";
  g.frame(bound, FILTER, tap(gui::Key::End));
  g.frame(bound, FILTER);
  EXPECT_EQ(g.f.h.tree_update()->focus, gui::access::node_id(radio_id(4)));
  EXPECT_EQ(bound, V(Cat::Serif));
  g.frame(bound, FILTER, tap(gui::Key::Space));
  EXPECT_EQ(bound, V(Cat::Script)) << "Space commits the focused radio";
  EXPECT_EQ(g.checked(), (std::vector<bool>{false, false, false, false, true})) << "drawn in the same frame";
  // One step up from Script at index 4 is Mono at index 3, which the Enter press in the next frame
  // commits.
  g.frame(bound, FILTER, tap(gui::Key::ArrowUp));
  g.frame(bound, FILTER, tap(gui::Key::Enter));
  EXPECT_EQ(bound, V(Cat::Mono)) << "and so does Enter";
}

// Home goes to the first radio; Page Up is not the group's, so its focus stays; each radio reports
// its place in the group and the group's size.
TEST(RadioGroup, HomeMovesToTheFirstRadioPageUpIsLeftToTheEnclosingGroupAndRadiosKnowTheirPlace) {
  Groups g;
  V bound = Cat::Serif;
  g.frame(bound, FILTER);
  g.focus_now = radio_id(3);
  g.frame(bound, FILTER);
  g.frame(bound, FILTER);
  ASSERT_EQ(g.f.h.tree_update()->focus, gui::access::node_id(radio_id(3)));
  // Focus starts at index 3, with radios on both sides, so a move in either direction would show.
  g.frame(bound, FILTER, tap(gui::Key::PageUp));
  g.frame(bound, FILTER);
  EXPECT_EQ(g.f.h.tree_update()->focus, gui::access::node_id(radio_id(3))) << "Page Up moves nothing in the group";
  g.frame(bound, FILTER, tap(gui::Key::Home));
  g.frame(bound, FILTER);
  EXPECT_EQ(g.f.h.tree_update()->focus, gui::access::node_id(radio_id(0)));
  EXPECT_EQ(bound, V(Cat::Serif));
  for (std::size_t i = 0; i < FILTER.size(); ++i) {
    ASSERT_NE(g.node(i), nullptr);
    // Places count from zero: the first of the five radios reports 0 of 5 and the last one 4 of 5.
    EXPECT_EQ(g.node(i)->position_in_set, std::optional<std::size_t>(i)) << i;
    EXPECT_EQ(g.node(i)->size_of_set, std::optional<std::size_t>(FILTER.size())) << i;
  }
}

// Tab from nothing focused enters the group at its checked radio; a value the caller sets is the
// entry from the next pass on, and a group whose value matches no radio is entered at its first.
TEST(RadioGroup, TabEntersTheGroupAtTheCurrentValue) {
  // Without the first entry, index 0 is Serif. The cases hold pointers to this list, so it has to
  // outlive the loop.
  const std::vector<Entry> no_all(FILTER.begin() + 1, FILTER.end());
  struct Case {
    const char* name;
    const std::vector<Entry>* entries;
    V first;
    // Two levels of optional: an empty outer one means the caller sets nothing, while a filled one
    // holding an empty inner value would mean setting it to no category.
    std::optional<V> then;  // set by the caller after two frames
    std::size_t entered;
  };
  for (const Case& c : {Case{"checked", &FILTER, Cat::Sans, std::nullopt, 2},
                        Case{"set by the caller", &FILTER, Cat::Serif, Cat::Mono, 3},
                        Case{"none, the first radio's value", &FILTER, std::nullopt, std::nullopt, 0},
                        Case{"matching nothing", &no_all, Cat::Display, std::nullopt, 0}}) {
    SCOPED_TRACE(c.name);
    Groups g;
    V bound = c.first;
    g.frame(bound, *c.entries);
    g.frame(bound, *c.entries);
    if (c.then) {
      bound = *c.then;
      // The new value has to be shown once before Tab is pressed, because the group's entry point
      // follows the value from the pass that saw it.
      g.frame(bound, *c.entries);
    }
    g.frame(bound, *c.entries, tap(gui::Key::Tab));
    g.frame(bound, *c.entries);
    EXPECT_EQ(g.f.h.tree_update()->focus, gui::access::node_id(radio_id(c.entered)));
    // The expected value is the one the caller set last: Mono in the second case, and the starting
    // value in those where `then` is empty.
    EXPECT_EQ(bound, c.then.value_or(c.first)) << "entering changes nothing";
  }
}

// A value the caller changes between frames is drawn checked in the next frame, and clicks keep
// working against it.
TEST(RadioGroup, AValueChangedByTheCallerIsShownInTheNextFrame) {
  Groups g;
  V bound = Cat::Serif;
  g.frame(bound, FILTER);
  g.frame(bound, FILTER);
  bound = Cat::Mono;
  g.frame(bound, FILTER);
  EXPECT_EQ(g.checked(), (std::vector<bool>{false, false, false, true, false}));
  g.click(bound, FILTER, 1);
  EXPECT_EQ(bound, V(Cat::Serif));
  EXPECT_EQ(g.checked(), (std::vector<bool>{false, true, false, false, false}));
}

// Right to left, the radios' rows end at the group's trailing edge.
TEST(RadioGroup, RightToLeftRadiosSitAtTheTrailingEdge) {
  Groups g;
  g.s.rtl = true;
  // The direction is also written into the environment scope, beside the fixture's own flag set
  // above.
  g.s.scope = [](tovrin_ui_contract::runtime::env::Scoped& s) { tovrin_ui_contract::layout::facts::set_right_to_left(s, true); };
  V bound = Cat::Sans;
  g.frame(bound, FILTER);
  g.frame(bound, FILTER);
  ASSERT_EQ(g.radios.size(), FILTER.size());
  for (const auto& r : g.radios) EXPECT_NEAR(r.rect().max.x, g.s.width, 0.5F);
  // The box is the row's trailing part: a press near the right end chooses it.
  const gui::Pos2 at{g.radios[4].rect().max.x - 6.0F, g.radios[4].rect().center().y};
  g.frame(bound, FILTER, {gui::event::PointerMoved{at}, press(at, true)});
  g.frame(bound, FILTER, {press(at, false)});
  EXPECT_EQ(bound, V(Cat::Script));
}

// A parent that measures its children before running them measures the group too: its radios
// find the group in those runs, and the real run shows the same choice and takes clicks.
TEST(RadioGroup, MeasuringRunsKeepTheMembersAndTheChoice) {
  Fixture f;
  f.h.set_accessibility(true);
  V bound = Cat::Mono;
  std::size_t measuring_runs = 0;
  std::vector<tovrin_ui_contract::contract::Response> rs;
  const auto ui = [&](gui::Ui& ui) {
    (void)tovrin_ui_widgets::layout_components::Row{}
        .justify(tovrin_ui_widgets::layout_components::RowPlacement::End)
        .id(gui::Id::make("radio_test.row"))
        .show(ui, [&](gui::Ui& r, auto&) {
          (void)Group(values::Bind<V>::value(bound)).id(GROUP).show(r, [&](gui::Ui& in, auto& b) {
            if (b.measuring) ++measuring_runs;
            // Measuring runs call this body too. Clearing and recording in the real run alone
            // keeps three responses whose rectangles are those of the radios on screen, which the
            // click below depends on.
            if (!b.measuring) rs.clear();
            // The loop takes entries 1 to 3, so `rs[0]` is the radio with id index 1, Serif.
            // `toggled` below takes the id index, not the position in `rs`.
            for (std::size_t i = 1; i < 4; ++i) {
              auto resp = Radio(FILTER[i].value, props::Label::text(FILTER[i].label)).id(radio_id(i)).show(in);
              if (!b.measuring) rs.push_back(resp);
            }
          });
        });
  };
  (void)f.show({}, ui, 3);
  EXPECT_GT(measuring_runs, 0U) << "the row measured the group";
  const auto toggled = [&](std::size_t i) {
    const auto* n = f.h.tree_update()->find(gui::access::node_id(radio_id(i)));
    return n != nullptr && n->toggled == gui::access::Toggled::True;
  };
  EXPECT_EQ((std::vector<bool>{toggled(1), toggled(2), toggled(3)}), (std::vector<bool>{false, false, true}));
  // The click reads `rs[0]`, so a wrong count has to end the test here.
  ASSERT_EQ(rs.size(), 3U);
  const gui::Pos2 at{rs[0].rect().min.x + 6.0F, rs[0].rect().center().y};
  (void)f.show({}, ui, 1, {gui::event::PointerMoved{at}, press(at, true)});
  (void)f.show({}, ui, 1, {press(at, false)});
  EXPECT_EQ(bound, V(Cat::Serif));
  EXPECT_TRUE(toggled(1));
  EXPECT_FALSE(toggled(3));
}

// Each fixture: which radios are checked, where Tab from nothing focused enters (the first enabled
// radio of the value, else the focus runtime's own choice, the first stop), and what a click gives.
TEST(RadioGroup, Fixtures) {
  struct Case {
    const char* name;
    std::vector<Entry> entries;
    V start;
    bool group_enabled;
    std::vector<bool> checked;
    std::optional<std::size_t> entered;  // none: Tab reaches no radio
    std::size_t click;
    V after;
  };
  // In the first case both Mono radios are checked, Tab enters at the earlier one, index 1, and a
  // click on the other leaves Mono. A disabled radio still shows its value, but Tab goes to index
  // 0 and a click on it changes nothing; in a disabled group Tab finds no radio and the click on
  // Serif leaves Mono. With Display or no value bound, nothing is checked, Tab enters at index 0
  // and a click commits the clicked radio's value.
  const std::vector<Case> cases = {
      {"two radios, one value", {{Cat::Serif}, {Cat::Mono}, {Cat::Mono}}, Cat::Mono, true, {false, true, true}, 1, 2,
       Cat::Mono},
      {"disabled checked radio", {{Cat::Serif}, {Cat::Mono, false}}, Cat::Mono, true, {false, true}, 0, 1, Cat::Mono},
      {"disabled group", {{Cat::Serif}, {Cat::Mono}}, Cat::Mono, false, {false, true}, std::nullopt, 0, Cat::Mono},
      {"no matching radio", {{Cat::Serif}, {Cat::Mono}}, Cat::Display, true, {false, false}, 0, 1, Cat::Mono},
      {"no value", {{Cat::Serif}, {Cat::Mono}}, std::nullopt, true, {false, false}, 0, 0, Cat::Serif},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Groups g;
    g.group_enabled = c.group_enabled;
    V bound = c.start;
    g.frame(bound, c.entries);
    g.frame(bound, c.entries);
    EXPECT_EQ(g.checked(), c.checked);
    g.frame(bound, c.entries, tap(gui::Key::Tab));
    g.frame(bound, c.entries);
    const auto focus = g.f.h.tree_update()->focus;
    std::optional<std::size_t> entered;
    for (std::size_t i = 0; i < c.entries.size(); ++i) {
      // If focus is on none of the radios, or nowhere, `entered` stays empty, which is what the
      // disabled group expects.
      if (focus == gui::access::node_id(radio_id(i))) entered = i;
    }
    EXPECT_EQ(entered, c.entered);
    EXPECT_EQ(bound, c.start) << "entering changes nothing";
    // For disabled radios the same press and release are sent at their rectangle, so an unchanged
    // value shows that the input was ignored.
    g.click(bound, c.entries, c.click);
    EXPECT_EQ(bound, c.after);
  }
}

// Clicking a radio whose value is already bound is still reported as a change from Mono to Mono,
// and as a single event even though two radios carry that value. The bound value ends as it began,
// so the event list is what tells this apart from no activation.
TEST(RadioGroup, ActivatingTheCheckedRadioCommitsItsValueOnce) {
  Groups g;
  V bound = Cat::Mono;
  const std::vector<Entry> two = {{Cat::Serif}, {Cat::Mono}, {Cat::Mono}};
  g.frame(bound, two);
  g.frame(bound, two);
  const gui::Pos2 at{g.radios[1].rect().min.x + 6.0F, g.radios[1].rect().center().y};
  g.frame(bound, two, {gui::event::PointerMoved{at}, press(at, true)});
  g.frame(bound, two, {press(at, false)});
  ASSERT_TRUE(g.group);
  // One gesture, begun and committed in the update step, folded into one change.
  using Event = tovrin_behavior::value::EditEvent<V>;
  ASSERT_EQ(g.group->events.size(), 1U);
  // This gives null if the one event is of another kind, hence the assertion before it is read.
  const auto* set = std::get_if<typename Event::Set>(&g.group->events[0].kind);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->value.get(), V(Cat::Mono));
  EXPECT_EQ(set->from, V(Cat::Mono));
  EXPECT_EQ(bound, V(Cat::Mono));
}

// A radio looks for a group of its own value type. The first one sits inside a group over the
// optional category, which does not count for it, and the second has no group around it; the log
// has to name the kind that found none.
TEST(RadioGroup, ARadioOutsideAnyGroupOfItsKindIsUncheckedAndSaysSo) {
  Fixture f;
  Other other = Other::A;
  V bound = Cat::Serif;
  const auto ui = [&](gui::Ui& ui) {
    (void)radio::RadioGroup<V>(values::Bind<V>::value(bound)).id(GROUP).show(ui, [&](gui::Ui& in, auto&) {
      (void)radio::Radio<Other>(Other::A, props::Label::text("Other kind")).show(in);
    });
    (void)radio::Radio<Other>(Other::A, props::Label::text("Loose")).show(ui);
    (void)other;
  };
  (void)f.show({}, ui, 2);
  const auto logs = f.h.logs(tovrin_ui_contract::contract::group::LOG_TARGET);
  // Reading the front of an empty list would be undefined, so the test stops here if nothing was
  // logged.
  ASSERT_FALSE(logs.empty());
  EXPECT_NE(logs.front().find("a tovrin_ui_widgets::choice::radio::RadioKind<radio_test::Other> member is shown outside "
                              "any group"),
            std::string::npos)
      << logs.front();
}

TEST(RadioGroup, NestedGroupsOfOneKindKeepTheirOwnRadios) {
  Fixture f;
  f.h.set_accessibility(true);
  V outer = Cat::Serif;
  V inner = Cat::Mono;
  std::vector<tovrin_ui_contract::contract::Response> rs;
  const auto ui = [&](gui::Ui& ui) {
    rs.clear();
    (void)Group(values::Bind<V>::value(outer)).id(GROUP).show(ui, [&](gui::Ui& a, auto&) {
      rs.push_back(Radio(Cat::Serif, props::Label::text("Outer serif")).id(radio_id(0)).show(a));
      (void)Group(values::Bind<V>::value(inner)).id(GROUP.with("inner")).show(a, [&](gui::Ui& b, auto&) {
        // These two radios are inside both groups, which have the same kind, so they must attach
        // to the nearer one.
        rs.push_back(Radio(Cat::Serif, props::Label::text("Inner serif")).id(radio_id(1)).show(b));
        rs.push_back(Radio(Cat::Mono, props::Label::text("Inner mono")).id(radio_id(2)).show(b));
      });
    });
  };
  (void)f.show({}, ui, 3);
  const auto toggled = [&](std::size_t i) {
    const auto* n = f.h.tree_update()->find(gui::access::node_id(radio_id(i)));
    return n != nullptr && n->toggled == gui::access::Toggled::True;
  };
  EXPECT_TRUE(toggled(0));
  // The outer group is bound to Serif and the inner to Mono, so a check mark here would mean that
  // the radio had taken the outer group's value.
  EXPECT_FALSE(toggled(1)) << "the inner serif follows the inner group";
  EXPECT_TRUE(toggled(2));
  const gui::Pos2 at{rs[1].rect().min.x + 6.0F, rs[1].rect().center().y};
  (void)f.show({}, ui, 1, {gui::event::PointerMoved{at}, press(at, true)});
  (void)f.show({}, ui, 1, {press(at, false)});
  EXPECT_EQ(inner, V(Cat::Serif));
  EXPECT_EQ(outer, V(Cat::Serif)) << "the outer group never saw the inner radio";
}

TEST(RadioGroup, InvalidFlagByValidity) {
  using Vd = values::Validity<V>;
  struct Case {
    const char* name;
    Vd validity;
    bool invalid;
  };
  const values::Message msg{};
  // A corrected or warned value leaves the group valid; a rejected or noted one marks it invalid.
  // The bound value is Serif in each case, so the difference comes from the check's answer alone.
  const std::vector<Case> cases = {
      {"valid", Vd{typename Vd::Valid{}}, false},
      {"corrected", Vd{typename Vd::Corrected{Cat::Sans}}, false},
      {"warned", Vd{typename Vd::Warned{msg}}, false},
      {"rejected", Vd{typename Vd::Rejected{msg}}, true},
      {"noted", Vd{typename Vd::Noted{msg}}, true},
  };
  for (const Case& c : cases) {
    Groups g;
    // The lambda refers to the loop's case. `g` is destroyed at the end of the same round, so the
    // reference does not outlive what it names.
    g.check = [&](const V&) { return c.validity; };
    V bound = Cat::Serif;
    g.frame(bound, FILTER);
    g.frame(bound, FILTER);
    g.frame(bound, FILTER);
    for (std::size_t i = 0; i < FILTER.size(); ++i) {
      ASSERT_NE(g.node(i), nullptr);
      // The flag belongs to the group's value and is expected on each of its radios, not just on
      // the checked one.
      EXPECT_EQ(g.node(i)->invalid, c.invalid) << c.name << " radio " << i;
    }
  }
}

TEST(RadioStyle, SizesCornersAndTheEmptyGroupStyle) {
  const auto tokens = display_fixture::tokens_of(display_fixture::Size::Comfortable);
  const auto& t = *tokens->tokens;
  using tovrin_ui_contract::style::cx::ControlSize;
  for (const ControlSize size : {ControlSize::Small, ControlSize::Medium}) {
    const radio::RadioStyle s = radio::radio_style(tovrin_ui_contract::style::cx::StyleCx(*tokens, {}, size, {})).style;
    EXPECT_EQ(s.size, size == ControlSize::Small ? t.size.icon.sm : t.size.icon.md);
    EXPECT_EQ(s.metrics().pad, (std::array<float, 4>{}));
    ASSERT_NE(s.focus(), nullptr);
    EXPECT_EQ(s.focus()->width, t.stroke.focus);
  }
  // The ring is a circle: half the side, rounded half away from zero (16 and 15 points give 8).
  for (const auto& [side, r] : {std::pair{16.0F, 8}, std::pair{15.0F, 8}}) {
    // The size sits two levels down, behind a shared pointer, so both the outer and the inner
    // tokens are copied before it is changed; the fixture's tokens keep their own size.
    auto sized = std::make_shared<tovrin_ui_contract::runtime::theme::tokens::UiTokens>(*tokens);
    auto tt = std::make_shared<tovrin_theme::tokens::Tokens>(t);
    tt->size.icon.md = side;
    sized->tokens = tt;
    const radio::RadioStyle s = radio::radio_style(tovrin_ui_contract::style::cx::StyleCx(*sized, {}, tovrin_ui_contract::style::cx::ControlSize::Medium, {})).style;
    EXPECT_EQ(s.indicator.radius, gui::CornerRadius::same(static_cast<std::uint8_t>(r))) << side;
  }
  const radio::GroupStyle empty = radio::group_style().style;
  EXPECT_EQ(empty.metrics().pad, (std::array<float, 4>{}));
  EXPECT_EQ(empty.metrics().min_height, 0.0F);
  EXPECT_EQ(empty.surface(), nullptr);
  // The group draws no focus ring of its own; the ring belongs to the radio's style, checked
  // above.
  EXPECT_EQ(empty.focus(), nullptr);
}

namespace cache = tovrin_ui_contract::style::cache;

cache::Styled<radio::GroupStyle> roomy_group(const radio::RadioGroupStyleKey<V>&, const tovrin_ui_contract::style::cx::StyleCx&) {
  radio::GroupStyle s;
  s.sizes.min_width = 99.0F;
  return {s, false};
}

struct GroupStyles {
  // Asks the style cache for the style of group type `G` without showing a group. The style key
  // comes from `G`, so it carries the value type. `env` has to differ between token sets, as in
  // light with 1 and dark with 2, because it is the request's key for the environment. The request
  // holds plain pointers to the tokens and the context, which must live until the call returns.
  template <class G>
  std::shared_ptr<const radio::GroupStyle> ask(const tovrin_ui_contract::runtime::theme::tokens::UiTokens& tokens, std::uint64_t env) {
    cache::Request r;
    r.ctx = &f.h.ctx();
    r.tokens = &tokens;
    r.env_key = {env};
    r.size = tovrin_ui_contract::style::cx::ControlSize::Medium;
    r.pass = 1;
    return cache::resolve_style<typename G::StyleKey, radio::GroupStyle>(r, typename G::StyleKey{}, &G::style);
  }
  // Counts what the context's style cache holds now; compare it with an earlier count, since
  // styles other than the groups' may be in it.
  std::size_t entries() {
    return tovrin_ui_contract::runtime::pass_state::with<cache::StyleCache>(
        f.h.ctx(), [](cache::StyleCache& c) noexcept { return c.size(); });
  }
  Fixture f;
};

// Groups of one value type share one style, another value type never does; a replacement restyles
// only its own value type's groups; the group's own look is empty under every theme.
TEST(RadioStyle, GroupStylesAreSharedByValueTypeReplacedByTypeAndTheSameUnderEveryTheme) {
  const auto light = display_fixture::tokens_of(display_fixture::Size::Comfortable);
  const auto dark = display_fixture::tokens_of(display_fixture::Size::Compact, true);
  {
    GroupStyles g;
    // Three requests follow before the next count, yet it grows by two: the repeated one for the
    // first value type finds its entry, and the other type adds its own.
    const std::size_t before = g.entries();
    const auto first = g.ask<Group>(*light, 1);
    // Comparing addresses shows that both requests got one object, which equal contents would not
    // prove.
    EXPECT_EQ(g.ask<Group>(*light, 1).get(), first.get()) << "one value type shares";
    const auto other = g.ask<radio::RadioGroup<Other>>(*light, 1);
    EXPECT_NE(other.get(), first.get()) << "another value type never does";
    EXPECT_EQ(g.entries(), before + 2);
    const auto themed = g.ask<Group>(*dark, 2);
    EXPECT_EQ(themed->metrics(), first->metrics());
    EXPECT_EQ(themed->metrics(), tovrin_ui_contract::style::look::StyleMetrics{});
    EXPECT_EQ(themed->surface(), nullptr);
    EXPECT_EQ(themed->focus(), nullptr);
    EXPECT_TRUE(themed->texts().empty());
  }
  {
    // A new fixture brings its own context, so the replacement is in place before this context's
    // first group style is asked for.
    GroupStyles g;
    tovrin_ui_contract::style::replacements::replace<radio::RadioGroupStyleKey<V>>(g.f.h.ctx(), &roomy_group);
    EXPECT_FLOAT_EQ(g.ask<Group>(*light, 1)->metrics().min_width, 99.0F);
    EXPECT_FLOAT_EQ(g.ask<radio::RadioGroup<Other>>(*light, 1)->metrics().min_width, 0.0F);
  }
}

// Arrow keys pass over a disabled radio, and Home and End land on the enabled ends.
TEST(RadioGroup, ArrowKeysSkipDisabledRadios) {
  // Radios 1 and 3 are the enabled ones; both ends and the middle are disabled.
  const std::vector<Entry> entries = {{std::nullopt, false, "All"}, {Cat::Serif, true, "Serif"},
                                      {Cat::Sans, false, "Sans serif"}, {Cat::Mono, true, "Monospaced"},
                                      {Cat::Script, false, "Script"}};
  Groups g;
  V bound = Cat::Serif;
  g.frame(bound, entries);
  g.focus_now = radio_id(1);
  g.frame(bound, entries);
  g.frame(bound, entries);
  ASSERT_EQ(g.f.h.tree_update()->focus, gui::access::node_id(radio_id(1)));
  struct Step {
    gui::Key key;
    std::size_t focused;
  };
  // The steps form one path, each starting where the last one ended. Down goes from 1 past 2 to 3,
  // and Right stays there because 4 is disabled. Up goes back past 2 to 1, and Left stays because
  // 0 is disabled. End and Home then reach 3 and 1, not the disabled 4 and 0.
  for (const Step st : {Step{gui::Key::ArrowDown, 3}, Step{gui::Key::ArrowRight, 3}, Step{gui::Key::ArrowUp, 1},
                        Step{gui::Key::ArrowLeft, 1}, Step{gui::Key::End, 3}, Step{gui::Key::Home, 1}}) {
    g.frame(bound, entries, tap(st.key));
    g.frame(bound, entries);
    EXPECT_EQ(g.f.h.tree_update()->focus, gui::access::node_id(radio_id(st.focused))) << static_cast<int>(st.key);
  }
  EXPECT_EQ(bound, V(Cat::Serif));
}

}  // namespace
}  // namespace radio_test
