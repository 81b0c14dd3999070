#pragma once
// What every window test sets up: a context as the apps make one, with a watch on its passes, and a
// borderless window in the window manager's session, and what the app saw read under its lock.

#include <gui/context.hpp>
#include <gui/geometry.hpp>
#include <gui_sdl/runner.hpp>

#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include <tovrin_ui_contract/fonts/defaults.hpp>
#include <tovrin_ui_contract/fonts/fonts.hpp>
#include <tovrin_ui_contract/wiring/install.hpp>
#include <tovrin_ui_testing/harness.hpp>

#include "hand.hpp"
#include "pass_watch.hpp"

namespace widgets_window {

// The context of a window test: a watch on its passes (first, so it sees the input as the window
// got it), the pass steps, the runtime when asked (key routing, the command board, overlays and their
// layer host) and the default fonts; and a borderless window of `size` at (100, 100). `ready` is
// false when the runtime did not install.
struct TestWindow {
  TestWindow(std::string title, std::string app_id, gui::Vec2 size, bool with_runtime = false) {
    watch = gui_sdl_test::PassWatch::install(ctx);
    tovrin_ui_testing::install_pass_steps(ctx);
    if (with_runtime) ready = tovrin_ui_contract::wiring::install::install(ctx, tovrin_ui_testing::Harness::test_spec()).has_value();
    tovrin_ui_contract::fonts::load_with(ctx, tovrin_ui_contract::fonts::defaults::deflated_default_definitions(), {});
    options.window.title = std::move(title);
    options.window.app_id = std::move(app_id);
    options.window.inner_size = size;
    options.window.position = gui::Pos2{100, 100};
    options.window.decorations = false;
  }
  gui::Context ctx;
  std::shared_ptr<gui_sdl_test::PassWatch> watch;
  gui_sdl::RunOptions options;
  bool ready = true;
};

// Runs `read` on what the app saw, under its lock.
template <class Seen, class F>
auto locked(Seen& seen, F&& read) {
  std::lock_guard lock(seen.mutex);
  return read();
}

}  // namespace widgets_window
