#pragma once
// A window run with a driver: the window runs on the test's thread, as the SDL runner needs, while
// a thread of the test's own acts on it with X tools and watches what the app records.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include <gui/context.hpp>
#include <gui_sdl/runner.hpp>
#include <tovrin_quit/quit.hpp>

namespace gui_sdl_test {

// Opens the window `options` describe with the app `make` gives, and runs `drive` on a thread of
// its own meanwhile. `drive` returns why it failed, or nothing; either way the window closes then.
// Returns the run's error, else the driver's, else nothing.
inline std::optional<std::string> run_driven(const gui::Context& ctx, gui_sdl::RunOptions options,
                                             std::function<std::unique_ptr<gui_sdl::App>()> make,
                                             std::function<std::optional<std::string>()> drive) {
  std::optional<std::string> failure;
  std::thread driver([&] {
    failure = drive();
    tovrin_quit::terminate_later();
  });
  const std::string name = options.window.title;
  auto result = gui_sdl::run(
      name, std::move(options), ctx, gui_sdl::Waker{},
      [&](gui_sdl::CreationContext&) -> std::expected<std::unique_ptr<gui_sdl::App>, std::string> { return make(); });
  driver.join();
  if (!result) return "the window run failed: " + result.error().message;
  return failure;
}

}  // namespace gui_sdl_test
