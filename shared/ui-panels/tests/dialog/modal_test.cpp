// The modal dialog: its close reasons by button, close action, Escape and Enter, the decider and
// keeps-open, the Reported mode, the close action switched off, the alert role, the error notice,
// the outer edit, and the covered caption strips with the strip's double-press action.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <tovrin_ui_contract/runtime/frame/io.hpp>
#include <tovrin_ui_contract/runtime/memory/stage.hpp>
#include <tovrin_ui_contract/runtime/windows/hit.hpp>

#include "fixture.hpp"
#include "tovrin_ui_panels/dialog/modal.hpp"
#include "tovrin_ui_panels/sections/section.hpp"
#include <tovrin_ui_widgets/buttons/button.hpp>

namespace modal_test {
namespace {

namespace md = tovrin_ui_panels::dialog::modal;
namespace ft = tovrin_ui_panels::sections::footer;
using dialog_fixture::Fixture;
using md::Dialog;
using md::DialogOutput;
using tovrin_ui_contract::contract::BodyCx;
using tovrin_ui_contract::contract::props::Label;
using R = ft::FooterRole;
using CR = tovrin_ui_contract::runtime::overlay::CloseReason;

// Shows dialogs frame by frame in a harness without a real window and compares what they report
// with tables of expected closes, presses and commands. The dialog is built anew for each pass, so
// the app side holds no open flag, and the recorders append results so that a reason reported
// twice fails the comparison. Input goes through the fixture, which finds buttons in the
// accessibility nodes of the last frame. A test must therefore run a few frames before it aims a
// click, and usually one more afterwards to let the result arrive. The strip geometry and the
// double-press choice are plain functions, checked without frames.
ft::FooterButton button(const char* label, R role) { return ft::FooterButton(Label::text(label), role); }

// A dialog shown every frame, with what its last frames reported.
struct Scene {
  // Called on each pass, so a test can change a captured variable between frames and the next
  // dialog is built with the new value.
  std::function<Dialog()> make;
  // Output of the latest pass; empty until the first frame has run, so read it only after one.
  std::optional<DialogOutput> out{};
  // Close reasons in the order they came. They are appended over the whole test, so one expected
  // reason also means that later frames reported no second one.
  std::vector<CR> closes{};
  // Indices into the dialog's button list, in press order. A press is recorded even when the
  // dialog stays open.
  std::vector<std::size_t> presses{};
  // Whether the latest pass ran the body; it tells an open dialog from one that shows nothing.
  bool body = false;

