#pragma once
// Opens the launcher's window, waits for the window loop to end and decides what follows: the end,
// a relaunch after a broken window-system connection, the failure dialog, or carrying on in the
// tray without a window until the tray asks for the window again or to quit.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gui_sdl/runner.hpp>
#include <palevo_launcher_ui/i18n/lang.hpp>

#include "palevo_launcher_app/launcher.hpp"

namespace palevo_launcher_app::window_run {

inline constexpr std::string_view RETRIES_VARIABLE = "PALEVO_LAUNCHER_WAYLAND_RETRIES_LEFT";
inline constexpr std::uint8_t MAX_RETRIES = 3;
inline constexpr std::string_view APP_NAME = "Palevo Launcher";
inline constexpr std::string_view APP_ID = "ai.brevant.palevo-launcher";
inline constexpr std::string_view RENDERER = "OpenGL";

// Retries left from the variable's value: a decimal 0 to 255 with an optional "+", capped at 3;
// 3 when missing or anything else.
std::uint8_t retries_from(std::optional<std::string_view> value);

// The window description and run options of one window run.
gui_sdl::RunOptions run_options(bool hidden, const std::optional<std::filesystem::path>& storage);

// The failure dialog's language: the stored record's language, the system's for "auto", or the
// current one when nothing is stored.
palevo_launcher_ui::i18n::lang::Lang failure_language(const std::optional<std::filesystem::path>& storage,
                                                      const std::function<palevo_launcher_ui::i18n::lang::Lang()>& system);
// "Palevo Launcher couldn't start its window on OpenGL: {}", translated.
std::string failure_text(palevo_launcher_ui::i18n::lang::Lang lang, std::string_view error);

// What the window run asks of the machine, replaceable in tests.
struct Seams {
  std::function<std::expected<void, gui_sdl::RunError>(const std::string&, gui_sdl::RunOptions, const gui::Context&,
                                                       const gui_sdl::Waker&, const gui_sdl::AppCreator&)>
      run_window = gui_sdl::run;
  // Starts this program again with `args` and the retries variable set to `retries`; a failure's text.
  std::function<std::expected<void, std::string>(const std::vector<std::string>& args, std::uint8_t retries)> relaunch;
  // A native error message with one OK button; waits until dismissed.
  std::function<void(const std::string& title, const std::string& text)> dialog;
  std::function<palevo_launcher_ui::i18n::lang::Lang()> system_lang;
  static Seams system();
};

struct Plan {
  bool hidden = false;
  // The program's arguments after its name, byte for byte, for a relaunch.
  std::vector<std::string> raw_args;
  std::uint8_t retries = MAX_RETRIES;
};

// The window's creation callback; `hidden`: this window starts hidden in the tray.
using Creator =
    std::function<std::expected<std::unique_ptr<gui_sdl::App>, std::string>(gui_sdl::CreationContext&, bool hidden)>;

// The window loop, then the tray-only loop as often as asked; the exit status.
int run(const Plan& plan, launcher::Launcher& launcher, const std::shared_ptr<launcher::Waker>& waker,
        const Creator& create, const Seams& seams = Seams::system());

enum class TrayOnlyEnd : std::uint8_t { Quit, ShowWindow };

// Ticks without a window whenever woken or a repaint falls due; writes a changed settings record
// itself.
TrayOnlyEnd tray_only(launcher::Launcher& launcher, const launcher::Waker& waker);

// This program started anew from /proc/self/exe, not waited for.
std::expected<void, std::string> relaunch_self(const std::vector<std::string>& args, std::uint8_t retries);

}  // namespace palevo_launcher_app::window_run
