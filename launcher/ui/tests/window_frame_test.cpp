// The window's whole frame: the rules it follows without the toolkit (resize edges, zoom, footer
// margin, toasts, the launcher job's bar), then whole frames on a scripted back end: the order of
// its steps, the zoom keys, the edges of a frameless window, the body's page switch, the toasts and
// the launcher's own update banner and dialog.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include <gui/access.hpp>
#include <gui/context.hpp>
#include <gui/event.hpp>
#include <gui/options.hpp>
#include <gui/output.hpp>
#include <gui/style.hpp>

#include <palevo_launcher_ui/settings.hpp>

#include "support/settings_hand.hpp"
#include "launcher_update/launcher_update.hpp"
#include "support/page_kit.hpp"
#include "support/release_kit.hpp"
#include "support/window_kit.hpp"
#include "toasts/toasts.hpp"
#include "models/views.hpp"
#include "window/frame.hpp"
#include "window/rooms.hpp"

namespace window_frame_test {

using launcher_ui_support::settings_of;

namespace app = palevo_launcher_ui::app;
namespace frame = palevo_launcher_ui::app::frame;
namespace proto = palevo_launcher_core::protocol;
using launcher_ui_support::Seen;
using launcher_ui_support::Window;
using D = gui::ResizeDirection;
using Phase = proto::JobPhase;

// ---- rules ----

TEST(FrameRules, ResizeDirectionFollowsTheEdgeTable) {
  // The pointer's distances to the four edges of the window, not its coordinates, and the
  // direction a press there should resize in; no value means the press belongs to the content.
  struct Case {
    float left, top, right, bottom;
    std::optional<D> want;
  };
  // The rows stand close to the limits: a distance of 3 is in the resize band and 5 is not. Along
  // the top edge, 14 from the left is still the corner and 15 is plain North. On the left edge, 10
  // from the top is the corner and 20 is plain West.
  const Case cases[] = {
      {3, 10, 900, 600, D::NorthWest},  {3, 20, 900, 600, D::West},     {14, 3, 900, 600, D::NorthWest},
      {15, 3, 900, 600, D::North},      {900, 10, 3, 600, D::NorthEast}, {900, 3, 14, 600, D::NorthEast},
      {900, 20, 3, 600, D::East},       {10, 600, 900, 3, D::SouthWest}, {900, 600, 10, 3, D::SouthEast},
      {400, 600, 400, 3, D::South},     {900, 600, 3, 14, D::SouthEast}, {3, 600, 900, 14, D::SouthWest},
      {400, 300, 400, 300, std::nullopt}, {5, 300, 900, 300, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(frame::resize_direction(c.left, c.top, c.right, c.bottom), c.want)
        << c.left << "/" << c.top << "/" << c.right << "/" << c.bottom;
  }
  EXPECT_EQ(frame::resize_cursor(D::NorthWest), gui::CursorIcon::ResizeNorthWest);
  EXPECT_EQ(frame::resize_cursor(D::South), gui::CursorIcon::ResizeSouth);
}

TEST(FrameRules, ZoomKeysStepTheWindowAndTheNotes) {
  // The arguments are the plus, minus and reset presses of one frame. They are not subtracted from
  // each other: two plus and one minus give a step of 0, not of one, so opposite keys in the same
  // frame cancel whatever their counts.
  const frame::ZoomKeys plus = frame::zoom_keys(1, 0, 0);
  const frame::ZoomKeys minus = frame::zoom_keys(0, 1, 0);
  const frame::ZoomKeys reset = frame::zoom_keys(0, 0, 1);
  const frame::ZoomKeys none{};
  EXPECT_EQ(frame::zoom_keys(2, 1, 0).step, 0.0F);  // plus and minus together
  // An empty `applied` means the window has set no zoom yet, and an empty `want` means the frame
  // leaves the zoom alone, which differs from setting the same value again.
  struct Case {
    std::optional<float> applied;
    frame::ZoomKeys keys;
    float pinch;
    std::optional<float> want;
  };
  // Steps are a tenth, rounded, then held between 0.2 and 5: 1.04 + 0.1 = 1.14 becomes 1.1, 0.2
  // with minus stays 0.2, and a pinch of 1.5 on 4.0 would be 6.0 but stops at 5.0. Reset goes to
  // 1.0 from anywhere, here from 3.7.
  const Case cases[] = {
      {1.0F, plus, 1.0F, 1.1F},         {1.1F, plus, 1.0F, 1.2F},       {0.2F, minus, 1.0F, 0.2F},
      {3.7F, reset, 1.0F, 1.0F},        {4.0F, none, 1.5F, 5.0F},       {1.0F, none, 1.0F, std::nullopt},
      {std::nullopt, plus, 1.0F, 1.4F},  // from the toolkit's zoom of 1.3
      {5.0F, plus, 1.0F, 5.0F},         {1.04F, plus, 1.0F, 1.1F},      // rounded to a tenth
  };
  for (const Case& c : cases) {
    const auto got = frame::window_zoom(c.applied, 1.3F, c.keys, c.pinch);
    // Whether there is a value is compared first, and a mismatch ends the test, so the expected
    // value is read only where one exists. In the messages -1 stands for no applied zoom.
    ASSERT_EQ(got.has_value(), c.want.has_value()) << c.applied.value_or(-1);
    if (got) {
      EXPECT_NEAR(*got, *c.want, 1e-5) << c.applied.value_or(-1);
    }
  }
  // The notes keep a narrower range than the window, 0.5 to 3, and get a plain value back even
  // when nothing changes. Reset wins over a pinch in the same frame: 2.5 with reset and a pinch of
  // 2.0 gives 1.0, not 2.0.
  EXPECT_NEAR(frame::notes_zoom(1.0F, plus, 1.0F), 1.1F, 1e-5);
  EXPECT_EQ(frame::notes_zoom(2.5F, reset, 2.0F), 1.0F);
  EXPECT_EQ(frame::notes_zoom(2.95F, plus, 2.0F), 3.0F);
  EXPECT_EQ(frame::notes_zoom(0.5F, minus, 1.0F), 0.5F);
  // A factor that cannot scale anything counts as no pinch. NaN and infinity need their own care:
  // NaN compares false with every number, and infinity is greater than zero, so a test for
  // positive values alone would not catch both.
  for (const float bad : {0.0F, -1.0F, NAN, INFINITY}) EXPECT_EQ(frame::pinch_factor(bad), 1.0F) << bad;
  EXPECT_EQ(frame::pinch_factor(1.5F), 1.5F);
}

TEST(FrameRules, FooterMarginNarrowsOnlyOnTheDeveloperPage) {
  // The limit is 360 points: 359 is narrow and gets 8, 360 already gets the full 20. Off the
  // developer page even 200 points keep 20.
  EXPECT_EQ(frame::footer_margin(true, 359.0F), 8.0F);
  EXPECT_EQ(frame::footer_margin(true, 360.0F), 20.0F);
  EXPECT_EQ(frame::footer_margin(false, 200.0F), 20.0F);
}

TEST(FrameRules, ToastsKeepTheLastFourAndExpire) {
  std::vector<app::Toast> toasts;
  std::vector<app::QueuedToast> queue;
  for (const char* text : {"1", "2", "3", "4", "5"}) queue.emplace_back(text, app::ToastKind::Info);
  // The call moves the whole queue into the shown list, drops the oldest beyond four and sets each
  // expiry from the frame time: an info toast taken at 10.0 lives 4.5 seconds, until 14.5.
  palevo_launcher_ui::toasts::take_toasts(toasts, queue, 10.0);
  EXPECT_TRUE(queue.empty());
  ASSERT_EQ(toasts.size(), 4U);
  EXPECT_EQ(toasts.front().text, "2");
  EXPECT_EQ(toasts.back().text, "5");
  EXPECT_EQ(toasts.front().expires, 14.5);

  // An expiry equal to the frame time is over.
  palevo_launcher_ui::toasts::take_toasts(toasts, queue, 14.5);
  EXPECT_TRUE(toasts.empty());

  // Both are taken at 0.0, so the info toast ends at 4.5 and the error 3.5 seconds later, at 8.0.
  // At 5.0 only the error is left.
  queue = {{"done", app::ToastKind::Info}, {"failed", app::ToastKind::Error}};
  palevo_launcher_ui::toasts::take_toasts(toasts, queue, 0.0);
  ASSERT_EQ(toasts.size(), 2U);
  EXPECT_DOUBLE_EQ(toasts[1].expires - toasts[0].expires, 3.5);
  palevo_launcher_ui::toasts::take_toasts(toasts, queue, 5.0);
  ASSERT_EQ(toasts.size(), 1U);
  EXPECT_EQ(toasts[0].text, "failed");
}

TEST(FrameRules, LauncherJobBarByPhase) {
  // An empty `fraction` means a bar without a known length, and `cancel` tells whether the bar
  // offers to stop the job.
  struct Case {
    Phase phase;
    std::optional<float> fraction;
    std::string text;
    bool cancel;
  };
  // Sizes count in steps of 1024: 3,145,728 bytes are 3 MB and 3,221,225,472 are 3.0 GB. A total
  // of 0 means it is not known; the row then wants no fraction, since dividing by it would give
  // infinity or NaN. Waiting for other installs is the one phase here that can be cancelled.
  const Case cases[] = {
      {{Phase::Downloading{3'145'728, 3'221'225'472}}, 3'145'728.0F / 3'221'225'472.0F, "Downloading 3 MB of 3.0 GB",
       false},
      {{Phase::Downloading{512, 1024}}, 0.5F, "Downloading 1 KB of 1 KB", false},
      {{Phase::Downloading{512, 0}}, std::nullopt, "Downloading…", false},
      {{Phase::Downloading{0, 0}}, std::nullopt, "Downloading…", false},
      {{Phase::Reconnecting{5, 10}}, std::nullopt, "Downloading…", false},
      {{Phase::Verifying{}}, std::nullopt, "Verifying…", false},
      {{Phase::WaitingForDownload{}}, std::nullopt, "Waiting for another download…", false},
      {{Phase::WaitingForInstall{}}, std::nullopt, "Waiting for other installs…", true},
      {{Phase::Installing{}}, std::nullopt, "Installing, then restarting…", false},
      {{Phase::Removing{}}, std::nullopt, "Installing, then restarting…", false},
  };
  for (const Case& c : cases) {
    const palevo_launcher_ui::launcher_update::LauncherJobBar bar =
        palevo_launcher_ui::launcher_update::launcher_job_bar(c.phase);
    EXPECT_EQ(bar.text, c.text);
    EXPECT_EQ(bar.cancel, c.cancel) << c.text;
    ASSERT_EQ(bar.fraction.has_value(), c.fraction.has_value()) << c.text;
    if (bar.fraction) {
      EXPECT_NEAR(*bar.fraction, *c.fraction, 1e-7) << c.text;
    }
  }
  // More done than the total reports stays a full bar.
  EXPECT_EQ(palevo_launcher_ui::launcher_update::launcher_job_bar({Phase::Downloading{20, 10}}).fraction, 1.0F);
  // Half a kilobyte reads as 1 KB, not 0 KB, which is why the row with 512 of 1024 bytes above
  // expects "1 KB of 1 KB" beside a bar that is half full.
  EXPECT_EQ(palevo_launcher_ui::views::size_text(512), "1 KB");
}

// ---- whole frames ----

// A window whose frames the test drives with its own clock, screen and window state.
struct Rig {
  // Builds the window and attaches it to the context, but runs no frame, so a test can still
  // change settings, host or capabilities before the first one. Accessibility is switched on
  // because the tests find many controls by their label in the tree that each frame then puts out.
  explicit Rig(gui::Vec2 size = {960, 640}, app::Seams seams = launcher_ui_support::english_here())
      : w({}, {}, std::move(seams), size), screen(size) {
    w.ui.attach(w.frames.ctx);
    gui::access::set_enabled(w.frames.ctx, true);
  }
  Window w;
  // Given to every frame as the screen rectangle; positions that tests press are points inside it.
  gui::Vec2 screen;
  // Seconds on the test's own clock. Only `frame` moves it, so expiries, polls and tooltips depend
  // on the number and length of frames, not on how fast the machine is.
  double time = 0.0;
  // Input waiting for the next frame, delivered in the order it was queued.
  std::vector<gui::Event> events;
  // Maximized or fullscreen state for the window. Once set it is repeated in each later frame,
  // unlike the events.
  std::optional<gui::ViewportInfo> info;

  // Runs one whole frame. The clock moves before the frame is built, so the first one runs at 0.25
  // and not at 0. The events are exchanged for an empty list: they reach exactly one frame, and a
  // click is not repeated by the next.
  gui::FullOutput frame(double dt = 0.25) {
    time += dt;
    gui::RawInput in;
    in.time = time;
    in.screen_rect = gui::Rect::from_min_size({0, 0}, screen);
    in.events = std::exchange(events, {});
    if (info) in.viewports[gui::ViewportId::ROOT] = *info;
    return w.frames.ctx.run(std::move(in), [&](const gui::Context& c) { w.ui.ui(c, w.host); });
  }
  // Past the first frame, which only installs the fonts.
  Rig& started() {
    // Leaves the clock at 0.5 seconds with one drawn frame behind it, so controls have been laid
    // out once before a test sends input.
    frame();
    frame();
    return *this;
  }
  // Move, press and release all go into the same frame. The move comes first so that the pointer
  // already stands on the control when the button goes down.
  void click(gui::Pos2 p) {
    events.push_back(gui::event::PointerMoved{p});
    events.push_back(gui::event::PointerButton{p, gui::PointerButton::Primary, true, {}});
    events.push_back(gui::event::PointerButton{p, gui::PointerButton::Primary, false, {}});
  }
  // No release follows: the resize edges have to answer the press itself, as the desktop takes
  // over the drag from there.
  void press(gui::Pos2 p) {
    events.push_back(gui::event::PointerMoved{p});
    events.push_back(gui::event::PointerButton{p, gui::PointerButton::Primary, true, {}});
  }
  // Only queues the key. Two chords queued before one frame arrive together, which is how the zoom
  // test gets plus and minus into the same frame.
  void chord(gui::Key key) {
    gui::event::Key k;
    k.key = key;
    k.modifiers = {.ctrl = true, .command = true};
    events.push_back(k);
  }
  // Lays the frame out, then clicks the named button in the next one.
  gui::FullOutput click_button(std::string_view label) {
    // The place comes from a frame of its own, because a change made just before has not been laid
    // out yet. The call therefore takes two frames, half a second of the test's clock, and returns
    // the output of the one that held the click.
    const Seen seen(frame());
    const launcher_ui_support::SeenButton& b = seen.named(label);
    click(b.rect.center());
    return frame();
  }
};

// Counts over all layers. Zero is how the tests recognise a frame that was skipped to install
// fonts.
std::size_t shape_count(const gui::FullOutput& out) {
  std::size_t n = 0;
  for (const auto& layer : out.layers) n += layer.shapes.size();
  return n;
}

template <class C>
std::vector<C> viewport_commands(const gui::FullOutput& out) {
  // Picks the commands of one type out of the window's command variant, in the order they were
  // sent. A frame with no output for the root window gives an empty list, the same as one that
  // sent none.
  std::vector<C> found;
  const auto it = out.viewport_output.find(gui::ViewportId::ROOT);
  if (it == out.viewport_output.end()) return found;
  for (const auto& c : it->second.commands)
    if (const auto* x = std::get_if<C>(&c)) found.push_back(*x);
  return found;
}

// The bell's panel, open when a dialog opens over it without a click outside it (a screen
// reader's press on Settings), closes under the dialog: one Escape then closes the dialog, where
// the covered panel took it before.
TEST(WindowFrame, ADialogOverTheOpenBellPanelClosesItAndOneEscapeClosesTheDialog) {
  Rig rig;
  rig.started();
  // The panel and then the dialog are opened by setting their state, not by clicks: a click
  // outside the panel could close it by itself and hide what is tested here.
  rig.w.ui.rooms().header.bell.panel_open = true;
  rig.frame();
  rig.w.ui.dialog = app::Dialog{app::Dialog::Settings{}};
  for (int i = 0; i < 4; ++i) rig.frame();
  // Checked before the panel, as closing the panel must not take the new dialog with it; the
  // Escape below would then have nothing left to close.
  ASSERT_TRUE(rig.w.ui.dialog);
  EXPECT_FALSE(rig.w.ui.rooms().header.bell.panel_open) << "the panel covered by the dialog closed";
  // One press and its release, both in the next frame. The frame after it gets no input, so the
  // dialog has to close on this single press.
  rig.events.push_back(gui::event::Key{gui::Key::Escape, gui::Key::Escape, true, false, {}});
  rig.events.push_back(gui::event::Key{gui::Key::Escape, gui::Key::Escape, false, false, {}});
  rig.frame();
  rig.frame();
  EXPECT_FALSE(rig.w.ui.dialog) << "one Escape closed the dialog";
}

// A room records the dialog it opens; the frame opens it before the dialogs are drawn, so the
// click's own frame shows it, and what its opening asks is carried out at the frame's end, once.
TEST(WindowFrame, ADialogTheHeaderOpensShowsInTheClicksFrame) {
  Rig rig;
  rig.started();
  // Holds the output of the click's own frame, so the "Done" button looked for below must already
  // be drawn there and not one frame later.
  const Seen clicked(rig.click_button("Settings"));
  ASSERT_TRUE(rig.w.ui.dialog);
  EXPECT_EQ(rig.w.ui.dialog->kind_word(), "settings");
  EXPECT_NE(clicked.find("Done"), nullptr) << "the settings dialog is drawn in the frame of the click";
  EXPECT_EQ(rig.w.script->count<proto::commands::RefreshAgents>(), 1U);
  // A further frame with the dialog still open: the request belongs to the opening, so the count
  // has to stay at one.
  rig.frame();
  EXPECT_EQ(rig.w.script->count<proto::commands::RefreshAgents>(), 1U);
}

// How soon the frame asks for the next one.
gui::Duration next_frame_in(const gui::FullOutput& out) {
  // No output for the root window reads as no wish for another frame, the longest possible delay,
  // and not as an immediate one.
  const auto it = out.viewport_output.find(gui::ViewportId::ROOT);
  return it == out.viewport_output.end() ? gui::NEVER : it->second.repaint_delay;
}

// Frames until one asks for no frame at once; false when none does within a few.
bool settle(Rig& rig) {
  // Steps of one second carry the clock past short delays and animations. A delay of exactly zero
  // means the frame wants its successor at once; any longer one counts as settled.
  for (int i = 0; i < 12; ++i) {
    if (next_frame_in(rig.frame(1.0)) > gui::Duration::zero()) return true;
  }
  return false;
}

// Where Cinvara's pin stands: the one inside the dialog of that name when given, else the page's.
std::optional<gui::Rect> pin_place(const gui::FullOutput& out, std::string_view dialog) {
  // Without a tree in this frame's output there is no place to give, and the callers stop there by
  // their assertion.
  const auto& tree = out.platform_output.accessibility_update;
  if (!tree || !tree->tree) return std::nullopt;
  const auto node = [&](gui::access::NodeId id) { return tree->find(id); };
  // Depth first from the root, noting whether the walk is inside the dialog.
  std::optional<gui::Rect> found;
  // Each entry carries a node and whether it lies in the wanted part. With an empty dialog name
  // the root already counts as inside, so the whole tree is searched, an open drawer included;
  // callers that mean the page's pin keep the drawer closed.
  std::vector<std::pair<gui::access::NodeId, bool>> stack{{tree->tree->root, dialog.empty()}};
  while (!stack.empty() && !found) {
    const auto [id, inside] = stack.back();
    stack.pop_back();
    // A child that is named but not held by this update is passed over, and the walk goes on with
    // the rest.
    const gui::access::Node* n = node(id);
    if (n == nullptr) continue;
    // The flag is handed down to the children: once the walk has entered the dialog, everything
    // below it counts, while its neighbours keep their parent's value.
    const bool in = inside || (n->role == gui::access::Role::Dialog && n->label == dialog);
    if (in && n->role == gui::access::Role::Button && n->label == "Pin Cinvara to top" && n->bounds && !n->hidden)
      found = n->bounds;
    for (const auto child : n->children) stack.emplace_back(child, in);
  }
  return found;
}

// A pass that changes what another part of the window draws asks for the next frame, which draws
// it as it now is: for every kind of action a room records, carried out after the rooms drew, and
// for the pins, which change the settings after the list was drawn. Without it the change shows at
// the next input only (the pinned row at the top under a resting pointer, read by a screen reader
// as before).
TEST(WindowFrame, APassThatChangesWhatAnotherPartDrawsAsksForTheNextFrame) {
  namespace cmd = proto::commands;
  using A = app::UiAction;
  // One of each kind, in the variant's order.
  const A kinds[] = {
      {A::Send{cmd::DetectAll{}}},
      {A::SendNightly{cmd::Check{false}}},
      {A::SetNightly{false}},
      {A::Launch{"lumetto"}},
      {A::CheckNow{}},
      {A::QueueToast{app::ToastKind::Info, "Saved"}},
      {A::RequestVersions{"lumetto"}},
      {A::InstallChosen{"lumetto", "v1.0.0", std::nullopt}},
      {A::ForgetInstall{"lumetto"}},
      {A::DismissLauncherRelease{}},
      {A::TriggerAutoUpdates{}},
      {A::Open{app::Dialog{app::Dialog::Notes{"lumetto"}}}},
      {A::ConfirmAlert{"alert:x"}},
  };
  // A new action kind stops the build until it has a row above, and the index check in the loop
  // stops a row in the wrong place. Together they make sure that each kind is tried once.
  static_assert(std::size(kinds) == std::variant_size_v<decltype(A::value)>, "an action kind is missing here");
  for (std::size_t i = 0; i < std::size(kinds); ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(kinds[i].value.index(), i);
    // A fresh window for each kind, settled first. Otherwise an immediate repaint could come from
    // the start or from the action before, and the check would pass without the action having
    // asked for anything.
    Rig rig;
    rig.started();
    ASSERT_TRUE(settle(rig));
    rig.w.ui.actions.push_back(kinds[i]);
    EXPECT_EQ(next_frame_in(rig.frame(1.0)), gui::Duration::zero());
  }

  // The pins: the card's and the table row's, clicked with the pointer resting on them (their
  // tooltip shown), and the details drawer's.
  struct Pin {
    // One place where the same app can be pinned: the name for failure messages, the list's view,
    // and whether the details drawer is open, where the pin has to be looked for inside its
    // dialog.
    const char* name;
    palevo_launcher_ui::settings::ViewMode view;
    bool drawer;
  };
  for (const Pin& pin : {Pin{"a card's pin", palevo_launcher_ui::settings::ViewMode::Grid, false},
                         Pin{"a table row's pin", palevo_launcher_ui::settings::ViewMode::Table, false},
                         Pin{"the drawer's pin", palevo_launcher_ui::settings::ViewMode::Grid, true}}) {
    SCOPED_TRACE(pin.name);
    Rig rig({1280, 800});
    rig.w.keep_only({"lumetto", "nodric", "cinvara"});
    settings_of(rig.w.ui).view = pin.view;
    if (pin.drawer) rig.w.ui.details_app = "cinvara";
    rig.started();
    ASSERT_TRUE(settle(rig));
    const auto place = pin_place(rig.frame(1.0), pin.drawer ? "App details: Cinvara" : "");
    ASSERT_TRUE(place);
    const gui::Pos2 at = place->center();
    // The pointer moves there first and the window settles under it, so hover effects and the
    // tooltip's delay are over before the click. A zero delay afterwards can then be put down to
    // the pin and not to the pointer's arrival.
    rig.events.push_back(gui::event::PointerMoved{at});
    rig.frame(1.0);
    ASSERT_TRUE(settle(rig));
    const Seen resting(rig.frame(1.0));
    // The tooltip proves that the pointer really rests on the pin.
    ASSERT_NE(std::ranges::find(resting.tooltips, "Pin Cinvara to top"), resting.tooltips.end());
    rig.click(at);
    // The click's frame and the one after it are only 0.05 seconds apart and the second gets no
    // input. That second frame must show the pin's new label by itself.
    const gui::FullOutput clicked = rig.frame(0.05);
    ASSERT_EQ(rig.w.ui.settings().pinned, std::vector<std::string>{"cinvara"});
    EXPECT_EQ(next_frame_in(clicked), gui::Duration::zero()) << "the pinned order waits for the next input";
    EXPECT_NE(Seen(rig.frame(0.05)).find("Unpin Cinvara"), nullptr);
  }
}

TEST(WindowFrame, FirstFrameOnlyInstallsFontsAndCarriesOutActions) {
  Rig rig;
  // Queued before any frame has run, to show that the skipped first frame still carries out
  // actions. The toast moves from the actions to the queue there, and from the queue to the screen
  // in the second frame; taken off the queue too early, it would be lost undrawn.
  rig.w.ui.actions.push_back({app::UiAction::QueueToast{app::ToastKind::Info, "Saved"}});
  const gui::FullOutput skipped = rig.frame();
  EXPECT_EQ(shape_count(skipped), 0U);
  EXPECT_EQ(rig.w.ui.toast_queue.size(), 1U);  // carried out, waiting for a drawn frame
  EXPECT_TRUE(rig.w.ui.rooms().toasts.shown.empty());

  const Seen drawn(rig.frame());
  EXPECT_GT(shape_count(drawn.out), 0U);
  EXPECT_TRUE(drawn.has_text("Saved"));
  EXPECT_TRUE(rig.w.ui.toast_queue.empty());
}

// Japanese chosen in the settings dialog: its script font is looked up and installed, the frame that
// installs it draws nothing, and the next frames are Japanese, with no restart; where no font is
// found the window stays English and the dialog says why. Back to German, the script font goes at
// once. Chosen in an earlier run, it shows the same way from the start. A language needing a script
// font showed only when it was the start language, English until a restart, and nothing said so.
TEST(WindowFrame, AScriptLanguageChosenInTheSettingsShowsOnceItsFontIsInstalled) {
  namespace tr = palevo_launcher_ui::i18n::translate;
  using palevo_launcher_ui::i18n::lang::Lang;
  const auto japanese = Lang::from_code("ja");
  // A node by its label, or a field by its value.
  const auto node = [](const gui::FullOutput& out, std::string_view label,
                       std::optional<gui::access::Role> role = std::nullopt) -> std::optional<gui::Rect> {
    // Looks through the tree for a visible node with bounds whose label or value is the text. The
    // optional role narrows it, as for "Auto", which is wanted only where it is the value of a
    // combo box.
    if (!out.platform_output.accessibility_update) return std::nullopt;
    for (const auto& [id, n] : out.platform_output.accessibility_update->nodes)
      if (!n.hidden && ((n.label && *n.label == label) || (n.value && *n.value == label)) && n.bounds &&
          (!role || n.role == *role))
        return *n.bounds;
    return std::nullopt;
  };
  // Counts only drawn texts equal to the whole string; a longer text that contains it does not
  // match.
  const auto shows = [](const gui::FullOutput& out, std::string_view text) {
    return std::ranges::count(Seen(out).texts, std::string(text)) > 0;
  };
  for (const bool font : {true, false}) {
    SCOPED_TRACE(font ? "a Japanese font here" : "no Japanese font here");
    app::Seams seams = launcher_ui_support::english_here();
    // Replaces the font lookup with a fixed answer, so the result does not depend on the fonts of
    // the machine that runs the test. The seams are copied into the first window, as the second
    // one below needs the same answer.
    seams.has_script_font = [font](Lang) { return font; };
    Rig rig({1100, 900}, seams);
    rig.started();
    (void)rig.click_button("Settings");
    // The Language field, then its entry.
    const auto field = node(rig.frame(), "Auto", gui::access::Role::ComboBox);
    ASSERT_TRUE(field);
    rig.click(field->center());
    rig.frame();
    // Japanese stands near the list's end: the wheel over the list turns it there.
    const auto english = node(rig.frame(), "English");
    ASSERT_TRUE(english);
    // The move comes before the wheel in the same frame, because the wheel acts on what lies under
    // the pointer. The entry's place is then read from a later frame, after the list has turned;
    // its old place would lead the click to another language.
    rig.events.push_back(gui::event::PointerMoved{english->center()});
    rig.events.push_back(gui::event::MouseWheel{gui::MouseWheelUnit::Point, {0, -2000}});
    rig.frame();
    const auto entry = node(rig.frame(), "Japanese");
    ASSERT_TRUE(entry);
    rig.click(entry->center());
    rig.frame();
    ASSERT_EQ(rig.w.ui.settings().language, "ja");
    // The choice was stored by the click's frame, and this is the first frame that starts with it.
    // With a font it draws nothing, so the translated window is one frame further; without one
    // this frame itself is the one to look at.
    gui::FullOutput next = rig.frame();
    if (font) {
      EXPECT_EQ(shape_count(next), 0U) << "the frame that installs the font";
      next = rig.frame();
    }
    EXPECT_EQ(tr::current(), font ? *japanese : Lang{});
    EXPECT_EQ(rig.w.ui.script_lang, font ? japanese : std::nullopt);
    const std::string done(tr::tr_ctx(*japanese, "", "Done"));
    // Needed by the two checks after it: if the Japanese word were "Done" too, they could not tell
    // the languages apart and would contradict each other.
    ASSERT_NE(done, "Done");
    EXPECT_EQ(node(next, done).has_value(), font) << "the dialog in Japanese";
    EXPECT_EQ(node(next, "Done").has_value(), !font);
    EXPECT_EQ(shows(next, std::string(palevo_launcher_ui::settings::NO_FONT_NOTE)), !font);

    // Set in the stored settings, without the dialog's list. A single frame has to do the whole
    // change back, and it must also clear both the script language and the note about a missing
    // font.
    settings_of(rig.w.ui).language = "de";
    next = rig.frame();
    EXPECT_GT(shape_count(next), 0U) << "no frame is skipped for a language without a script font";
    EXPECT_EQ(tr::current(), *Lang::from_code("de"));
    EXPECT_EQ(rig.w.ui.script_lang, std::nullopt);
    EXPECT_EQ(rig.w.ui.no_font_lang, std::nullopt);

    // Started with it: Japanese where its font was found, after the frame that installs it.
    Rig again({960, 640}, seams);
    palevo_launcher_ui::settings::Settings stored;
    stored.language = "ja";
    again.w.ui.restore_settings(stored);
    // The constructor attached the window with its default settings; attaching again after the
    // restore lets the start see Japanese as the stored language.
    again.w.ui.attach(again.w.frames.ctx);
    // Skipped with or without a Japanese font, as the first frame draws nothing in any case. The
    // script font goes in with it: the second frame already draws, so there is no second skipped
    // one.
    EXPECT_EQ(shape_count(again.frame()), 0U) << font;
    EXPECT_GT(shape_count(again.frame()), 0U) << font;
    EXPECT_EQ(palevo_launcher_ui::i18n::translate::current(), font ? *japanese : palevo_launcher_ui::i18n::lang::Lang{})
        << font;
    EXPECT_EQ(again.w.ui.script_lang, font ? japanese : std::nullopt) << font;
  }
}

TEST(WindowFrame, ThemeIsAppliedOnlyWhenTheChoiceChanges) {
  Rig rig;
  settings_of(rig.w.ui).theme = palevo_launcher_ui::theme::ThemeChoice::Light;
  rig.started();
  EXPECT_EQ(gui::theme_preference(rig.w.frames.ctx), gui::ThemePreference::Light);
  // Someone else's change stays until the choice changes.
  gui::set_theme_preference(rig.w.frames.ctx, gui::ThemePreference::System);
  // The stored choice is still Light, the one already applied, so this frame has nothing to pass
  // on. Applying it every frame would put Light back over the change made from outside.
  rig.frame();
  EXPECT_EQ(gui::theme_preference(rig.w.frames.ctx), gui::ThemePreference::System);
  settings_of(rig.w.ui).theme = palevo_launcher_ui::theme::ThemeChoice::Dark;
  rig.frame();
  EXPECT_EQ(gui::theme_preference(rig.w.frames.ctx), gui::ThemePreference::Dark);
}

TEST(WindowFrame, ReducedMotionIsAskedAtMostOncePerSecond) {
  Rig rig;
  rig.w.host.motion_reduced = true;
  // The frames run from 0.25 to 2.0. The first asks, the one at 1.25 asks again, and the next
  // would be due at 2.25, which gives two.
  for (int i = 0; i < 8; ++i) rig.frame();  // two seconds in quarters
  EXPECT_EQ(rig.w.host.motion_asks, 2);
  for (const gui::Theme t : {gui::Theme::Light, gui::Theme::Dark}) {
    EXPECT_EQ(gui::style_of(rig.w.frames.ctx, t)->animation_time, 0.0F);
  }
  rig.w.host.motion_reduced = false;
  // Moves the clock to 3.0, past the next due time, so the new answer is fetched. Both themes'
  // styles must get the toolkit's own animation time back, not just the one in use.
  rig.frame(1.0);
  EXPECT_EQ(rig.w.host.motion_asks, 3);
  for (const gui::Theme t : {gui::Theme::Light, gui::Theme::Dark}) {
    EXPECT_EQ(gui::style_of(rig.w.frames.ctx, t)->animation_time, gui::Style{}.animation_time);
  }
}

// The desktop's double-click time reaches the toolkit, which counts double clicks and lets a dialog's
// opening click pass by it; without one the toolkit keeps its own.
TEST(WindowFrame, TheDesktopsDoubleClickTimeIsTheToolkits) {
  Rig rig;
  const double own = gui::InputOptions{}.max_double_click_delay;
  // The host has given no time yet, so this frame must leave the toolkit's value as it was.
  rig.frame();
  EXPECT_EQ(rig.w.frames.ctx.options().input.max_double_click_delay, own);
  rig.w.host.double_click = 0.55;
  // A full second later, so that a value the window reads only now and then is read again by this
  // frame.
  rig.frame(1.0);
  EXPECT_EQ(rig.w.frames.ctx.options().input.max_double_click_delay, 0.55);
}

TEST(WindowFrame, RunningJobOrCheckRepaintsEvery50Ms) {
  const auto delay = [](const gui::FullOutput& out) { return out.viewport_output.at(gui::ViewportId::ROOT).repaint_delay; };
  Rig rig;
  rig.started();
  // The delay is a limit, not an exact value: the frame may ask for its successor sooner. The job
  // is cleared before the check is switched on, so that each of them has to keep the window
  // repainting alone.
  rig.w.ui.entries.front().job = Phase{Phase::Verifying{}};
  EXPECT_LE(delay(rig.frame()), std::chrono::milliseconds(50));
  rig.w.ui.entries.front().job.reset();
  rig.w.ui.check_running = true;
  EXPECT_LE(delay(rig.frame()), std::chrono::milliseconds(50));
}

TEST(WindowFrame, ZoomKeysScaleTheWindowOrTheOpenNotes) {
  Rig rig;
  rig.started();
  // The first press starts from the toolkit's zoom of 1.0 and gives 1.1. Equals counts as plus
  // too, as the two often share a key, and brings 1.2.
  rig.chord(gui::Key::Plus);
  rig.frame();
  rig.chord(gui::Key::Equals);
  rig.frame();
  ASSERT_TRUE(rig.w.ui.framework.applied_scale);
  EXPECT_NEAR(*rig.w.ui.framework.applied_scale, 1.2F, 1e-5);
  EXPECT_EQ(rig.w.frames.ctx.zoom_factor(), 1.0F);  // the toolkit left the keys to the window

  // Both keys land in one frame and cancel each other, so the scale stays at 1.2.
  rig.chord(gui::Key::Plus);
  rig.chord(gui::Key::Minus);
  rig.frame();
  EXPECT_NEAR(*rig.w.ui.framework.applied_scale, 1.2F, 1e-5);

  rig.chord(gui::Key::Num0);
  rig.frame();
  EXPECT_EQ(rig.w.ui.framework.applied_scale, 1.0F);

  // With the notes open the same key belongs to them: their own zoom goes to 1.1 and the window
  // stays at the 1.0 just set.
  rig.w.ui.dialog = app::Dialog{app::Dialog::Notes{"lumetto"}};
  rig.chord(gui::Key::Plus);
  rig.frame();
  EXPECT_NEAR(rig.w.ui.rooms().notes.zoom, 1.1F, 1e-5);
  EXPECT_EQ(rig.w.ui.framework.applied_scale, 1.0F);
}

TEST(WindowFrame, MinimiseShortcutOnlyWithTheSystemButtonsInside) {
  // The same key press goes to both kinds of title bar. Only the inset one sends the command
  // itself, and exactly once; with the native bar the window must leave the key alone.
  for (const app::TitleBar bar : {app::TitleBar::Inset, app::TitleBar::Native}) {
    Rig rig;
    rig.w.host.bar = bar;
    rig.started();
    gui::event::Key k;
    k.key = gui::Key::M;
    k.modifiers = {.mac_cmd = true};
    rig.events.push_back(k);
    const auto minimised = viewport_commands<gui::viewport_command::Minimized>(rig.frame());
    EXPECT_EQ(minimised.size(), bar == app::TitleBar::Inset ? 1U : 0U);
  }
}

TEST(WindowFrame, FramelessWindowHasBorderAndResizeEdges) {
  // Looks for a rectangle with the border's exact stroke colour in the foreground layers. The
  // colour is that of the light theme, which is why the loop over the edges sets that theme before
  // its first frame.
  const auto border = [](const gui::FullOutput& out) {
    for (const auto& layer : out.layers) {
      if (layer.layer.order != gui::Order::Foreground) continue;
      for (const auto& s : layer.shapes) {
        const auto* r = std::get_if<gui::shape::Rect>(&s.shape.v);
        if (r != nullptr && r->stroke.color == gui::Color32{3, 3, 3, 41}) return true;
      }
    }
    return false;
  };
  // A point in the default window of 960 by 640, and the resize expected from a press there.
  struct Case {
    gui::Pos2 at;
    std::optional<D> want;
  };
  // In that window x 957 is 3 points from the right edge, so it resizes to the East. The point 3,
  // 10 falls in the corner, 3, 20 on the plain left edge, and 480, 320 is the middle, where
  // nothing may start.
  const Case cases[] = {{{3, 10}, D::NorthWest}, {{3, 20}, D::West}, {{957, 300}, D::East}, {{480, 320}, std::nullopt}};
  for (const Case& c : cases) {
    Rig rig;
    settings_of(rig.w.ui).theme = palevo_launcher_ui::theme::ThemeChoice::Light;
    rig.w.host.bar = app::TitleBar::Custom;
    rig.started();
    rig.press(c.at);
    const gui::FullOutput out = rig.frame();
    EXPECT_TRUE(border(out));
    // Read from the frame of the press itself. There must be exactly one command, and the cursor
    // of the same frame has to match its direction.
    const auto resize = viewport_commands<gui::viewport_command::BeginResize>(out);
    if (c.want) {
      ASSERT_EQ(resize.size(), 1U) << c.at.x << "," << c.at.y;
      EXPECT_EQ(resize[0].direction, *c.want);
      EXPECT_EQ(out.platform_output.cursor_icon, frame::resize_cursor(*c.want));
    } else {
      EXPECT_TRUE(resize.empty());
    }
  }
  // One round is maximized, the other fullscreen. Such a window has no edges to drag, so the
  // corner press that resized above must do nothing.
  for (const bool maximized : {true, false}) {
    Rig rig;
    rig.w.host.bar = app::TitleBar::Custom;
    gui::ViewportInfo info;
    (maximized ? info.maximized : info.fullscreen) = true;
    rig.info = info;
    rig.started();
    rig.press({3, 10});
    const gui::FullOutput out = rig.frame();
    EXPECT_FALSE(border(out));
    EXPECT_TRUE(viewport_commands<gui::viewport_command::BeginResize>(out).empty());
  }
  // The same press with the host's title bar left as it was: the edges belong to the custom bar
  // only.
  Rig inset;
  inset.started();
  inset.press({3, 10});
  EXPECT_TRUE(viewport_commands<gui::viewport_command::BeginResize>(inset.frame()).empty());
}

TEST(WindowBody, PageSwitch) {
  Rig rig;
  rig.started();
  const Seen apps(rig.frame());
  EXPECT_NE(apps.find("Apps"), nullptr);
  EXPECT_FALSE(apps.has_text("Developer Builds"));
  const std::size_t apps_buttons = apps.buttons.size();

  // The page is changed between frames; one frame takes the change in and the next one is read.
  rig.w.ui.page = app::Page::Fonts;
  rig.frame();
  const Seen fonts(rig.frame());
  EXPECT_NE(fonts.find("Fonts"), nullptr);
  EXPECT_LT(fonts.buttons.size(), apps_buttons);  // the head without the list

  // The page still says Fonts here. Once the setting and the channel are both on, the nightly page
  // takes the whole body, and the switch with "Apps" goes too.
  settings_of(rig.w.ui).nightly_enabled = true;
  rig.w.ui.nightly.channel = true;
  rig.frame();
  const Seen nightly(rig.frame());
  EXPECT_NE(nightly.find("Check for updates"), nullptr);
  EXPECT_EQ(nightly.find("Apps"), nullptr);
}

TEST(WindowBody, HiddenFilterFallsBackWhenNothingIsHidden) {
  Rig rig;
  rig.started();
  // No app is hidden in this window, so the filter would show an empty list. The frame writes the
  // fallback into the settings, so it is more than a change of what is drawn.
  settings_of(rig.w.ui).filter = palevo_launcher_ui::settings::Filter::Hidden;
  rig.frame();
  EXPECT_EQ(rig.w.ui.settings().filter, palevo_launcher_ui::settings::Filter::All);
}

// A release of the launcher with one package by default, which the banner test expects to be
// offered as the download. Other asset lists, or an empty one, lead to the release page set below.
palevo_launcher_core::release::Release launcher_release(std::vector<launcher_ui_support::AssetSpec> assets = {
                                                            {"palevo-launcher-2.4.0-macos-aarch64.dmg"}}) {
  auto r = launcher_ui_support::release_of("v2.4.0", assets);
  r.html_url = "https://github.com/wendmoor/palevo-launcher/releases/tag/v2.4.0";
  return r;
}

constexpr std::string_view AVAILABLE = "Palevo Launcher 2.4.0 is available.";

TEST(WindowBody, BannerHidesWhileADialogIsOpen) {
  Rig rig;
  rig.started();
  rig.w.ui.launcher_release = launcher_release();
  EXPECT_TRUE(Seen(rig.frame()).has_text(AVAILABLE));
  // An uninstall dialog, not the launcher's own: that one shows the same sentence, so the text
  // would be found although the banner was gone.
  rig.w.ui.dialog = app::Dialog{app::Dialog::Uninstall{"lumetto"}};
  EXPECT_FALSE(Seen(rig.frame()).has_text(AVAILABLE));
  rig.w.ui.dialog.reset();
  EXPECT_TRUE(Seen(rig.frame()).has_text(AVAILABLE));
}

TEST(WindowToasts, FiveQueuedShowTheLastFour) {
  Rig rig;
  rig.started();
  // All five wait in the queue and are taken by a single frame, so "one" is dropped before it is
  // ever drawn.
  for (const char* text : {"one", "two", "three", "four", "five"}) rig.w.ui.queue_toast(text, app::ToastKind::Info);
  const Seen seen(rig.frame());
  EXPECT_FALSE(seen.has_text("one"));
  for (const char* text : {"two", "three", "four", "five"}) EXPECT_TRUE(seen.has_text(text)) << text;
  // Newest lowest, the column anchored 46 points above the bottom and 20 from the right.
  const auto& newest = seen.named("five");
  // The sizes come from the default window of 960 by 640: the newest toast ends at 594 from the
  // top and 940 from the left, and its width of 380 makes it start at 560.
  EXPECT_LT(seen.named("two").rect.min.y, newest.rect.min.y);
  EXPECT_NEAR(newest.rect.max.y, 640.0F - 46.0F, 1.0F);
  EXPECT_NEAR(newest.rect.max.x, 960.0F - 20.0F, 1.0F);
  EXPECT_NEAR(newest.rect.width(), 380.0F, 1.0F);
}

TEST(WindowToasts, ClickDismissesOnlyThatToast) {
  Rig rig;
  rig.started();
  for (const char* text : {"first", "middle", "last"}) rig.w.ui.queue_toast(text, app::ToastKind::Info);
  rig.frame();
  // Copied before the click, since the click changes the shown list. The whole wait is well below
  // the 4.5 seconds an info toast lives, so the missing one was dismissed and did not expire.
  const std::vector<app::Toast> before = rig.w.ui.rooms().toasts.shown;
  rig.click_button("middle");
  ASSERT_EQ(rig.w.ui.rooms().toasts.shown.size(), 2U);
  EXPECT_EQ(rig.w.ui.rooms().toasts.shown[0], before[0]);
  EXPECT_EQ(rig.w.ui.rooms().toasts.shown[1], before[2]);
}

TEST(WindowToasts, RecolourWithTheTheme) {
  const auto fills = [](const gui::FullOutput& out) {
    // Collects the fill of every rectangle in the frame, so the checks only ask whether the
    // palette's colour occurs somewhere, not on which shape.
    std::vector<gui::Color32> found;
    for (const auto& layer : out.layers)
      for (const auto& s : layer.shapes)
        if (const auto* r = std::get_if<gui::shape::Rect>(&s.shape.v)) found.push_back(r->fill);
    return found;
  };
  Rig rig;
  settings_of(rig.w.ui).theme = palevo_launcher_ui::theme::ThemeChoice::Light;
  rig.started();
  rig.w.ui.queue_toast("failed", app::ToastKind::Error);
  const auto light = fills(rig.frame());
  EXPECT_NE(std::ranges::find(light, palevo_launcher_ui::theme::Palette::LIGHT.bad), light.end());
  // The toast stays the same one; only the theme changes. It must take the dark palette's colour
  // in the very next frame, so its colour cannot be fixed when it is queued.
  settings_of(rig.w.ui).theme = palevo_launcher_ui::theme::ThemeChoice::Dark;
  const auto dark = fills(rig.frame());
  EXPECT_NE(std::ranges::find(dark, palevo_launcher_ui::theme::Palette::DARK.bad), dark.end());
}

TEST(LauncherUpdate, BannerUpdatesInPlaceOrDownloads) {
  // With self updates the button sends a command to the back end and opens nothing; without them
  // it opens the package's address and sends nothing. Both sides are checked, so that a click
  // cannot do both.
  for (const bool self_update : {true, false}) {
    Rig rig;
    rig.w.ui.capabilities.launcher_updates = self_update;
    rig.started();
    rig.w.ui.launcher_release = launcher_release();
    const Seen seen(rig.frame());
    EXPECT_NE(seen.find("Dismiss"), nullptr);
    EXPECT_EQ(seen.find("Update and restart") != nullptr, self_update);
    EXPECT_EQ(seen.find("Download") != nullptr, !self_update);
    const Seen clicked(rig.click_button(self_update ? "Update and restart" : "Download"));
    if (self_update) {
      EXPECT_EQ(rig.w.script->count<proto::commands::UpdateLauncher>(), 1U);
      EXPECT_TRUE(clicked.opened.empty());
    } else {
      EXPECT_EQ(rig.w.script->count<proto::commands::UpdateLauncher>(), 0U);
      EXPECT_EQ(clicked.opened, std::vector<std::string>{launcher_release().assets[0].url});
    }
    // The scripted back end has started no job, so the banner still stands after the first click.
    // Dismissing it clears the release itself.
    rig.click_button("Dismiss");
    EXPECT_FALSE(rig.w.ui.launcher_release);
  }
}

TEST(LauncherUpdate, DownloadLinkFallsBackToTheReleasePage) {
  Rig rig;
  // Three ways to have no fitting package: one for another system only, none at all, and a fitting
  // one while the window's own system is not known. Each gives the release page.
  const auto release = launcher_release({{"palevo-launcher-2.4.0-windows-x64.msi"}});
  EXPECT_EQ(palevo_launcher_ui::launcher_update::download_link(rig.w.ui, release), release.html_url);
  EXPECT_EQ(palevo_launcher_ui::launcher_update::download_link(rig.w.ui, launcher_release({})), release.html_url);
  rig.w.ui.os.reset();
  EXPECT_EQ(palevo_launcher_ui::launcher_update::download_link(rig.w.ui, launcher_release()), release.html_url);
}

TEST(LauncherUpdate, UnsafeLinksAreNotOpened) {
  Rig rig;
  rig.w.ui.capabilities.launcher_updates = false;
  rig.started();
  // Without assets the link falls back to the page, so the address set here is the one the button
  // would open. The button is still drawn and clicked; the refusal comes at the opening.
  auto release = launcher_release({});
  release.html_url = "javascript:alert(1)";
  rig.w.ui.launcher_release = release;
  const Seen clicked(rig.click_button("Download"));
  EXPECT_TRUE(clicked.opened.empty());
}

TEST(LauncherUpdate, BannerFollowsTheUpdateJob) {
  Rig rig;
  rig.started();
  rig.w.ui.launcher_release = launcher_release();
  // While the download runs, the bar takes the place of the buttons: a second update cannot be
  // started and the release cannot be dismissed under the job.
  rig.w.ui.launcher_job = Phase{Phase::Downloading{3'145'728, 3'221'225'472}};
  const Seen downloading(rig.frame());
  EXPECT_TRUE(downloading.has_text("Downloading 3 MB of 3.0 GB"));
  for (const char* gone : {"Dismiss", "Update and restart", "Cancel update"}) EXPECT_EQ(downloading.find(gone), nullptr) << gone;

  // The phase that can be cancelled. The command carries the launcher's own name as the app, since
  // the same command also stops the jobs of ordinary apps.
  rig.w.ui.launcher_job = Phase{Phase::WaitingForInstall{}};
  rig.click_button("Cancel update");
  const auto cancels = rig.w.script->sent_of<proto::commands::Cancel>();
  ASSERT_EQ(cancels.size(), 1U);
  EXPECT_EQ(cancels[0].app, "palevo-launcher");
}

TEST(LauncherUpdate, DialogLaterKeepsTheRelease) {
  Rig rig;
  rig.started();
  rig.w.ui.launcher_release = launcher_release();
  rig.w.ui.dialog = app::Dialog{app::Dialog::LauncherUpdate{launcher_release()}};
  // The banner gives way to an open dialog, so the sentence found here is the dialog's own.
  const Seen seen(rig.frame());
  EXPECT_TRUE(seen.has_text(AVAILABLE));
  EXPECT_TRUE(seen.has_text("A new version is available. Would you like to relaunch with the updated version?"));
  // Closes the dialog without sending anything. The release has to stay, or the banner could not
  // offer it afterwards.
  rig.click_button("Later");
  EXPECT_FALSE(rig.w.ui.dialog);
  EXPECT_TRUE(rig.w.ui.launcher_release);
  EXPECT_EQ(rig.w.script->count<proto::commands::UpdateLauncher>(), 0U);
}

TEST(LauncherUpdate, DialogUpdatesOrAsksToDownload) {
  for (const bool self_update : {true, false}) {
    Rig rig;
    rig.w.ui.capabilities.launcher_updates = self_update;
    rig.started();
    // The window's own release is left unset: the dialog works from the copy it carries. Either
    // button also closes it, whichever way the update then goes.
    rig.w.ui.dialog = app::Dialog{app::Dialog::LauncherUpdate{launcher_release()}};
    const Seen seen(rig.frame());
    EXPECT_EQ(seen.has_text("A new version is available. Download it to replace this version?"), !self_update);
    const Seen clicked(rig.click_button(self_update ? "Update and restart" : "Download"));
    EXPECT_FALSE(rig.w.ui.dialog);
    EXPECT_EQ(rig.w.script->count<proto::commands::UpdateLauncher>(), self_update ? 1U : 0U);
    EXPECT_EQ(clicked.opened.size(), self_update ? 0U : 1U);
  }
}

TEST(WindowFrame, TinyWindowDrawsWithoutFailing) {
  // Both sizes are smaller than the fixed measures, such as the 380 points of a toast, so the room
  // left over can come out negative. Nothing is compared here; the test passes when the frames run
  // to their end.
  for (const gui::Vec2 size : {gui::Vec2{120, 90}, gui::Vec2{1, 1}}) {
    Rig rig(size);
    rig.w.host.bar = app::TitleBar::Custom;
    rig.started();
    rig.w.ui.launcher_release = launcher_release();
    rig.w.ui.launcher_job = Phase{Phase::Downloading{0, 0}};
    rig.w.ui.queue_toast("x", app::ToastKind::Info);
    rig.frame();
    // Set only after a frame with the banner, the job bar of unknown length and the toast, because
    // an open dialog would have hidden the banner from the test.
    rig.w.ui.dialog = app::Dialog{app::Dialog::LauncherUpdate{launcher_release()}};
    rig.frame();
  }
}

}  // namespace window_frame_test
