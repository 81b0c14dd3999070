// The window pass hooks in the SDL runner with native viewports, under Xvfb with openbox: a keyed
// tool window reopens where it was left (its placement file read back with jq), a drag handed to
// the window manager ends its hand-off with exactly one release reaching the runtime, a close of
// the main window under a modal dialog brings the dialog up instead, and without one the
// application quits.

#include <gtest/gtest.h>

#include <gui/context.hpp>
#include <gui/painter.hpp>
#include <gui/plugin.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <expected>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include <tovrin_quit/quit.hpp>
#include <tovrin_test_support/test_support.hpp>
#include <tovrin_ui_testing/harness.hpp>
#include <tovrin_window/system.hpp>

#include "gui_sdl/runner.hpp"
#include "tovrin_ui_contract/runtime/frame/records.hpp"
#include "tovrin_ui_contract/runtime/frame/services.hpp"
#include "tovrin_ui_contract/runtime/toolkit/viewports.hpp"
#include "tovrin_ui_contract/runtime/windows.hpp"
#include "tovrin_ui_contract/runtime/windows/hooks.hpp"
#include "tovrin_ui_contract/runtime/windows/native.hpp"
#include "runtime/windows/viewport.hpp"
#include "hand.hpp"
#include "wm_session.hpp"

namespace window_hooks_test {
namespace {

using namespace std::chrono_literals;
namespace windows = tovrin_ui_contract::runtime::windows;
namespace viewport = windows::viewport;
namespace frame = tovrin_ui_contract::runtime::frame;

const gui::Id TOOL_HOST = gui::Id::make("winhooks.tool");
const gui::Id DIALOG_HOST = gui::Id::make("winhooks.dialog");
constexpr float BAR = 40.0F;

struct Seen {
  std::atomic<bool> shown{false};
  std::atomic<bool> show_tool{true};
  std::atomic<bool> tool_shown{false};
  std::atomic<bool> show_dialog{false};
  std::atomic<bool> dialog_shown{false};
  std::atomic<bool> modal{false};
  std::atomic<bool> drag_on_press{false};
  std::atomic<int> releases{0};     // primary releases of the main window that reached the runtime
  std::atomic<int> synthesized{0};  // inputs the hook added releases to
  std::atomic<bool> held{false};    // the main window's record still holds the primary button
  std::atomic<bool> handed_off{false};  // a drag handed to the window manager has not ended
  std::atomic<int> cancelled_closes{0};
};

// The frame loop's calls into the windows, around the harness's own pass steps.
class WindowSteps : public gui::Plugin {
 public:
  explicit WindowSteps(Seen& seen) : seen_(seen) {}
  std::string_view debug_name() const override { return "winhooks.window_steps"; }

  void input_hook(const gui::Context& ctx, gui::RawInput& input) override {
    windows::set_input(ctx);
    const auto result = windows::input_hook(ctx, input.viewport_id, input);
    if (input.viewport_id != gui::ViewportId::ROOT) return;
    if (result.synthesized) seen_.synthesized += 1;
    for (const auto& e : input.events) {
      const auto* b = std::get_if<gui::event::PointerButton>(&e);
      if (b != nullptr && b->button == gui::PointerButton::Primary && !b->pressed) seen_.releases += 1;
    }
    windows::with_record(ctx, gui::ViewportId::ROOT, [&](windows::Record& r) noexcept {
      seen_.held = std::find(r.held_buttons.begin(), r.held_buttons.end(), gui::PointerButton::Primary) != r.held_buttons.end();
      seen_.handed_off = r.hand_off.state == windows::HandOff::State::HandedOff;
    });
  }
  void on_begin_pass(const gui::Context& ctx) override { windows::begin(ctx); }
  void on_end_pass(const gui::Context& ctx) override { windows::end(ctx, false); }

 private:
  Seen& seen_;
};

void fill(const gui::Context& c, gui::Color32 color) {
  const auto screen = c.input([](const gui::InputState& in) { return in.screen_rect; });
  gui::Painter(c, gui::LayerId::background(), screen).rect_filled(screen, {}, color);
}

class App : public gui_sdl::App {
 public:
  App(Seen& seen, std::shared_ptr<windows::PlacementStore> store) : seen_(seen), store_(std::move(store)) {}

