// Native windows driven through the runtime in the SDL runner, under Xvfb with openbox: window
// actions reach the one window asked, a drawn title bar moves the window and its edge resizes it
// through the published hit regions, and a drag handed to the window manager moves it.

#include <gtest/gtest.h>

#include <gui/context.hpp>
#include <gui/painter.hpp>
#include <gui/png.hpp>

#include <atomic>
#include <chrono>
#include <fstream>
#include <mutex>
#include <optional>
#include <regex>
#include <string>
#include <thread>

#include <tovrin_quit/quit.hpp>
#include <tovrin_test_support/test_support.hpp>
#include <tovrin_window/system.hpp>

#include "gui_sdl/runner.hpp"
#include "tovrin_ui_contract/runtime/windows.hpp"
#include "tovrin_ui_contract/runtime/windows/hit.hpp"
#include "tovrin_ui_contract/runtime/windows/host.hpp"
#include "tovrin_ui_contract/runtime/windows/native.hpp"
#include "hand.hpp"
#include "wm_session.hpp"

namespace native_windows_test {
namespace {

using namespace std::chrono_literals;
namespace windows = tovrin_ui_contract::runtime::windows;
namespace hit = windows::hit;
namespace native = windows::native;

// Built from a fixed value, so each pass shows the same second window and the actions can name it.
const gui::ViewportId TOOL = gui::ViewportId::from_hash(0x7001);
const gui::Id TITLE_BAR = gui::Id::make("natwin.title_bar");
constexpr float WIDTH = 480.0F;
constexpr float HEIGHT = 320.0F;
constexpr float BAR = 40.0F;
// Both windows start with this title, so renaming one of them shows which window an action
// reached.
const char* const TWIN = "natwin twin";

// Messages between the driver thread and the app. act_on_tool and screenshot are requests the app
// takes back as it serves them, drag_on_press is a mode that holds until the driver clears it, and
// the image is guarded by the mutex.
struct Seen {
  std::atomic<bool> shown{false};
  std::atomic<bool> tool_shown{false};
  std::atomic<bool> act_on_tool{false};
  std::atomic<bool> drag_on_press{false};
  std::atomic<bool> screenshot{false};
  std::mutex mutex;
  std::optional<gui::ColorImage> image;
};

// Copies the contract's regions into the runner's own type. The edge is converted by its number,
// so both ResizeEdge enums must list the edges with the same values; reordering one of them would
// make the wrong edge resize.
gui_sdl::hit::CaptionRegions for_runner(const hit::CaptionRegions& r) {
  gui_sdl::hit::CaptionRegions out;
  for (const auto& [edge, rect] : r.edges) out.edges.emplace_back(static_cast<gui_sdl::hit::ResizeEdge>(edge), rect);
  out.captions = r.captions;
  out.holes = r.holes;
  return out;
}

class App : public gui_sdl::App {
 public:
  explicit App(Seen& seen) : seen_(seen) {}

  // Shows the second window from within the main one's pass and, on request, acts on it from its
  // own context.
  void logic(const gui::Context& ctx, gui_sdl::Frame&) override {
    gui::ViewportBuilder builder;
    builder.title = TWIN;
    builder.inner_size = gui::Vec2{220, 120};
    builder.position = gui::Pos2{700, 100};
    ctx.show_viewport_immediate(TOOL, builder, [this](const gui::Context& c, gui::ViewportClass) {
      // exchange takes the request back, so the three actions run once and not on each pass. The
      // new title is 12 bytes: the 11 of "natwin tool" and a NUL. The test later looks for the 11
      // characters alone, so the NUL must not show up in the window's name.
      if (seen_.act_on_tool.exchange(false)) {
        (void)native::act(c, TOOL, native::action::SetTitle{std::string("natwin tool\0", 12)});
        (void)native::act(c, TOOL, native::action::SetLevel{windows::spec::WindowLevel::OnTop});
        (void)native::act(c, TOOL, native::action::SetOpacity{0.5F});
      }
      const auto screen = c.input([](const gui::InputState& in) { return in.screen_rect; });
      gui::Painter(c, gui::LayerId::background(), screen).rect_filled(screen, {}, gui::Color32{200, 80, 40, 255});
      seen_.tool_shown = true;
    });
  }

