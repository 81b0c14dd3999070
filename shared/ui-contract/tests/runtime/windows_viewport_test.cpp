// Native viewports: the window builder a host's request makes before and after the window is
// seen, visibility, keeping a window placed, the close button turned into the host's request,
// popup room and whether an overlay may open a window, and family walks over a parent cycle.

#include <gtest/gtest.h>

#include <gui/context.hpp>
#include <gui/context_state.hpp>
#include <gui/output.hpp>

#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <tovrin_ui_testing/window_system.hpp>

#include "tovrin_ui_contract/runtime/frame/records.hpp"
#include "tovrin_ui_contract/runtime/frame/services.hpp"
#include "tovrin_ui_contract/runtime/windows.hpp"
#include "tovrin_ui_contract/runtime/windows/hooks.hpp"
#include "runtime/windows/viewport.hpp"

namespace tovrin_ui_contract::runtime::windows {
namespace windows_viewport_test {
namespace {

using tovrin_host::target::Os;
using viewport::ViewportRequest;
namespace vc = gui::viewport_command;
using Commands = std::vector<gui::ViewportCommand>;

const gui::ViewportId ROOT = gui::ViewportId::ROOT;
const gui::Id HOST = gui::Id::make("tool host");
// Derived from HOST, so the tests look up the same window that show_viewport opens for that host
// id.
const gui::ViewportId TOOL = viewport::viewport_of(HOST);
const gui::ViewportId DIALOG = gui::ViewportId::from_hash(0xD1A);

// The defaults describe a shell that has native windows and may place them. Clearing the lowest
// bit of flags (0x17E) takes native windows away, as a case of
// OpensOverByShellFlagsEmbeddingAndWindowState shows.
ShellInfo shell_with(std::uint16_t flags = 0x17F, bool placing = true, bool veto = false) {
  ShellInfo s;
  s.os = Os::Linux;
  s.flags = flags;
  s.placing = placing;
  s.placing_veto = veto;
  return s;
}

// A platform with native windows whose reports the test writes; commands it receives are kept
// per viewport, and each window's builder as the toolkit handed it over.
struct Desk {
  gui::Context ctx;
  std::shared_ptr<tovrin_ui_testing::RecordingWindows> system = std::make_shared<tovrin_ui_testing::RecordingWindows>();
  // What the platform reports in the next run. A tool window without rectangles here has not been
  // seen yet; a test moves it on by writing them between two frames.
  std::map<gui::ViewportId, gui::ViewportInfo> infos{{ROOT, gui::ViewportInfo{.inner_rect = gui::Rect::from_min_size({0, 0}, {800, 600})}}};
  // Survives from frame to frame and is overwritten at each pass of the window, while commands and
  // ran are cleared by frame().
  std::map<gui::ViewportId, gui::ViewportBuilder> builders;
  std::map<gui::ViewportId, Commands> commands;
  std::vector<gui::ViewportId> ran;

  // The renderer captures this, so a Desk has to stay at the address where it was built. Without
  // native, no renderer is set and embedding stays at the context's own setting.
  explicit Desk(ShellInfo shell = shell_with(), bool native = true) {
    install(ctx, Installation{.app_id = "desk", .shell = shell, .system = system});
    if (!native) return;
    ctx.set_embed_viewports(false);
    ctx.set_immediate_viewport_renderer([this](const gui::Context& c, gui::ImmediateViewport& vp) {
      builders[vp.id] = vp.builder;
      ran.push_back(vp.id);
      // try_emplace adds a bare entry on first sight and leaves alone whatever a test has already
      // written for the window, including its parent.
      infos.try_emplace(vp.id, gui::ViewportInfo{.parent = vp.parent});
      gui::RawInput in;
      in.viewport_id = vp.id;
      in.viewports = infos;
      // The window's pass runs nested inside the root's, so its output has to be kept here; the
      // root's own output does not pass through this callback.
      keep(c.run(std::move(in), vp.ui));
    });
  }

  // Appends instead of assigning, because one frame yields several outputs: one for each nested
  // window pass and then the root's.
  void keep(gui::FullOutput out) {
    for (auto& [id, vo] : out.viewport_output) {
      for (auto& c : vo.commands) commands[id].push_back(std::move(c));
    }
  }