  // The returned function holds `this`, so the scene must stay where it is for as long as the
  // function is used. The tests ask for a new one per frame.
  std::function<void(gui::Ui&)> ui() {
    return [this](gui::Ui& ui) {
      // Cleared before the show, because a closed dialog does not call the body and a value from
      // an earlier pass would remain.
      body = false;
      out = make().show(ui, [&](gui::Ui& in, BodyCx&) {
        body = true;
        in.label("Body text");
      });
      if (out->closed) closes.push_back(*out->closed);
      if (out->pressed) presses.push_back(*out->pressed);
    };
  }
};

// With the default argument the dialog has no buttons at all, which the tests of the close action
// and the alert role rely on.
Dialog titled(std::vector<ft::FooterButton> buttons = {}) {
  Dialog d(Label::text("Settings"));
  d.buttons = std::move(buttons);
  return d;
}

// The close action reports Cascade and no press, since no footer button was involved. The dialog
// then stays closed although the scene goes on building and showing it.
TEST(Dialog, ADialogWithoutButtonsClosesByItsCloseAction) {
  Fixture f;
  Scene s{[] { return titled(); }};
  (void)f.frame(s.ui());
  (void)f.frame(s.ui());
  EXPECT_TRUE(s.body);
  EXPECT_EQ(f.node(gui::access::Role::Group, "Actions"), nullptr) << "no footer bar";
  (void)f.click(s.ui(), f.button_at("Close"));
  EXPECT_EQ(s.closes, (std::vector<CR>{CR::Cascade}));
  EXPECT_TRUE(s.presses.empty());
  // Ten frames of 0.05 s give the closing half a second before the body must be gone.
  for (int i = 0; i < 10; ++i) (void)f.frame(s.ui());
  EXPECT_FALSE(s.body) << "closed, it shows nothing";
}

// Each row clicks one button and checks four things apart: the close reason, the pressed index,
// the calls of `on_press`, and whether the decider was asked. Save is index 0 and Cancel index 1.
TEST(Dialog, ButtonsCloseWithTheirReasons) {
  struct Case {
    const char* name;
    const char* press;
    bool keeps_open;
    // Without a value no decider is installed; otherwise this is the answer it gives.
    std::optional<bool> decider;
    std::vector<CR> closes;
    std::vector<std::size_t> presses;
    // Expected calls of `on_press`. It is 1 in the rows that stay open too: the app hears of the
    // press whether or not the dialog closes.
    int told;
  };
  const std::vector<Case> cases = {
      {"primary accepts", "Save", false, std::nullopt, {CR::Activated}, {0}, 1},
      {"cancel dismisses", "Cancel", false, std::nullopt, {CR::Cascade}, {1}, 1},
      {"keeps open", "Save", true, std::nullopt, {}, {0}, 1},
      {"a decider that says no", "Save", false, false, {}, {0}, 1},
      {"a decider that says yes", "Save", false, true, {CR::Activated}, {0}, 1},
      {"the decider is not asked for cancel", "Cancel", false, false, {CR::Cascade}, {1}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    int told = 0;
    int asked = 0;
    Scene s{[&] {
      auto save = button("Save", R::Primary);
      save.keeps_open = c.keeps_open;
      Dialog d = titled({save, button("Cancel", R::Cancel)});
      d.on_press = [&](const ft::FooterButton&, BodyCx&) { ++told; };
      if (c.decider) {
        // The answer is copied into the closure, while the counter is held by reference so that it
        // adds up over the frames.
        d.close_decider = [&, answer = *c.decider](const ft::FooterButton&, BodyCx&) {
          ++asked;
          return answer;
        };
      }
      return d;
    }};
    (void)f.frame(s.ui());
    (void)f.frame(s.ui());
    (void)f.click(s.ui(), f.button_at(c.press));
    EXPECT_EQ(s.closes, c.closes);
    EXPECT_EQ(s.presses, c.presses);
    EXPECT_EQ(told, c.told);
    // A cancel must close without consulting the decider: in its row the decider would say no, and
    // the dialog still closes with Cascade.
    if (c.decider && std::string(c.press) == "Cancel") {
      EXPECT_EQ(asked, 0);
    }
  }
}

TEST(Dialog, EscapeAndAPressOutsideDismissWithoutAPress) {
  // Both ways out leave `presses` empty even though the dialog has a Cancel button; mapping a
  // dismissal to a button is not done at this level.
  for (const auto& [name, want] : {std::pair{"escape", CR::Escape}, std::pair{"outside", CR::PressOutside}}) {
    SCOPED_TRACE(name);
    Fixture f;
    Scene s{[] { return titled({button("Save", R::Primary), button("Cancel", R::Cancel)}); }};
    for (int i = 0; i < 3; ++i) (void)f.frame(s.ui());
    // The name is a `const char*`, so it is wrapped in a string to compare the text and not the
    // address.
    if (std::string(name) == "escape") {
      (void)f.key(s.ui(), gui::Key::Escape);
    } else {
      (void)f.click(s.ui(), {3.0F, 3.0F});
    }
    (void)f.frame(s.ui());
    EXPECT_EQ(s.closes, (std::vector<CR>{want}));
    EXPECT_TRUE(s.presses.empty());
  }
}

// Enter has three outcomes: it presses an enabled primary, closes with IntentTaken when there is
// no primary to press, or does nothing when it is not routed.
TEST(Dialog, EnterIsRoutedThreeWays) {
  struct Case {
    const char* name;
    bool routes;
    std::vector<ft::FooterButton> buttons;
    std::vector<CR> closes;
    std::vector<std::size_t> presses;
  };
  // Disabled here once and copied into its row. Enter skips it and closes the dialog with no press
  // recorded.
  auto disabled = button("Save", R::Primary);
  disabled.enabled = false;
  const std::vector<Case> cases = {
      {"an enabled primary is pressed", true, {button("Save", R::Primary), button("Cancel", R::Cancel)}, {CR::Activated}, {0}},
      {"a disabled primary lets Enter close", true, {disabled, button("Cancel", R::Cancel)}, {CR::IntentTaken}, {}},
      {"no primary lets Enter close", true, {button("Cancel", R::Cancel)}, {CR::IntentTaken}, {}},
      {"not routed", false, {button("Save", R::Primary)}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    // `route_enter()` is called for each row, the unrouted one included, so the field
    // `routes_enter` is what the rows vary. Starting without focus keeps Enter from simply
    // activating a focused button.
    Scene s{[&] {
      Dialog d = titled(c.buttons);
      d.routes_enter = c.routes;
      return std::move(d).route_enter().initial_focus(md::Initial::None);
    }};
    for (int i = 0; i < 3; ++i) (void)f.frame(s.ui());
    (void)f.key(s.ui(), gui::Key::Enter);
    (void)f.frame(s.ui());
    EXPECT_EQ(s.closes, c.closes);
    EXPECT_EQ(s.presses, c.presses);
  }
}

// Once the reported flag is set, the footer's own buttons give way to a single Close. Clicking it
// reports index 1, the place of Stop in the app's list, so the app handles it like its cancel
// button.
TEST(Dialog, ReportedModeShowsOneCloseButtonThatStandsForTheCancelButton) {
  Fixture f;
  Scene s{[] {
    Dialog d = titled({button("Go", R::Primary), button("Stop", R::Cancel)});
    d.close_after_report = true;
    // The title's close action is switched off so that the button found by the name Close further
    // down can only be the one in the footer.
    d.close_button = false;
    return d;
  }};
  (void)f.frame(s.ui());
  (void)f.frame(s.ui());
  EXPECT_NE(f.node(gui::access::Role::Button, "Go"), nullptr) << "not reported yet: its own buttons";
  // The stored state is keyed by the dialog's id, which is known only after a show has given an
  // output.
  const gui::Id id = s.out->toolkit.id();
  {
    // Sets the flag directly in the dialog's memory. The change must be written back before the
    // next frame, which reads it; the block ends the stage's life before that frame runs.
    auto stage = tovrin_ui_contract::runtime::memory::MemoryStage::open_after(f.h.ctx(), id, id);
    stage.shown<md::Reported>(id).value = true;
    std::move(stage).write_back();
  }
  (void)f.frame(s.ui());
  (void)f.frame(s.ui());
  EXPECT_EQ(f.node(gui::access::Role::Button, "Go"), nullptr);
  (void)f.click(s.ui(), f.button_at("Close"));
  EXPECT_EQ(s.presses, (std::vector<std::size_t>{1}));
  EXPECT_EQ(s.closes, (std::vector<CR>{CR::Cascade}));
}

// The body check guards against a false pass: without it, a dialog that failed to open would also
// have no Close button.
TEST(Dialog, TheCloseActionCanBeLeftOut) {
  Fixture f;
  Scene s{[] { return std::move(titled()).with_close_button(false); }};
  (void)f.frame(s.ui());
  (void)f.frame(s.ui());
  EXPECT_EQ(f.node(gui::access::Role::Button, "Close"), nullptr);
  EXPECT_TRUE(s.body);
}

// The two roles exclude each other, so both are checked for either value: an alert must not appear
// as a plain dialog as well.
TEST(Dialog, AnAlertReportsTheAlertRole) {
  for (const bool alert : {false, true}) {
    Fixture f;
    Scene s{[alert] { return std::move(titled()).with_alert(alert); }};
    (void)f.frame(s.ui());
    (void)f.frame(s.ui());
    EXPECT_EQ(f.node(gui::access::Role::AlertDialog) != nullptr, alert) << f.h.tree();
    EXPECT_EQ(f.node(gui::access::Role::Dialog) != nullptr, !alert);
  }
}

// The engine marks an open modal overlay's layer node as modal; assistive technology reads the
// dialog as modal only when that node holds the dialog's node.
TEST(Dialog, TheOpenDialogSitsUnderTheModalNode) {
  for (const bool alert : {false, true}) {
    Fixture f;
    Scene s{[alert] { return std::move(titled()).with_alert(alert); }};
    (void)f.frame(s.ui());
    (void)f.frame(s.ui());
    // The engine marks the modal overlay's layer node, which holds the dialog's node.
    const auto& tree = *f.h.tree_update();
    const auto dialog = std::find_if(tree.nodes.begin(), tree.nodes.end(), [&](const auto& e) {
      return e.second.role == (alert ? gui::access::Role::AlertDialog : gui::access::Role::Dialog);
    });
    // The search below reads the found entry's id, so the test has to stop here when there is no
    // dialog node.
    ASSERT_NE(dialog, tree.nodes.end());
    // Whether `from` holds the dialog's node, at any depth.
    std::function<bool(gui::access::NodeId, int)> holds = [&](gui::access::NodeId from, int depth) {
      const auto* n = tree.find(from);
      if (n == nullptr || depth > 64) return false;
      return std::any_of(n->children.begin(), n->children.end(),
                         [&](gui::access::NodeId c) { return c == dialog->first || holds(c, depth + 1); });
    };
    // Some modal node must hold the dialog. The depth count starts at 0 for each modal node, and a
    // modal node elsewhere in the tree does not satisfy the check.
    EXPECT_TRUE(std::any_of(tree.nodes.begin(), tree.nodes.end(),
                            [&](const auto& e) { return e.second.modal && holds(e.first, 0); }))
        << f.h.tree();
  }
}

// The notice is a function asked during the show, so an error appears and goes without the app
// opening the dialog again. `failing` is captured by reference and switched between frames.
TEST(Dialog, TheErrorNoticeShowsOnlyInThePassesThatGiveAMessage) {
  Fixture f;
  bool failing = false;
  Scene s{[&] {
    Dialog d = titled({button("Save", R::Primary)});
    d.error_notice = [&](BodyCx&) -> std::optional<Label> {
      if (!failing) return std::nullopt;
      return Label::text("The name is taken.");
    };
    return d;
  }};
  (void)f.frame(s.ui());
  (void)f.frame(s.ui());
  // The height without a notice. The dialog must grow past it while the message shows and return
  // to it afterwards, so no room stays reserved.
  const float plain = s.out->toolkit.rect().height();
  EXPECT_EQ(f.h.tree().find("The name is taken."), std::string::npos);
  failing = true;
  // Several frames let the size settle before the height is compared.
  for (int i = 0; i < 3; ++i) (void)f.frame(s.ui());
  EXPECT_NE(f.h.tree().find("The name is taken."), std::string::npos);
  EXPECT_GT(s.out->toolkit.rect().height(), plain);
  failing = false;
  for (int i = 0; i < 3; ++i) (void)f.frame(s.ui());
  EXPECT_EQ(f.h.tree().find("The name is taken."), std::string::npos);
  EXPECT_FLOAT_EQ(s.out->toolkit.rect().height(), plain);
}

// An outer edit opens with the dialog and ends once. Accepting gives one kind of end; the cancel
// button and Escape share the other.
TEST(Dialog, TheOuterEditEndsByTheWayTheDialogCloses) {
  struct Case {
    const char* name;
    const char* press;  // none: Escape
    // The number of the expected end: 1 after Save, 2 after Cancel or Escape. The opening note has
    // number 0.
    int kind;
  };
  for (const Case& c : {Case{"accepted", "Save", 1}, Case{"cancelled", "Cancel", 2}, Case{"escaped", nullptr, 2}}) {
    SCOPED_TRACE(c.name);
    Fixture f;
    std::vector<int> kinds;
    Scene s{[] { return std::move(titled({button("Save", R::Primary), button("Cancel", R::Cancel)})).with_outer_edit(true); }};
    // Runs one step and then takes the frame output at once, so the notes are gathered in order
    // step by step.
    const auto run = [&](auto&& step) {
      step();
      for (const auto& n : tovrin_ui_contract::runtime::frame::take_output(f.h.ctx()).frame.outer_edits) kinds.push_back(static_cast<int>(n.kind));
    };
    for (int i = 0; i < 3; ++i) run([&] { (void)f.frame(s.ui()); });
    // Three open frames give a single opening note, not one per frame.
    EXPECT_EQ(kinds, (std::vector<int>{0}));
    if (c.press != nullptr) {
      // The click is spelled out in three steps instead of using the fixture's `click`, which runs
      // three frames in one call and would leave no chance to take the output between them.
      const gui::Pos2 at = f.button_at(c.press);
      run([&] { (void)f.frame(s.ui(), {gui::event::PointerMoved{at}}); });
      run([&] { (void)f.frame(s.ui(), {gui::event::PointerButton{at, gui::PointerButton::Primary, true, {}}}); });
      run([&] { (void)f.frame(s.ui(), {gui::event::PointerButton{at, gui::PointerButton::Primary, false, {}}}); });
    } else {
      run([&] { (void)f.key(s.ui(), gui::Key::Escape); });
    }
    for (int i = 0; i < 3; ++i) run([&] { (void)f.frame(s.ui()); });
    // The trailing frames are included, so an end noted twice would show as a third entry.
    EXPECT_EQ(kinds, (std::vector<int>{0, c.kind}));
  }
}

// App content in the footer can close the dialog by setting the reason in the cell it is given.
// This has to work without buttons, beside them, and in a separate bar, and it counts as no press.
TEST(Dialog, FooterExtrasShowAndCloseThroughTheCell) {
  struct Case {
    const char* name;
    bool buttons;
    bool own_bar;
  };
  for (const Case c : {Case{"extras alone", false, false}, Case{"sharing the bar", true, false},
                       Case{"in a bar of their own", true, true}}) {
    SCOPED_TRACE(c.name);
    Fixture f;
    int ran = 0;
    bool close_now = false;
    Scene s{[&] {
      Dialog d = titled(c.buttons ? std::vector<ft::FooterButton>{button("Save", R::Primary)} : std::vector<ft::FooterButton>{});
      d.extras_own_bar = c.own_bar;
      d.footer_extras = [&](gui::Ui& ui, tovrin_ui_panels::dialog::frame::FooterExtrasCx& x) {
        ++ran;
        ui.label("Extra");
        // Writes only while the cell is empty, so a reason that is already there is kept.
        // `close_now` stays true for both frames that follow, yet one close is expected.
        if (close_now && !x.close) x.close = CR::Cascade;
      };
      return d;
    }};
    for (int i = 0; i < 3; ++i) (void)f.frame(s.ui());
    // Checked before the closing part: if the extras never ran, the flag below would have no
    // effect.
    EXPECT_GT(ran, 0);
    EXPECT_TRUE(s.closes.empty());
    close_now = true;
    (void)f.frame(s.ui());
    (void)f.frame(s.ui());
    EXPECT_EQ(s.closes, (std::vector<CR>{CR::Cascade}));
    EXPECT_TRUE(s.presses.empty());
  }
}

// ---- Drag strips ----

gui::Rect rect(float x0, float y0, float x1, float y1) { return gui::Rect{{x0, y0}, {x1, y1}}; }

// Strips are cut along the width only. A caption from x 0 to 800 under a dialog from 200 to 600
// leaves 0 to 200 and 600 to 800, both at the full height of 28. The dialog starts at y 10, but
// the 10 points above it are not kept as a strip.
TEST(DragStrips, CoveredCaptionsLeaveTheStripsNoCoverTakes) {
  struct Case {
    const char* name;
    std::vector<gui::Rect> covered;
    std::vector<gui::Rect> covers;
    std::vector<gui::Rect> want;
  };
  const gui::Rect caption = rect(0, 0, 800, 28);
  // Two edges are easy to break. A cover whose top is exactly at 28 still cuts the caption, while
  // one at 40 does not. Covers that overlap, 100 to 300 and 250 to 400, act as one gap from 100 to
  // 400, so no strip arises between them.
  const std::vector<Case> cases = {
      {"a dialog in the middle leaves both sides", {caption}, {rect(200, 10, 600, 400)},
       {rect(0, 0, 200, 28), rect(600, 0, 800, 28)}},
      {"a dialog across the whole width leaves nothing", {caption}, {rect(-10, 0, 900, 400)}, {}},
      {"a dialog below leaves it whole", {caption}, {rect(200, 40, 600, 400)}, {caption}},
      {"a window button cuts a further gap", {caption}, {rect(760, 0, 800, 28), rect(200, 10, 600, 400)},
       {rect(0, 0, 200, 28), rect(600, 0, 760, 28)}},
      {"touching counts as meeting", {caption}, {rect(200, 28, 600, 400)}, {rect(0, 0, 200, 28), rect(600, 0, 800, 28)}},
      {"two equal rectangles give their strips once", {caption, caption}, {rect(200, 10, 600, 400)},
       {rect(0, 0, 200, 28), rect(600, 0, 800, 28)}},
      {"one inside another is dropped", {caption, rect(100, 0, 300, 28)}, {}, {caption}},
      {"overlapping covers sweep once", {caption}, {rect(100, 0, 300, 28), rect(250, 0, 400, 28)},
       {rect(0, 0, 100, 28), rect(400, 0, 800, 28)}},
  };
  // The lists are compared in order, so the strips have to come from left to right.
  for (const Case& c : cases) EXPECT_EQ(md::covered_strips(c.covered, c.covers), c.want) << c.name;
}

TEST(DragStrips, OnlyCaptionsWhollyInsideTheirOwnHolesCount) {
  tovrin_ui_contract::widget::window::host::Caption regions;
  regions.areas = {rect(0, 0, 800, 28), rect(0, 30, 100, 40), rect(0, 50, 10, 60)};
  // Holes are matched to areas by index. The first hole equals its area and counts; the second
  // reaches x 50 of 100 and does not; the third area has no entry here, so the lookup must cope
  // with a shorter list.
  regions.holes = {{rect(0, 0, 800, 28)}, {rect(0, 30, 50, 40)}};
  EXPECT_EQ(md::covered_regions(regions), (std::vector<gui::Rect>{rect(0, 0, 800, 28)}))
      << "a hole that covers part of its caption does not count; a caption without a hole list neither";
}

// The frame kind is looked at first: a system frame gives no action, an overlay follows the user's
// setting, and a drawn frame toggles even when the setting is Nothing.
TEST(DragStrips, ADoublePressTakesTheFramesCaptionAction) {
  namespace fr = tovrin_window::policy::frame;
  using K = md::StripAction::Kind;
  using A = tovrin_host::target::TitleBarAction;
  struct Case {
    const char* name;
    tovrin_window::policy::Frame frame;
    A setting;
    // The window's present state. The wanted action carries the state to go to, the opposite one:
    // false gives SetMaximized with true.
    bool maximized;
    // An empty value means no action. The flag matters for SetMaximized; the Minimize row leaves
    // it false.
    md::StripAction want;
  };
  const std::vector<Case> cases = {
      {"system frame: nothing", fr::System{}, A::ToggleMaximize, false, {}},
      {"overlay, zoom: maximise", fr::Overlay{}, A::ToggleMaximize, false, {K::SetMaximized, true}},
      {"overlay, zoom: restore", fr::Overlay{}, A::ToggleMaximize, true, {K::SetMaximized, false}},
      {"overlay, minimise", fr::Overlay{}, A::Minimize, false, {K::Minimize, false}},
      {"overlay, nothing", fr::Overlay{}, A::Nothing, false, {}},
      {"drawn: toggles whatever the setting", fr::Drawn{}, A::Nothing, true, {K::SetMaximized, false}},
  };
  for (const Case& c : cases) EXPECT_EQ(md::strip_action(c.frame, c.setting, c.maximized), c.want) << c.name;
}

// A window whose caption the app draws, with a dialog over it; the viewport commands each frame asks.
struct CaptionScene {
  // Height of the caption. The pointer is placed at half of it, y 14, to land inside the strip.
  static constexpr float BAR = 28.0F;
  // Commands of all frames so far, never cleared, so the counts in the test are running totals.
  std::vector<gui::ViewportCommand> asked{};
  // Where the latest pass placed the dialog; the test derives the free caption room from it.
  gui::Rect dialog{};

  std::function<void(gui::Ui&)> ui() {
    return [this](gui::Ui& ui) {
      const gui::Context& ctx = ui.ctx();
      const gui::Rect screen = ctx.input([](const gui::InputState& in) { return in.screen_rect; });
      const gui::Rect bar{screen.min, {screen.max.x, screen.min.y + BAR}};
      const gui::Id caption = gui::Id::make("modal_test.caption");
      (void)ui.interact(bar, caption, gui::Sense::drag());
      namespace hit = tovrin_ui_contract::runtime::windows::hit;
      // The caption is noted again on each pass and before the dialog is shown, so the dialog
      // finds it as a region that it covers.
      hit::note_exclusive(ctx, caption, {tovrin_behavior::part::PartKey("caption"), std::nullopt}, hit::Move{}, bar);
      dialog = titled({button("Remove", R::Primary), button("Cancel", R::Cancel)})
                   .show(ui, [](gui::Ui& in, BodyCx&) { in.label("Body text"); })
                   .toolkit.rect();
    };
  }
  gui::FullOutput frame(Fixture& f, std::vector<gui::Event> events = {}) {
    gui::FullOutput out = f.frame(ui(), std::move(events));
    // Gathers the commands of the root window; a frame without output for it adds nothing.
    if (const auto it = out.viewport_output.find(gui::ViewportId::ROOT); it != out.viewport_output.end()) {
      asked.insert(asked.end(), it->second.commands.begin(), it->second.commands.end());
    }
    return out;
  }
  template <class C>
  int count() const {
    return static_cast<int>(std::count_if(asked.begin(), asked.end(), [](const auto& c) { return std::holds_alternative<C>(c); }));
  }
};

// The same gestures run with and without a frame drawn by the app. With it, the strip beside the
// dialog gives one StartDrag for the drag and one Maximized for the double press; without it,
// neither command is asked.
TEST(DragStrips, BesideTheDialogTheCoveredCaptionDragsTheWindowAndADoublePressMaximisesIt) {
  using gui::event::PointerButton;
  using gui::event::PointerMoved;
  constexpr auto PRIMARY = gui::PointerButton::Primary;
  for (const bool drawn : {true, false}) {
    SCOPED_TRACE(drawn ? "the app draws the frame" : "the system draws the frame");
    Fixture f(dialog_fixture::Os::Linux, drawn);
    CaptionScene s;
    for (int i = 0; i < 4; ++i) (void)s.frame(f);
    ASSERT_GT(s.dialog.min.x, 40.0F) << "the dialog leaves caption room beside it";
    // Halfway between the window's left edge and the dialog. With the dialog at x 200 this is
    // (100, 14), clear of the dialog and inside the caption.
    const gui::Pos2 at{s.dialog.min.x * 0.5F, CaptionScene::BAR * 0.5F};
    (void)s.frame(f, {PointerMoved{at}});
    (void)s.frame(f, {PointerButton{at, PRIMARY, true, {}}});
    // Four moves of (6, 3) end 24 to the right and 12 down, so from y 14 the pointer reaches 26
    // and is still in the 28 high caption. The release comes at that same point.
    for (int step = 1; step <= 4; ++step) (void)s.frame(f, {PointerMoved{{at.x + 6.0F * step, at.y + 3.0F * step}}});
    (void)s.frame(f, {PointerButton{{at.x + 24.0F, at.y + 12.0F}, PRIMARY, false, {}}});
    EXPECT_EQ(s.count<gui::viewport_command::StartDrag>(), drawn ? 1 : 0) << "a drag hands the window to the system";
    EXPECT_EQ(s.count<gui::viewport_command::Maximized>(), 0);

    (void)s.frame(f, {PointerMoved{at}});
    // Two full clicks at one point, a press or a release per frame: four frames of 0.05 s, so 0.2
    // s in all.
    for (int i = 0; i < 2; ++i) {
      (void)s.frame(f, {PointerButton{at, PRIMARY, true, {}}});
      (void)s.frame(f, {PointerButton{at, PRIMARY, false, {}}});
    }
    for (int i = 0; i < 2; ++i) (void)s.frame(f);
    const auto maximise = std::find_if(s.asked.begin(), s.asked.end(), [](const auto& c) {
      return std::holds_alternative<gui::viewport_command::Maximized>(c);
    });
    if (drawn) {
      ASSERT_NE(maximise, s.asked.end()) << "a double press zooms the window";
      EXPECT_TRUE(std::get<gui::viewport_command::Maximized>(*maximise).maximized);
      EXPECT_EQ(s.count<gui::viewport_command::Maximized>(), 1);
    } else {
      EXPECT_EQ(maximise, s.asked.end()) << "without a drawn frame the strip has no band";
    }
    // Still the running total: the 1 is from the drag before, so the double press has added none.
    EXPECT_EQ(s.count<gui::viewport_command::StartDrag>(), drawn ? 1 : 0) << "a double press starts no drag";
  }
}

}  // namespace
}  // namespace modal_test

namespace modal_test {
namespace {

using dialog_fixture::Os;

// The letter is given in lower case, while the tests send the key `D`.
ft::FooterButton lettered(const char* label, R role, char32_t letter) {
  ft::FooterButton b(Label::text(label), role);
  b.mnemonic = letter;
  return b;
}

// The letter d belongs to Discard, so the wanted index is 1; Save has a letter of its own to show
// that the right button is picked. Alt with the letter must do nothing on macOS, where the bare
// letter still works.
TEST(DialogKeys, AccessLettersWorkBareAndWithAltButNotAltOnMacOs) {
  struct Case {
    const char* name;
    Os os;
    gui::Modifiers mods;
    std::vector<std::size_t> presses;
  };
  const std::vector<Case> cases = {
      {"bare on linux", Os::Linux, {}, {1}},
      {"alt on linux", Os::Linux, gui::Modifiers::alt_only(), {1}},
      {"alt on windows", Os::Windows, gui::Modifiers::alt_only(), {1}},
      {"bare on macos", Os::MacOs, {}, {1}},
      {"no alt on macos", Os::MacOs, gui::Modifiers::alt_only(), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f(c.os);
    Scene s{[] { return titled({lettered("Save", R::Primary, U's'), lettered("Discard", R::Alternate, U'd')}); }};
    for (int i = 0; i < 3; ++i) (void)f.frame(s.ui());
    (void)f.key(s.ui(), gui::Key::D, c.mods);
    (void)f.frame(s.ui());
    EXPECT_EQ(s.presses, c.presses);
  }
}

// An arming primary is not the same as a disabled one: Enter during the delay neither presses it
// nor closes the dialog, whereas a disabled primary lets Enter close with IntentTaken.
TEST(DialogKeys, ATimeLockedPrimaryWaitsForItsDelayBeforeEnterPressesIt) {
  Fixture f;
  Scene s{[] {
    auto go = button("Go", R::Primary);
    go.arm_delay = 1.0;
    Dialog d = titled({go, button("Cancel", R::Cancel)});
    d.routes_enter = true;
    return std::move(d).route_enter().initial_focus(md::Initial::None);
  }};
  for (int i = 0; i < 3; ++i) (void)f.frame(s.ui());
  (void)f.key(s.ui(), gui::Key::Enter);
  (void)f.frame(s.ui());
  EXPECT_TRUE(s.presses.empty()) << "still arming";
  EXPECT_TRUE(s.closes.empty());
  // The first Enter comes after about 0.15 s of the 1 s delay. These 25 frames add 1.25 s, so the
  // second Enter is well past it.
  for (int i = 0; i < 25; ++i) (void)f.frame(s.ui());
  (void)f.key(s.ui(), gui::Key::Enter);
  (void)f.frame(s.ui());
  EXPECT_EQ(s.presses, (std::vector<std::size_t>{0}));
  EXPECT_EQ(s.closes, (std::vector<CR>{CR::Activated}));
}

// A footer bar measured in a sizing pass inside the topmost dialog claims no key and takes no
// Enter: the same key still reaches the bar shown after it in the same pass.
TEST(DialogKeys, AFooterInASizingPassClaimsNoKeyAndTakesNoEnter) {
  struct Case {
    const char* name;
    gui::Key key;
    gui::Modifiers mods;
  };
  for (const Case c : {Case{"Enter", gui::Key::Enter, {}}, Case{"Alt+letter", gui::Key::D, gui::Modifiers::alt_only()},
                       Case{"shortcut", gui::Key::F5, {}}}) {
    SCOPED_TRACE(c.name);
    Fixture f;
    std::vector<std::size_t> measured;
    std::vector<std::size_t> shown;
    // Builds a bar that answers all three keys under test: Enter by routing, Alt and d by the
    // letter, F5 by the shortcut. The salt gives each of the two bars its own id, so they share no
    // state.
    const auto bar_in = [](gui::Ui& u, const char* salt) {
      auto go = lettered("Go", R::Primary, U'd');
      go.shortcut = tovrin_keymap::chord::Chord{{}, tovrin_keymap::chord::Key::F5};
      ft::FooterBar bar({go, button("Cancel", R::Cancel)});
      bar.routes_enter = true;
      return std::move(bar).id(gui::Id::make(salt)).show_footer(u);
    };
    const auto ui = [&](gui::Ui& u) {
      (void)Dialog(Label::text("Ask")).initial_focus(md::Initial::None).show(u, [&](gui::Ui& in, BodyCx&) {
        // A child in a sizing pass lays out its content for measuring. Its bar comes before the
        // real one, so if it claimed the key, the shown bar would miss it.
        gui::UiBuilder b;
        b.make_sizing_pass();
        auto sizing = in.new_child(b);
        if (const auto out = bar_in(sizing, "modal_test.measured"); out.activated) measured.push_back(*out.activated);
        if (const auto out = bar_in(in, "modal_test.shown"); out.activated) shown.push_back(*out.activated);
      });
    };
    for (int i = 0; i < 3; ++i) (void)f.frame(ui);
    (void)f.key(ui, c.key, c.mods);
    (void)f.frame(ui);
    EXPECT_TRUE(measured.empty()) << testing::PrintToString(measured);
    // One press of index 0, the Go button, for each of the three keys: the shown bar must get the
    // key, and only once.
    EXPECT_EQ(shown, (std::vector<std::size_t>{0}));
  }
}

// A settled dialog with time-locked buttons asks one repaint, at the next threshold, each frame
// instead of a repaint every frame; once the largest delay has passed it asks none.
TEST(DialogKeys, ArmingAsksOneRepaintAtTheNextThreshold) {
  Fixture f;
  Scene s{[] {
    auto go = button("Go", R::Primary);
    go.arm_delay = 1.0;
    auto later = button("Later", R::Secondary);
    later.arm_delay = 2.0;
    return titled({go, later, button("Cancel", R::Cancel)}).initial_focus(md::Initial::None);
  }};
  // Turns the root window's repaint delay into seconds. Both a missing window and `NEVER` give no
  // value, meaning that no repaint was asked.
  const auto delay = [](const gui::FullOutput& out) -> std::optional<double> {
    const auto vp = out.viewport_output.find(gui::ViewportId::ROOT);
    if (vp == out.viewport_output.end() || vp->second.repaint_delay == gui::NEVER) return std::nullopt;
    return std::chrono::duration<double>(vp->second.repaint_delay).count();
  };
  struct Seen {
    int frame;
    std::optional<double> delay;
  };
  std::vector<Seen> seen;
  // Fifty frames reach 49 * 0.05 = 2.45 s, far enough past the last delay to see the requests
  // stop.
  for (int i = 1; i <= 50; ++i) seen.push_back({i, delay(f.frame(s.ui()))});
  // Frame i has armed i - 1 steps of 0.05 s: its first pass starts the clock.
  for (const Seen& v : seen) {
    if (v.frame < 2) continue;  // the opening frame repaints at once
    const double armed = (v.frame - 1) * f.step;
    SCOPED_TRACE(testing::Message() << "frame " << v.frame << " armed " << armed);
    // The small margins absorb rounding in the multiplied step. Frame 41, at 2.0 s, falls in
    // neither branch and is not checked.
    if (armed < 2.0 - 1e-9) {
      ASSERT_TRUE(v.delay);
      const double next = armed < 1.0 - 1e-9 ? 1.0 : 2.0;
      EXPECT_NEAR(*v.delay, next - armed, 1e-6);
    } else if (armed > 2.0 + 1e-9) {
      // (The frame that crosses the last threshold repaints once more for the enabled buttons.)
      EXPECT_FALSE(v.delay) << *v.delay;
    }
  }
}

// The release over Cancel and the Enter arrive in one frame. Without a guard the Enter would also
// press Save, adding index 0 and an Activated close; the click alone must count.
TEST(DialogKeys, EnterAfterAClickInTheSamePassPressesNothingMore) {
  Fixture f;
  Scene s{[] {
    Dialog d = titled({button("Save", R::Primary), button("Cancel", R::Cancel)});
    d.routes_enter = true;
    return std::move(d).route_enter();
  }};
  for (int i = 0; i < 3; ++i) (void)f.frame(s.ui());
  const gui::Pos2 at = f.button_at("Cancel");
  (void)f.frame(s.ui(), {gui::event::PointerMoved{at}});
  (void)f.frame(s.ui(), {gui::event::PointerButton{at, gui::PointerButton::Primary, true, {}}});
  (void)f.frame(s.ui(), {gui::event::PointerButton{at, gui::PointerButton::Primary, false, {}},
                         gui::event::Key{gui::Key::Enter, std::nullopt, true, false, {}},
                         gui::event::Key{gui::Key::Enter, std::nullopt, false, false, {}}});
  (void)f.frame(s.ui());
  EXPECT_EQ(s.presses, (std::vector<std::size_t>{1}));
  EXPECT_EQ(s.closes, (std::vector<CR>{CR::Cascade}));
}

// A section in the dialog's body that closes on Escape opens a focus scope of its own: its stops
// still belong to the dialog's Tab order, open or folded into a collapsing one.
TEST(DialogKeys, TabWalksIntoASectionOfTheBody) {
  struct Case {
    const char* name;
    bool bound;       // the section closes on Escape
    bool collapsing;  // and folds with a disclosure
  };
  for (const Case c : {Case{"bound", true, false}, Case{"bound, collapsing", true, true}, Case{"plain", false, false}}) {
    SCOPED_TRACE(c.name);
    Fixture f;
    // The section's open state lives here, outside the frames, so that the end of the test can see
    // whether a Tab closed it.
    bool open = true;
    const auto ui_fn = [&](gui::Ui& ui) {
      (void)titled({button("OK", R::Primary)}).show(ui, [&](gui::Ui& in, BodyCx&) {
        (void)tovrin_ui_widgets::buttons::button::Button(Label::text("Before")).show(in);
        namespace sec = tovrin_ui_panels::sections::section;
        sec::Section section(Label::text("More"));
        if (c.bound) section = std::move(section).with_open(tovrin_ui_contract::contract::values::Bind<bool>::value(open));
        if (c.collapsing) section = std::move(section).collapsing();
        (void)std::move(section).show(in, [&](gui::Ui& body, BodyCx&) {
          (void)tovrin_ui_widgets::buttons::button::Button(Label::text("Inside")).show(body);
        });
      });
    };
    for (int i = 0; i < 3; ++i) (void)f.frame(ui_fn);
    std::vector<std::string> walked;
    // Eight Tabs go round the dialog. The labels are searched for and not compared as a sequence,
    // so further stops, such as a disclosure, do no harm.
    for (int i = 0; i < 8; ++i) {
      (void)f.key(ui_fn, gui::Key::Tab);
      (void)f.frame(ui_fn);
      const auto& tree = *f.h.tree_update();
      const gui::access::Node* n = tree.find(tree.focus);
      // A focused node without a label, or none at all, is recorded as "?", which matches no
      // wanted name but shows in the failure text.
      walked.push_back(n != nullptr && n->label ? *n->label : std::string("?"));
    }
    EXPECT_NE(std::find(walked.begin(), walked.end(), "Before"), walked.end()) << testing::PrintToString(walked);
    EXPECT_NE(std::find(walked.begin(), walked.end(), "Inside"), walked.end()) << testing::PrintToString(walked);
    EXPECT_NE(std::find(walked.begin(), walked.end(), "OK"), walked.end()) << testing::PrintToString(walked);
    EXPECT_TRUE(open) << "Tab closes nothing";
  }
}

}  // namespace
}  // namespace modal_test
