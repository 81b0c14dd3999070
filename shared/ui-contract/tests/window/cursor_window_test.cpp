// A painted cursor in a real window: the SDL runner under Xvfb shows a circle cursor with a badge,
// which the ghost hands to the system as a cursor image; the X server's copy (read back through
// XFixes) matches the bitmap the rasteriser made, size and hot spot included.

#include <gtest/gtest.h>

#include <gui/context.hpp>
#include <gui/painter.hpp>
#include <gui_sdl/runner.hpp>

#include <atomic>
#include <chrono>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <tovrin_quit/quit.hpp>
#include <tovrin_test_support/test_support.hpp>
#include "contract/ghost.hpp"
#include "primitives/pointer_art.hpp"
#include <tovrin_ui_contract/runtime/cursor.hpp>
#include <tovrin_ui_contract/runtime/frame/services.hpp>
#include <tovrin_ui_contract/runtime/env/env.hpp>
#include <tovrin_ui_contract/runtime/pass_state.hpp>
#include <tovrin_ui_contract/runtime/windows.hpp>
#include <tovrin_ui_testing/harness.hpp>

#include "xvfb.hpp"

namespace cursor_window_test {

namespace {

using namespace std::chrono_literals;
namespace rt = tovrin_ui_contract::runtime;
namespace pa = tovrin_ui_contract::primitives::pointer_art;
using tovrin_behavior::cursor::CursorBadge;
using tovrin_behavior::cursor::PaintedCursor;

const std::string TITLE = "tovrin cursor scene";

// One description serves both the cursor pushed to the runtime and the art rasterised for
// comparison, so the two cannot drift apart.
const PaintedCursor CIRCLE{PaintedCursor::Circle{12.0F, true, CursorBadge{CursorBadge::Kind::Add}}};

// Shared by the window's passes and the driver thread. The bitmap is guarded by the mutex; the
// flag is atomic and can be polled without it.
struct Seen {
  std::atomic<bool> shown{false};
  std::mutex mutex;
  std::optional<rt::cursor::CursorBitmap> expected;
};

class CursorApp final : public gui_sdl::App {
 public:
  explicit CursorApp(Seen& seen) : seen_(seen) {}

  void ui(const gui::Context& ctx, gui_sdl::Frame&) override {
    // Set again on each pass and before the cursor is pushed, so whatever reads the shell later in
    // the pass finds Linux.
    rt::pass_state::with<rt::windows::Shared>(ctx, [](rt::windows::Shared& sh) noexcept {
      tovrin_host::target::ShellInfo shell;
      shell.os = tovrin_host::target::Os::Linux;
      sh.shell = shell;
    });
    const auto screen = ctx.input([](const gui::InputState& in) { return in.screen_rect; });
    gui::Painter(ctx, gui::LayerId::background(), screen).rect_filled(screen, {}, gui::Color32{40, 44, 52, 255});
    // Pushed anew in each pass, with the same value, while the window runs.
    rt::cursor::push(ctx, rt::cursor::Cursor{CIRCLE}, 5);
    // The ghost paints among the frame layers, after the end of the pass chose the cursor.
    rt::frame::set_frame_layers(ctx, &tovrin_ui_contract::contract::ghost::paint);
    const auto env = rt::env::Env::of_root(ctx);
    // A pass without an environment or tokens leaves the expected bitmap as it was. It may
    // therefore still be empty after the window has shown.
    if (env && env.inherited().tokens) {
      const auto art = pa::pointer_art(*env.inherited().tokens, false, CIRCLE, false, false);
      std::lock_guard lock(seen_.mutex);
      // Rasterised at the context's own scale, so its size is in the same device pixels as the
      // image the X server holds.
      seen_.expected = art.rasterise(513, ctx.pixels_per_point());
    }
    ctx.request_repaint_after(50ms);
    // Raised whether or not a bitmap was made, so the driver waits for the bitmap separately.
    seen_.shown = true;
  }