  // Runs one root pass. The logs are cleared first, so count() speaks of this frame alone.
  void frame(const std::function<void(const gui::Context&)>& ui) {
    commands.clear();
    ran.clear();
    gui::RawInput in;
    in.viewports = infos;
    keep(ctx.run(std::move(in), [&](const gui::Context& c) {
      set_input(c);
      ui(c);
    }));
    // What was sent to a window outside its own pass reaches the platform too.
    ctx.write([&](gui::ContextState& s) {
      // Moving a command out leaves an empty shell in the vector, so the list is cleared as well;
      // otherwise the next frame would deliver it again and upset the counts.
      for (auto& [id, vs] : s.viewports) {
        for (auto& c : vs.commands) commands[id].push_back(std::move(c));
        vs.commands.clear();
      }
    });
    // A close request is reported once.
    for (auto& [id, info] : infos) info.close_requested = false;
  }

  // Shows the tool window from the root's pass; the body's viewport.
  std::optional<gui::ViewportId> show(const ViewportRequest& q, const std::function<void(const gui::Context&)>& inside = {}) {
    std::optional<gui::ViewportId> in;
    frame([&](const gui::Context& c) {
      in = viewport::show_viewport(c, q, [&](const gui::Context& inner) {
        // Calling an empty std::function throws, and the default argument is empty.
        if (inside) inside(inner);
        return inner.viewport_id();
      });
    });
    return in;
  }

