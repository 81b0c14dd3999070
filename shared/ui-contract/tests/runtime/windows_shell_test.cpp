// Shell facts of the host and of each window, the frame a window spec asks for, the title-bar
// measure's cache, the monitors, and the root close request.

#include <gtest/gtest.h>

#include <gui/context.hpp>

#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include <tovrin_ui_testing/window_system.hpp>

#include "tovrin_ui_contract/runtime/frame/records.hpp"
#include "runtime/ime.hpp"
#include "tovrin_ui_contract/runtime/windows.hpp"
#include "tovrin_ui_contract/runtime/windows/host.hpp"
#include "tovrin_ui_contract/runtime/windows/shell.hpp"
#include "tovrin_ui_contract/runtime/windows/window_spec.hpp"

namespace tovrin_ui_contract::runtime::windows {
namespace windows_shell_test {
namespace {

using tovrin_host::target::Os;
using tovrin_window::policy::Captions;
namespace frame_kind = tovrin_window::policy::frame;

const gui::ViewportId POPUP = gui::ViewportId::from_hash(0x5EC);

ShellInfo shell_on(Os os, bool veto = false) {
  ShellInfo s;
  s.os = os;
  s.placing_veto = veto;
  return s;
}

// Fills in the decision together with a watcher built from it, because the shell ignores a
// decision that has no watcher.
Installation with_frame(Os os, tovrin_window::policy::Frame frame) {
  tovrin_window::policy::Decision decision{};
  decision.frame = std::move(frame);
  return Installation{.shell = shell_on(os),
                      .decision = decision,
                      .layout_watch = tovrin_window::layout::LayoutWatch(decision)};
}

TEST(WindowShell, DefaultsWithoutAnInstalledShell) {
  gui::Context ctx;
  // `install` never ran on this context, so these are the built-in defaults. They include macOS as
  // the system, whichever platform the test runs on.
  const ShellInfo base = shell::base_shell(ctx);
  EXPECT_EQ(base.flags, 0x17F);
  EXPECT_EQ(base.reserved, 3);
  EXPECT_EQ(base.os, Os::MacOs);
  EXPECT_TRUE(base.placing);
  EXPECT_FALSE(base.placing_veto);
  EXPECT_EQ(base.window.focused, 1);
  EXPECT_EQ(base.window.state, 0);
  EXPECT_EQ(shell::os_of(ctx), Os::MacOs);

  // A viewport that has no record yet is a plain secondary window.
  const WindowInfo popup = shell::window_info(ctx, POPUP, base.window);
  EXPECT_EQ(popup, (WindowInfo{.insets = {}, .kind = WindowKind::Secondary, .state = 0,
                               .chrome = WindowChrome::System, .focused = 1}));
  // With no window system installed, the pointer and the monitors come back empty and the calls do
  // not fail.
  EXPECT_FALSE(host::system_pointer(ctx));
  EXPECT_TRUE(host::monitors(ctx).empty());
}

TEST(WindowShell, StateFromFactsFullscreenWinsThenMinimizedThenMaximized) {
  gui::Context ctx;
  struct Case {
    toolkit::viewports::Facts facts;
    std::uint8_t state;
    std::uint8_t focused;
  };
  // The states rank fullscreen 3, minimized 2, maximized 1, and 0 for none of them. The first two
  // cases set two flags at once to show which wins. A window whose focus is not given counts as
  // focused, so only the explicit false yields 0.
  const Case cases[] = {
      {{.focused = false, .minimized = true, .fullscreen = true}, 3, 0},
      {{.minimized = true, .maximized = true}, 2, 1},
      {{.maximized = true}, 1, 1},
      {{}, 0, 1},
  };
  for (const auto& c : cases) {
    // All cases share one context, which works because each assignment replaces the facts as a
    // whole and leaves no flag from the previous case.
    with_record(ctx, POPUP, [&](Record& r) noexcept { r.facts = c.facts; });
    const auto info = shell::shell_of(ctx, POPUP).window;
    EXPECT_EQ(info.state, c.state);
    EXPECT_EQ(info.focused, c.focused);
  }
}

TEST(WindowShell, TheDecidedFrameSetsTheRootChromeOverTheRecord) {
  gui::Context ctx;
  install(ctx, with_frame(Os::Linux, frame_kind::Drawn{}));
  // The record says System on purpose, so that Drawn below can only come from the decision. The
  // popup's Overlay then shows that the decision applies to the root alone.
  with_record(ctx, gui::ViewportId::ROOT, [](Record& r) noexcept { r.chrome = WindowChrome::System; });
  with_record(ctx, POPUP, [](Record& r) noexcept {
    r.chrome = WindowChrome::Overlay;
    r.kind = WindowKind::Main;
  });
  EXPECT_EQ(shell::base_shell(ctx).window.chrome, WindowChrome::Drawn);
  EXPECT_EQ(shell::shell_of(ctx, gui::ViewportId::ROOT).window.chrome, WindowChrome::Drawn);
  const auto popup = shell::shell_of(ctx, POPUP).window;
  EXPECT_EQ(popup.chrome, WindowChrome::Overlay);
  EXPECT_EQ(popup.kind, WindowKind::Main);

  // A decision without its watcher is no decision.
  install(ctx, Installation{.shell = shell_on(Os::Linux), .decision = tovrin_window::policy::Decision{}});
  EXPECT_EQ(shell::shell_of(ctx, gui::ViewportId::ROOT).window.chrome, WindowChrome::System);
}

TEST(WindowShell, FrameOfSpecByOsOverrideAndVeto) {
  using spec::WindowSpec;
  const Captions buttons{{}, {tovrin_window::Button::Close}, 3};
  struct Case {
    const char* name;
    Os os;
    bool veto;
    // Empty means that no decision is installed at all, which differs from a decision whose frame
    // is System.
    std::optional<tovrin_window::policy::Frame> decided;
    WindowSpec spec;
    WindowChrome chrome;
    std::optional<Captions> captions;
  };
  const WindowSpec secondary{.kind = WindowKind::Secondary};
  WindowSpec secondary_drawn = secondary;
  secondary_drawn.chrome = WindowChrome::Drawn;
  WindowSpec main_override{};
  main_override.chrome = WindowChrome::Overlay;
  WindowSpec own_captions{};
  own_captions.captions = buttons;
  // A chrome set in the spec wins over everything, even a veto. Without one, a main window takes
  // the decided frame, or System if there is none, and a secondary window goes by the system and
  // the veto: Overlay on macOS, Drawn on Windows and Linux, System under a veto. Buttons come from
  // the spec first, then from a decided frame whose chrome was not overridden.
  const Case cases[] = {
      {"secondary on macOS", Os::MacOs, false, std::nullopt, secondary, WindowChrome::Overlay, std::nullopt},
      {"secondary under a veto", Os::MacOs, true, std::nullopt, secondary, WindowChrome::System, std::nullopt},
      {"secondary on Windows", Os::Windows, false, std::nullopt, secondary, WindowChrome::Drawn, std::nullopt},
      {"secondary on Linux", Os::Linux, false, std::nullopt, secondary, WindowChrome::Drawn, std::nullopt},
      {"secondary override", Os::MacOs, true, std::nullopt, secondary_drawn, WindowChrome::Drawn, std::nullopt},
      {"main without a decision", Os::Linux, false, std::nullopt, {}, WindowChrome::System, std::nullopt},
      {"main, drawn without buttons", Os::Linux, false, frame_kind::Drawn{}, {}, WindowChrome::Drawn, std::nullopt},
      {"main, drawn with buttons", Os::Linux, false, frame_kind::Drawn{buttons}, {}, WindowChrome::Drawn, buttons},
      {"main, override drops the frame's buttons", Os::Linux, false, frame_kind::Drawn{buttons}, main_override,
       WindowChrome::Overlay, std::nullopt},
      {"main, the spec's own buttons", Os::Linux, false, frame_kind::System{}, own_captions, WindowChrome::System, buttons},
  };
  for (const auto& c : cases) {
    gui::Context ctx;
    if (c.decided) {
      auto data = with_frame(c.os, *c.decided);
      // The veto has to be set before the installation is moved into the context.
      data.shell->placing_veto = c.veto;
      install(ctx, std::move(data));
    } else {
      install(ctx, Installation{.shell = shell_on(c.os, c.veto)});
    }
    const auto [chrome, captions] = spec::frame_of_spec(ctx, c.spec);
    EXPECT_EQ(chrome, c.chrome) << c.name;
    EXPECT_EQ(captions, c.captions) << c.name;
  }
}

// The measure is installed as the address of a function, which can capture nothing, so its call
// count and its scripted result live in globals. They outlast a test, so each test that checks the
// count resets it first.
int MEASURES = 0;
// Empty plays a measure that failed.
std::optional<tovrin_window::mac::ButtonArea> MEASURED;
std::optional<tovrin_window::mac::ButtonArea> scripted_measure() {
  ++MEASURES;
  return MEASURED;
}

TEST(WindowShell, TitleBarIsMeasuredAgainOnlyAtANewScale) {
  gui::Context ctx;
  auto data = with_frame(Os::MacOs, frame_kind::Overlay{});
  data.measure = &scripted_measure;
  install(ctx, std::move(data));
  MEASURES = 0;
  MEASURED = tovrin_window::mac::ButtonArea{.inset = 70.0F, .center = 14.0F, .right_to_left = false};
  const gui::Rect inner = gui::Rect::from_min_size({0, 0}, {400, 300});
  // Reads the insets afresh from the record at each call, so it shows what the latest refresh
  // stored.
  auto insets = [&] { return with_record(ctx, gui::ViewportId::ROOT, [](Record& r) noexcept { return r.insets; }); };

  shell::refresh(ctx, gui::ViewportId::ROOT, {.inner = inner, .native_scale = 2.0F});
  EXPECT_EQ(MEASURES, 1);
  // The area is not right to left, so its inset of 70 goes to the left edge and the other edges
  // stay zero.
  EXPECT_EQ(insets(), (EdgeInsets{.left = 70.0F}));
  shell::refresh(ctx, gui::ViewportId::ROOT, {.inner = inner, .native_scale = 2.0F});
  EXPECT_EQ(MEASURES, 1);
  // The new direction has no effect until something causes another measure. The refresh below does
  // so by changing the scale from 2 to 1, and the inset of 70 moves to the right edge.
  MEASURED->right_to_left = true;
  shell::refresh(ctx, gui::ViewportId::ROOT, {.inner = inner, .native_scale = 1.0F});
  EXPECT_EQ(MEASURES, 2);
  EXPECT_EQ(insets(), (EdgeInsets{.right = 70.0F}));
  // The measured 70 reaches the root's insets but not its frame, whose width stays 0.
  EXPECT_TRUE(std::get<frame_kind::Overlay>(host::WindowHost(ctx).frame()).width == 0.0F);

  // Fullscreen forgets the measure; a failed measure falls back to the system's and tries again.
  shell::refresh(ctx, gui::ViewportId::ROOT, {.inner = inner, .native_scale = 1.0F, .fullscreen = true});
  // Forgetting the measure matters for the next refresh: it uses scale 1 again, so a cache kept
  // through fullscreen would have been reused without measuring.
  EXPECT_EQ(insets(), EdgeInsets{});
  MEASURED.reset();
  shell::refresh(ctx, gui::ViewportId::ROOT, {.inner = inner, .native_scale = 1.0F});
  shell::refresh(ctx, gui::ViewportId::ROOT, {.inner = inner, .native_scale = 1.0F});
  // Two measures came before and fullscreen took none. Both failed attempts then count, 2 + 1 + 1
  // = 4, because a failure is not cached even at an unchanged scale.
  EXPECT_EQ(MEASURES, 4);
  EXPECT_EQ(insets(), (EdgeInsets{.left = tovrin_window::mac::os_default().inset}));

  // No scale at all, or one that is not finite: zero insets, nothing measured.
  shell::refresh(ctx, gui::ViewportId::ROOT, {.inner = inner, .native_scale = std::numeric_limits<float>::quiet_NaN()});
  EXPECT_EQ(MEASURES, 4);
  // This is zero and not the system's default inset: the fallback belongs to a failed measure,
  // while an unusable scale ends the work before measuring.
  EXPECT_EQ(insets(), EdgeInsets{});
}

TEST(WindowShell, LinuxComputesNoInsets) {
  gui::Context ctx;
  auto data = with_frame(Os::Linux, frame_kind::Drawn{});
  data.measure = &scripted_measure;
  install(ctx, std::move(data));
  MEASURES = 0;
  // The scale and the rectangle are both usable and a measure is installed, so only the system can
  // be the reason that nothing is measured.
  shell::refresh(ctx, gui::ViewportId::ROOT, {.inner = gui::Rect::from_min_size({}, {10, 10}), .native_scale = 1.0F});
  EXPECT_EQ(MEASURES, 0);
  // The insets stay unset, which the record keeps apart from the zero insets that fullscreen
  // stores on macOS.
  EXPECT_FALSE(with_record(ctx, gui::ViewportId::ROOT, [](Record& r) noexcept { return r.insets; }));
}

TEST(WindowShell, MonitorOfAWindowAtAScaleTwoEdge) {
  gui::Context ctx;
  auto system = std::make_shared<tovrin_ui_testing::RecordingWindows>();
  // Monitor positions and sizes are in pixels while window rectangles are in points. At scale 2
  // this display covers x 0 to 1440 in points, and the side one at scale 1 covers 2880 to 4800,
  // which leaves a gap in points between two displays that touch in pixels.
  tovrin_behavior::monitor::Monitor retina{.key = {"retina", {2880, 1800}}, .pos = {0, 0}, .size = {2880, 1800}, .scale = 2.0F};
  tovrin_behavior::monitor::Monitor side{.key = {"side", {1920, 1080}}, .pos = {2880, 0}, .size = {1920, 1080}, .scale = 1.0F};
  system->script({.monitors = {retina, side}});
  install(ctx, Installation{.shell = shell_on(Os::Linux), .system = system});
  auto at = [&](gui::Pos2 p) -> std::optional<std::string> {
    auto m = host::monitor_of(ctx, {.outer = gui::Rect::from_min_size(p, {100, 100})});
    if (!m) return std::nullopt;
    return m->key.name;
  };
  // The window's corner is converted with the scale of the monitor being tried: 1439.5 * 2 = 2879,
  // just inside 2880.
  EXPECT_EQ(at({1439.5F, 10}), "retina");
  EXPECT_EQ(at({1441, 10}), std::nullopt);  // 2882 px on the retina display, 1441 px on the side one
  // On the retina display this would be 5800 px, far outside, and at the side display's scale of 1
  // it is 2900, just past its left edge at 2880.
  EXPECT_EQ(at({2900, 10}), "side");
  EXPECT_EQ(at({std::numeric_limits<float>::infinity(), 0}), std::nullopt);
  // The inner rectangle stands in for a missing outer one.
  EXPECT_EQ(host::monitor_of(ctx, {.inner = gui::Rect::from_min_size({5, 5}, {1, 1})})->key.name, "retina");
  // With neither rectangle there is no point to look up, so no monitor is chosen, not even the
  // first.
  EXPECT_FALSE(host::monitor_of(ctx, {}));
}

TEST(WindowShell, SetInputTakesTheSystemsPointerAndRefreshesEveryViewport) {
  gui::Context ctx;
  auto system = std::make_shared<tovrin_ui_testing::RecordingWindows>();
  // The pointer is scripted in the system's units, before the context's zoom is applied.
  system->script({.pointer = tovrin_window::system::Pos2{200, 100},
                  .buttons = tovrin_window::system::HeldButtons{1},
                  .command = true});
  install(ctx, Installation{.shell = shell_on(Os::Linux), .system = system});
  ctx.set_zoom_factor(2.0F);
  gui::RawInput in;
  const gui::Rect inner = gui::Rect::from_min_size({10, 10}, {300, 200});
  in.viewports[gui::ViewportId::ROOT] = gui::ViewportInfo{.inner_rect = inner, .focused = false};
  in.viewports[POPUP] = gui::ViewportInfo{.parent = gui::ViewportId::ROOT, .maximized = true};
  // Asked for before the pass, so the request has to wait in the context until `set_input` hands
  // it to the system.
  ime::request_discard(ctx, POPUP);
  ctx.begin_pass(in);
  // Has to run inside the pass, where the context holds the raw input whose viewports are copied
  // into the records.
  set_input(ctx);
  (void)ctx.end_pass();
  // The zoom of 2 divides the system's position: (200 / 2, 100 / 2) = (100, 50).
  EXPECT_EQ(host::system_pointer(ctx), (gui::Pos2{100, 50}));
  EXPECT_EQ(with_shared(ctx, [](Shared& s) noexcept { return s.held; }), tovrin_window::system::HeldButtons{1});
  EXPECT_EQ(with_shared(ctx, [](Shared& s) noexcept { return s.command_held; }), true);
  EXPECT_EQ(shell::shell_of(ctx, gui::ViewportId::ROOT).window.focused, 0);
  EXPECT_EQ(shell::shell_of(ctx, POPUP).window.state, 1);
  EXPECT_EQ(system->discards(), 1U);

  // A pointer the system cannot place, and the request already taken.
  system->script({.pointer = tovrin_window::system::Pos2{std::numeric_limits<float>::quiet_NaN(), 0}});
  ctx.begin_pass(in);
  set_input(ctx);
  (void)ctx.end_pass();
  EXPECT_FALSE(host::system_pointer(ctx));
  // The count stays at 1, since the first `set_input` consumed the request and a second discard
  // would need a new one.
  EXPECT_EQ(system->discards(), 1U);
}

TEST(WindowShell, RootCloseIsAskedOnceUntilCancelled) {
  gui::Context ctx;
  gui::RawInput in;
  in.viewports[gui::ViewportId::ROOT] = gui::ViewportInfo{.close_requested = true};
  ctx.begin_pass(in);
  EXPECT_TRUE(root_close_asked(ctx));
  // The input still says that a close was requested for the rest of this pass. The queued cancel
  // is what turns the answer to false, so code asking later in the same pass sees the close as
  // settled.
  ctx.send_viewport_cmd_to(gui::ViewportId::ROOT, gui::viewport_command::CancelClose{});
  EXPECT_FALSE(root_close_asked(ctx));
  (void)ctx.end_pass();

  // A running pass of another viewport never asks.
  ctx.begin_pass(in);
  // The input still carries the root's close request, but the running entry names the popup, and
  // that entry decides the answer. Each push needs its pop, here made before the pass ends, or
  // later calls would still take the popup as running.
  frame::push_running({ctx, POPUP, 1, 1, 0.0, 0.0});
  EXPECT_FALSE(root_close_asked(ctx));
  frame::pop_running(ctx);
  (void)ctx.end_pass();
}

}  // namespace
}  // namespace windows_shell_test
}  // namespace tovrin_ui_contract::runtime::windows
