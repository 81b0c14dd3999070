// The window host facade: frames, window facts, the pointer inside a window and its notes.

#include <gtest/gtest.h>

#include <gui/context.hpp>

#include <limits>
#include <memory>
#include <optional>

#include <tovrin_ui_testing/window_system.hpp>

#include "tovrin_ui_contract/runtime/windows.hpp"
#include "tovrin_ui_contract/runtime/windows/host.hpp"

namespace tovrin_ui_contract::runtime::windows {
namespace windows_host_test {
namespace {

using tovrin_host::target::Os;
namespace frame_kind = tovrin_window::policy::frame;

const gui::ViewportId ROOT = gui::ViewportId::ROOT;
// A hashed id keeps this window distinct from the root. The context never opens a viewport for it,
// so what the host knows about it comes from the record a test fills in.
const gui::ViewportId TOOL = gui::ViewportId::from_hash(0x7001);

// The recording system is shared between the installation and the fixture, so a test can script it
// after `install` and read back the calls it received.
struct Fixture {
  gui::Context ctx;
  std::shared_ptr<tovrin_ui_testing::RecordingWindows> system = std::make_shared<tovrin_ui_testing::RecordingWindows>();
  Fixture() {
    ShellInfo shell;
    shell.os = Os::Linux;
    install(ctx, Installation{.shell = shell, .system = system});
  }
  // Writes the facts straight into the viewport's record, so a test needs no pass and no real
  // window to set them. The whole value is replaced, so a field left out goes back to its default.
  void facts(gui::ViewportId v, toolkit::viewports::Facts f) {
    with_record(ctx, v, [&](Record& r) noexcept { r.facts = f; });
  }
};

TEST(WindowHost, PointerInAWindowCountsItsEdges) {
  Fixture f;
  f.facts(TOOL, {.inner = gui::Rect::from_min_size({100, 50}, {300, 200})});
  host::WindowHost h(f.ctx);
  struct Case {
    std::optional<gui::Pos2> desktop;
    std::optional<gui::Pos2> local;
  };
  // The inner rectangle spans x 100 to 400 and y 50 to 250. Desktop (400, 120) becomes (400 - 100,
  // 120 - 50) = (300, 70) and still counts as inside, while x 401 is one point too far.
  const Case cases[] = {
      {gui::Pos2{400, 120}, gui::Pos2{300, 70}},  // the right edge
      {gui::Pos2{100, 50}, gui::Pos2{0, 0}},
      {gui::Pos2{401, 120}, std::nullopt},
      {std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    with_shared(f.ctx, [&](Shared& s) noexcept { s.system_pointer = c.desktop; });
    EXPECT_EQ(h.pointer_in(TOOL), c.local);
  }
  // Without a system pointer the cross-window drag's source pointer stands in.
  host::note_source_pointer(f.ctx, TOOL, gui::Pos2{5, 6});
  // The loop's last case left the system pointer empty, which this fallback depends on. The source
  // pointer is local to its window, so the window's origin is added: (100 + 5, 50 + 6) = (105,
  // 56).
  EXPECT_EQ(h.desktop_pointer(), (gui::Pos2{105, 56}));
  // A moved pointer is taken as a desktop position: (1, 2) comes back without the window's origin
  // added. It also outranks a source pointer noted after it.
  host::note_moved_pointer(f.ctx, TOOL, gui::Pos2{1, 2});
  host::note_source_pointer(f.ctx, TOOL, gui::Pos2{5, 6});
  EXPECT_EQ(h.desktop_pointer(), (gui::Pos2{1, 2}));
  host::clear_source_pointer(f.ctx);
  // Clearing drops the moved pointer together with the source one, otherwise (1, 2) would still be
  // reported here.
  EXPECT_FALSE(h.desktop_pointer());
  EXPECT_FALSE(h.pointer_in(ROOT));  // no facts at all
}

TEST(WindowHost, FramesOfTheRootAndOfDrawnSecondaryWindows) {
  Fixture f;
  host::WindowHost h(f.ctx);
  EXPECT_EQ(h.frame(), tovrin_window::policy::Frame{frame_kind::System{}});

  // A secondary window with drawn chrome and no caption buttons.
  with_record(f.ctx, TOOL, [](Record& r) noexcept { r.chrome = WindowChrome::Drawn; });
  // `frame` answers for the viewport whose pass is running, so the pass must stay open for the
  // checks that follow.
  f.ctx.begin_pass(gui::RawInput{.viewport_id = TOOL});
  EXPECT_EQ(h.current(), TOOL);
  EXPECT_EQ(h.frame(), (tovrin_window::policy::Frame{frame_kind::Drawn{tovrin_window::policy::Captions{{}, {}, 3}}}));
  const tovrin_window::policy::Captions mine{{tovrin_window::Button::Close}, {}, 3};
  with_record(f.ctx, TOOL, [&](Record& r) noexcept { r.captions = mine; });
  EXPECT_EQ(h.frame(), tovrin_window::policy::Frame{frame_kind::Drawn{mine}});
  // An overlay title bar laid out right to left has its buttons on the right.
  with_record(f.ctx, TOOL, [](Record& r) noexcept {
    r.chrome = WindowChrome::Overlay;
    r.mac_cache = tovrin_window::mac::Cache{.valid = true, .scale = 1.0F, .measure = tovrin_window::mac::ButtonArea{70, 7, true}};
  });
  // The cached area supplies the overlay's numbers: the 70 is reported as 78, and the center 7 is
  // doubled to 14.
  EXPECT_EQ(h.frame(), (tovrin_window::policy::Frame{frame_kind::Overlay{78.0F, 14.0F, true}}));
  (void)f.ctx.end_pass();
}

TEST(WindowHost, FactsTakeTheirScaleFromThePlatformElseTheMonitor) {
  Fixture f;
  f.system->script({.monitors = {{.key = {"wide", {3840, 2160}}, .pos = {0, 0}, .size = {3840, 2160}, .scale = 1.5F}}});
  host::WindowHost h(f.ctx);
  EXPECT_FALSE(h.facts(TOOL));
  const gui::Rect inner = gui::Rect::from_min_size({10, 10}, {200, 100});
  f.facts(TOOL, {.inner = inner, .focused = false, .maximized = true});
  // These facts carry no native scale, so 1.5 comes from the monitor holding the window. With no
  // outer rectangle given, the inner one at (10, 10) has to locate it.
  EXPECT_EQ(h.facts(TOOL), (host::WindowFacts{.outer = {}, .scale = 1.5F, .inner = inner, .focused = false, .state = host::WindowState::Maximized}));
  f.facts(TOOL, {.inner = inner, .native_scale = 2.0F});
  EXPECT_EQ(h.facts(TOOL)->scale, 2.0F);
  f.facts(TOOL, {.inner = gui::Rect::from_min_size({std::numeric_limits<float>::quiet_NaN(), 0}, {1, 1})});
  // One coordinate that is not a number makes the whole answer empty, so callers never receive a
  // partly usable rectangle.
  EXPECT_FALSE(h.facts(TOOL));

  EXPECT_TRUE(h.warp_pointer({3, 4}));
  EXPECT_FALSE(h.warp_pointer({std::numeric_limits<float>::infinity(), 4}));
  // The infinite position was refused before it reached the system, so only the first warp was
  // recorded.
  EXPECT_EQ(f.system->warps().size(), 1U);
  EXPECT_FALSE(h.viewport_of(TOOL));
  EXPECT_TRUE(h.injected_holds(TOOL).empty());
}

}  // namespace
}  // namespace windows_host_test
}  // namespace tovrin_ui_contract::runtime::windows
