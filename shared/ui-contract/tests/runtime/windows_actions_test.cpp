// Native window actions: what the shell allows, the toolkit commands each action becomes and the
// record changes that go with them, window standing, and the platform window lookup.

#include <gtest/gtest.h>

#include <gui/context.hpp>
#include <gui/output.hpp>

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tovrin_ui_contract/runtime/measuring_runs.hpp"
#include "tovrin_ui_contract/runtime/windows.hpp"
#include "tovrin_ui_contract/runtime/windows/native.hpp"

namespace tovrin_ui_contract::runtime::windows {
namespace windows_actions_test {
namespace {

using tovrin_host::target::Os;
namespace vc = gui::viewport_command;
namespace a = native::action;
using Commands = std::vector<gui::ViewportCommand>;

// Runs each window action inside a real toolkit pass and compares the viewport commands that come
// out of it. A Window owns a fresh context with a shell description installed; its pass hands over
// the window facts, refreshes the module's view of them and then runs the action. Records and
// shared state live in the context and outlast a pass, so the table tests build a new Window for
// each row, while the opacity, title and lookup tests keep one Window and depend on the order of
// their steps.
const gui::ViewportId ROOT = gui::ViewportId::ROOT;
const gui::ViewportId OTHER = gui::ViewportId::from_hash(0x07E);

struct Window {
  gui::Context ctx;
  gui::ViewportInfo info{.inner_rect = gui::Rect::from_min_size({0, 0}, {400, 300})};

  // The default flags include bits 0x1 and 0x2, which the gate test varies, so the other tests are
  // not stopped there.
  explicit Window(Os os = Os::Linux, std::uint16_t flags = 0x17F, bool placing = true) {
    ShellInfo shell;
    shell.os = os;
    shell.flags = flags;
    shell.placing = placing;
    install(ctx, Installation{.shell = shell});
  }

  // One pass of the root window: its facts refreshed, then `body`; the commands it sent.
  Commands pass(const std::function<void()>& body) {
    // Built anew from `info` each time, so a change to `info` counts from the next pass on. The
    // facts are refreshed once the context holds this input and before `body` acts on them.
    gui::RawInput in;
    in.viewports[ROOT] = info;
    ctx.begin_pass(in);
    set_input(ctx);
    body();
    auto out = ctx.end_pass();
    auto it = out.viewport_output.find(ROOT);
    return it == out.viewport_output.end() ? Commands{} : it->second.commands;
  }

