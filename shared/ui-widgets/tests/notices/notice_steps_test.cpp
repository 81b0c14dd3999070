// The notice in frames: its actions and dismiss button as focus stops grouped or not, activation
// by pointer with the command fired, an unresolved command, hosted pieces painted once, and what
// assistive technology reads.

#include <gtest/gtest.h>

#include <gui/access_tree.hpp>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <tovrin_keymap/command.hpp>

#include <tovrin_ui_contract/runtime/commands/board/publish.hpp>
#include <tovrin_ui_contract/runtime/commands/records.hpp>
#include <tovrin_ui_contract/runtime/commands/registry.hpp>
#include <tovrin_ui_contract/contract/steps/update.hpp>
#include <tovrin_ui_contract/runtime/focus.hpp>
#include <tovrin_ui_contract/runtime/focus/state.hpp>
#include <tovrin_ui_contract/runtime/frame/io.hpp>

#include "notice_fixture.hpp"

namespace notice_steps_test {
namespace {

using namespace notice_fixture;
using nn::NoticeAction;
using nn::NoticeOutput;
using nn::Placed;
using tovrin_behavior::part::PartKey;
using tovrin_behavior::part::PartRef;
using tovrin_keymap::command::CommandRef;

// Focus requests, the focus group and the accessibility nodes are all looked up through this id,
// so a notice in these tests has to be shown under it.
const gui::Id ID = gui::Id::make("notice_steps_test.notice");
// Where frame() puts the notice unless it is in the flow. placed() plans for the same rectangle,
// so the two agree on where the parts are.
const gui::Rect AT{{0, 0}, {500, 60}};
// Part names as the focus state knows them. An action is addressed by this key and its index, the
// dismiss button by its key without an index.
const PartKey ACTION{"action"};
const PartKey DISMISS{"dismiss"};

// The label is left empty on purpose: the text shown has to come from the command's entry in the
// catalog.
NoticeAction command_action(std::string id) {
  return NoticeAction{Label{}, CommandRef{std::move(id), nullptr}, false};
}
NoticeAction plain_action(std::string label) { return NoticeAction{text(std::move(label)), std::nullopt, false}; }

// An inline notice with the app's retry and skip actions and a dismiss button; `change` adjusts it.
struct Scene {
  Scene() {
    namespace commands = tovrin_ui_contract::runtime::commands;
    // The catalog gives the two commands their labels, and the states below hold a default entry
    // for each. An action naming a command outside the catalog gets an empty label, which one of
    // the tests relies on.
    auto retry = commands::registry::build_def({"app.retry", "Retry", "Application"});
    auto skip = commands::registry::build_def({"app.skip", "Skip", "Application"});
    f.h.command_input().catalog = commands::AppCatalog::of({*retry, *skip}, {}, tovrin_keymap::keymap::typing::TypingPolicy::CommandOrFunction);
    using States = commands::board::CommandInput::States;
    f.h.command_input().states = std::make_shared<const States>(
        States{{CommandRef{"app.retry", nullptr}, {}}, {CommandRef{"app.skip", nullptr}, {}}});
  }
  Fixture f;
  // Runs at the end of every make(), on a notice that already has its two actions and dismiss
  // button, so it can remove them as well as add to them.
  std::function<void(Notice&)> change = [](Notice&) {};
  // The hosted piece holds a pointer to this list and records its rectangles there over all
  // frames. A test that counts paintings has to clear it first.
  std::vector<gui::Rect> painted{};
  bool with_piece = false;
  bool in_flow = false;