  void logic(const gui::Context& ctx, gui_sdl::Frame&) override {
    if (!installed_) {
      tovrin_host::target::ShellInfo shell;
      shell.os = tovrin_host::target::Os::Linux;
      windows::install(ctx, windows::Installation{.app_id = "winhooks", .shell = shell,
                                                   .system = std::make_shared<tovrin_window::system::SdlWindows>(),
                                                   .store = store_});
      installed_ = true;
    }
    windows::logic(ctx);
    namespace vp = tovrin_ui_contract::runtime::toolkit::viewports;
    if (vp::current(ctx).close_requested && vp::cancel_close_pending(ctx, gui::ViewportId::ROOT)) seen_.cancelled_closes += 1;
  }

  void ui(const gui::Context& ctx, gui_sdl::Frame&) override {
    const bool modal = seen_.modal;
    if (modal != modal_named_) {
      frame::FrameInput input;
      if (modal) input.app_modal = viewport::viewport_of(DIALOG_HOST);
      (void)frame::take_input(ctx, std::move(input), 0);
      modal_named_ = modal;
    }
    const auto raw = ctx.input([](const gui::InputState& in) { return in.raw; });
    for (const auto& e : raw.events) {
      const auto* b = std::get_if<gui::event::PointerButton>(&e);
      if (b != nullptr && b->pressed && b->pos.y < BAR && seen_.drag_on_press) {
        (void)windows::native::act(ctx, gui::ViewportId::ROOT, windows::native::action::StartDrag{});
      }
    }
    fill(ctx, gui::Color32{30, 40, 60, 255});
    const auto screen = ctx.input([](const gui::InputState& in) { return in.screen_rect; });
    gui::Painter(ctx, gui::LayerId::background(), screen)
        .rect_filled(gui::Rect{{0, 0}, {screen.max.x, BAR}}, {}, gui::Color32{70, 110, 170, 255});

    if (seen_.show_tool) {
      viewport::ViewportRequest tool;
      tool.host_id = TOOL_HOST;
      tool.title = "winhooks tool";
      tool.size = gui::Vec2{220, 120};
      tool.position = gui::Pos2{600, 120};
      tool.placement_key = "tool";
      tool.spec.kind = tovrin_host::target::WindowKind::Secondary;  // drawn chrome: no frame around it
      viewport::show_viewport(ctx, tool, [&](const gui::Context& c) {
        fill(c, gui::Color32{200, 80, 40, 255});
        seen_.tool_shown = true;
        return 0;
      });
    } else {
      seen_.tool_shown = false;
    }
    if (seen_.show_dialog) {
      viewport::ViewportRequest dialog;
      dialog.host_id = DIALOG_HOST;
      dialog.title = "winhooks dialog";
      dialog.size = gui::Vec2{260, 140};
      dialog.position = gui::Pos2{300, 300};
      dialog.spec.activates = true;
      dialog.spec.chrome = tovrin_host::target::WindowChrome::System;
      viewport::show_viewport(ctx, dialog, [&](const gui::Context& c) {
        fill(c, gui::Color32{60, 160, 90, 255});
        seen_.dialog_shown = true;
        return 0;
      });
    }
    seen_.shown = true;
  }

