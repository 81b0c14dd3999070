#pragma once
// The Fonts panel's window as the launcher opens it: the default fonts, a borderless window, and
// the runtime installed with a Linux shell before the app is made.

#include <gui/context.hpp>
#include <gui/geometry.hpp>
#include <gui_sdl/runner.hpp>

#include <expected>
#include <memory>
#include <string>
#include <utility>

#include <tovrin_host/host.hpp>
#include <tovrin_ui_contract/fonts/defaults.hpp>
#include <tovrin_ui_contract/fonts/fonts.hpp>
#include <tovrin_ui_contract/wiring/install.hpp>

namespace tovrin_font_manager_tests {

// Where the window opens: its title, the window system's class, the runtime's app id and the
// window's size and place.
struct PanelWindow {
  std::string title;
  std::string window_class;
  std::string app_id;
  gui::Vec2 size{};
  gui::Pos2 at{};
};

// Runs the app `make` answers until the window closes; the runtime's failure to install ends the
// run with its message.
template <class Make>
std::expected<void, gui_sdl::RunError> run_panel_window(const PanelWindow& w, Make make) {
  gui::Context ctx;
  tovrin_ui_contract::fonts::load_with(ctx, tovrin_ui_contract::fonts::defaults::deflated_default_definitions(), {});
  gui_sdl::RunOptions options;
  options.window.title = w.title;
  options.window.app_id = w.window_class;
  options.window.inner_size = w.size;
  options.window.position = w.at;
  options.window.decorations = false;
  return gui_sdl::run(w.title, std::move(options), ctx, gui_sdl::Waker{},
                      [&](gui_sdl::CreationContext& creation)
                          -> std::expected<std::unique_ptr<gui_sdl::App>, std::string> {
                        tovrin_ui_contract::wiring::install::InstallSpec spec;
                        spec.app_id = w.app_id;
                        tovrin_host::target::ShellInfo shell;
                        shell.os = tovrin_host::target::Os::Linux;
                        spec.shell = shell;
                        if (auto installed = tovrin_ui_contract::wiring::install::install(creation.ctx, std::move(spec));
                            !installed) {
                          return std::unexpected(installed.error().to_string());
                        }
                        return make();
                      });
}

}  // namespace tovrin_font_manager_tests