  // Builds a new notice for each use. Showing one consumes it, and its content is held by unique
  // pointers, so a single notice could not be kept and copied from frame to frame.
  Notice make() {
    Notice n(Tone::Info, "Two fonts changed");
    n.actions = {command_action("app.retry"), command_action("app.skip")};
    n.dismissible = true;
    if (with_piece) n.content.push_back(std::make_unique<Piece>(gui::Vec2{30, 12}, &painted));
    change(n);
    return n;
  }
  NoticeOutput frame(std::vector<gui::Event> events = {}, std::optional<PartRef> focus = std::nullopt) {
    // Optional because the output is produced inside the callback and read after it. Should the
    // callback run more than once, emplace keeps the latest output.
    std::optional<NoticeOutput> out;
    last = f.frame(
        [&](gui::Ui& ui) {
          // The request is made before the notice is drawn. Tests then run at least one more frame
          // before they check which part has the focus.
          if (focus) {
            tovrin_ui_contract::runtime::focus::request_now(
                ui.ctx(), tovrin_ui_contract::runtime::focus::policy::stop(ID, focus));
          }
          out.emplace(in_flow ? make().id(ID).show(ui) : make().id(ID).show_at(ui, AT));
          // Read once the notice has been drawn, while the context is at hand, and kept so that
          // focus() can answer after the frame.
          last_focus = tovrin_ui_contract::runtime::focus::facts(ui.ctx(), ID);
        },
        std::move(events));
    return *out;
  }
  // Where the parts go, planned by hand as the parts step does.
  Placed placed() {
    Placed out;
    (void)f.frame([&](gui::Ui& ui) {
      const Notice n = make();
      // The text and width must match what make() and AT give, or the planned rectangles would not
      // be those of the notice on screen. This goes through the fixture directly, so the notice is
      // not shown in this pass, and the stored focus and output stay as they were. The rectangles
      // hold for a notice placed at AT, not for one in the flow.
      const Planned p = plan_of(ui, n, "Two fonts changed", AT.width());
      out = n.place(p.plan, p.texts, p.style, AT, false);
    });
    return out;
  }
  // What the host took of the pass before the last one: the harness hands a pass's output to the
  // host when the next frame starts.
  std::vector<std::string> fired() const {
    std::vector<std::string> out;
    // Each command becomes its id, an @ and the number of the way it was activated. The tests
    // expect 3 for the pointer and 0 for the keyboard, so a click on the second action reads
    // "app.skip@3".
    for (const auto& c : f.h.taken().fired) out.push_back(c.command.id + "@" + std::to_string(static_cast<int>(c.via)));

    return out;
  }
  // The focus as the last frame left it.
  const tovrin_ui_contract::runtime::focus::FocusFacts& focus() const { return last_focus; }
  // Whether the last frame asked for another at once.
  bool asks_next() const { return last.viewport_output.at(gui::ViewportId::ROOT).repaint_delay == gui::Duration::zero(); }
  tovrin_ui_contract::runtime::focus::FocusFacts last_focus{};
  // Holds nothing useful until frame() has run once, so asks_next() must not be called before
  // that.
  gui::FullOutput last{};
};

gui::Event press(gui::Pos2 at, bool down) { return gui::event::PointerButton{at, gui::PointerButton::Primary, down, {}}; }

// Move, press and release each get their own frame. The result is that of the release frame, which
// is where the tests expect the activation or dismissal to be reported.
NoticeOutput click(Scene& s, gui::Pos2 at) {
  (void)s.frame({gui::event::PointerMoved{at}});
  (void)s.frame({press(at, true)});
  return s.frame({press(at, false)});
}

TEST(NoticeFrame, APointerClickOnAnActionReportsItAndFiresItsCommandAndTheDismissButtonDismisses) {
  Scene s;
  (void)s.frame();
  // Planned after one real frame and used for both clicks below, since the notice does not change
  // between them.
  const Placed at = s.placed();
  ASSERT_EQ(at.action_rects.size(), 2U);
  ASSERT_TRUE(at.dismiss_rect);

  const NoticeOutput cut = click(s, at.action_rects[1].center());
  EXPECT_EQ(cut.activated, std::optional<std::size_t>(1));
  EXPECT_FALSE(cut.dismissed);
  // This extra frame does two jobs. It shows that the activation is not reported again, and by
  // starting it hands the click's pass to the host. Checking fired() before it would read an
  // earlier pass.
  EXPECT_EQ(s.frame().activated, std::nullopt) << "once";
  EXPECT_EQ(s.fired(), (std::vector<std::string>{"app.skip@3"})) << "fired as a pointer activation";

  const NoticeOutput gone = click(s, at.dismiss_rect->center());
  EXPECT_TRUE(gone.dismissed);
  EXPECT_EQ(gone.activated, std::nullopt);
  (void)s.frame();
  // Read after one more frame, so this is what the pass of the dismiss click handed over:
  // dismissing fires no command.
  EXPECT_TRUE(s.fired().empty());
}

// The dismiss button found where assistive technology reads it, pressed with the pointer, in each
// kind that has one, with and without actions, placed or in the flow.
TEST(NoticeFrame, APointerPressOnTheDismissButtonDismissesInEveryKindAndPlacement) {
  struct Case {
    const char* name;
    nn::NoticeKind kind;
    bool actions;
    bool in_flow;
  };
  const Case cases[] = {
      {"inline, placed", nn::NoticeKind::Inline, true, false},
      {"inline without actions, placed", nn::NoticeKind::Inline, false, false},
      {"banner without actions, placed", nn::NoticeKind::Banner, false, false},
      {"toast, in the flow", nn::NoticeKind::Toast, true, true},
      {"inverse toast, in the flow", nn::NoticeKind::InverseToast, true, true},
      {"inline without actions, in the flow", nn::NoticeKind::Inline, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene s;
    // Has to be on before the frames below, because the button is found through the accessibility
    // tree they produce.
    s.f.h.set_accessibility(true);
    s.in_flow = c.in_flow;
    s.change = [&](Notice& n) {
      n.kind = c.kind;
      if (!c.actions) n.actions.clear();
    };
    (void)s.frame();
    (void)s.frame();
    // The button is looked up by role and label, not planned, because placed() knows nothing of
    // positions in the flow. "Dismiss" is the English default word. Nodes without bounds are
    // passed over, as there would be nowhere to click.
    std::optional<gui::Rect> dismiss;
    for (const auto& [id, node] : s.f.h.tree_update()->nodes) {
      if (node.role == gui::access::Role::Button && node.label == "Dismiss" && node.bounds) dismiss = *node.bounds;
    }
    ASSERT_TRUE(dismiss);
    const NoticeOutput gone = click(s, dismiss->center());
    EXPECT_TRUE(gone.dismissed);
    EXPECT_EQ(gone.activated, std::nullopt);
  }
}

TEST(NoticeFrame, AFocusRequestReachesAnActionPart) {
  Scene s;
  (void)s.frame();
  (void)s.frame({}, PartRef{ACTION, 1});
  (void)s.frame();
  // The request went in with the second frame; these facts come from the third.
  EXPECT_TRUE(s.focus().focused);
  EXPECT_EQ(s.focus().part, (std::optional<PartRef>(PartRef{ACTION, 1})));
}

// One half of a key stroke, the press unless told otherwise. Tests send the release themselves,
// either in the same frame or in the next one.
gui::Event key(gui::Key k, bool down = true) { return gui::event::Key{k, std::nullopt, down, false, {}}; }

TEST(NoticeFrame, ArrowsStepBetweenTheActionsAndEnterOrSpaceOnOneFiresIt) {
  struct Case {
    gui::Key activate;
    const char* name;
  };
  for (const Case& c : {Case{gui::Key::Enter, "Enter"}, Case{gui::Key::Space, "Space"}}) {
    Scene s;
    (void)s.frame();
    (void)s.frame({}, PartRef{ACTION, 0});
    (void)s.frame();
    // The steps below only mean something from a known start, so the test ends here if the first
    // action did not get the focus.
    ASSERT_EQ(s.focus().part, (std::optional<PartRef>(PartRef{ACTION, 0}))) << c.name;
    (void)s.frame({key(gui::Key::ArrowRight), key(gui::Key::ArrowRight, false)});
    (void)s.frame();
    EXPECT_EQ(s.focus().part, (std::optional<PartRef>(PartRef{ACTION, 1}))) << c.name << ": Right steps";
    (void)s.frame({key(gui::Key::ArrowLeft), key(gui::Key::ArrowLeft, false)});
    (void)s.frame();
    EXPECT_EQ(s.focus().part, (std::optional<PartRef>(PartRef{ACTION, 0}))) << c.name << ": Left steps back";
    (void)s.frame({key(gui::Key::ArrowRight), key(gui::Key::ArrowRight, false)});
    (void)s.frame();
    // The focus is on the second action by now, so index 1 and "app.skip" are expected.
    std::vector<std::size_t> activated;
    std::vector<std::string> fired;
    // Frame 0 carries the press, frame 1 the release, and frames 2 and 3 no input. Commands reach
    // the host one frame late: an activation on the release shows in frame 1 but its command in
    // frame 2. Gathering over all four frames works whether the key acts on press or release, and
    // would also reveal a second firing.
    for (int i = 0; i < 4; ++i) {
      std::vector<gui::Event> events;
      if (i == 0) events = {key(c.activate)};
      if (i == 1) events = {key(c.activate, false)};
      if (const auto a = s.frame(std::move(events)).activated) activated.push_back(*a);
      for (std::string& f : s.fired()) fired.push_back(std::move(f));
    }
    EXPECT_EQ(activated, (std::vector<std::size_t>{1})) << c.name << ": once";
    EXPECT_EQ(fired, (std::vector<std::string>{"app.skip@0"})) << c.name << ": fired as a keyboard activation";
  }
}

// A busy window reads a key's press and its release in one pass. The caller hides a dismissed
// notice only after it has drawn, so that pass asks for the next one, or the notice would stay on
// screen, focused, until some other input came.
TEST(NoticeFrame, AKeyPressedAndReleasedInOnePassAsksForTheNextPassToShowWhatItDid) {
  for (const gui::Key k : {gui::Key::Space, gui::Key::Enter}) {
    Scene s;
    (void)s.frame({}, PartRef{DISMISS, std::nullopt});
    // Runs frames until the notice stops asking for more, with a limit of 20 so that one that
    // never settles fails the assertion below instead of hanging the test. Without this, a request
    // left over from the focus change could pass for the one the key should cause.
    for (int i = 0; i < 20 && s.asks_next(); ++i) (void)s.frame();
    ASSERT_EQ(s.focus().part, (std::optional<PartRef>(PartRef{DISMISS, std::nullopt})));
    ASSERT_FALSE(s.asks_next()) << "a settled notice draws nothing more";
    // Press and release travel in one event list, so a single pass has to see both and still
    // report the dismissal.
    EXPECT_TRUE(s.frame({key(k), key(k, false)}).dismissed);
    EXPECT_TRUE(s.asks_next());
  }
}

TEST(NoticeFrame, ACommandWithoutALabelShowsAnEmptyOneAndStillReportsItsActivation) {
  Scene s;
  s.change = [](Notice& n) {
    // The first action names a command that the catalog does not have; the second carries its own
    // text. Together they show that a missing label neither blocks a click nor shifts the labels
    // of the other actions.
    n.actions = {command_action("nobody.handles.this"), plain_action("Open")};
    n.dismissible = false;
  };
  (void)s.frame();
  const Placed at = s.placed();
  ASSERT_EQ(at.action_rects.size(), 2U);
  const NoticeOutput out = click(s, at.action_rects[0].center());
  EXPECT_EQ(out.activated, std::optional<std::size_t>(0));
  (void)s.f.frame([&](gui::Ui& ui) {
    // Labels are resolved against the environment and the context, so this has to happen inside a
    // frame.
    const auto labels = s.make().action_labels(Env::of(ui), ui.ctx());
    ASSERT_EQ(labels.size(), 2U);
    EXPECT_TRUE(labels[0].empty());
    EXPECT_EQ(labels[1], text("Open"));
  });
}

TEST(NoticeFrame, ActionsAndTheDismissButtonAreStopsOfOneGroupUnlessUngrouped) {
  namespace focus = tovrin_ui_contract::runtime::focus;
  struct Case {
    bool actions;
    bool ungrouped;
    std::size_t stops;
    bool group;
  };
  // Two actions and the dismiss button make three stops. Ungrouping keeps all three and removes
  // just the group; with neither actions nor button there are no stops and no group.
  const Case cases[] = {{false, false, 0, false}, {true, false, 3, true}, {true, true, 3, false}};
  for (const Case& c : cases) {
    Scene s;
    s.change = [&](Notice& n) {
      if (!c.actions) {
        n.actions.clear();
        n.dismissible = false;
      }
      n.ungrouped = c.ungrouped;
    };
    std::size_t stops = 0;
    bool group = false;
    (void)s.frame();
    (void)s.f.frame([&](gui::Ui& ui) {
      (void)s.make().id(ID).show_at(ui, AT);
      // Counted inside the frame, after the notice has been shown. The callback has to return a
      // value, though nothing here uses it.
      focus::with_state(ui.ctx(), [&](focus::State& st) noexcept {
        // The condition covers the whole test before the question mark, so a stop adds 1 if it
        // belongs to this notice and is not a selection stop, and 0 otherwise.
        for (const auto& r : st.stops) stops += r.id == ID && !r.selection ? 1 : 0;
        return 0;
      });
      // The group has an id of its own, derived from the notice's id, so looking up ID itself
      // would not do.
      group = focus::group_of(ui.ctx(), tovrin_ui_contract::contract::steps::update::focus_group_id(ID)).has_value();
    });
    EXPECT_EQ(stops, c.stops) << c.actions << c.ungrouped;
    EXPECT_EQ(group, c.group) << c.actions << c.ungrouped;
  }
}

TEST(NoticeFrame, HostedPiecesArePaintedOnceAtTheirRectangles) {
  Scene s;
  s.with_piece = true;
  (void)s.frame();
  const Placed at = s.placed();
  ASSERT_EQ(at.content_rects.size(), 1U);
  // Cleared after placed(), not before, because the first frame has already painted the piece and
  // placed() builds another one that points to the same list. What is left to count comes from the
  // next frame alone.
  s.painted.clear();
  (void)s.frame();
  ASSERT_EQ(s.painted.size(), 1U);
  EXPECT_EQ(s.painted[0], at.content_rects[0]);
}

// ---- What assistive technology reads ----

struct Read {
  // Everything stays empty when there is no tree or no node for the notice, so the role comparison
  // then fails with the name of the case.
  std::optional<gui::access::Role> role;
  std::string label;
  std::optional<gui::access::Live> live;
  std::optional<std::string> heading;
};

Read read(Scene& s) {
  s.f.h.set_accessibility(true);
  (void)s.frame();
  (void)s.frame();
  Read out;
  const auto& tree = s.f.h.tree_update();
  if (!tree) return out;
  const gui::access::Node* node = tree->find(gui::access::node_id(ID));
  if (node == nullptr) return out;
  out.role = node->role;
  out.label = node->label.value_or("");
  out.live = node->live;
  // The title has its own node, whose id is built from the notice's id and the "title" part.
  const gui::access::Node* title =
      tree->find(gui::access::node_id(tovrin_ui_contract::runtime::access::part_node(ID, PartRef{PartKey("title"), std::nullopt})));
  // A title counts as a heading by its role, not just by being there. The "lines" case has the
  // title "Fonts" and still expects no heading.
  if (title != nullptr && title->role == gui::access::Role::Heading) out.heading = title->label.value_or("");
  return out;
}

TEST(NoticeAccess, RoleLiveRegionNameAndHeading) {
  using gui::access::Role;
  struct Case {
    std::string name;
    std::function<void(Notice&)> change;
    Role role;
    std::optional<gui::access::Live> live;
    std::string contains;
    std::optional<std::string> heading;
  };
  // The tone alone does not make an alert: a bad notice reads as a label until it is also live.
  // Likewise a title becomes a heading in the empty view, while the text stays in the notice's
  // name.
  const std::vector<Case> cases{
      {"plain", [](Notice&) {}, Role::Label, std::nullopt, "Two fonts changed", std::nullopt},
      {"bad and live", [](Notice& n) { n.tone = Tone::Bad; n.live = nn::Live::Assertive; }, Role::Alert,
       gui::access::Live::Assertive, "Two fonts changed", std::nullopt},
      {"bad, not live", [](Notice& n) { n.tone = Tone::Bad; }, Role::Label, std::nullopt, "Two fonts changed",
       std::nullopt},
      {"lines", [](Notice& n) {
         n.title = text("Fonts");
         n.lines = {text("Alpha"), text("Beta")};
       }, Role::Label, std::nullopt, "Beta", std::nullopt},
      {"empty view", [](Notice& n) {
         n.kind = NoticeKind::Empty;
         n.title = text("No fonts");
       }, Role::Label, std::nullopt, "Two fonts changed", std::string("No fonts")},
  };
  for (const Case& c : cases) {
    Scene s;
    s.change = [&](Notice& n) {
      // Actions go before the case makes its own change, so each case starts from the bare text
      // with a dismiss button.
      n.actions.clear();
      c.change(n);
    };
    const Read r = read(s);
    EXPECT_EQ(r.role, std::optional<Role>(c.role)) << c.name;
    EXPECT_NE(r.label.find(c.contains), std::string::npos) << c.name << ": " << r.label;
    if (c.live) {
      EXPECT_EQ(r.live, c.live) << c.name;
    }
    EXPECT_EQ(r.heading, c.heading) << c.name;
    if (c.name == "lines") {
      EXPECT_LT(r.label.find("Fonts"), r.label.find("Alpha")) << "in reading order";
    }
  }
}

}  // namespace
}  // namespace notice_steps_test
