// A copy in a real window: the runtime is installed into the SDL runner's context under Xvfb, a
// frame copies a text through the runtime's clipboard, and xclip, as any other desktop program,
// reads it back from the X clipboard.

#include <gtest/gtest.h>

#include <gui/context.hpp>
#include <gui/painter.hpp>
#include <gui_sdl/runner.hpp>

#include <atomic>
#include <chrono>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include <tovrin_quit/quit.hpp>
#include <tovrin_test_support/test_support.hpp>
#include <tovrin_ui_contract/wiring/install.hpp>
#include "runtime/toolkit/clipboard.hpp"
#include <tovrin_ui_testing/harness.hpp>

#include "xvfb.hpp"

namespace clipboard_window_test {

namespace {

using namespace std::chrono_literals;
namespace rt = tovrin_ui_contract::runtime;

const std::string TITLE = "tovrin clipboard scene";
// The characters here take two and three bytes each in UTF-8, so the exact comparison at the end
// also fails if a step on the way re-encodes or cuts the text.
const std::string COPIED = "Grüße aus dem Fenster — 複製";

class CopyApp final : public gui_sdl::App {
 public:
  explicit CopyApp(std::atomic<bool>& copied) : copied_(copied) {}

  void ui(const gui::Context& ctx, gui_sdl::Frame&) override {
    const auto screen = ctx.input([](const gui::InputState& in) { return in.screen_rect; });
    gui::Painter(ctx, gui::LayerId::background(), screen).rect_filled(screen, {}, gui::Color32{40, 44, 52, 255});
    // exchange returns the old value, so the copy happens on the first pass alone. The flag goes
    // up before copy_text runs, so the driver may look at the clipboard too early and has to
    // retry.
    if (!copied_.exchange(true)) rt::toolkit::clipboard::copy_text(ctx, COPIED);
    ctx.request_repaint_after(50ms);
  }

 private:
  std::atomic<bool>& copied_;
};

using gui_sdl_test::wait_for;

TEST(ClipboardWindow, ACopiedTextReachesTheDesktopClipboard) {
  auto xvfb = gui_sdl_test::Xvfb::start();
  ASSERT_TRUE(xvfb) << "Xvfb did not start";
  // Both variables have to be in place before the runner opens its window, because SDL picks its
  // display from the environment.
  const tovrin_test_support::ScopedEnv display("DISPLAY", xvfb->display());
  const tovrin_test_support::ScopedEnv wayland("WAYLAND_DISPLAY", std::nullopt);

  std::atomic<bool> copied{false};
  // Written by the driver thread alone and looked at after the join, so it needs no lock.
  std::optional<std::string> read;
  std::thread driver([&] {
    if (wait_for([&] { return copied.load(); })) {
      // An X selection is served by the program that owns it, so the window has to stay open while
      // xclip asks. A missing or different text counts as not there yet, for up to ten seconds.
      wait_for([&] {
        read = gui_sdl_test::run_tool(xvfb->display(), {"xclip", "-o", "-selection", "clipboard"});
        return read && *read == COPIED;
      }, 10s);
    }
    // Asked for on both paths, even if no copy was seen; otherwise run would keep the window open
    // and the join below would not be reached.
    tovrin_quit::terminate_later();
  });

  gui::Context ctx;
  tovrin_ui_testing::install_pass_steps(ctx);
  gui_sdl::RunOptions options;
  options.window.title = TITLE;
  options.window.app_id = "tovrin-clipboard-scene";
  options.window.inner_size = {200, 120};
  std::optional<std::string> install_error;
  auto result = gui_sdl::run(
      TITLE, std::move(options), ctx, gui_sdl::Waker{},
      [&](gui_sdl::CreationContext& creation) -> std::expected<std::unique_ptr<gui_sdl::App>, std::string> {
        if (auto installed = tovrin_ui_contract::wiring::install::install(creation.ctx, tovrin_ui_testing::Harness::test_spec()); !installed) {
          // The error is only kept here and checked after the run, so a failed install still gives
          // a window that the driver can end.
          install_error = installed.error().to_string();
        }
        return std::make_unique<CopyApp>(copied);
      });
  // The join comes before the first ASSERT after the run, since a failed ASSERT returns from the
  // test and destroying a joinable std::thread ends the whole process.
  driver.join();
  ASSERT_TRUE(result) << result.error().message;
  EXPECT_EQ(install_error, std::nullopt);
  ASSERT_TRUE(read.has_value()) << "xclip read nothing";
  EXPECT_EQ(*read, COPIED);
}

}  // namespace

}  // namespace clipboard_window_test
