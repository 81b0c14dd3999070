// A body mounted in a window of its own, in the SDL runner under Xvfb with openbox: it opens as a
// second window titled from the body's label, and closing it from the window manager (Alt+F4)
// gives the body a dismissal with reason 2 in the same pass.

#include <gtest/gtest.h>

#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui/fonts.hpp>
#include <gui/painter.hpp>
#include <gui/png.hpp>
#include <gui/ui.hpp>
#include <gui_sdl/runner.hpp>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <tovrin_quit/quit.hpp>
#include <tovrin_test_support/log_capture.hpp>
#include <tovrin_test_support/test_support.hpp>
#include <tovrin_ui_contract/contract/body/mount.hpp>
#include <tovrin_ui_contract/runtime/env/env.hpp>
#include <tovrin_ui_contract/runtime/windows.hpp>
#include <tovrin_ui_testing/harness.hpp>

#include "wm_session.hpp"

namespace viewport_host_window_test {
namespace {

using namespace std::chrono_literals;
namespace mount = tovrin_ui_contract::contract::body::mount;

const std::string MAIN_TITLE = "tovrin mount main";
const std::string BODY_TITLE = "Export settings";
const gui::Id BODY = gui::Id::make("viewport_host_window.body");

struct Seen {
  std::atomic<bool> shown{false};
  std::atomic<bool> body_ran{false};
  std::atomic<bool> body_focused{false};  // as the body's last pass saw its window
  std::atomic<int> dismissal{-1};
  std::atomic<bool> want_screenshot{false};
  std::mutex mutex;
  std::optional<gui::ColorImage> screenshot;
};

class App final : public gui_sdl::App {
 public:
  explicit App(Seen& seen) : seen_(seen) {}

  void ui(const gui::Context& ctx, gui_sdl::Frame& frame) override {
    if (first_) {
      tovrin_host::target::ShellInfo shell;
      shell.os = tovrin_host::target::Os::Linux;
      tovrin_ui_contract::runtime::windows::install(ctx, {.app_id = "tovrin-mount", .shell = shell});
      first_ = false;
    }
    tovrin_ui_contract::runtime::windows::set_input(ctx);
    gui::CentralPanel().show(ctx, [&](gui::Ui& ui) {
      ui.heading(open_ ? "The body is open" : "The body is closed");
      tovrin_ui_contract::contract::overlay::props::Overlay o;
      o.preferred_size = gui::Vec2{260, 160};
      o.max_size.kind = tovrin_ui_contract::contract::overlay::place_request::SizeMode::Preferred{};
      const mount::Mount m = mount::Mount::window(o);
      const tovrin_ui_contract::runtime::env::Env env = tovrin_ui_contract::runtime::env::Env::of(ui);
      mount::HostRequest r;
      r.ui = &ui;
      r.env = &env;
      r.id = BODY;
      r.mount = &m;
      r.label = tovrin_ui_contract::contract::props::Label::text(BODY_TITLE);
      r.shown = open_;
      mount::Hosted hosted = mount::host(r);
      std::visit(
          [&](auto& h) {
            h.run(BODY, ui, env, [&](gui::Ui& body, const std::optional<mount::ShowAt>&, const tovrin_ui_contract::runtime::env::Env*) {
              const gui::Rect all = body.max_rect();
              body.painter().rect_filled(all, {}, gui::Color32{40, 120, 90, 255});
              body.label("A body in its own window");
              seen_.body_focused = body.ctx().input([](const gui::InputState& in) {
                const gui::ViewportInfo* v = in.raw.viewport();
                return v != nullptr && v->focused.value_or(false);
              });
              seen_.body_ran = true;
            });
          },
          hosted.host);
      const auto reason = std::visit([](const auto& h) { return h.dismissed(); }, hosted.host);
      if (reason) {
        seen_.dismissal = static_cast<int>(*reason);
        open_ = false;
      }
    });
    if (auto shot = frame.take_screenshot()) {
      std::lock_guard lock(seen_.mutex);
      seen_.screenshot = std::move(*shot);
    }
    if (seen_.want_screenshot.exchange(false)) frame.request_screenshot();
    ctx.request_repaint_after(50ms);
    seen_.shown = true;
  }