  // Compares whole commands, payload included: a move to (41, 50) does not count as a move to (40,
  // 50). A window that got no commands counts 0.
  std::size_t count(gui::ViewportId v, const gui::ViewportCommand& c) const {
    auto it = commands.find(v);
    if (it == commands.end()) return 0;
    return static_cast<std::size_t>(std::count(it->second.begin(), it->second.end(), c));
  }
};

// The base request that the tests vary. Several checks repeat its numbers, position (40, 50) and
// size 300 by 200, so change them together.
ViewportRequest tool_request() {
  ViewportRequest q;
  q.host_id = HOST;
  q.title = "Tool";
  q.size = gui::Vec2{300, 200};
  q.position = gui::Pos2{40, 50};
  q.spec.kind = WindowKind::Secondary;
  return q;
}

// Goes through three shows: one before any report, one that takes in the reported rectangles, and
// one whose builder is checked as that of a seen window.
TEST(NativeViewport, TheBuilderGivesGeometryUntilTheWindowIsSeen) {
  Desk d;
  ViewportRequest q = tool_request();
  q.min_size = gui::Vec2{100, 80};
  ASSERT_EQ(d.show(q), TOOL);
  gui::ViewportBuilder first = d.builders.at(TOOL);
  EXPECT_EQ(first.title, "Tool");
  EXPECT_EQ(first.app_id, "desk");
  EXPECT_EQ(first.position, (gui::Pos2{40, 50}));
  EXPECT_EQ(first.inner_size, (gui::Vec2{300, 200}));
  EXPECT_EQ(first.min_inner_size, (gui::Vec2{100, 80}));
  EXPECT_FALSE(first.max_inner_size);
  // The builder's fields are optional. EXPECT_EQ with false needs the flag set to false, while
  // EXPECT_FALSE on the field needs it unset, leaving the choice to the toolkit.
  EXPECT_EQ(first.active, false);
  EXPECT_FALSE(first.visible);
  // A secondary window on Linux draws its own chrome, with no buttons of the platform's.
  EXPECT_EQ(first.decorations, false);
  EXPECT_EQ(first.titlebar_buttons_shown, false);
  EXPECT_FALSE(first.fullsize_content_view);
  EXPECT_EQ(first.window_level, gui::WindowLevel::Normal);
  EXPECT_TRUE(viewport::unplaced(d.ctx, TOOL));

  // The content starts 30 points below the frame: outer y 50, inner y 80, and a height of 200 + 30
  // = 230. The requested position matches the outer corner and the requested size the inner one,
  // so the window already is where it was asked to be.
  d.infos[TOOL].inner_rect = gui::Rect::from_min_size({40, 80}, {300, 200});
  d.infos[TOOL].outer_rect = gui::Rect::from_min_size({40, 50}, {300, 230});
  d.show(q);
  EXPECT_FALSE(viewport::unplaced(d.ctx, TOOL));
  // The popup's place combines the outer corner (40, 50) with the inner size 300 by 200, not the
  // outer height of 230.
  EXPECT_EQ(viewport::place_popup(d.ctx, TOOL, std::nullopt), gui::Rect::from_min_size({40, 50}, {300, 200}));
  d.show(q);
  const gui::ViewportBuilder seen = d.builders.at(TOOL);
  // Once the window is seen, the builder no longer carries position or size. Later changes travel
  // as OuterPosition and InnerSize commands, which is why the counts below are needed too.
  EXPECT_FALSE(seen.position);
  EXPECT_FALSE(seen.inner_size);
  constexpr float inf = std::numeric_limits<float>::infinity();
  // The request has no maximum. The first builder left the field unset, but for a seen window it
  // is spelled out as infinity in both directions.
  EXPECT_EQ(seen.max_inner_size, (gui::Vec2{inf, inf}));
  // Where it already is: nothing moves it.
  EXPECT_EQ(d.count(TOOL, vc::OuterPosition{{40, 50}}), 0U);
  EXPECT_EQ(d.count(TOOL, vc::InnerSize{{300, 200}}), 0U);
}

TEST(NativeViewport, ChromeAndSpecFlagsReachTheBuilder) {
  Desk d(shell_with());
  ViewportRequest q = tool_request();
  q.spec.chrome = WindowChrome::Overlay;
  q.spec.activates = true;
  q.spec.click_through = true;
  q.spec.level = spec::WindowLevel::OnTop;
  q.max_size = gui::Vec2{900, 700};
  q.os_resizes = false;
  d.show(q);
  const auto b = d.builders.at(TOOL);
  EXPECT_EQ(b.decorations, true);
  EXPECT_EQ(b.fullsize_content_view, true);
  EXPECT_EQ(b.title_shown, false);
  EXPECT_EQ(b.titlebar_transparent, true);
  EXPECT_EQ(b.titlebar_buttons_shown, false);
  EXPECT_EQ(b.mouse_passthrough, true);
  // Unset, not false: with activates on, the builder leaves the focus choice open, whereas the
  // plain request in the test above gives an explicit false.
  EXPECT_FALSE(b.active);
  EXPECT_EQ(b.resizable, false);
  EXPECT_EQ(b.max_inner_size, (gui::Vec2{900, 700}));
  EXPECT_EQ(b.window_level, gui::WindowLevel::AlwaysOnTop);

  ViewportRequest system = tool_request();
  system.spec.chrome = WindowChrome::System;
  Desk e;
  e.show(system);
  EXPECT_EQ(e.builders.at(TOOL).decorations, true);
  // System chrome leaves the buttons unset, so the platform shows its own; Overlay above turns
  // them off explicitly.
  EXPECT_FALSE(e.builders.at(TOOL).titlebar_buttons_shown);
}

// The window is created hidden, its body runs, and the same frame sends Visible{true}. The two
// later frames must send no visibility command of either kind.
TEST(NativeViewport, DeferredShowIsShownOnceAfterItsFirstPass) {
  Desk d;
  ViewportRequest q = tool_request();
  q.spec.deferred_show = true;
  d.show(q);
  EXPECT_EQ(d.builders.at(TOOL).visible, false);
  EXPECT_EQ(d.count(TOOL, vc::Visible{true}), 1U);
  for (int i = 0; i < 2; ++i) {
    d.show(q);
    EXPECT_EQ(d.count(TOOL, vc::Visible{true}) + d.count(TOOL, vc::Visible{false}), 0U);
  }
}

// Visibility commands go out on a change of popups_open, not in each frame: one hide, silence, one
// show, silence.
TEST(NativeViewport, AFloatingWindowHidesWhilePopupsAreOpen) {
  Desk d;
  ViewportRequest q = tool_request();
  q.spec.level = spec::WindowLevel::Floating;
  with_shared(d.ctx, [](Shared& s) noexcept { s.popups_open = true; });
  d.show(q);
  EXPECT_EQ(d.builders.at(TOOL).visible, false);
  EXPECT_EQ(d.count(TOOL, vc::Visible{false}), 1U);
  d.show(q);
  EXPECT_EQ(d.count(TOOL, vc::Visible{false}), 0U);
  with_shared(d.ctx, [](Shared& s) noexcept { s.popups_open = false; });
  d.show(q);
  EXPECT_EQ(d.count(TOOL, vc::Visible{true}), 1U);
  d.show(q);
  EXPECT_EQ(d.count(TOOL, vc::Visible{true}), 0U);
}

// The offset is multiplied by the scale and compared with 0.5. At scale 2 an offset of 0.4 makes
// 0.8 physical pixels and moves the window; at scale 1 it stays 0.4 and does not. A comparison
// with NaN is false, so NaN never asks for a move.
TEST(NativeViewport, KeepPlacedMovesOnlyPastHalfAPhysicalPixel) {
  struct Case {
    const char* name;
    std::optional<float> scale;
    gui::Vec2 off;
    bool maximized;
    // differs looks at distance alone, while moves also respects the window's state: the maximized
    // case is 50 points off and still gets no command.
    bool differs;
    bool moves;
  };
  const Case cases[] = {
      {"0.4 at scale 1", 1.0F, {0.4F, 0}, false, false, false},
      {"0.4 at scale 2", 2.0F, {0.4F, 0}, false, true, true},
      {"0.4 without scale or monitor counts at 1", std::nullopt, {0, 0.4F}, false, false, false},
      {"0.6 without scale or monitor", std::nullopt, {0, 0.6F}, false, true, true},
      {"NaN never differs", 1.0F, {std::numeric_limits<float>::quiet_NaN(), 0}, false, false, false},
      {"a maximized window stays", 1.0F, {50, 50}, true, true, false},
  };
  for (const auto& c : cases) {
    Desk d;
    // The record is written directly, without showing the window. Its reported inner rectangle
    // lies far off at (5000, 5000), so the cases that must stay still would move if keep_placed
    // measured from there and not from rect.
    with_record(d.ctx, TOOL, [&](Record& r) noexcept {
      r.rect = gui::Rect::from_min_size({100, 100}, {300, 200});
      r.facts = toolkit::viewports::Facts{.inner = gui::Rect::from_min_size({5000, 5000}, {300, 200}),
                                          .native_scale = c.scale,
                                          .maximized = c.maximized};
    });
    EXPECT_EQ(viewport::differs(d.ctx, TOOL, c.off.x, c.off.y), c.differs) << c.name;
    d.frame([&](const gui::Context& ctx) {
      viewport::keep_placed(ctx, TOOL, gui::Pos2{100, 100} + c.off, gui::Vec2{300, 200} + c.off);
    });
    // Position and size get the same offset, so both commands are expected together or not at all.
    const bool moved = d.count(TOOL, vc::OuterPosition{gui::Pos2{100, 100} + c.off}) == 1;
    const bool resized = d.count(TOOL, vc::InnerSize{gui::Vec2{300, 200} + c.off}) == 1;
    EXPECT_EQ(moved, c.moves) << c.name;
    EXPECT_EQ(resized, c.moves) << c.name;
  }
}

// show_viewport cancels the platform's close and notes a request for the host, which
// take_close_request hands out once. No Close is sent, because closing is left to the host.
TEST(NativeViewport, TheCloseButtonBecomesTheHostsRequestOrBringsTheModalUp) {
  Desk d;
  const ViewportRequest q = tool_request();
  d.show(q);
  // Set after the first show on purpose: writing to infos earlier would create an entry without a
  // parent, and the renderer's try_emplace would then keep it.
  d.infos[TOOL].close_requested = true;
  std::vector<bool> taken;
  d.frame([&](const gui::Context& c) {
    viewport::show_viewport(c, q, [](const gui::Context&) { return 0; });
    viewport::show_viewport(c, q, [](const gui::Context&) { return 0; });  // a rerun adds no second request
    taken.push_back(viewport::take_close_request(c, HOST));
    taken.push_back(viewport::take_close_request(c, HOST));
  });
  EXPECT_EQ(taken, (std::vector<bool>{true, false}));
  // At least one, since the window is shown twice in this frame and each show may cancel the
  // close.
  EXPECT_GE(d.count(TOOL, vc::CancelClose{}), 1U);
  EXPECT_EQ(d.count(TOOL, vc::Close{}), 0U);

  // Not taken in its pass: gone at the pass end.
  d.infos[TOOL].close_requested = true;
  // end runs inside the frame, after the show has noted the request, and drops it. As frame() has
  // reset the platform's flag by then, the next frame would see a request only if the runtime had
  // carried it over.
  d.frame([&](const gui::Context& c) {
    viewport::show_viewport(c, q, [](const gui::Context&) { return 0; });
    end(c, false);
  });
  d.frame([&](const gui::Context& c) { EXPECT_FALSE(viewport::take_close_request(c, HOST)); });

  // A dialog in another window blocks the tool: it comes up, and nothing is asked of the host.
  d.infos[DIALOG] = gui::ViewportInfo{.parent = ROOT};
  (void)frame::take_input(d.ctx, frame::FrameInput{.app_modal = DIALOG}, 0);
  // With the app modal elsewhere the close is still cancelled, but the request goes to the dialog:
  // it is restored if minimized and then focused.
  d.infos[TOOL].close_requested = true;
  d.frame([&](const gui::Context& c) {
    viewport::show_viewport(c, q, [](const gui::Context&) { return 0; });
    EXPECT_FALSE(viewport::take_close_request(c, HOST));
  });
  EXPECT_EQ(d.count(TOOL, vc::CancelClose{}), 1U);
  EXPECT_EQ(d.count(DIALOG, vc::Minimized{false}), 1U);
  EXPECT_EQ(d.count(DIALOG, vc::Focus{}), 1U);
}

// opens_over and mount_window must agree in each case. Maximized is accepted only with placing,
// fullscreen is refused even with it, and minimized does not matter.
TEST(NativeViewport, OpensOverByShellFlagsEmbeddingAndWindowState) {
  struct Case {
    const char* name;
    std::uint16_t flags;
    bool native;
    bool placing;
    gui::ViewportInfo state;
    bool opens;
  };
  const Case cases[] = {
      {"normal", 0x17F, true, true, {}, true},
      {"no native windows in the shell", 0x17E, true, true, {}, false},
      {"the toolkit embeds", 0x17F, false, true, {}, false},
      {"maximized with placing", 0x17F, true, true, {.maximized = true}, true},
      {"maximized without placing", 0x17F, true, false, {.maximized = true}, false},
      {"fullscreen", 0x17F, true, true, {.fullscreen = true}, false},
      {"minimized", 0x17F, true, true, {.minimized = true}, true},
  };
  for (const auto& c : cases) {
    Desk d(shell_with(c.flags, c.placing), c.native);
    // Copies just the three state flags, so the root keeps the rectangle Desk gave it.
    d.infos[ROOT].maximized = c.state.maximized;
    d.infos[ROOT].fullscreen = c.state.fullscreen;
    d.infos[ROOT].minimized = c.state.minimized;
    d.frame([&](const gui::Context& ctx) {
      EXPECT_EQ(opens_over(ctx, ROOT), c.opens) << c.name;
      EXPECT_EQ(mount_window(ctx, HOST), c.opens) << c.name;
      // Room is checked for refusals only. Permission to open a window does not promise room,
      // which also depends on the window's level, as PopupRoomOfAFloatingWindow shows.
      if (!c.opens) {
        EXPECT_FALSE(popup_room(ctx)) << c.name;
      }
    });
  }
}

TEST(NativeViewport, ABodyInItsOwnWindowAsksForTheWindowThatShowedIt) {
  Desk d;
  d.infos[ROOT].fullscreen = true;
  // Optional, so the test can tell a body that never ran from an answer of false.
  std::optional<bool> inside;
  d.show(tool_request(), [&](const gui::Context& c) { inside = mount_window(c, HOST); });
  ASSERT_TRUE(inside);
  // The tool's own window is normal, but the root that showed it is fullscreen.
  EXPECT_FALSE(*inside);
}

TEST(NativeViewport, PopupRoomOfAFloatingWindow) {
  Desk d;
  tovrin_behavior::monitor::Monitor m;
  m.key = {"DP-1", {3840, 2160}};
  m.size = {3840, 2160};
  // In physical pixels, as origin and size: the top 60 of 2160 rows are taken, which leaves a
  // height of 2100.
  m.work_area = tovrin_behavior::monitor::WorkArea{{0, 60}, {3840, 2100}};
  m.scale = 2.0F;
  ViewportRequest q = tool_request();
  q.spec.level = spec::WindowLevel::Floating;
  // Written before the first show, so the parent has to be given here; the renderer adds it only
  // to entries it creates itself.
  d.infos[TOOL] = gui::ViewportInfo{.parent = ROOT,
                                    .native_pixels_per_point = 2.0F,
                                    .inner_rect = gui::Rect::from_min_size({100, 200}, {300, 200})};
  std::optional<PopupRoom> room;
  d.show(q, [&](const gui::Context& c) { room = popup_room(c); });
  // No monitor: the union of the windows that are not popups.
  ASSERT_TRUE(room);
  EXPECT_EQ(room->origin, (gui::Pos2{100, 200}));

  d.system->script({.monitors = {m}});
  d.show(q, [&](const gui::Context& c) { room = popup_room(c); });
  ASSERT_TRUE(room);
  // The room is in points relative to the window's content. The work area divided by scale 2 is
  // (0, 30) with size 1920 by 1050; taking away the window's origin (100, 200) gives (-100, -170).
  EXPECT_EQ(room->room, gui::Rect::from_min_size({-100, -170}, {1920, 1050}));

  // A window at normal level gets none.
  with_record(d.ctx, TOOL, [](Record& r) noexcept { r.level = spec::WindowLevel::Normal; });
  // room still holds the last result, so an empty value shows that the body ran and popup_room
  // gave nothing.
  d.show(tool_request(), [&](const gui::Context& c) { room = popup_room(c); });
  EXPECT_FALSE(room);
}

// The second argument of show_popup is the opener. in_family answers in two layers: the outer
// optional is empty for an unknown window, the inner one for a known window without an opener.
TEST(NativeViewport, FamiliesAndPopupsEvenOverAParentCycle) {
  Desk d;
  const gui::ViewportId a = gui::ViewportId::from_hash(0xA);
  const gui::ViewportId b = gui::ViewportId::from_hash(0xB);
  EXPECT_FALSE(in_family(d.ctx, a));
  viewport::show_popup(d.ctx, a, b);
  // Closes the circle: a was opened by b, and b by a. A walk up the parents without a stop would
  // never end.
  viewport::show_popup(d.ctx, b, a);
  EXPECT_EQ(in_family(d.ctx, a), std::optional<std::optional<gui::ViewportId>>(b));
  EXPECT_TRUE(reaches(d.ctx, a, b));
  EXPECT_FALSE(reaches(d.ctx, a, ROOT));  // ends, though the parents go round

  // Closing forgets the opener; it is handed back only when the popup had focus.
  with_record(d.ctx, a, [](Record& r) noexcept { r.facts = toolkit::viewports::Facts{.focus_confirmed = true}; });
  EXPECT_EQ(viewport::close_popup(d.ctx, a), b);
  EXPECT_EQ(in_family(d.ctx, a), std::optional<std::optional<gui::ViewportId>>(std::in_place, std::nullopt));
  // b had an opener as well, but its focus was never confirmed, so there is nothing to hand back.
  // An unknown window gives the same empty answer.
  EXPECT_EQ(viewport::close_popup(d.ctx, b), std::nullopt);
  EXPECT_EQ(viewport::close_popup(d.ctx, gui::ViewportId::from_hash(0xC)), std::nullopt);

  ViewportRequest q = tool_request();
  q.spec.cancel_to_opener = true;
  d.show(q);
  // The tool was shown from the root's pass, which makes the root its opener.
  EXPECT_EQ(cancel_to(d.ctx, TOOL), std::optional<std::optional<gui::ViewportId>>(ROOT));
}

}  // namespace
}  // namespace windows_viewport_test
}  // namespace tovrin_ui_contract::runtime::windows
