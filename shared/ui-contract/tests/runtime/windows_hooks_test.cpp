// Window pass hooks: releases and pointer events added to a viewport's raw input for what the
// platform kept, the start and end of a pass (activity, a new modal's focus, raising it once,
// overlays, the first focus, the root placement), presses in other windows, and root close.

#include <gtest/gtest.h>

#include <gui/context.hpp>
#include <gui/context_state.hpp>
#include <gui/output.hpp>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <tovrin_test_support/test_support.hpp>
#include <tovrin_ui_testing/window_system.hpp>

#include "tovrin_ui_contract/runtime/cursor.hpp"
#include "runtime/env/system.hpp"
#include "tovrin_ui_contract/runtime/frame/records.hpp"
#include "tovrin_ui_contract/runtime/frame/services.hpp"
#include "tovrin_ui_contract/runtime/overlay_books.hpp"
#include "tovrin_ui_contract/runtime/windows.hpp"
#include "tovrin_ui_contract/runtime/windows/hooks.hpp"
#include "runtime/windows/placement.hpp"
#include "runtime/windows/viewport.hpp"

namespace tovrin_ui_contract::runtime::windows {
namespace windows_hooks_test {
namespace {

using tovrin_host::target::Os;
using tovrin_window::system::HeldButtons;
namespace ev = gui::event;
namespace vc = gui::viewport_command;
using Commands = std::vector<gui::ViewportCommand>;
using Button = gui::PointerButton;

// Every test drives a Desk: a context with a recording window system, a clock and a set of window
// facts that the test edits between frames. Desk::frame refreshes the windows, runs the root pass
// as begin, the test's own ui and end, and sorts the commands by viewport. The input tests mostly
// skip that path and call input_hook on a raw input of their own, with the record and shared state
// set by hand. Hand-offs, presses and modal bring-ups are judged by the frames or seconds since
// their cause, so the number of frames run before a check matters.
const gui::ViewportId ROOT = gui::ViewportId::ROOT;
const gui::ViewportId DIALOG = gui::ViewportId::from_hash(0xD1A);
const gui::ViewportId POPUP = gui::ViewportId::from_hash(0x909);
const gui::Id TOOL_HOST = gui::Id::make("tool host");

ShellInfo shell_on(Os os = Os::Linux, WindowChrome chrome = WindowChrome::System) {
  ShellInfo s;
  s.os = os;
  s.window.chrome = chrome;
  return s;
}

// Built without modifiers, and events are compared whole, so a release the hook adds has to carry
// none either.
ev::PointerButton release(Button b, gui::Pos2 at) { return ev::PointerButton{at, b, false, gui::Modifiers{}}; }
ev::PointerButton press(Button b, gui::Pos2 at) { return ev::PointerButton{at, b, true, gui::Modifiers{}}; }

// A platform with native windows whose reports and clock the test sets.
struct Desk {
  gui::Context ctx;
  std::shared_ptr<tovrin_ui_testing::RecordingWindows> system = std::make_shared<tovrin_ui_testing::RecordingWindows>();
  std::map<gui::ViewportId, gui::ViewportInfo> infos{
      {ROOT, gui::ViewportInfo{.inner_rect = gui::Rect::from_min_size({0, 0}, {800, 600}), .focused = true}}};
  std::map<gui::ViewportId, Commands> commands;
  std::optional<gui::Duration> root_delay;
  // Seconds on the toolkit's clock. It stands still until a test moves it, so several frames can
  // run at the same moment.
  double time = 1.0;

  explicit Desk(ShellInfo shell = shell_on(), std::shared_ptr<PlacementStore> store = nullptr) {
    install(ctx, Installation{.shell = shell, .system = system, .store = std::move(store)});
    // Without this the toolkit would draw child viewports inside the root and not call the
    // renderer below.
    ctx.set_embed_viewports(false);
    // The renderer holds a pointer to this Desk, so a Desk must stay where it was built. It runs
    // the child's pass nested in the root's, and the child's commands land in the same frame's
    // collection.
    ctx.set_immediate_viewport_renderer([this](const gui::Context& c, gui::ImmediateViewport& vp) {
      // Leaves an info the test has set as it is; a viewport seen for the first time gets its
      // parent and is not focused.
      infos.try_emplace(vp.id, gui::ViewportInfo{.parent = vp.parent});
      gui::RawInput in;
      in.viewport_id = vp.id;
      in.viewports = infos;
      in.time = time;
      keep(c.run(std::move(in), [&](const gui::Context& inner) {
        running(inner, vp.id);
        vp.ui(inner);
        frame::pop_running(inner);
      }));
    });
  }