 private:
  Seen& seen_;
  bool first_ = true;
  bool open_ = true;
};

TEST(ViewportHostWindow, ABodyOpensAsASecondWindowAndAltF4DismissesIt) {
  if (!gui_sdl_test::openbox_installed()) GTEST_SKIP() << "openbox is not installed";
  gui_sdl_test::WmSession session;
  ASSERT_TRUE(session.ok()) << session.error();
  const std::string& display = session.display();

  // The closes the runner was asked for, for a failure's message.
  tovrin_test_support::LogCapture logs(tovrin_log::Level::Debug);
  Seen seen;
  std::string failure;
  std::string body_window;
  std::optional<std::string> root_shot;
  std::thread driver([&] {
    auto find = [&](const std::string& title) {
      std::string id;
      gui_sdl_test::wait_for([&] {
        auto out = gui_sdl_test::run_tool(display, {"xdotool", "search", "--name", "^" + title + "$"});
        if (!out || out->empty()) return false;
        id = out->substr(0, out->find('\n'));
        return true;
      }, 10s);
      return id;
    };
    if (!gui_sdl_test::wait_for([&] { return seen.shown.load(); })) failure = "the window never showed";
    body_window = find(BODY_TITLE);
    if (failure.empty() && body_window.empty()) failure = "no second window titled from the label";
    if (failure.empty()) {
      const auto shot = tovrin_test_support::test_path("binary_dir") / "viewport_host_window.png";
      (void)gui_sdl_test::run_tool(display, {"import", "-window", "root", shot.string()});
      root_shot = shot.string();
      // The window manager closes the window that has the keyboard's focus: the key goes once the
      // manager names it active and the window has taken the focus, so that no focus change the
      // window had still to read can come between. The key goes to the manager as a person's
      // would: aimed at a window without the focus, xdotool would hand it to that window alone.
      gui_sdl_test::run_tool(display, {"xdotool", "windowactivate", "--sync", body_window});
      const auto focus = tovrin_test_support::wait_until(
          [&] {
            const std::string f = gui_sdl_test::run_tool(display, {"xdotool", "getwindowfocus"}).value_or("");
            return seen.body_focused.load() ? f : "";
          },
          [&](const std::string& f) { return f == body_window + "\n"; });
      if (!focus) {
        failure = "the focus is on " + focus.last + ", not on the second window " + body_window +
                  (seen.body_focused ? "" : ", which has not taken it");
      } else {
        // On a loaded machine openbox at times acts on no press of the key: the window stays active
        // and focused and no close reaches the runner. A person would press again, once the window
        // showed no sign of closing.
        const auto close_asked = [&] {
          for (const auto& line : logs.lines("gui_sdl::runner")) {
            if (line.message.starts_with("the window system asks to close")) return true;
          }
          return false;
        };
        int presses = 0;
        while (presses < 4 && seen.dismissal.load() < 0 && !close_asked()) {
          if (!gui_sdl_test::run_tool(display, {"xdotool", "key", "alt+F4"}))
            failure = "xdotool could not press Alt+F4";
          ++presses;
          gui_sdl_test::wait_for([&] { return seen.dismissal.load() >= 0 || close_asked(); }, 5s);
        }
        if (presses > 1)
          std::fprintf(stderr, "Alt+F4 was pressed %d times before a close reached the window\n", presses);
        if (failure.empty() && !gui_sdl_test::wait_for([&] { return seen.dismissal.load() >= 0; })) {
          failure =
              "no dismissal after " + std::to_string(presses) + " presses of Alt+F4; the window manager names active " +
              gui_sdl_test::run_tool(display, {"xprop", "-root", "_NET_ACTIVE_WINDOW"}).value_or("nothing") +
              "the focus is on " + gui_sdl_test::run_tool(display, {"xdotool", "getwindowfocus"}).value_or("nothing") +
              "the second window " + body_window + " is " + (find(BODY_TITLE).empty() ? "gone" : "still there") +
              "; the runner's log:";
          for (const auto& line : logs.lines("gui_sdl::runner")) failure += "\n  " + line.message;
        }
      }
    }
    tovrin_quit::terminate_later();
  });

  gui::Context ctx;
  gui::set_fonts(ctx, gui::default_font_definitions());
  tovrin_ui_testing::install_pass_steps(ctx);
  gui_sdl::RunOptions options;
  options.window.title = MAIN_TITLE;
  options.window.app_id = "tovrin-mount";
  options.window.inner_size = {480.0F, 320.0F};
  options.window.position = gui::Pos2{60, 60};
  options.native_viewports = true;
  auto result = gui_sdl::run(MAIN_TITLE, std::move(options), ctx, gui_sdl::Waker{},
                             [&seen](gui_sdl::CreationContext&) -> std::expected<std::unique_ptr<gui_sdl::App>, std::string> {
                               return std::make_unique<App>(seen);
                             });
  driver.join();
  session.stop_wm();
  ASSERT_TRUE(result) << result.error().message;
  ASSERT_TRUE(failure.empty()) << failure;
  EXPECT_TRUE(seen.body_ran);
  EXPECT_EQ(seen.dismissal.load(), 2) << "closed by the runtime for the window manager";
}

}  // namespace
}  // namespace viewport_host_window_test