  // The two results are separate: an action can count as done and still send nothing, as a
  // repeated title does. Moving the action into the call relies on pass running its body once.
  std::pair<bool, Commands> act(native::WindowAction action) {
    bool done = false;
    auto commands = pass([&] { done = native::act(ctx, ROOT, std::move(action)); });
    return {done, commands};
  }
};

TEST(WindowActions, GatesByShellFlagsAndPlatformResizing) {
  struct Case {
    const char* name;
    std::uint16_t flags;
    std::optional<bool> os_resizes;
    native::WindowAction action;
    bool done;
  };
  const Case cases[] = {
      {"close needs nothing", 0, {}, a::Close{}, true},
      {"minimize needs actions", 0x1, {}, a::Minimize{}, false},
      {"bring up with native windows", 0x1, {}, a::BringUp{}, true},
      {"bring up with actions", 0x2, {}, a::BringUp{}, true},
      {"bring up with neither", 0x4, {}, a::BringUp{}, false},
      {"resize from an edge", 0x2, {}, a::BeginResize{hit::ResizeEdge::Left}, true},
      {"not when the platform does not resize", 0x2, false, a::BeginResize{hit::ResizeEdge::Left}, false},
      {"title needs actions", 0x1, {}, a::SetTitle{"t"}, false},
  };
  for (const auto& c : cases) {
    Window w(Os::Linux, c.flags);
    // Written before the pass, so the refresh inside it has to leave os_resizes alone. An empty
    // value lets the edge resize through; an explicit false stops it although bit 0x2 is set.
    with_record(w.ctx, ROOT, [&](Record& r) noexcept { r.os_resizes = c.os_resizes; });
    const auto [done, commands] = w.act(c.action);
    EXPECT_EQ(done, c.done) << c.name;
    EXPECT_EQ(commands.empty(), !c.done) << c.name;
  }
}

TEST(WindowActions, EachActionBecomesItsCommandsByWindowState) {
  struct Case {
    const char* name;
    gui::ViewportInfo state;
    native::WindowAction action;
    bool done;
    Commands commands;
  };
  // A toggle sends the opposite of the current state; a minimized window counts as not maximized
  // and gets Maximized{true}. The outer rectangle from (10, 20) to (310, 220) splits into a
  // position of (10, 20) and a size of 300 by 200. With both x at 10 the width is 0 and nothing is
  // sent, nor is it for infinite or NaN coordinates.
  const Case cases[] = {
      {"minimize", {}, a::Minimize{}, true, {vc::Minimized{true}}},
      {"minimize a minimized window", {.minimized = true}, a::Minimize{}, false, {}},
      {"toggle maximize of a normal window", {}, a::ToggleMaximize{}, true, {vc::Maximized{true}}},
      {"toggle maximize of a minimized window", {.minimized = true}, a::ToggleMaximize{}, true, {vc::Maximized{true}}},
      {"toggle maximize of a maximized window", {.maximized = true}, a::ToggleMaximize{}, true, {vc::Maximized{false}}},
      {"toggle maximize of a fullscreen window", {.fullscreen = true}, a::ToggleMaximize{}, false, {}},
      {"toggle fullscreen", {.fullscreen = true}, a::ToggleFullscreen{}, true, {vc::Fullscreen{false}}},
      {"set fullscreen", {}, a::SetFullscreen{true}, true, {vc::Fullscreen{true}}},
      {"set maximized", {}, a::SetMaximized{false}, true, {vc::Maximized{false}}},
      {"restore", {}, a::Restore{}, true, {vc::Minimized{false}}},
      {"minimum size", {}, a::SetMinSize{{200, 100}}, true, {vc::MinInnerSize{{200, 100}}}},
      {"close", {}, a::Close{}, true, {vc::Close{}}},
      {"start drag", {}, a::StartDrag{}, true, {vc::StartDrag{}}},
      {"resize from the top-left", {}, a::BeginResize{hit::ResizeEdge::TopLeft}, true,
       {vc::BeginResize{gui::ResizeDirection::NorthWest}}},
      {"bring up", {}, a::BringUp{}, true, {vc::Minimized{false}, vc::Focus{}}},
      {"level of a window shown without a spec", {}, a::SetLevel{spec::WindowLevel::OnTop}, true,
       {vc::Level{gui::WindowLevel::AlwaysOnTop}}},
      {"move to a point that is not finite", {}, a::MoveTo{{std::numeric_limits<float>::infinity(), 0}}, false, {}},
      {"set the outer rectangle", {}, a::SetOuterRect{{{10, 20}, {310, 220}}}, true,
       {vc::OuterPosition{{10, 20}}, vc::InnerSize{{300, 200}}}},
      {"an outer rectangle without an area", {}, a::SetOuterRect{{{10, 20}, {10, 220}}}, false, {}},
      {"an outer rectangle that is not finite", {}, a::SetOuterRect{{{std::nanf(""), 20}, {10, 220}}}, false, {}},
  };
  for (const auto& c : cases) {
    Window w;
    w.info.minimized = c.state.minimized;
    w.info.maximized = c.state.maximized;
    w.info.fullscreen = c.state.fullscreen;
    const auto [done, commands] = w.act(c.action);
    EXPECT_EQ(done, c.done) << c.name;
    // The comparison covers order as well: bringing a window up has to undo the minimizing before
    // it asks for focus.
    EXPECT_EQ(commands, c.commands) << c.name;
  }
}

TEST(WindowActions, BringUpAsksForAttentionWhenTheAppMayNotPlaceItsWindows) {
  Window w(Os::Linux, 0x17F, false);
  EXPECT_EQ(w.act(a::BringUp{}).second,
            (Commands{vc::Minimized{false}, vc::RequestUserAttention{gui::UserAttentionType::Informational}}));
}

TEST(WindowActions, MoveAndResizeKeepTheRecordedRectangleInStep) {
  for (const Os os : {Os::MacOs, Os::Linux}) {
    Window w(os);
    // The move changes the corner and keeps the size: (10, 20) with 300 by 200 becomes (50, 60)
    // with 300 by 200. The resize, in a later pass, takes that corner from the record, since the
    // input carries no outer rectangle.
    with_record(w.ctx, ROOT, [](Record& r) noexcept { r.rect = gui::Rect::from_min_size({10, 20}, {300, 200}); });
    EXPECT_EQ(w.act(a::MoveTo{{50, 60}}).second, (Commands{vc::OuterPosition{{50, 60}}}));
    Commands resized{vc::InnerSize{{500, 400}}};
    // macOS grows a window from its bottom-left: the left-top is sent again to keep it.
    if (os == Os::MacOs) resized.emplace_back(vc::OuterPosition{{50, 60}});
    EXPECT_EQ(w.act(a::Resize{{500, 400}}).second, resized);
    EXPECT_EQ(with_record(w.ctx, ROOT, [](Record& r) noexcept { return r.rect; }),
              gui::Rect::from_min_size({50, 60}, {500, 400}));
  }
  // Without a recorded rectangle nothing is made up.
  Window w(Os::MacOs);
  // macOS is the platform that would send the corner again, so it shows that with no recorded
  // corner just the size goes out and the record stays empty.
  EXPECT_EQ(w.act(a::Resize{{500, 400}}).second, (Commands{vc::InnerSize{{500, 400}}}));
  EXPECT_FALSE(with_record(w.ctx, ROOT, [](Record& r) noexcept { return r.rect; }));
}

TEST(WindowActions, OpacityIsClampedStoredAndSentOnlyWhenItChanges) {
  Window w;
  struct Step {
    float asked;
    bool done;
    Commands commands;
  };
  // The steps share one window, so each is judged against the value left by the one before. A new
  // window counts as opaque: 1.5 clamps to 1.0, which is no change. NaN is refused before it can
  // reach the record, which keeps the 0.0 that -3.0 was clamped to.
  const Step steps[] = {
      {1.5F, false, {}},
      {0.5F, true, {vc::Opacity{0.5F}}},
      {1.0F, true, {vc::Opacity{1.0F}}},  // back to opaque is a change
      {1.0F, false, {}},
      {-3.0F, true, {vc::Opacity{0.0F}}},
      {std::numeric_limits<float>::quiet_NaN(), false, {}},
  };
  for (const auto& s : steps) {
    const auto [done, commands] = w.act(a::SetOpacity{s.asked});
    EXPECT_EQ(done, s.done) << s.asked;
    EXPECT_EQ(commands, s.commands) << s.asked;
  }
  EXPECT_EQ(with_record(w.ctx, ROOT, [](Record& r) noexcept { return r.opacity; }), 0.0F);
}

TEST(WindowActions, TitlesAreSentOnceAndWithoutNuls) {
  Window w;
  EXPECT_EQ(w.act(a::SetTitle{"Fonts"}), (std::pair<bool, Commands>{true, {vc::Title{"Fonts"}}}));
  EXPECT_EQ(w.act(a::SetTitle{"Fonts"}), (std::pair<bool, Commands>{true, {}}));
  // The length is passed because a plain literal would end at its first NUL. Without its NULs this
  // is "Fonts" again, so nothing is sent; the comparison with the last title must come after the
  // cleaning.
  EXPECT_EQ(w.act(a::SetTitle{std::string("Fo\0nts\0", 7)}), (std::pair<bool, Commands>{true, {}}));
  EXPECT_EQ(w.act(a::SetTitle{std::string("A\0B", 3)}).second, (Commands{vc::Title{"AB"}}));
}

TEST(WindowActions, MeasuringRunsDropCommandsButKeepRecordChanges) {
  Window w;
  with_record(w.ctx, ROOT, [](Record& r) noexcept { r.rect = gui::Rect::from_min_size({0, 0}, {10, 10}); });
  bool dragged = false;
  bool titled = false;
  const auto commands = w.pass([&] {
    // The trial stays open until the body returns, so it covers all four actions and closes before
    // the pass ends.
    measure::Open trial(w.ctx);
    dragged = native::act(w.ctx, ROOT, a::StartDrag{});
    titled = native::act(w.ctx, ROOT, a::SetTitle{"Trial"});
    (void)native::act(w.ctx, ROOT, a::MoveTo{{5, 5}});
    (void)native::act(w.ctx, ROOT, a::SetLevel{spec::WindowLevel::Floating});
  });
  // Inside a trial an action reports the same success as in a real run, so its caller cannot tell
  // from the result that the commands were dropped.
  EXPECT_TRUE(dragged);
  EXPECT_TRUE(titled);
  EXPECT_TRUE(commands.empty());
  const auto record = with_record(w.ctx, ROOT, [](Record& r) noexcept { return std::tuple(r.hand_off.state, r.rect, r.level); });
  EXPECT_EQ(std::get<0>(record), HandOff::State::HandedOff);
  EXPECT_EQ(std::get<1>(record), gui::Rect::from_min_size({5, 5}, {10, 10}));
  EXPECT_EQ(std::get<2>(record), spec::WindowLevel::Floating);
  EXPECT_EQ(with_shared(w.ctx, [](Shared& s) noexcept { return s.native_drag; }), ROOT);
  // The title a trial set still reaches the window when a real run sets it.
  EXPECT_EQ(w.act(a::SetTitle{"Trial"}).second, (Commands{vc::Title{"Trial"}}));
}

TEST(WindowActions, StandingOfAFloatingWindow) {
  struct Case {
    const char* name;
    Os os;
    spec::AppState app;
    spec::WindowLevel level;
    spec::Standing standing;
  };
  constexpr auto N = spec::Stacking::Normal;
  constexpr auto B = spec::Stacking::AlwaysOnBottom;
  constexpr auto T = spec::Stacking::AlwaysOnTop;
  // Floating stands on top unless the app is away or another window holds the modal. Being away is
  // looked at before the modal: on macOS the row with both gives Normal with the second value
  // false. On Windows, away gives AlwaysOnBottom. The first value turns false just for the
  // minimized app on Linux.
  const Case cases[] = {
      {"normal", Os::MacOs, {}, spec::WindowLevel::Normal, {true, false, N}},
      {"floating, nothing modal", Os::MacOs, {}, spec::WindowLevel::Floating, {true, false, T}},
      {"floating, its own modal", Os::MacOs, {.app_modal = ROOT}, spec::WindowLevel::Floating, {true, false, T}},
      {"floating, a modal elsewhere", Os::MacOs, {.app_modal = OTHER}, spec::WindowLevel::Floating, {true, true, N}},
      {"floating while away on macOS", Os::MacOs, {.app_modal = OTHER, .away = true}, spec::WindowLevel::Floating,
       {true, false, N}},
      {"floating while away on Windows", Os::Windows, {.away = true}, spec::WindowLevel::Floating, {true, false, B}},
      {"floating while minimized on Linux", Os::Linux, {.minimized = true}, spec::WindowLevel::Floating, {false, false, T}},
      {"floating while minimized on macOS", Os::MacOs, {.minimized = true}, spec::WindowLevel::Floating, {true, false, T}},
      {"on top", Os::Linux, {.away = true}, spec::WindowLevel::OnTop, {true, false, T}},
  };
  for (const auto& c : cases) {
    Window w(c.os);
    // No pass runs between this write and the call, so the standing is worked out from exactly
    // this state.
    with_shared(w.ctx, [&](Shared& s) noexcept { s.app_state = c.app; });
    EXPECT_EQ(native::standing(w.ctx, ROOT, c.level), c.standing) << c.name;
  }
}

TEST(WindowActions, ASpecWindowAppliesItsLevelItselfAndRaiseUsesTheStanding) {
  Window w;
  // This kind separates the window from the one in the command table: the level is stored and
  // reported as done, but the action sends no Level command.
  with_record(w.ctx, ROOT, [](Record& r) noexcept { r.kind = WindowKind::Secondary; });
  EXPECT_EQ(w.act(a::SetLevel{spec::WindowLevel::Floating}), (std::pair<bool, Commands>{true, {}}));
  EXPECT_EQ(native::level_of(w.ctx, ROOT), spec::WindowLevel::Floating);
  // Raise sends two level commands. For a Floating window on Linux with nothing modal both name
  // AlwaysOnTop.
  EXPECT_EQ(w.act(a::Raise{}).second,
            (Commands{vc::Level{gui::WindowLevel::AlwaysOnTop}, vc::Level{gui::WindowLevel::AlwaysOnTop}}));
}

TEST(WindowActions, APlatformWindowWithoutATitleIsLookedForEveryTwentyPasses) {
  Window w(Os::MacOs);
  w.info.native_pixels_per_point = 2.0F;
  std::vector<bool> found;
  for (int i = 0; i < 22; ++i) {
    // The lookup in pass 1 meets the empty title and starts the wait: the next try is due at pass
    // 1 + 20 = 21, the last of the 22.
    if (i == 1) with_record(w.ctx, ROOT, [](Record& r) noexcept { r.set_native_title(""); });
    (void)w.pass([&] { found.push_back(native::native_of(w.ctx, ROOT).has_value()); });
    // Writes the field directly, past the setter, so the wait under way is not reset. Through the
    // setter the next lookup would try again at once.
    if (i == 5) with_record(w.ctx, ROOT, [](Record& r) noexcept { r.native_title = "Palevo"; });
  }
  // No title at first; an empty one waits 20 passes even after the title is filled in behind it.
  EXPECT_EQ(std::count(found.begin(), found.end(), true), 1);
  EXPECT_TRUE(found.back());
  EXPECT_EQ(native::native_of(w.ctx, ROOT)->title, "Palevo");
  // A new title forgets the window found under the old one.
  with_record(w.ctx, ROOT, [](Record& r) noexcept { r.set_native_title("Other"); });
  EXPECT_EQ(native::native_of(w.ctx, ROOT)->title, "Other");
}

}  // namespace
}  // namespace windows_actions_test
}  // namespace tovrin_ui_contract::runtime::windows
