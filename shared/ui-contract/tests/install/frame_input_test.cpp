// The runtime's input hook in whole frames of the test harness, which installs the runtime and
// hands it its frame input as the launcher does: what the toolkit finally sees of each pass.

#include <gtest/gtest.h>

#include <gui/areas.hpp>
#include <gui/context.hpp>
#include <gui/response.hpp>
#include <gui/plugin.hpp>
#include <gui/style.hpp>

#include <memory>
#include <string>
#include <vector>

#include <tovrin_host/host.hpp>
#include "runtime/toolkit/settled.hpp"
#include <tovrin_ui_contract/runtime/commands/board/queue.hpp>
#include "runtime/env/system.hpp"
#include <tovrin_ui_contract/runtime/frame/io.hpp>
#include "runtime/toolkit/text_curves.hpp"
#include <tovrin_ui_contract/wiring/install.hpp>
#include <tovrin_ui_contract/runtime/toolkit/access.hpp>
#include "runtime/toolkit/input_filter.hpp"
#include <tovrin_ui_contract/runtime/windows.hpp>
#include <tovrin_ui_contract/runtime/windows/hit.hpp>
#include <tovrin_ui_testing/harness.hpp>
#include <tovrin_ui_testing/window_system.hpp>

namespace tovrin_ui_contract::runtime::frame {
namespace frame_input_test {
namespace {

namespace ev = gui::event;
using tovrin_host::target::Os;

// Joins after the runtime's plug-in: it sees each pass's input as the toolkit will read it.
class Seen final : public gui::Plugin {
 public:
  // The record is shared with the Window, because the context takes the plug-in over while the
  // test still has to read what was seen.
  explicit Seen(std::shared_ptr<std::vector<std::vector<gui::Event>>> seen) : seen_(std::move(seen)) {}
  std::string_view debug_name() const override { return "frame_input_test.seen"; }
  // Copies the event list once per pass and leaves the input unchanged. A frame that runs several
  // passes adds several entries, so the first entry after a clear belongs to the frame's first
  // pass.
  void input_hook(const gui::Context&, gui::RawInput& input) override { seen_->push_back(input.events); }

 private:
  std::shared_ptr<std::vector<std::vector<gui::Event>>> seen_;
};

// A harness with the runtime installed plus the record of events seen. A test that wants to look
// at events calls watch() first and then drives frames through pass(), or through h.frame() when
// it has to declare its own widgets.
struct Window {
  tovrin_ui_testing::Harness h;
  // One inner list per pass, oldest first. The plug-in holds a second reference, so the record
  // lives until both the Window and the plug-in are gone.
  std::shared_ptr<std::vector<std::vector<gui::Event>>> seen = std::make_shared<std::vector<std::vector<gui::Event>>>();