 private:
  Seen& seen_;
};

using gui_sdl_test::wait_for;

TEST(CursorWindow, APaintedCircleCursorReachesTheXServerAsItsRasterisedImage) {
  auto xvfb = gui_sdl_test::Xvfb::start();
  ASSERT_TRUE(xvfb) << "Xvfb did not start";
  const tovrin_test_support::ScopedEnv display("DISPLAY", xvfb->display());
  const tovrin_test_support::ScopedEnv wayland("WAYLAND_DISPLAY", std::nullopt);

  Seen seen;
  std::optional<gui_sdl_test::CursorSeen> shown;
  std::optional<rt::cursor::CursorBitmap> expected;
  std::thread driver([&] {
    if (wait_for([&] { return seen.shown.load(); })) {
      std::string wid;
      // An empty string stands for a window that has not been found yet, which keeps the wait
      // going.
      wait_for([&] {
        wid = gui_sdl_test::window_named(xvfb->display(), TITLE).value_or("");
        return !wid.empty();
      });
      // X shows a window's cursor only while the pointer is over it. In this 300 by 300 window,
      // 150, 150 is the middle.
      gui_sdl_test::run_tool(xvfb->display(), {"xdotool", "mousemove", "--window", wid, "150", "150"});
      wait_for([&] {
        {
          // The lock covers just the copy; reading the cursor back from the server happens outside
          // it and does not hold up a pass.
          std::lock_guard lock(seen.mutex);
          expected = seen.expected;
        }
        shown = gui_sdl_test::cursor_seen(xvfb->display());
        // An equal width is taken as the sign that the painted image has replaced the ordinary
        // pointer. Height, hot spot and pixels are left to the assertions, so a mismatch there is
        // reported instead of timing out.
        return expected && shown && shown->width == expected->size[0];
      }, 5s);
    }
    tovrin_quit::terminate_later();
  });

  gui::Context ctx;
  tovrin_ui_testing::install_pass_steps(ctx);
  gui_sdl::RunOptions options;
  options.window.title = TITLE;
  options.window.app_id = "tovrin-cursor-scene";
  options.window.inner_size = {300, 300};
  auto result = gui_sdl::run(TITLE, std::move(options), ctx, gui_sdl::Waker{},
                             [&seen](gui_sdl::CreationContext&) -> std::expected<std::unique_ptr<gui_sdl::App>, std::string> {
                               return std::make_unique<CursorApp>(seen);
                             });
  // After the join the driver's two results belong to this thread alone, and a failing ASSERT can
  // return without leaving a joinable thread behind.
  driver.join();
  ASSERT_TRUE(result) << result.error().message;
  ASSERT_TRUE(expected) << "the art was not rasterised";
  ASSERT_TRUE(shown) << "no cursor read back";
  // Both sizes are fatal checks because the loop below uses one index for both images; with
  // different widths the rows would no longer line up.
  ASSERT_EQ(shown->width, expected->size[0]);
  ASSERT_EQ(shown->height, expected->size[1]);
  EXPECT_EQ(shown->xhot, expected->hot_spot[0]);
  EXPECT_EQ(shown->yhot, expected->hot_spot[1]);
  // Opaque pixels carry their colour exactly; translucent ones keep their alpha.
  std::size_t opaque = 0;
  for (std::size_t i = 0; i < shown->pixels.size(); ++i) {
    const gui::Color32 want = expected->pixels->pixels[i];
    // XFixes hands each pixel over in an unsigned long, which may be 64 bits wide. The mask keeps
    // the 32 bits of alpha, red, green and blue.
    const unsigned long got = shown->pixels[i] & 0xFFFFFFFFUL;
    ASSERT_EQ(got >> 24U, want.a) << i;
    // At full alpha, premultiplying changes no colour, so the comparison can be exact. Below that,
    // only the alpha is compared.
    if (want.a == 255) {
      ++opaque;
      // Packs the channels in the server's order: red 40, green 90 and blue 60 would give
      // 0x285A3C.
      const unsigned long rgb = (static_cast<unsigned long>(want.r) << 16U) | (static_cast<unsigned long>(want.g) << 8U) | want.b;
      ASSERT_EQ(got & 0xFFFFFFUL, rgb) << i;
    }
  }
  // Without this, an image with no opaque pixel would pass with no colour compared at all.
  EXPECT_GT(opaque, 0U);
}

}  // namespace

}  // namespace cursor_window_test