  void keep(gui::FullOutput out) {
    for (auto& [id, vo] : out.viewport_output) {
      for (auto& c : vo.commands) commands[id].push_back(std::move(c));
      if (id == ROOT) root_delay = vo.repaint_delay;
    }
  }

  // The pass under way, as the frame loop names it: its clock is the input's time.
  void running(const gui::Context& c, gui::ViewportId viewport) const {
    frame::push_running({c, viewport, c.cumulative_pass_nr_for(viewport), c.cumulative_frame_nr_for(viewport), time, 0.0});
  }

  // One root pass: `ui` between the pass start and end hooks.
  void frame(const std::function<void(const gui::Context&)>& ui = {}, std::vector<gui::Event> events = {}) {
    commands.clear();
    gui::RawInput in;
    in.viewports = infos;
    in.time = time;
    in.events = std::move(events);
    // The frame loop refreshes the windows when it takes the input, before the pass begins.
    set_input(ctx);
    keep(ctx.run(std::move(in), [&](const gui::Context& c) {
      running(c, ROOT);
      begin(c);
      if (ui) ui(c);
      end(c, false);
      frame::pop_running(c);
    }));
    // A command for a viewport that ran no pass stays queued in the context. It is collected here,
    // or a focus sent to a dialog that is not shown would be missed, and then cleared, or the next
    // frame would count it again.
    ctx.write([&](gui::ContextState& s) {
      for (auto& [id, vs] : s.viewports) {
        for (auto& c : vs.commands) commands[id].push_back(std::move(c));
        vs.commands.clear();
      }
    });
    // A close request lasts one frame; a test that wants a second one sets it again.
    for (auto& [id, info] : infos) info.close_requested = false;
  }

  std::size_t count(gui::ViewportId v, const gui::ViewportCommand& c) const {
    auto it = commands.find(v);
    if (it == commands.end()) return 0;
    return static_cast<std::size_t>(std::count(it->second.begin(), it->second.end(), c));
  }