  void ui(const gui::Context& ctx, gui_sdl::Frame& frame) override {
    // Installation needs the context, so it waits for the first pass, and the flag keeps it from
    // being repeated.
    if (!installed_) {
      tovrin_host::target::ShellInfo shell;
      shell.os = tovrin_host::target::Os::Linux;
      windows::install(ctx, windows::Installation{.app_id = "natwin", .shell = shell,
                                                   .system = std::make_shared<tovrin_window::system::SdlWindows>()});
      installed_ = true;
    }
    windows::set_input(ctx);
    // The input is taken out of the closure first, so the action below runs after the input call
    // has returned.
    const auto raw = ctx.input([](const gui::InputState& in) { return in.raw; });
    for (const auto& e : raw.events) {
      const auto* b = std::get_if<gui::event::PointerButton>(&e);
      // While the mode is on, a press of whichever button, at whatever point, starts a drag by the
      // window manager. It is off for the title bar and edge drags, which therefore depend on the
      // hit regions alone.
      if (b != nullptr && b->pressed && seen_.drag_on_press) {
        (void)native::act(ctx, gui::ViewportId::ROOT, native::action::StartDrag{});
      }
    }
    const auto screen = ctx.input([](const gui::InputState& in) { return in.screen_rect; });
    gui::Painter painter(ctx, gui::LayerId::background(), screen);
    painter.rect_filled(screen, {}, gui::Color32{30, 40, 60, 255});
    painter.rect_filled(gui::Rect{{0, 0}, {screen.max.x, BAR}}, {}, gui::Color32{70, 110, 170, 255});
    // The same rectangles are noted as hit regions below; change a painted one and its region
    // together.
    painter.rect_filled(gui::Rect{{screen.max.x - 36, 8}, {screen.max.x - 12, 32}}, {}, gui::Color32{220, 60, 60, 255});
    painter.rect_filled(gui::Rect{{screen.max.x - 6, BAR}, screen.max}, {}, gui::Color32{90, 90, 90, 255});
    painter.rect_filled(gui::Rect{{0, screen.max.y - 6}, screen.max}, {}, gui::Color32{90, 90, 90, 255});

    const tovrin_behavior::part::PartKey move{"move"};
    const tovrin_behavior::part::PartKey close{"close"};
    const tovrin_behavior::part::PartKey right{"right"};
    const tovrin_behavior::part::PartKey bottom{"bottom"};
    // All four are worked out from the current screen, so they follow a resize. At 480 by 320 the
    // bar is y 0 to 40, the close button x 444 to 468 inside it, and the right edge x 474 to 480
    // starting below the bar at y 40. The close button overlaps the bar, and the two edge strips
    // overlap in the bottom right corner.
    hit::note_exclusive(ctx, TITLE_BAR, {move, std::nullopt}, hit::Move{}, gui::Rect{{0, 0}, {screen.max.x, BAR}});
    hit::note_exclusive(ctx, TITLE_BAR, {close, std::nullopt}, hit::Caption{tovrin_window::Button::Close},
                        gui::Rect{{screen.max.x - 36, 8}, {screen.max.x - 12, 32}});
    hit::note_exclusive(ctx, TITLE_BAR, {right, std::nullopt}, hit::Resize{hit::ResizeEdge::Right},
                        gui::Rect{{screen.max.x - 6, BAR}, screen.max});
    hit::note_exclusive(ctx, TITLE_BAR, {bottom, std::nullopt}, hit::Resize{hit::ResizeEdge::Bottom},
                        gui::Rect{{0, screen.max.y - 6}, screen.max});
    // Handed over on each pass, because a resize moves the close button and both edges.
    if (auto regions = windows::host::WindowHost(ctx).caption_regions(gui::ViewportId::ROOT)) {
      frame.set_hit_regions(for_runner(*regions));
    }
    hit::publish_regions(ctx, gui::ViewportId::ROOT);
    // The request is taken back at once, while the picture is looked for on each pass, so it may
    // arrive in a later one than the request.
    if (seen_.screenshot.exchange(false)) frame.request_screenshot();
    if (auto shot = frame.take_screenshot()) {
      std::lock_guard lock(seen_.mutex);
      seen_.image = std::move(*shot);
    }
    // Set last, so the driver starts once a whole pass has been through, regions included.
    seen_.shown = true;
  }

