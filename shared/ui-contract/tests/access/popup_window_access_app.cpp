// A popup body mounted as a window, in the SDL runner on a real display: the owner shows it open
// through the overlay ui and it opens as a second window titled from its label, holding the
// settings tree. Every window's tree goes to the accessibility bus through the bridge plug-in.
// The assistive client given on the command line (a program and its arguments) is started once the
// bridge is up; it asks the owner to close the popup with SIGUSR1, and the run ends when the client
// ends, with the client's verdict.

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui/ui.hpp>
#include <gui_atspi/bridge.hpp>
#include <gui_atspi/plugin.hpp>
#include <gui_sdl/runner.hpp>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <expected>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <tovrin_host/host.hpp>
#include <tovrin_quit/quit.hpp>
#include <tovrin_test_support/wait.hpp>
#include <tovrin_ui_contract/contract/overlay/ui.hpp>
#include <tovrin_ui_contract/runtime/toolkit/access.hpp>
#include <tovrin_ui_contract/runtime/windows.hpp>
#include <tovrin_ui_testing/harness.hpp>

#include "popup_settings.hpp"

#include "tovrin_ui_contract/fonts/defaults.hpp"
#include "tovrin_ui_contract/fonts/fonts.hpp"

extern char** environ;

namespace popup_window_access_app {
namespace {

using namespace std::chrono_literals;
namespace contract = tovrin_ui_contract::contract;
namespace ui = contract::overlay::ui;

const gui::Id OWNER = gui::Id::make("popup window access.owner");
const gui::Id POPUP = gui::Id::make("popup window access.popup");

volatile std::sig_atomic_t close_asked = 0;
void ask_close(int) { close_asked = 1; }

// The client's end as the frame loop sees it: waited for without blocking, once per pass.
class Client {
 public:
  explicit Client(pid_t pid) : pid_(pid), deadline_(std::chrono::steady_clock::now() + 90s) {}
  // True once the client has ended (or was ended for running past its limit).
  bool ended() {
    if (done_) return true;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      done_ = true;
      ok_ = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    } else if (std::chrono::steady_clock::now() > deadline_) {
      std::fprintf(stderr, "the client did not finish\n");
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
      done_ = true;
    }
    return done_;
  }
  bool ok() const { return ok_; }

 private:
  pid_t pid_;
  std::chrono::steady_clock::time_point deadline_;
  bool done_ = false;
  bool ok_ = false;
};

class App final : public gui_sdl::App {
 public:
  explicit App(Client& client) : client_(client) {}

  void logic(const gui::Context&, gui_sdl::Frame&) override {
    if (client_.ended()) tovrin_quit::terminate_later();
  }

  void ui(const gui::Context& ctx, gui_sdl::Frame&) override {
    if (first_) {
      tovrin_host::target::ShellInfo shell;
      shell.os = tovrin_host::target::Os::Linux;
      tovrin_ui_contract::runtime::windows::install(ctx, {.app_id = "tovrin-popup-access", .shell = shell});
      first_ = false;
    }
    tovrin_ui_contract::runtime::windows::set_input(ctx);
    gui::CentralPanel().show(ctx, [&](gui::Ui& page) {
      page.heading("The popup's owner");
      ui::OverlayUi o{.context = ctx};
      o.owner = OWNER;
      o.popups[POPUP] = close_asked == 0;
      contract::overlay::props::Overlay overlay;
      overlay.preferred_size = gui::Vec2{280, 200};
      overlay.max_size.kind = contract::overlay::place_request::SizeMode::Preferred{};
      ui::PopupBody body;
      body.props.with_mount(contract::body::mount::Mount::window(overlay)).with_pad(2);
      (void)o.show_container_with(page, POPUP, std::move(body).label(contract::props::Label::text("Display options")),
                                  [&](gui::Ui& b, contract::BodyCx&) { popup_settings::tree(b); });
    });
    // Frames keep coming while the client reads, so its end is seen and the trees stay fresh.
    ctx.request_repaint_after(50ms);
  }

 private:
  Client& client_;
  bool first_ = true;
};

}  // namespace
}  // namespace popup_window_access_app

int popup_window_access_app_main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: tovrin_ui_contract_popup_window_access_app CLIENT [ARGUMENT...]\n");
    return 2;
  }
  gui::Context ctx;
  tovrin_ui_contract::fonts::load_with(ctx, tovrin_ui_contract::fonts::defaults::deflated_default_definitions(), {});
  tovrin_ui_testing::install_pass_steps(ctx);
  tovrin_ui_contract::runtime::toolkit::access::set_enabled(ctx, true);
  gui_sdl::Waker waker;
  auto bridge = gui_atspi::Bridge::start({.application_name = "Palevo Popup Window",
                                          .on_request = [waker] { waker.wake(); },
                                          .wake = [waker] { waker.wake(); }});
  if (!bridge) {
    std::fprintf(stderr, "%s\n", bridge.error().message.c_str());
    return 2;
  }
  // After the pass steps, so the bus gets the tree they finished.
  ctx.add_plugin(std::make_shared<gui_atspi::BridgePlugin>(std::move(*bridge)));

  std::signal(SIGUSR1, popup_window_access_app::ask_close);
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[1], nullptr, nullptr, argv + 1, environ) != 0) {
    std::fprintf(stderr, "cannot start the client\n");
    return 2;
  }
  popup_window_access_app::Client client(pid);

  gui_sdl::RunOptions options;
  options.window.title = "Palevo Popup Window";
  options.window.app_id = "tovrin-popup-access";
  options.window.inner_size = {480.0F, 320.0F};
  options.window.position = gui::Pos2{40, 40};
  options.pixels_per_point = 1.0F;
  options.native_viewports = true;
  auto result = gui_sdl::run("tovrin-popup-access", std::move(options), ctx, waker,
                             [&](gui_sdl::CreationContext&) -> std::expected<std::unique_ptr<gui_sdl::App>, std::string> {
                               return std::make_unique<popup_window_access_app::App>(client);
                             });
  // A window that could not open still lets the client end before the verdict, which `ended`
  // bounds by the client's own limit.
  tovrin_test_support::wait_until([&] { return client.ended(); }, [](bool ended) { return ended; },
                                  std::chrono::seconds(120));
  if (!result) {
    std::fprintf(stderr, "no window: %s\n", result.error().message.c_str());
    return 1;
  }
  return client.ok() ? 0 : 1;
}
