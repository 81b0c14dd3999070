// The first fit in real windows under a virtual X server with openbox: the runtime installed as
// the launcher installs it and `fit_once` called first in every frame. A window opened wider than
// the screen, or taller than the screen less the desktop's panel room, ends maximised as the window
// manager records it (_NET_WM_STATE, read through Xlib); one that fits is left as it opened.

#include <gtest/gtest.h>

#include <gui/context.hpp>
#include <gui/painter.hpp>

#include <atomic>
#include <chrono>
#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <tovrin_host/host.hpp>
#include <tovrin_test_support/test_support.hpp>
#include <tovrin_ui_contract/runtime/frame/io.hpp>
#include <tovrin_ui_contract/runtime/toolkit/memory.hpp>
#include <tovrin_ui_contract/wiring/install.hpp>
#include <tovrin_ui_shell/shell/embed.hpp>
#include <tovrin_window/system.hpp>

#include "gui_sdl/runner.hpp"
#include "gui_sdl/waker.hpp"
#include "../../../gui-sdl/tests/wm_session.hpp"

// Last: Xlib's macros would reach every header after it.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace first_fit_window_test {
namespace {

using namespace std::chrono_literals;
namespace rt = tovrin_ui_contract::runtime;
namespace embed = tovrin_ui_shell::shell::embed;

constexpr int SCREEN_WIDTH = 1024;
constexpr int SCREEN_HEIGHT = 768;

struct Seen {
  std::atomic<std::uint64_t> frames{0};
  std::atomic<bool> fitted{false};  // the first fit's check was made
  std::atomic<bool> close{false};
};

class App final : public gui_sdl::App {
 public:
  App(Seen& seen, bool fit) : seen_(seen), fit_(fit) {}

  void logic(const gui::Context& ctx, gui_sdl::Frame&) override {
    (void)rt::frame::take_output(ctx);
    rt::frame::set_input(ctx, rt::frame::FrameInput{});
  }
  void ui(const gui::Context& ctx, gui_sdl::Frame&) override {
    if (fit_) embed::fit_once(ctx);
    seen_.fitted = !fit_ || rt::toolkit::memory::Service<embed::Fitted>::run(ctx, [](embed::Fitted& f) noexcept { return f.fitted; });
    const auto screen = ctx.input([](const gui::InputState& in) { return in.screen_rect; });
    gui::Painter(ctx, gui::LayerId::background(), screen).rect_filled(screen, {}, gui::Color32{40, 90, 160, 255});
    ++seen_.frames;
    if (seen_.close.load()) ctx.send_viewport_cmd_to(gui::ViewportId::ROOT, gui::viewport_command::Close{});
    ctx.request_repaint_after(50ms);
  }

 private:
  Seen& seen_;
  bool fit_;
};

// The window manager's state atoms of the window, by name.
std::vector<std::string> wm_state(const std::string& display, unsigned long window) {
  std::vector<std::string> out;
  Display* d = XOpenDisplay(display.c_str());
  if (d == nullptr) return out;
  const Atom state = XInternAtom(d, "_NET_WM_STATE", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d, window, state, 0, 64, False, XA_ATOM, &type, &format, &count, &after, &data) == Success &&
      data != nullptr) {
    const auto* atoms = reinterpret_cast<const Atom*>(data);
    for (unsigned long i = 0; i < count; ++i) {
      if (char* name = XGetAtomName(d, atoms[i]); name != nullptr) {
        out.emplace_back(name);
        XFree(name);
      }
    }
    XFree(data);
  }
  XCloseDisplay(d);
  return out;
}

// Whether the window manager has taken the window on: it sets WM_STATE once it manages it, after
// it placed it and made any zoom of its own.
bool managed(const std::string& display, unsigned long window) {
  const auto state = gui_sdl_test::run_tool(display, {"xprop", "-id", std::to_string(window), "WM_STATE"});
  return state && state->find("Normal") != std::string::npos;
}

bool maximised(const std::vector<std::string>& state) {
  const auto has = [&](const char* atom) { return std::find(state.begin(), state.end(), atom) != state.end(); };
  return has("_NET_WM_STATE_MAXIMIZED_HORZ") && has("_NET_WM_STATE_MAXIMIZED_VERT");
}

struct Opened {
  bool fitted = false;
  bool maximised = false;
  std::string state;  // the atoms and the window's commands, for a failure's message
};

const char* const APP_ID = "tovrin.ui.shell.first-fit";