  void name_modal(std::optional<gui::ViewportId> modal) {
    (void)frame::take_input(ctx, frame::FrameInput{.app_modal = modal}, 0);
  }
};

TEST(WindowHooks, InputHookAddsReleasesThePlatformKept) {
  struct Case {
    const char* name;
    std::vector<Button> held_buttons;
    std::optional<HeldButtons> platform;
    std::vector<gui::Event> events;
    HandOff hand_off;
    WindowChrome chrome;
    std::uint16_t flags;
    gui::Vec2 inner_size;
    std::vector<gui::Event> added;
    InputHookResult result;
    std::vector<Button> after;
  };
  const gui::Pos2 last{5, 6};
  const HandOff idle{};
  const HandOff handed{HandOff::State::HandedOff, 0};
  // In the platform's mask 1 is the primary button and 4 the middle one; 0 means all are up. The
  // first result is true just in the rows where a release is added. An inner width of 400.06
  // against the recorded 400 is over the 0.05 limit and 400.04 is not, and a resize counts just
  // for drawn chrome with the shell's bit. A button event in the input rules out a release taken
  // from the mask, though the record still takes in that event.
  const Case cases[] = {
      {"the platform let go of a button", {Button::Secondary}, HeldButtons{0}, {}, idle, WindowChrome::System, 0x17F,
       {400, 300}, {release(Button::Secondary, last)}, {true, false}, {}},
      {"released where the input last moved", {Button::Middle}, HeldButtons{0}, {ev::PointerMoved{{7, 8}}}, idle,
       WindowChrome::System, 0x17F, {400, 300}, {release(Button::Middle, {7, 8})}, {true, false}, {}},
      {"any button event: none from the platform", {Button::Middle}, HeldButtons{0}, {press(Button::Secondary, last)},
       idle, WindowChrome::System, 0x17F, {400, 300}, {}, {false, false}, {Button::Middle, Button::Secondary}},
      {"still held by the platform", {Button::Middle}, HeldButtons{4}, {}, idle, WindowChrome::System, 0x17F,
       {400, 300}, {}, {false, false}, {Button::Middle}},
      {"no window system", {Button::Middle}, std::nullopt, {}, idle, WindowChrome::System, 0x17F, {400, 300}, {},
       {false, false}, {Button::Middle}},
      {"a drawn window resized by more than 0.05", {Button::Primary}, HeldButtons{1}, {}, idle, WindowChrome::Drawn,
       0x1FF, {400.06F, 300}, {release(Button::Primary, last)}, {true, false}, {}},
      {"a drawn window resized by 0.04", {Button::Primary}, HeldButtons{1}, {}, idle, WindowChrome::Drawn, 0x1FF,
       {400.04F, 300}, {}, {false, false}, {Button::Primary}},
      {"resized without the shell's bit", {Button::Primary}, HeldButtons{1}, {}, idle, WindowChrome::Drawn, 0x07F,
       {410, 300}, {}, {false, false}, {Button::Primary}},
      {"resized with the system's chrome", {Button::Primary}, HeldButtons{1}, {}, idle, WindowChrome::System, 0x1FF,
       {410, 300}, {}, {false, false}, {Button::Primary}},
      {"a hand-off ends when the primary is up", {Button::Primary}, std::nullopt, {}, handed, WindowChrome::System,
       0x17F, {400, 300}, {release(Button::Primary, last)}, {true, true}, {}},
      {"ended, with its own release in the input", {Button::Primary}, std::nullopt, {release(Button::Primary, {1, 1})},
       handed, WindowChrome::System, 0x17F, {400, 300}, {}, {false, true}, {}},
      {"not ended while the platform holds the primary", {Button::Primary}, HeldButtons{1}, {}, handed,
       WindowChrome::System, 0x17F, {400, 300}, {}, {false, false}, {Button::Primary}},
  };
  for (const auto& c : cases) {
    ShellInfo shell = shell_on(Os::Linux, c.chrome);
    shell.flags = c.flags;
    Desk d(shell);
    d.frame();  // the root's pass count is 1 now: the hand-off of pass 0 lies behind
    // Set after the frame because the hook is called on its own from here: with no refresh
    // between, it sees exactly these values.
    with_shared(d.ctx, [&](Shared& s) noexcept { s.held = c.platform; });
    with_record(d.ctx, ROOT, [&](Record& r) noexcept {
      r.held_buttons = c.held_buttons;
      r.hand_off = c.hand_off;
      r.last_event_pos = last;
      r.last_inner_size = gui::Vec2{400, 300};
    });
    gui::RawInput in;
    in.viewports[ROOT].inner_rect = gui::Rect::from_min_size({0, 0}, c.inner_size);
    in.events = c.events;
    const auto result = input_hook(d.ctx, ROOT, in);
    // Additions go behind the events already there, so a release at a moved position follows the
    // move it takes its position from.
    std::vector<gui::Event> want = c.events;
    want.insert(want.end(), c.added.begin(), c.added.end());
    EXPECT_EQ(in.events, want) << c.name;
    EXPECT_EQ(result, c.result) << c.name;
    EXPECT_EQ(with_record(d.ctx, ROOT, [](Record& r) noexcept { return r.held_buttons; }), c.after) << c.name;
    // The hook leaves the hand-off at Ended and not Idle: the way back to Idle waits for a pointer
    // move, which the cursor test follows.
    if (c.result.ended) {
      EXPECT_EQ(with_record(d.ctx, ROOT, [](Record& r) noexcept { return r.hand_off.state; }), HandOff::State::Ended)
          << c.name;
    }
  }
}

TEST(WindowHooks, AWheelWithoutAPointerGetsTheSystemPointerAtTheFront) {
  struct Case {
    const char* name;
    std::vector<gui::Event> events;
    gui::Pos2 system;
    bool inserted;
  };
  const ev::MouseWheel wheel{gui::MouseWheelUnit::Line, {0, 1}};
  // The window spans (100, 100) to (500, 400) on the screen. Its far corner still counts as
  // inside, and x = 501 does not.
  const Case cases[] = {
      {"inside the window", {wheel}, {150, 120}, true},
      {"on the window's edge", {wheel}, {500, 400}, true},
      {"outside the window", {wheel}, {501, 120}, false},
      {"the input moves the pointer itself", {ev::PointerMoved{{1, 1}}, wheel}, {150, 120}, false},
      {"no wheel", {ev::Text{"a"}}, {150, 120}, false},
  };
  for (const auto& c : cases) {
    Desk d;
    with_shared(d.ctx, [&](Shared& s) noexcept { s.system_pointer = c.system; });
    gui::RawInput in;
    in.viewports[ROOT].inner_rect = gui::Rect{{100, 100}, {500, 400}};
    in.events = c.events;
    (void)input_hook(d.ctx, ROOT, in);
    std::vector<gui::Event> want = c.events;
    // The toolkit wants window coordinates, so the window's corner is taken off: (150, 120)
    // becomes (50, 20). The move goes in front because the wheel acts on whatever lies under the
    // pointer known when it is read.
    if (c.inserted) want.insert(want.begin(), ev::PointerMoved{{c.system.x - 100, c.system.y - 100}});
    EXPECT_EQ(in.events, want) << c.name;
  }
}

TEST(WindowHooks, ThePlatformsCommandKeyFollowsADragItRuns) {
  for (const Os os : {Os::Linux, Os::MacOs}) {
    Desk d(shell_on(os));
    // Moves the pass count past pass 0, where the hand-off below is dated, so that the hook can
    // end it.
    d.frame();
    with_shared(d.ctx, [](Shared& s) noexcept {
      s.native_drag = ROOT;
      s.command_held = true;
    });
    with_record(d.ctx, ROOT, [](Record& r) noexcept { r.hand_off = HandOff{HandOff::State::HandedOff, 0}; });
    gui::RawInput in;
    (void)input_hook(d.ctx, ROOT, in);
    // `command` is set on both platforms, joined by mac_cmd on macOS and ctrl elsewhere. No button
    // is on record as held, so the modifier change is the one event expected.
    gui::Modifiers m;
    m.command = true;
    (os == Os::MacOs ? m.mac_cmd : m.ctrl) = true;
    EXPECT_EQ(in.events, (std::vector<gui::Event>{ev::ModifiersChanged{m}}));
    // The drag ended in this input: the platform's drag is over.
    EXPECT_FALSE(with_shared(d.ctx, [](Shared& s) noexcept { return s.native_drag.has_value(); }));
  }
}

TEST(WindowHooks, PressesOfTwoFramesCountElsewhereOutsideTheOverlaysFamily) {
  Desk d;
  gui::RawInput in;
  in.events = {press(Button::Primary, {3, 3})};
  (void)input_hook(d.ctx, DIALOG, in);
  EXPECT_EQ(with_shared(d.ctx, [](Shared& s) noexcept { return s.presses.size(); }), 1U);
  // The pass that reads it: the same frame, then one later.
  EXPECT_TRUE(pressed_elsewhere(d.ctx, POPUP, true));
  EXPECT_FALSE(pressed_elsewhere(d.ctx, DIALOG, false));
  // The roles are turned round here: DIALOG is shown as a popup of POPUP, so a press in it stays
  // inside the family. Closing it again lets the same press count as elsewhere.
  viewport::show_popup(d.ctx, DIALOG, POPUP);
  EXPECT_FALSE(pressed_elsewhere(d.ctx, POPUP, false));  // a press in the popup's own family
  viewport::close_popup(d.ctx, DIALOG);
  d.frame();
  EXPECT_TRUE(pressed_elsewhere(d.ctx, POPUP, false));
  EXPECT_FALSE(pressed_elsewhere(d.ctx, POPUP, true));  // an overlay of this frame ignores the last one
  // Two frames after the press it no longer counts, even for an overlay that was already open.
  d.frame();
  EXPECT_FALSE(pressed_elsewhere(d.ctx, POPUP, false));

  // A newer press drops the ones older than the last frame.
  gui::RawInput again;
  again.events = {press(Button::Primary, {3, 3})};
  (void)input_hook(d.ctx, POPUP, again);
  EXPECT_EQ(with_shared(d.ctx, [](Shared& s) noexcept { return s.presses.size(); }), 1U);
}

TEST(WindowHooks, PassEndFollowsAwayAndTheFirstFocus) {
  Desk d;
  const auto revision = [&] { return env::system::system_appearance(d.ctx).revision; };
  const auto before = revision();
  d.frame();
  EXPECT_FALSE(app_away(d.ctx));
  EXPECT_EQ(revision(), before + 1);
  d.infos[ROOT].focused = false;
  d.frame();
  EXPECT_TRUE(app_away(d.ctx));
  EXPECT_EQ(d.root_delay, gui::Duration::zero());
  d.infos[ROOT].focused = true;
  d.frame();
  EXPECT_FALSE(app_away(d.ctx));
  // One more frame with nothing changed, to show that coming back does not keep the app
  // repainting.
  d.frame();
  EXPECT_EQ(d.root_delay, gui::NEVER);
  // The appearance is read anew once per pass state only.
  EXPECT_EQ(revision(), before + 1);
}

TEST(WindowHooks, ANewModalComesUpAfterTwoTenthsOfASecondUnlessFocusReachesItsFamily) {
  struct Case {
    const char* name;
    bool root_focused;
    bool popup_focused;
    std::size_t bring_ups;
  };
  const Case cases[] = {
      {"the user stays in the blocked main window", true, false, 1},
      {"the user is in a popup of the modal", false, true, 0},
  };
  for (const auto& c : cases) {
    Desk d;
    // The modal is named after this frame, so it is new at time 1.0 and due at 1.2.
    d.frame();
    d.infos[ROOT].focused = c.root_focused;
    d.infos[DIALOG] = gui::ViewportInfo{.parent = ROOT, .focused = false};
    // The modal itself is unfocused in both rows; focus in a popup whose parent it is counts as
    // having reached it.
    d.infos[POPUP] = gui::ViewportInfo{.parent = DIALOG, .focused = c.popup_focused};
    viewport::show_popup(d.ctx, POPUP, DIALOG);
    d.name_modal(DIALOG);
    d.frame();
    d.time = 1.1;
    d.frame();
    if (c.bring_ups == 1) {
      ASSERT_TRUE(d.root_delay) << c.name;
      // A tenth of a second is left; the toolkit takes off what the pass itself took on the wall clock.
      const double delay = std::chrono::duration<double>(*d.root_delay).count();
      EXPECT_LE(delay, 0.1 + 1e-6) << c.name;
      EXPECT_GT(delay, 0.05) << c.name;
    }
    EXPECT_EQ(d.count(DIALOG, vc::Focus{}), 0U) << c.name;
    // In doubles 1.2 - 1.0 comes out slightly below 0.2, while 1.0 + 0.2 gives 1.2. A wait
    // measured as elapsed time without tolerance would miss this frame.
    d.time = 1.2;
    d.frame();
    EXPECT_EQ(d.count(DIALOG, vc::Focus{}), c.bring_ups) << c.name;
    EXPECT_EQ(d.count(DIALOG, vc::Minimized{false}), c.bring_ups) << c.name;
    d.time = 1.5;
    d.frame();
    EXPECT_EQ(d.count(DIALOG, vc::Focus{}), 0U) << c.name;
  }
}

TEST(WindowHooks, AFloatingWindowShownDemotedRaisesTheModalOnceAPassLater) {
  Desk d;
  // The modal has focus from the start, so nothing else brings it up and the raises counted come
  // from the tool window.
  d.infos[DIALOG] = gui::ViewportInfo{.parent = ROOT, .focused = true};
  d.name_modal(DIALOG);
  d.frame();
  viewport::ViewportRequest q;
  q.host_id = TOOL_HOST;
  q.spec.level = spec::WindowLevel::Floating;
  const auto show = [&](const gui::Context& c) { viewport::show_viewport(c, q, [](const gui::Context&) { return 0; }); };
  std::vector<std::size_t> raises;
  for (int i = 0; i < 4; ++i) {
    d.frame(show);
    raises.push_back(d.count(DIALOG, vc::Level{gui::WindowLevel::AlwaysOnTop}));
  }
  // The tool window is shown from frame 0; the raise follows in frame 1, and keeping it shown in
  // frames 2 and 3 brings no more.
  EXPECT_EQ(raises, (std::vector<std::size_t>{0, 1, 0, 0}));
}

TEST(WindowHooks, ACapturingOverlayOpeningOrClosingRepaints) {
  Desk d;
  overlay::OpenEntry popup;
  popup.id = gui::Id::make("menu");
  popup.rank = overlay::Rank::popup();
  popup.rect = gui::Rect::from_min_size({10, 10}, {100, 100});
  popup.layer = {gui::Order::Foreground, popup.id};
  popup.keys = tovrin_behavior::focus::OwnerClass::Popup;
  const auto draw = [&](bool open) {
    // `open` is captured by value because the returned function outlives the parameter.
    return [&, open](const gui::Context& c) {
      if (open) {
        overlay::begin_layer(c, popup.id, overlay::layer_tier(c, popup.rank), false, std::nullopt);
        overlay::end_layer(c);
        overlay::record(c, popup);
      }
      // Runs in closed passes too, since that is how the books learn that the popup is gone.
      overlay::end_pass(c);
    };
  };
  // Uses up the repaints of the first frames, so those counted below come from the popup.
  d.frame(draw(false));
  d.frame(draw(false));
  std::vector<bool> open;
  std::vector<bool> repainted;
  for (bool shown : {true, true, true, false, false, false}) {
    d.frame(draw(shown));
    open.push_back(with_shared(d.ctx, [](Shared& s) noexcept { return s.popups_open; }));
    repainted.push_back(d.root_delay == gui::Duration::zero());
  }
  // Open from the pass after it was drawn; each change repaints once.
  const auto first = std::find(open.begin(), open.end(), true) - open.begin();
  // Counted from the back, `last` is the number of closed passes at the end. With open = 0 1 1 1 0
  // 0 it is 2, and 6 - 2 = 4 is the first closed pass, where the second repaint is expected.
  const auto last = std::find(open.rbegin(), open.rend(), true) - open.rbegin();
  ASSERT_LT(first, 6);
  EXPECT_TRUE(repainted[static_cast<std::size_t>(first)]);
  EXPECT_TRUE(repainted[static_cast<std::size_t>(6 - last)]);
  EXPECT_EQ(std::count(repainted.begin(), repainted.end(), true), 2);
}

TEST(WindowHooks, PassStartBringsTheModalUpWhenItsBlockedWindowIsReached) {
  Desk d;
  d.infos[DIALOG] = gui::ViewportInfo{.parent = ROOT, .focused = false};
  d.name_modal(DIALOG);
  // The clock stays at 1.0 throughout, so the wait of a new modal does not come due and each Focus
  // below comes from the user reaching the blocked window.
  d.infos[ROOT].focused = false;
  d.frame();
  d.frame();
  EXPECT_EQ(d.count(DIALOG, vc::Focus{}), 0U);
  d.infos[ROOT].focused = true;  // the user clicks the blocked main window
  d.frame();
  EXPECT_EQ(d.count(DIALOG, vc::Focus{}), 1U);
  d.frame();
  EXPECT_EQ(d.count(DIALOG, vc::Focus{}), 0U);
  // A press the modal kept from the main window, which had focus all along.
  overlay::note_dropped_press(d.ctx, ROOT);
  d.frame();
  EXPECT_EQ(d.count(DIALOG, vc::Focus{}), 1U);
  d.frame();
  EXPECT_EQ(d.count(DIALOG, vc::Focus{}), 0U);
}

TEST(WindowHooks, TheCursorComesBackOnceThePointerMovesAfterAHandOff) {
  Desk d;
  d.frame();
  with_record(d.ctx, ROOT, [](Record& r) noexcept { r.hand_off = HandOff{HandOff::State::Ended, 0}; });
  std::optional<cursor::Cursor> chosen;
  d.frame([&](const gui::Context& c) { chosen = cursor::end_pass(c, false, false); });
  EXPECT_FALSE(chosen);  // no pointer move yet
  // The move gives a cursor back even though nothing was pushed, and takes the record to Idle, so
  // from then on there is nothing left to show again.
  d.frame([&](const gui::Context& c) { chosen = cursor::end_pass(c, false, false); }, {ev::PointerMoved{{4, 4}}});
  EXPECT_EQ(chosen, cursor::Cursor{cursor::CursorIcon::Default});
  EXPECT_EQ(with_record(d.ctx, ROOT, [](Record& r) noexcept { return r.hand_off.state; }), HandOff::State::Idle);
  EXPECT_FALSE(reshow_cursor(d.ctx, ROOT, 99));
}

TEST(WindowHooks, CursorChoiceByPriorityLaterWinsAndOverrides) {
  Desk d;
  std::vector<std::optional<cursor::Cursor>> chosen;
  using cursor::CursorIcon;
  // Grab wins with 4 over 3. Between two of equal priority the later holds, so Text then Cell
  // gives Cell. The first flag overrides even priority 255 with NotAllowed, and the second gives
  // Default. Pushes do not outlast their end: the last call, with neither flag set, finds nothing.
  d.frame([&](const gui::Context& c) {
    cursor::push(c, {CursorIcon::Text}, 3);
    cursor::push(c, {CursorIcon::Grab}, 4);
    cursor::push(c, {CursorIcon::Cell}, 3);
    chosen.push_back(cursor::end_pass(c, false, false));
    cursor::push(c, {CursorIcon::Text}, 3);
    cursor::push(c, {CursorIcon::Cell}, 3);
    chosen.push_back(cursor::end_pass(c, false, false));
    cursor::push(c, {CursorIcon::Text}, 255);
    chosen.push_back(cursor::end_pass(c, true, false));
    chosen.push_back(cursor::end_pass(c, false, true));
    chosen.push_back(cursor::end_pass(c, false, false));
  });
  EXPECT_EQ(chosen, (std::vector<std::optional<cursor::Cursor>>{
                        cursor::Cursor{CursorIcon::Grab}, cursor::Cursor{CursorIcon::Cell},
                        cursor::Cursor{CursorIcon::NotAllowed}, cursor::Cursor{CursorIcon::Default}, std::nullopt}));
}

TEST(WindowHooks, RootCloseIsCancelledAndEitherQuitsOrBringsTheModalUp) {
  Desk d;
  d.frame([](const gui::Context& c) { logic(c); });
  EXPECT_EQ(d.count(ROOT, vc::CancelClose{}), 0U);

  d.infos[ROOT].close_requested = true;
  d.frame([](const gui::Context& c) { logic(c); });
  EXPECT_EQ(d.count(ROOT, vc::CancelClose{}), 1U);

  d.infos[DIALOG] = gui::ViewportInfo{.parent = ROOT};
  d.name_modal(DIALOG);
  // Set again because the frame before cleared it. The modal is new at this moment and its wait
  // has not passed, so the single Focus comes from the close.
  d.infos[ROOT].close_requested = true;
  d.frame([](const gui::Context& c) { logic(c); });
  EXPECT_EQ(d.count(ROOT, vc::CancelClose{}), 1U);
  EXPECT_EQ(d.count(DIALOG, vc::Minimized{false}), 1U);
  EXPECT_EQ(d.count(DIALOG, vc::Focus{}), 1U);

  // Even when the shell allows no window actions, the close is cancelled.
  ShellInfo bare = shell_on();
  // The bring-up is gated by the flags and the cancel is not: otherwise a bare shell would let the
  // root window close under an open modal.
  bare.flags = 0;
  Desk e(bare);
  e.infos[DIALOG] = gui::ViewportInfo{.parent = ROOT};
  e.name_modal(DIALOG);
  e.infos[ROOT].close_requested = true;
  e.frame([](const gui::Context& c) { logic(c); });
  EXPECT_EQ(e.count(ROOT, vc::CancelClose{}), 1U);
  EXPECT_EQ(e.count(DIALOG, vc::Focus{}), 0U);
}

TEST(WindowHooks, TheRootPlacementIsRecordedAndAnIdlePassWritesNothing) {
  // Declared first and so removed last, after the store that writes into it.
  tovrin_test_support::TempDir dir;
  auto store = std::make_shared<PlacementStore>();
  store->store = tovrin_window::restore::store::Store::open(dir / "windows.json");
  Desk d(shell_on(), store);
  // The outer corner is what gets saved, not the inner one 30 lower; at a scale of 1 its points
  // equal pixels.
  d.infos[ROOT].outer_rect = gui::Rect::from_min_size({20, 10}, {800, 630});
  d.infos[ROOT].inner_rect = gui::Rect::from_min_size({20, 40}, {800, 600});
  d.infos[ROOT].native_pixels_per_point = 1.0F;
  d.frame();
  const auto main = placement::saved_placement(d.ctx, "main");
  ASSERT_TRUE(main);
  EXPECT_EQ(main->position_px, (std::array<std::int32_t, 2>{20, 10}));
  EXPECT_TRUE(std::filesystem::exists(dir / "windows.json"));
  const auto revision = store->store.revision();
  // Four seconds on by the clock with the window unmoved: the pass must neither record the
  // placement again nor leave a write pending.
  d.time = 5.0;
  d.frame();
  EXPECT_EQ(store->store.revision(), revision);
  EXPECT_FALSE(store->store.dirty());
}

}  // namespace
}  // namespace windows_hooks_test
}  // namespace tovrin_ui_contract::runtime::windows