 private:
  Seen& seen_;
  bool installed_ = false;
};

using gui_sdl_test::wait_for;

// Ids of the windows whose whole title matches; the anchors keep a longer title that contains this
// one from counting. The title goes into a regular expression as it is, so special characters
// would need escaping. A failed search gives an empty list.
std::vector<std::string> windows_named(const std::string& display, const std::string& title) {
  std::vector<std::string> ids;
  auto out = gui_sdl_test::run_tool(display, {"xdotool", "search", "--name", "^" + title + "$"});
  if (!out) return ids;
  std::size_t at = 0;
  // Splits the output by lines: "12\n34\n" gives "12" and "34", and the final newline leaves at
  // equal to the size, which ends the loop. Blank lines are skipped, and a last line without a
  // newline is still taken.
  while (at < out->size()) {
    const auto end = out->find('\n', at);
    auto line = out->substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (!line.empty()) ids.push_back(line);
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return ids;
}

struct Geometry {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// None when the tool fails. A field absent from the output does not make it none but reads as
// -99999, so check the values and not just that there is a result.
std::optional<Geometry> geometry(const std::string& display, const std::string& id) {
  auto out = gui_sdl_test::run_tool(display, {"xwininfo", "-id", id});
  if (!out) return std::nullopt;
  auto field = [&](const char* name) {
    std::smatch m;
    // Takes the number after the name and colon, sign included, as a window may lie left of or
    // above the screen. Case matters: "Width" does not match the "Border width" line.
    const std::regex re(std::string(name) + R"(:\s+(-?\d+))");
    return std::regex_search(*out, m, re) ? std::stoi(m[1]) : -99999;
  };
  return Geometry{field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"), field("Height")};
}

// A failed call gives an empty string, which a polling caller treats as a property not there yet.
std::string property(const std::string& display, const std::string& id, const char* name) {
  return gui_sdl_test::run_tool(display, {"xprop", "-id", id, name}).value_or("");
}

// One drag with the primary button from a point of the window that hands it to the window manager,
// in steps the window follows; none when it followed, else what it saw.
std::optional<std::string> drag(const gui_sdl_test::Hand& hand, const std::string& display, int x, int y, int dx,
                                int dy, bool resize) {
  if (auto why = hand.move(static_cast<float>(x), static_cast<float>(y))) return why;
  gui_sdl_test::run_tool(display, {"xdotool", "mousedown", "1"});
  // Motion must wait until the manager has taken the pointer; moves sent before that would not be
  // part of its drag. The result of the press is ignored because this wait reveals whether it
  // worked.
  if (auto why = gui_sdl_test::manager_holds_pointer(display)) return why;
  if (auto why = gui_sdl_test::drag_managed(display, hand.window(), dx, dy, 10, resize)) return why;
  return hand.placed();
}

// Runs the window loop on the test thread and a driver beside it. The driver measures the window
// after each of three drags, and each check compares one measurement with the one before, so the
// order of the drags matters.
TEST(NativeWindows, ActionsTitleBarAndHandOffUnderAWindowManager) {
  if (!gui_sdl_test::openbox_installed()) GTEST_SKIP() << "openbox is not installed";
  gui_sdl_test::WmSession session;
  ASSERT_TRUE(session.ok()) << session.error();
  const std::string& display = session.display();

  Seen seen;
  gui_sdl::RunOptions o;
  o.window.title = TWIN;
  o.window.app_id = "natwin";
  o.window.inner_size = {WIDTH, HEIGHT};
  o.window.position = gui::Pos2{100, 100};
  o.window.decorations = false;
  o.native_viewports = true;
  o.pixels_per_point = 1.0F;

  std::string tool_props;
  std::string root_props;
  std::optional<Geometry> start, moved, resized, dragged;
  std::string failure;
  // Kept outside the run call because the driver needs it too: this app does not ask for repaints,
  // so a request set while the windows are idle needs a wake to be served.
  const gui_sdl::Waker waker;
  gui::Context ctx;
  const auto watch = gui_sdl_test::PassWatch::install(ctx);
  std::thread driver([&] {
    const auto fail = [&](std::string why) {
      failure = std::move(why);
      tovrin_quit::terminate_later();
    };
    if (!wait_for([&] { return seen.shown.load() && seen.tool_shown.load(); })) return fail("the windows never showed");
    // The flag goes first; woken before it was set, the pass could find nothing to do.
    seen.act_on_tool = true;
    waker.wake();
    std::vector<std::string> tool;
    // The predicate also fills the list, so after a timeout it holds the last search and the
    // message below can give its size.
    wait_for([&] { return !(tool = windows_named(display, "natwin tool")).empty(); });
    const auto twins = windows_named(display, TWIN);
    // One of each is expected. Two twins would mean the title was not applied, and none would mean
    // it reached the main window.
    if (tool.size() != 1 || twins.size() != 1) {
      return fail(std::to_string(tool.size()) + " tool window(s) and " + std::to_string(twins.size()) + " twin(s)");
    }
    // The title comes with the other two actions of the same pass, the state once the manager took it.
    const auto props_of = [&](const std::string& id) {
      // Joins the three properties into one text, so one wait can cover the state and the opacity
      // together.
      return property(display, id, "_NET_WM_NAME") + property(display, id, "_NET_WM_STATE") +
             property(display, id, "_NET_WM_WINDOW_OPACITY");
    };
    tool_props =
        tovrin_test_support::wait_until([&] { return props_of(tool[0]); },
                                        [](const std::string& p) {
                                          // xprop prints the name of a property even when the
                                          // window lacks it, so the type and equals sign are
                                          // searched for, not the name alone.
                                          return p.find("_NET_WM_STATE_ABOVE") != std::string::npos &&
                                                 p.find("_NET_WM_WINDOW_OPACITY(CARDINAL) =") != std::string::npos;
                                        })
            .last;
    // Read once the tool window shows its changes; an action that had gone to the main window as
    // well would have had the same time to appear.
    root_props = props_of(twins[0]);

    const std::string root = twins[0];
    const gui_sdl_test::Hand hand(display, root, *watch);
    if (auto why = hand.placed()) return fail(*why);
    start = geometry(display, root);
    // The point (150, 20) is inside the 40-point bar and well left of the close button at 444.
    if (auto why = drag(hand, display, 150, 20, 100, 80, false)) return fail("by the title bar: " + *why);
    moved = geometry(display, root);
    // Pressed at x 477, within the strip from 474 to 480, and at y 160, below the bar and above
    // the bottom strip. The first drag did not change the width, so the constant still holds.
    if (auto why = drag(hand, display, static_cast<int>(WIDTH) - 3, 160, 60, 0, true))
      return fail("by the right edge: " + *why);
    resized = geometry(display, root);
    // No wake is needed here: the flag is looked at when a press arrives, and that brings a pass
    // with it. The press at (200, 200) lies outside the noted regions.
    seen.drag_on_press = true;
    // From the content, handed to the window manager.
    if (auto why = drag(hand, display, 200, 200, -80, 50, false)) return fail("from the content: " + *why);
    seen.drag_on_press = false;
    dragged = geometry(display, root);
    seen.screenshot = true;
    waker.wake();
    if (!wait_for([&] {
          std::lock_guard lock(seen.mutex);
          return seen.image.has_value();
        })) {
      return fail("no screenshot; " + watch->last());
    }
    tovrin_quit::terminate_later();
  });
  auto result = gui_sdl::run("natwin test", std::move(o), ctx, waker,
                             [&](gui_sdl::CreationContext&) -> std::expected<std::unique_ptr<gui_sdl::App>, std::string> {
                               return std::make_unique<App>(seen);
                             });
  // Must come before the assertions, which return early and would destroy a running thread. After
  // it the driver's locals can be read without a lock.
  driver.join();
  session.stop_wm();
  ASSERT_TRUE(result) << result.error().message;
  ASSERT_EQ(failure, "");

  EXPECT_NE(tool_props.find("\"natwin tool\""), std::string::npos) << tool_props;
  EXPECT_NE(tool_props.find("_NET_WM_STATE_ABOVE"), std::string::npos) << tool_props;
  // The property is a 32-bit number with 4294967295 for fully opaque; half of that is
  // 2147483647.5, cut to 2147483647.
  EXPECT_NE(tool_props.find("_NET_WM_WINDOW_OPACITY(CARDINAL) = 2147483647"), std::string::npos) << tool_props;
  EXPECT_NE(root_props.find("\"natwin twin\""), std::string::npos) << root_props;
  // The main window must show none of the tool's changes, which is what proves the actions were
  // sent to one window.
  EXPECT_EQ(root_props.find("_NET_WM_STATE_ABOVE"), std::string::npos) << root_props;
  EXPECT_EQ(root_props.find("_NET_WM_WINDOW_OPACITY(CARDINAL) ="), std::string::npos) << root_props;

  ASSERT_TRUE(start && moved && resized && dragged);
  EXPECT_NEAR(moved->x - start->x, 100, 3);
  EXPECT_NEAR(moved->y - start->y, 80, 3);
  EXPECT_NEAR(resized->width - moved->width, 60, 3);
  // Exact, unlike the others: a pull on the right edge alone must leave the height as it was.
  EXPECT_EQ(resized->height, moved->height);
  EXPECT_NEAR(dragged->x - resized->x, -80, 3);
  EXPECT_NEAR(dragged->y - resized->y, 50, 3);

  std::lock_guard lock(seen.mutex);
  ASSERT_TRUE(seen.image);
  // About 540 pixels, from 480 + 60. The picture is taken after the last drag, which moves the
  // window without resizing it, so the resized width still applies.
  EXPECT_EQ(seen.image->size[0], static_cast<std::size_t>(resized->width));
  // Saved for a person to look at; the test does not check the file or whether the write worked.
  const auto shot = tovrin_test_support::test_path("binary_dir") / "native_windows.png";
  const auto bytes = gui::png::encode(*seen.image);
  std::ofstream(shot, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace
}  // namespace native_windows_test