// Opens a window of `size` on the session's screen and reads its state once the first fit was made
// and the window manager has carried out what it was asked.
Opened open_window(const gui_sdl_test::WmSession& session, const std::string& title, gui::Vec2 size, bool fit,
                   const std::string& shot) {
  Seen seen;
  gui_sdl::Waker waker;
  Opened run;
  std::mutex commands_mutex;
  std::vector<std::string> commands;  // what the runner asked of the window manager
  // The runner sets the window class in the environment unless it is already set; set it here, as
  // the launcher's main does, before the driver's tools read the environment from another thread.
  gui_sdl::set_window_class(APP_ID);
  std::thread driver([&] {
    std::string id;
    const bool shown = gui_sdl_test::wait_for([&] {
      id = gui_sdl_test::window_named(session.display(), title).value_or("");
      return !id.empty() && seen.fitted.load();
    }, 20s);
    if (shown) {
      run.fitted = true;
      const unsigned long window = std::stoul(id);
      // The pass that made the check has ended, so a zoom it asked for is among the runner's
      // commands, and the manager has taken the window on; the zoom asked for shows in its state.
      const std::uint64_t checked = seen.frames.load();
      gui_sdl_test::wait_for([&] { return seen.frames.load() > checked; });
      gui_sdl_test::wait_for([&] { return managed(session.display(), window); });
      const bool asked = [&] {
        std::lock_guard lock(commands_mutex);
        for (const auto& c : commands) run.state += "(" + c + ") ";
        return std::find(commands.begin(), commands.end(), "maximize") != commands.end();
      }();
      if (asked) gui_sdl_test::wait_for([&] { return maximised(wm_state(session.display(), window)); });
      const auto state = wm_state(session.display(), window);
      run.maximised = maximised(state);
      for (const auto& atom : state) run.state += atom + " ";
      if (!shot.empty()) (void)gui_sdl_test::run_tool(session.display(), {"import", "-window", "root", shot});
    }
    seen.close = true;
    waker.wake();
  });
  gui_sdl::RunOptions options;
  options.window.title = title;
  options.window.app_id = APP_ID;
  options.window.inner_size = size;
  options.window.position = gui::Pos2{0, 0};
  options.pixels_per_point = 1.0F;
  options.on_window_command = [&](const std::string& c) {
    std::lock_guard lock(commands_mutex);
    commands.push_back(c);
  };
  gui::Context ctx;
  const auto ran = gui_sdl::run(
      title, std::move(options), ctx, waker,
      [&](gui_sdl::CreationContext& creation) -> std::expected<std::unique_ptr<gui_sdl::App>, std::string> {
        // As the launcher installs the runtime: its own system's windows, a Linux shell.
        tovrin_ui_contract::wiring::install::InstallSpec spec;
        spec.app_id = APP_ID;
        tovrin_host::target::ShellInfo shell;
        shell.os = tovrin_host::target::Os::Linux;
        spec.shell = shell;
        spec.system = std::make_shared<tovrin_window::system::SdlWindows>();
        if (auto installed = tovrin_ui_contract::wiring::install::install(creation.ctx, std::move(spec)); !installed) {
          return std::unexpected(installed.error().to_string());
        }
        return std::make_unique<App>(seen, fit);
      });
  driver.join();
  EXPECT_TRUE(ran) << ran.error().message;
  return run;
}

// One window of `size` on a screen of its own.
void expect_first_fit(const std::string& name, gui::Vec2 size, bool fit, bool zoomed, const std::string& shot = "") {
  if (!gui_sdl_test::openbox_installed()) GTEST_SKIP() << "openbox is not installed";
  gui_sdl_test::WmSession session(SCREEN_WIDTH, SCREEN_HEIGHT);
  ASSERT_TRUE(session.ok()) << session.error();
  const Opened r = open_window(session, "first fit: " + name, size, fit, shot);
  session.stop_wm();
  EXPECT_TRUE(r.fitted) << "the window never showed or the check was never made";
  EXPECT_EQ(r.maximised, zoomed) << r.state;
}

TEST(FirstFitWindow, AWindowWiderThanTheScreenEndsMaximised) {
  expect_first_fit("wider", {1300.0F, 500.0F}, true, true, "/tmp/first_fit_wide.png");
}

// The window manager alone does not maximise it: the zoom above is the first fit's.
TEST(FirstFitWindow, WithoutTheFirstFitTheWiderWindowStaysUnmaximised) {
  expect_first_fit("wider, no fit", {1300.0F, 500.0F}, false, false);
}

TEST(FirstFitWindow, AWindowTallerThanTheScreenLessThePanelsRoomEndsMaximised) {
  expect_first_fit("taller", {700.0F, 740.0F}, true, true);
}

TEST(FirstFitWindow, AWindowThatFitsIsLeftAlone) { expect_first_fit("fits", {600.0F, 400.0F}, true, false); }

}  // namespace
}  // namespace first_fit_window_test