  Window() = default;
  explicit Window(tovrin_ui_contract::wiring::install::InstallSpec spec) : h(std::move(spec)) {}
  // Has to run after the harness is built, since the place in the plug-in order decides whether
  // the events are seen before or after the runtime changed them. Without this call pass() still
  // runs its frame but returns an empty list.
  void watch() { (void)h.ctx().add_plugin(std::make_shared<Seen>(seen)); }
  // The events the root's first pass of the frame delivered.
  std::vector<gui::Event> pass(std::vector<gui::Event> events) {
    // Earlier frames are dropped here, otherwise front() below would be the first pass of an older
    // frame.
    seen->clear();
    h.frame([](const gui::Context&) {}, std::move(events));
    // Time moves on after the frame, so two calls in a row do not run at the same moment.
    h.advance(0.1);
    // Further passes of the same frame stay in the record but are not returned. The empty case
    // covers a Window that is not being watched.
    return seen->empty() ? std::vector<gui::Event>{} : seen->front();
  }
};

// A press with no matching release: a test that sends it leaves the primary button down as far as
// the events tell.
gui::Event press(gui::Pos2 at = {5, 5}) { return ev::PointerButton{at, gui::PointerButton::Primary, true, {}}; }
gui::Event escape(bool pressed) { return ev::Key{.key = gui::Key::Escape, .physical_key = gui::Key::Escape, .pressed = pressed}; }

// Counts presses and releases of every button alike, so a full click counts as two.
std::size_t count_buttons(const std::vector<gui::Event>& events) {
  return static_cast<std::size_t>(std::count_if(events.begin(), events.end(), [](const gui::Event& e) {
    return std::holds_alternative<ev::PointerButton>(e);
  }));
}

// ---- Arrivals over passes, synthetic input and cut texts ----

TEST(FrameInput, APressSplitsArrivalsOverTwoPasses) {
  // A press ends the pass it arrives in. Of move, press, move, the first two are delivered and the
  // move to (2, 2) waits for the next pass, so that the toolkit handles the press at the position
  // it was made at.
  Window w;
  w.watch();
  const auto first = w.pass({ev::PointerMoved{{1, 1}}, press(), ev::PointerMoved{{2, 2}}});
  ASSERT_EQ(first.size(), 2U);
  EXPECT_TRUE(std::holds_alternative<ev::PointerButton>(first[1]));
  const auto second = w.pass({ev::PointerMoved{{3, 3}}});
  // The held move comes first and the frame's own move second, 2 = 1 held + 1 new, which keeps the
  // order of arrival.
  ASSERT_EQ(second.size(), 2U);
  EXPECT_EQ(std::get<ev::PointerMoved>(second[0]).pos, (gui::Pos2{2, 2}));
  EXPECT_EQ(std::get<ev::PointerMoved>(second[1]).pos, (gui::Pos2{3, 3}));
}

TEST(FrameInput, APendingPressAndReleaseLandBeforeAnExistingRelease) {
  Window w;
  w.watch();
  (void)w.pass({});
  // Queued between two frames, so the next pass picks it up. The kind asks for a press and a
  // release of A together.
  toolkit::input_filter::queue(w.h.ctx(), gui::ViewportId::ROOT, {.kind = toolkit::input_filter::PendingKind::PressRelease, .key = tovrin_keymap::chord::Key::A});
  // The frame brings a real release of the same key, which gives the synthetic pair something to
  // be ordered against.
  const auto events = w.pass({ev::Key{.key = gui::Key::A, .physical_key = gui::Key::A, .pressed = false}});
  std::vector<bool> keys;
  for (const auto& e : events) {
    if (const auto* k = std::get_if<ev::Key>(&e); k && k->key == gui::Key::A) keys.push_back(k->pressed);
  }
  // The synthetic press and release come first and the real release last. Placed after it, they
  // would read false, true, false, and the release that arrived would precede the press.
  EXPECT_EQ(keys, (std::vector<bool>{true, false, false}));
}

TEST(FrameInput, AnOverlongTextReachesTheToolkitCut) {
  Window w;
  w.watch();
  // The text is 1 048 577 one-byte characters, one more than the 1 048 576 that get through, so
  // exactly one character is lost and the event itself survives.
  const auto events = w.pass({ev::Text{std::string(1'048'577, 'p')}});
  ASSERT_EQ(events.size(), 1U);
  EXPECT_EQ(std::get<ev::Text>(events[0]).text.size(), 1'048'576U);
}

TEST(FrameInput, AnOverlongPasteReachesAFocusedToolkitWidgetCut) {
  Window w;
  w.watch();
  // The ids are made once, outside the ui function, so every frame declares the same layer and the
  // same widget and the focus has something stable to stay on.
  const gui::LayerId base{gui::Order::Middle, gui::Id::make("frame_input_test.base")};
  const gui::Id field = gui::Id::make("frame_input_test.field");
  const auto ui = [&](const gui::Context& c) {
    // Gives the layer an area from (0, 0) of 800 by 600, which contains the widget's rectangle
    // declared below.
    c.set_area_state(base, gui::AreaState{.pivot_pos = gui::Pos2{0, 0}, .size = gui::Vec2{800, 600}});
    const auto r = gui::Rect::from_min_size({10, 10}, {100, 20});
    c.create_widget(gui::WidgetRect{field, std::nullopt, base, r, r, gui::Sense::click(), true, true});
  };
  // The first frame makes the widget known before focus is requested for its id. Two more frames
  // declare it again, so the paste arrives when the focused widget has already been part of
  // earlier frames.
  w.h.frame(ui);
  w.h.ctx().request_focus(field);
  w.h.frame(ui);
  w.h.frame(ui);
  // The record is cleared by hand because pass() runs an empty ui, which would leave the focused
  // widget undeclared in the very frame that brings the paste.
  w.seen->clear();
  w.h.frame(ui, {ev::Paste{std::string(1'048'577, 'p')}});
  ASSERT_FALSE(w.seen->empty());
  const auto& events = w.seen->front();
  // Exactly one event: the paste is neither taken away nor split into parts, it just ends one
  // character earlier.
  ASSERT_EQ(events.size(), 1U);
  const auto* paste = std::get_if<ev::Paste>(&events[0]);
  ASSERT_NE(paste, nullptr);
  EXPECT_EQ(paste->text.size(), 1'048'576U);
}

TEST(FrameInput, AnArmedOpenMenuSwallowsOnePressAndItsEscape) {
  Window w;
  w.watch();
  (void)w.pass({});
  // Set once, before the pass. The test does not set it again, so the second press below shows
  // whether the first one used it up.
  toolkit::input_filter::set_menu_open(w.h.ctx(), gui::ViewportId::ROOT, true);
  const auto swallowed = w.pass({press(), escape(true)});
  // Both the press and the Escape are absent from the first pass the toolkit gets, so neither can
  // reach whatever lies behind the menu.
  EXPECT_EQ(count_buttons(swallowed), 0U);
  EXPECT_TRUE(std::none_of(swallowed.begin(), swallowed.end(), [](const gui::Event& e) { return std::holds_alternative<ev::Key>(e); }));
  const auto next = w.pass({press({6, 6})});
  EXPECT_EQ(count_buttons(next), 1U) << "the menu swallows only once per opening";
}

TEST(FrameInput, SystemThemeEventsReachTheAppearanceSource) {
  // Nothing is watched here: the result is read from the appearance source, so the events
  // themselves do not matter.
  Window w;
  (void)w.pass({ev::SystemTheme{gui::Theme::Dark}});
  EXPECT_EQ(env::system::system_appearance(w.h.ctx()).dark, true);
  (void)w.pass({ev::SystemTheme{std::nullopt}});
  // An event without a theme does not erase the last known one. After Dark and then nothing, the
  // answer stays dark until Light arrives.
  EXPECT_EQ(env::system::system_appearance(w.h.ctx()).dark, true);
  (void)w.pass({ev::SystemTheme{gui::Theme::Light}});
  EXPECT_EQ(env::system::system_appearance(w.h.ctx()).dark, false);
}

// ---- Output and installation ----

TEST(FrameInput, AFiredQuitClosesTheRootAndStaysInFired) {
  Window w;
  commands::Fired quit;
  quit.command.id = "window.quit";
  // The command goes to the board before the frame starts, and that one frame has to do both
  // things checked below: report it and act on it.
  commands::board::queue(w.h.ctx(), quit);
  const auto out = w.h.frame([](const gui::Context&) {});
  // The runtime acts on the quit itself, yet the program still finds it among the fired commands,
  // and finds it once.
  ASSERT_EQ(w.h.taken().fired.size(), 1U);
  EXPECT_EQ(w.h.taken().fired[0].command.id, "window.quit");
  const auto root = out.viewport_output.find(gui::ViewportId::ROOT);
  // Stops the test before root is dereferenced if the frame gave no output for the root viewport.
  ASSERT_NE(root, out.viewport_output.end());
  // The search looks for a Close among the root's commands rather than at a fixed place, so other
  // commands in the same frame do no harm.
  EXPECT_TRUE(std::any_of(root->second.commands.begin(), root->second.commands.end(), [](const auto& cmd) {
    return std::holds_alternative<gui::viewport_command::Close>(cmd);
  }));
}

TEST(FrameInput, InstallingTwiceIsRefused) {
  Window w;
  // The harness has already installed the runtime on this context, so this is the second install.
  // It is reported as an error value that the caller can read, with the exact text checked below.
  const auto again = tovrin_ui_contract::wiring::install::install(w.h.ctx(), {});
  ASSERT_FALSE(again.has_value());
  EXPECT_EQ(again.error().to_string(), "the runtime is already installed on this context");
}

// ---- The text curve follows the tree ----

TEST(FrameInput, ADarkTreeGivesBothStylesTheDarkTextCurve) {
  Window w;
  // Two curves of different kinds, so that a reading of either style shows which style's own curve
  // is in force.
  const auto gamma = gui::AlphaFromCoverage::with_gamma(1.5F);
  const auto squared = gui::AlphaFromCoverage::two_coverage_minus_coverage_sq();
  const auto set_curve = [&](gui::Theme theme, gui::AlphaFromCoverage curve) {
    // The visuals are read, changed in one field and written back whole, so everything else in the
    // style keeps its value.
    gui::Visuals v = gui::style_of(w.h.ctx(), theme)->visuals;
    v.text_alpha_from_coverage = curve;
    gui::set_visuals_of(w.h.ctx(), theme, v);
  };
  const auto curve_of = [&](gui::Theme theme) { return gui::style_of(w.h.ctx(), theme)->visuals.text_alpha_from_coverage; };
  // These writes happen before the first pass and count as each style's own curve: gamma for dark,
  // squared for light.
  set_curve(gui::Theme::Dark, gamma);
  set_curve(gui::Theme::Light, squared);

  // The mode is part of the frame input and takes effect with the pass that follows, so each
  // change of mode here is followed by one.
  w.h.frame_input().root.mode = tovrin_ui_contract::runtime::env::root::Appearance::Dark;
  (void)w.pass({});
  EXPECT_TRUE(toolkit::text_curves::same_curve(curve_of(gui::Theme::Dark), gamma));
  // The light style now shows the dark curve although the test wrote squared to it. That value was
  // replaced in the style but not forgotten, as the switch to light shows next.
  EXPECT_TRUE(toolkit::text_curves::same_curve(curve_of(gui::Theme::Light), gamma));

  w.h.frame_input().root.mode = tovrin_ui_contract::runtime::env::root::Appearance::Light;
  (void)w.pass({});
  // Back in light mode both styles read squared. The runtime must have kept light's own curve
  // apart from the gamma it had put there, or there would be nothing to return to.
  EXPECT_TRUE(toolkit::text_curves::same_curve(curve_of(gui::Theme::Dark), squared));
  EXPECT_TRUE(toolkit::text_curves::same_curve(curve_of(gui::Theme::Light), squared));

  // A program's own write becomes the light style's curve from the next pass on.
  set_curve(gui::Theme::Light, gui::AlphaFromCoverage::linear());
  (void)w.pass({});
  (void)w.pass({});
  EXPECT_TRUE(toolkit::text_curves::same_curve(curve_of(gui::Theme::Light), gui::AlphaFromCoverage::linear()));
  // In light mode the newly written curve reaches the dark style as well.
  EXPECT_TRUE(toolkit::text_curves::same_curve(curve_of(gui::Theme::Dark), gui::AlphaFromCoverage::linear()));
  w.h.frame_input().root.mode = tovrin_ui_contract::runtime::env::root::Appearance::Dark;
  (void)w.pass({});
  // Linear had been copied into the dark style by the runtime, not written by the program, so it
  // does not replace dark's own gamma. Taking the copy for a program's write would lose gamma
  // here.
  EXPECT_TRUE(toolkit::text_curves::same_curve(curve_of(gui::Theme::Light), gamma)) << "the dark style kept its own curve";
}

TEST(FrameInput, CurvesCompareTheirNumberOnlyForGamma) {
  // Gamma curves are equal when their numbers are: 1.5 matches 1.5 but not 1.4.
  EXPECT_TRUE(toolkit::text_curves::same_curve(gui::AlphaFromCoverage::with_gamma(1.5F), gui::AlphaFromCoverage::with_gamma(1.5F)));
  EXPECT_FALSE(toolkit::text_curves::same_curve(gui::AlphaFromCoverage::with_gamma(1.5F), gui::AlphaFromCoverage::with_gamma(1.4F)));
  // The 2.0 beside the Linear kind plays no part in the comparison, so a leftover number does not
  // make two linear curves differ.
  EXPECT_TRUE(toolkit::text_curves::same_curve({gui::AlphaFromCoverage::Kind::Linear, 2.0F}, gui::AlphaFromCoverage::linear()));
  EXPECT_FALSE(toolkit::text_curves::same_curve(gui::AlphaFromCoverage::linear(), gui::AlphaFromCoverage::two_coverage_minus_coverage_sq()));
}

// ---- The settled record keeps each viewport's last accessibility update ----

TEST(FrameInput, SettledUpdatesFollowTheOutputOfEachPass) {
  Window w;
  // Switched on before the pass, so that the pass has a tree update to put out and the record has
  // something to store.
  w.h.set_accessibility(true);
  (void)w.pass({});
  const auto stored = toolkit::settled::update_of(w.h.ctx(), gui::ViewportId::ROOT);
  ASSERT_TRUE(stored.has_value());
  ASSERT_TRUE(w.h.tree_update().has_value());
  // The stored update is compared with the one the harness received from the same output, so the
  // record must hold the latest update whole, not a summary. Both optionals are checked first
  // because both are dereferenced here.
  EXPECT_EQ(*stored, *w.h.tree_update());
  w.h.set_accessibility(false);
  (void)w.pass({});
  EXPECT_FALSE(toolkit::settled::update_of(w.h.ctx(), gui::ViewportId::ROOT).has_value())
      << "a pass without an update removes the stored one";
  w.h.set_accessibility(true);
  (void)w.pass({});
  EXPECT_TRUE(toolkit::settled::update_of(w.h.ctx(), gui::ViewportId::ROOT).has_value());
}

TEST(FrameInput, SettledRecordDropsAnUpdateWithNoEndedPassAndPrunesClosedViewports) {
  // A bare context without the runtime: the test makes the calls of the record itself and so
  // controls their order.
  gui::Context ctx;
  gui::access::TreeUpdate u;
  u.focus = gui::access::NodeId{4};
  // No pass has been noted as ended, so there is no viewport the update could belong to, and it is
  // dropped rather than stored under the root.
  toolkit::settled::record(ctx, u);
  EXPECT_FALSE(toolkit::settled::update_of(ctx, gui::ViewportId::ROOT).has_value());
  const gui::ViewportId other = gui::ViewportId::from_hash(42);
  // An update does not name its viewport. Each noted end makes room for one update, so two ends
  // are followed by two record() calls. Both get the same update, so this test does not depend on
  // which viewport is served first.
  toolkit::settled::note_ended(ctx, other);
  toolkit::settled::note_ended(ctx, gui::ViewportId::ROOT);
  toolkit::settled::record(ctx, u);
  toolkit::settled::record(ctx, u);
  EXPECT_TRUE(toolkit::settled::update_of(ctx, gui::ViewportId::ROOT).has_value());
  EXPECT_TRUE(toolkit::settled::update_of(ctx, other).has_value());
  // The list names the viewports still alive. Pruning removes the stored update of each one that
  // is missing from it, here the one with hash 42, and leaves the root's in place.
  const std::vector<gui::ViewportId> live{gui::ViewportId::ROOT};
  toolkit::settled::prune(ctx, live);
  EXPECT_FALSE(toolkit::settled::update_of(ctx, other).has_value());
  EXPECT_TRUE(toolkit::settled::update_of(ctx, gui::ViewportId::ROOT).has_value());
}

// ---- Window input: hit-sink actions, the system pointer, buttons the system released ----

using windows::hit::CaptionRegions;
using Action = windows::hit::HitSink::Action;

// Feeds lists of actions to sink_events and compares the exact events. The regions hold one
// button, Close, and one caption strip to its left, and the order of the events counts as well as
// their content.
TEST(FrameInput, HitSinkActionsBuildPointerEvents) {
  CaptionRegions regions;
  regions.buttons.emplace_back(tovrin_window::Button::Close, gui::Rect{{100, 0}, {120, 20}});
  regions.captions.push_back(gui::Rect{{0, 0}, {100, 20}});
  regions.holes.emplace_back();
  // The centre of the Close rectangle: x = (100 + 120) / 2 = 110 and y = (0 + 20) / 2 = 10.
  // Actions that name a button carry no point, so this is where their events land.
  const gui::Pos2 close{110, 10};
  const auto moved = [](gui::Pos2 p) { return gui::Event{ev::PointerMoved{p}}; };
  const auto button = [](gui::Pos2 p, gui::PointerButton b, bool down) {
    return gui::Event{ev::PointerButton{p, b, down, gui::Modifiers{}}};
  };
  const auto primary = gui::PointerButton::Primary;
  const auto secondary = gui::PointerButton::Secondary;
  using K = Action::Kind;
  const auto close_key = tovrin_window::Button::Close;
  const auto none = tovrin_window::Button::Minimize;  // a button without a region
  struct Case {
    const char* name;
    std::vector<Action> actions;
    std::vector<gui::Event> expected;
  };
  // A press first moves the pointer to the button, while a release at the centre adds no move. A
  // release outside moves to (-1, -1), releases there and then reports the pointer gone, so no
  // button in the window is under it. In the last row the first Gone is built, the unknown kind
  // stops the reading and the second Gone is not built.
  const std::vector<Case> cases{
      {"a move goes to the region's centre", {{K::MoveTo, close_key, {}}}, {moved(close)}},
      {"a move to a button without a region builds nothing", {{K::MoveTo, none, {}}}, {}},
      {"the pointer gone", {{K::Gone, none, {}}}, {ev::PointerGone{}}},
      {"a press moves and presses", {{K::Press, close_key, {}}}, {moved(close), button(close, primary, true)}},
      {"a release at the centre", {{K::Release, close_key, {}}}, {button(close, primary, false)}},
      {"a release outside", {{K::ReleaseOutside, none, {}}},
       {moved({-1, -1}), button({-1, -1}, primary, false), ev::PointerGone{}}},
      {"a double click at a point in pixels", {{K::DoubleClick, none, {20, 20}}},
       {moved({10, 10}), button({10, 10}, primary, true), button({10, 10}, primary, false),
        button({10, 10}, primary, true), button({10, 10}, primary, false)}},
      {"a double click outside every rectangle builds nothing", {{K::DoubleClick, none, {400, 400}}}, {}},
      {"a secondary click", {{K::SecondaryClick, none, {20, 20}}},
       {moved({10, 10}), button({10, 10}, secondary, true), button({10, 10}, secondary, false)}},
      {"a kind past the secondary click ends the list", {{K::Gone, none, {}}, {static_cast<K>(7), none, {}}, {K::Gone, none, {}}}, {ev::PointerGone{}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The last argument is the scale from pixels to points. At 2.0 the pixel (20, 20) becomes (10,
    // 10), inside the caption, and (400, 400) becomes (200, 200), outside both rectangles.
    EXPECT_EQ(windows::hit::sink_events(c.actions, regions, regions, 2.0F), c.expected);
  }
}

// A window with a scripted window system, on a host of the given system.
tovrin_ui_contract::wiring::install::InstallSpec spec_on(Os os, std::shared_ptr<tovrin_ui_testing::RecordingWindows> system) {
  // Starts from the harness's usual spec and replaces the window system and the shell, so the
  // other settings match those of a plain Window.
  auto spec = tovrin_ui_testing::Harness::test_spec();
  spec.system = std::move(system);
  spec.shell = tovrin_host::target::ShellInfo{};
  spec.shell->os = os;
  return spec;
}

// A window with a scripted window system, on a host of the given system.
struct SystemWindow {
  // Declared before w because members are built in this order and w's spec takes a reference to
  // it. The test keeps this one to script what the system reports.
  std::shared_ptr<tovrin_ui_testing::RecordingWindows> system = std::make_shared<tovrin_ui_testing::RecordingWindows>();
  Window w;

  explicit SystemWindow(Os os) : w(spec_on(os, system)) { w.watch(); }
};

TEST(FrameInput, TheSinkReplaysACaptionButtonThePlatformPressed) {
  SystemWindow s(Os::Linux);
  // The test holds one reference to the sink and the viewport's record another, so it can feed the
  // very sink the runtime reads.
  auto sink = std::make_shared<windows::hit::HitSink>(s.w.h.ctx(), gui::ViewportId::ROOT);
  windows::with_record(s.w.h.ctx(), gui::ViewportId::ROOT, [&](windows::Record& r) noexcept { r.hit_sink = sink; });
  // Declares a Close region of (700, 0) to (720, 20), centre (710, 10). Publishing comes after the
  // region is noted, so the published set contains it.
  const auto declare = [](const gui::Context& c) {
    windows::hit::note_exclusive(c, gui::Id::from_hash(7), {}, windows::hit::Caption{tovrin_window::Button::Close},
                                 gui::Rect{{700, 0}, {720, 20}});
    windows::hit::publish_regions(c, gui::ViewportId::ROOT);
  };
  // The regions have to be published by one frame before the sink is told of a press, since the
  // press names a button and not a position.
  s.w.h.frame(declare);
  sink->caption({tovrin_window::Button::Close, true});
  s.w.seen->clear();
  // The same regions are declared again, and the waiting press is replayed at the start of this
  // frame.
  s.w.h.frame(declare);
  ASSERT_FALSE(s.w.seen->empty());
  const auto& events = s.w.seen->front();
  // At least two, because the check concerns the first two events: the move to the centre and then
  // the press there.
  ASSERT_GE(events.size(), 2U);
  EXPECT_EQ(events[0], (gui::Event{ev::PointerMoved{{710, 10}}}));
  EXPECT_EQ(events[1], (gui::Event{ev::PointerButton{{710, 10}, gui::PointerButton::Primary, true, gui::Modifiers{}}}));
}

TEST(FrameInput, ASystemPointerOnTheRightEdgeReachesAWheelOnlyPass) {
  SystemWindow s(Os::Linux);
  // Scripts the pointer position the window system reports when asked. The frame itself will bring
  // a wheel event and no position.
  s.system->script({.pointer = tovrin_window::system::Pos2{800, 300}});
  const auto events = s.w.pass({ev::MouseWheel{.unit = gui::MouseWheelUnit::Point, .delta = {0, 3}}});
  ASSERT_FALSE(events.empty());
  // The system's position is put before the wheel, so the toolkit knows what lies under the
  // pointer by the time it scrolls. An x of 800 is accepted as well.
  EXPECT_EQ(events[0], (gui::Event{ev::PointerMoved{{800, 300}}}));
  const auto moved = s.w.pass({ev::PointerMoved{{5, 5}}, ev::MouseWheel{.unit = gui::MouseWheelUnit::Point, .delta = {0, 3}}});
  EXPECT_EQ(moved[0], (gui::Event{ev::PointerMoved{{5, 5}}})) << "a pass with its own pointer event gets none";
}

TEST(FrameInput, AButtonTheSystemReleasedIsReleased) {
  SystemWindow s(Os::Linux);
  tovrin_window::system::HeldButtons none{};
  tovrin_window::system::HeldButtons primary{};
  // In this test bit 0 stands for the primary button being held; the other record leaves every bit
  // at zero.
  primary.bits = 1;
  // The system's answer is scripted anew before each pass, and it agrees with the press: the
  // button is down.
  s.system->script({.buttons = primary});
  (void)s.w.pass({ev::PointerMoved{{5, 5}}, press()});
  s.system->script({.buttons = primary});
  const auto still = s.w.pass({});
  EXPECT_EQ(count_buttons(still), 0U) << "still held";
  s.system->script({.buttons = none});
  // No release event arrives, but the system now reports the button as up. The runtime makes the
  // missing release itself.
  const auto released = s.w.pass({});
  ASSERT_EQ(count_buttons(released), 1U);
  // The release carries (5, 5), the last position the events gave, and no modifiers.
  EXPECT_EQ(released.back(), (gui::Event{ev::PointerButton{{5, 5}, gui::PointerButton::Primary, false, gui::Modifiers{}}}));
}

TEST(FrameInput, APlatformWindowDragCarriesTheCommandKeyPerHost) {
  struct Case {
    Os os;
    bool ctrl;
    bool mac_cmd;
  };
  // Each host gets a window of its own, so no key or drag state passes from the Linux round to the
  // macOS one.
  for (const Case c : {Case{Os::Linux, true, false}, Case{Os::MacOs, false, true}}) {
    SCOPED_TRACE(static_cast<int>(c.os));
    SystemWindow s(c.os);
    s.system->script({.command = true});
    // Marks the root as being dragged by the platform. The frame then brings no events, so the
    // modifiers can come only from the scripted system.
    windows::with_shared(s.w.h.ctx(), [](windows::Shared& sh) noexcept { sh.native_drag = gui::ViewportId::ROOT; });
    const auto events = s.w.pass({});
    ASSERT_FALSE(events.empty());
    const auto* m = std::get_if<ev::ModifiersChanged>(&events.back());
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->modifiers.command);
    // The same held command key is told as Control on Linux and as the Mac command key on macOS;
    // the command flag is set on both.
    EXPECT_EQ(m->modifiers.ctrl, c.ctrl);
    EXPECT_EQ(m->modifiers.mac_cmd, c.mac_cmd);
    EXPECT_FALSE(m->modifiers.alt);
    EXPECT_FALSE(m->modifiers.shift);
  }
}

}  // namespace
}  // namespace frame_input_test
}  // namespace tovrin_ui_contract::runtime::frame