 private:
  Seen& seen_;
  std::shared_ptr<windows::PlacementStore> store_;
  bool installed_ = false;
  bool modal_named_ = false;
};

using gui_sdl_test::wait_for;

using gui_sdl_test::window_named;

std::optional<std::pair<int, int>> position_of(const std::string& display, const std::string& id) {
  auto out = gui_sdl_test::run_tool(display, {"xwininfo", "-id", id});
  if (!out) return std::nullopt;
  std::smatch x;
  std::smatch y;
  if (!std::regex_search(*out, x, std::regex(R"(Absolute upper-left X:\s+(-?\d+))")) ||
      !std::regex_search(*out, y, std::regex(R"(Absolute upper-left Y:\s+(-?\d+))"))) {
    return std::nullopt;
  }
  return std::pair{std::stoi(x[1]), std::stoi(y[1])};
}

std::string active_window(const std::string& display) {
  auto out = gui_sdl_test::run_tool(display, {"xprop", "-root", "_NET_ACTIVE_WINDOW"}).value_or("");
  std::smatch m;
  if (!std::regex_search(out, m, std::regex(R"(window id # (0x[0-9a-f]+))"))) return "";
  return std::to_string(std::stoul(m[1], nullptr, 16));
}

TEST(WindowHooks, PlacementHandOffAndRootCloseInARealWindowManager) {
  if (!gui_sdl_test::openbox_installed()) GTEST_SKIP() << "openbox is not installed";
  gui_sdl_test::WmSession session;
  ASSERT_TRUE(session.ok()) << session.error();
  const std::string& display = session.display();

  tovrin_test_support::TempDir dir;
  const auto file = dir / "windows.json";
  auto store = std::make_shared<windows::PlacementStore>();
  store->store = tovrin_window::restore::store::Store::open(file);

  Seen seen;
  gui_sdl::RunOptions o;
  o.window.title = "winhooks main";
  o.window.app_id = "winhooks";
  o.window.inner_size = {480, 320};
  o.window.position = gui::Pos2{60, 60};
  o.window.decorations = false;
  o.native_viewports = true;
  o.pixels_per_point = 1.0F;

  std::optional<std::pair<int, int>> moved_tool, reopened_tool, main_before, main_after;
  std::string saved_px, active_after_close, dialog_id;
  int releases_after_drag = -1;
  int synthesized_after_drag = -1;
  bool held_after_drag = true;
  bool handed_off_after_drag = true;
  bool alive_after_modal_close = false;
  const gui_sdl::Waker waker;
  std::atomic<bool> quit_by_test{false};
  std::string gave_up;
  gui::Context ctx;
  const auto watch = gui_sdl_test::PassWatch::install(ctx);
  std::thread driver([&] {
    const auto give_up = [&](std::string why) {
      gave_up = std::move(why);
      quit_by_test = true;
      tovrin_quit::terminate_later();
    };
    // A pass the waker asks for in every look, for what the app does only in a pass.
    const auto woken = [&](auto&& done) {
      return wait_for([&] {
        waker.wake();
        return done();
      });
    };
    if (!wait_for([&] { return seen.shown.load() && seen.tool_shown.load(); }))
      return give_up("the windows never showed");
    const auto root = window_named(display, "winhooks main");
    auto tool = window_named(display, "winhooks tool");
    if (!root || !tool) return give_up("the main window or the tool window is missing");
    const gui_sdl_test::Hand hand(display, *root, *watch);
    if (auto why = hand.placed()) return give_up(*why);
    if (auto why = hand.placed(std::pair{*tool, std::string("winhooks tool")})) return give_up(*why);

    // The tool window moved by the user is recorded and saved within a second of the passes.
    gui_sdl_test::run_tool(display, {"xdotool", "windowmove", *tool, "650", "210"});
    const auto saved = tovrin_test_support::wait_until(
        [&] {
          waker.wake();
          moved_tool = position_of(display, *tool);
          return gui_sdl_test::run_tool("", {"jq", "-c", ".windows.tool.position_px", file.string()}).value_or("");
        },
        [&](const std::string& px) {
          return moved_tool &&
                 px == "[" + std::to_string(moved_tool->first) + "," + std::to_string(moved_tool->second) + "]\n";
        });
    saved_px = saved.last;
    seen.show_tool = false;
    waker.wake();
    wait_for([&] { return !seen.tool_shown.load(); });
    // Gone from the screen, and a pass of the app's since.
    if (!wait_for([&] { return !window_named(display, "winhooks tool"); })) return give_up("the tool window stayed");
    const auto closed = watch->now();
    waker.wake();
    if (auto why = watch->rest_after(closed, "a pass after the tool window closed")) return give_up(*why);
    seen.show_tool = true;
    waker.wake();
    wait_for([&] { return seen.tool_shown.load(); });
    wait_for([&] { return (tool = window_named(display, "winhooks tool")).has_value(); });
    if (!tool) return give_up("the tool window did not open again");
    if (auto why = hand.placed(std::pair{*tool, std::string("winhooks tool")})) return give_up(*why);
    reopened_tool = position_of(display, *tool);

    // A press on the band hands the main window to the window manager; it moves it.
    main_before = position_of(display, *root);
    seen.drag_on_press = true;
    const int releases_before = seen.releases.load();
    const int synthesized_before = seen.synthesized.load();
    if (auto why = hand.move(150, 20)) return give_up(*why);
    gui_sdl_test::run_tool(display, {"xdotool", "mousedown", "1"});
    // The press reaches the app and the drag is handed to the window manager before the pointer
    // moves.
    if (!woken([&] { return seen.handed_off.load(); }))
      return give_up("the drag was never handed off; " + watch->last());
    if (auto why = gui_sdl_test::manager_holds_pointer(display)) return give_up(*why);
    if (auto why = gui_sdl_test::drag_managed(display, *root, 80, 60, 10, false)) return give_up(*why);
    seen.drag_on_press = false;
    // Moves after the drag, which the app takes.
    for (int i = 0; i < 2; ++i) {
      if (auto why = hand.nudge(3, 3)) return give_up(*why);
    }
    // The release ends the hand-off once the app has seen it.
    woken([&] { return !seen.handed_off.load() && !seen.held.load(); });
    main_after = position_of(display, *root);
    releases_after_drag = seen.releases.load() - releases_before;
    synthesized_after_drag = seen.synthesized.load() - synthesized_before;
    held_after_drag = seen.held.load();
    handed_off_after_drag = seen.handed_off.load();

    // A modal dialog in its own window: the main window's close brings it up instead.
    seen.show_dialog = true;
    seen.modal = true;
    waker.wake();
    wait_for([&] { return seen.dialog_shown.load(); });
    std::optional<std::string> dialog;
    wait_for([&] { return (dialog = window_named(display, "winhooks dialog")).has_value(); });
    if (!dialog) return give_up("no dialog window");
    dialog_id = *dialog;
    if (auto why = hand.placed(std::pair{dialog_id, std::string("winhooks dialog")})) return give_up(*why);
    // Activating the main window while the dialog is modal hands the activation straight back to
    // the dialog, so the close meets the same windows whichever the manager takes first.
    gui_sdl_test::run_tool(display, {"xdotool", "windowactivate", *root});
    const int cancelled_before = seen.cancelled_closes.load();
    gui_sdl_test::send_close_request(display, std::stoul(*root));
    // The cancelled close raises the dialog.
    woken([&] { return seen.cancelled_closes.load() > cancelled_before; });
    woken([&] {
      active_after_close = active_window(display);
      return active_after_close == dialog_id;
    });
    // For a person to look at: the main window, the tool window and the dialog over them.
    gui_sdl_test::run_tool(display, {"import", "-window", "root",
                                     (tovrin_test_support::test_path("binary_dir") / "window_hooks.png").string()});
    alive_after_modal_close = window_named(display, "winhooks main").has_value();

    // Without the modal the close ends the application through its own loop.
    seen.modal = false;
    seen.show_dialog = false;
    waker.wake();
    if (!wait_for([&] { return !window_named(display, "winhooks dialog"); }))
      return give_up("the dialog window stayed");
    const auto dialog_gone = watch->now();
    waker.wake();
    if (auto why = watch->rest_after(dialog_gone, "a pass after the dialog closed")) return give_up(*why);
    gui_sdl_test::send_close_request(display, std::stoul(*root));
  });
  auto result = gui_sdl::run("winhooks test", std::move(o), ctx, waker,
                             [&](gui_sdl::CreationContext& creation) -> std::expected<std::unique_ptr<gui_sdl::App>, std::string> {
                               tovrin_ui_testing::install_pass_steps(creation.ctx);
                               (void)creation.ctx.add_plugin(std::make_shared<WindowSteps>(seen));
                               return std::make_unique<App>(seen, store);
                             });
  driver.join();
  session.stop_wm();
  ASSERT_TRUE(result) << result.error().message;
  EXPECT_FALSE(quit_by_test.load()) << gave_up;

  ASSERT_TRUE(moved_tool && reopened_tool);
  EXPECT_EQ(saved_px, "[" + std::to_string(moved_tool->first) + "," + std::to_string(moved_tool->second) + "]\n");
  EXPECT_EQ(*reopened_tool, *moved_tool);

  ASSERT_TRUE(main_before && main_after);
  EXPECT_NEAR(main_after->first - main_before->first, 80, 4);
  EXPECT_NEAR(main_after->second - main_before->second, 60, 4);
  // The runner hands SDL a release of its own when the window manager takes the pointer: the hook
  // sees that release in the input and adds none, so exactly one reaches the runtime.
  EXPECT_EQ(releases_after_drag, 1);
  EXPECT_EQ(synthesized_after_drag, 0);
  EXPECT_FALSE(held_after_drag);
  EXPECT_FALSE(handed_off_after_drag);

  // Both closes were cancelled: the last one ended the application through its own loop.
  EXPECT_EQ(seen.cancelled_closes.load(), 2);
  EXPECT_TRUE(alive_after_modal_close);
  EXPECT_EQ(active_after_close, dialog_id);
}

}  // namespace
}  // namespace window_hooks_test
