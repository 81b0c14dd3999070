/*
 * Runs the launcher's window until the program should end, and settles what follows when the
 * window closes or can't start. A close ends the run unless the launcher has asked for tray-only,
 * in which case a windowless loop keeps ticking until a request quits or wants the window back. A
 * window-system error that mentions a broken pipe starts the program again with one retry fewer,
 * and that count travels to the new process in an environment variable. Other failures are logged,
 * offered to the dialog seam and end with exit code 1.
 */
#include "palevo_launcher_app/window_run.hpp"

#include <SDL.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <cstring>

#include <gui_sdl/windowless.hpp>
#include <palevo_launcher_ui/build_settings.hpp>
#include <palevo_launcher_ui/i18n/detect.hpp>
#include <palevo_launcher_ui/i18n/translate.hpp>
#include <palevo_launcher_ui/settings_record.hpp>
#include <tovrin_log/log.hpp>
#include <tovrin_spawn/spawn.hpp>

#include "settings_file.hpp"

extern char** environ;

namespace palevo_launcher_app::window_run {

namespace {

using palevo_launcher_ui::i18n::lang::Lang;
namespace run_translate = palevo_launcher_ui::i18n::translate;

constexpr std::string_view FAILURE_TEMPLATE = TR_MSG("Palevo Launcher couldn't start its window on {backend}: {reason}");

// Logs before trying the dialog, so the reason is recorded even when the seam is empty or shows
// nothing. The returned 1 becomes the result of `run`.
int failure_dialog(std::string_view error, const launcher::Launcher& launcher, const Seams& seams) {
  const auto text = failure_text(failure_language(launcher.storage, seams.system_lang), error);
  tovrin_log::error(launcher::LOG_TARGET, "{}", text);
  if (seams.dialog) seams.dialog(std::string(APP_NAME), text);
  return 1;
}

// Whether the session names a display a message box could show on.
bool display_named() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

std::optional<palevo_launcher_ui::settings::Settings> stored_settings(const std::filesystem::path& path) {
  auto file = settings_file::RonFile::read(path);
  return palevo_launcher_ui::settings::read_from(file);
}

}  // namespace

// Only a whole decimal number from 0 to 255 is taken, then capped at MAX_RETRIES. "0" is kept and
// rules out a relaunch, while "256", "-1", "3x" and an empty value all give the full set.
std::uint8_t retries_from(std::optional<std::string_view> value) {
  if (!value) return MAX_RETRIES;
  std::string_view digits = *value;
  // `from_chars` doesn't accept a leading plus, so one is dropped by hand; a lone "+" then counts
  // as empty.
  if (digits.starts_with('+')) digits.remove_prefix(1);
  if (digits.empty()) return MAX_RETRIES;
  unsigned parsed = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), parsed);
  if (ec != std::errc{} || end != digits.data() + digits.size() || parsed > 255U) return MAX_RETRIES;
  return static_cast<std::uint8_t>(std::min<unsigned>(parsed, MAX_RETRIES));
}

gui_sdl::RunOptions run_options(bool hidden, const std::optional<std::filesystem::path>& storage) {
  gui_sdl::RunOptions options;
  options.window.title = std::string(APP_NAME);
  options.window.app_id = std::string(APP_ID);
  options.window.inner_size = {1120.0F, 760.0F};
  options.window.min_inner_size = gui::Vec2{720.0F, 500.0F};
  options.window.visible = !hidden;
  // The content reaches the window's top edge; the window draws its own title bar.
  options.window.decorations = false;
  options.storage_path = storage;
  options.autosave_interval = std::chrono::seconds(30);
  const std::string_view invite = palevo_launcher_ui::build_settings::DISCORD_APP_INVITE;
  options.app_scheme = std::string(invite.substr(0, invite.find(':')));
  return options;
}

// A readable settings record decides: its language if the code is known, otherwise the system's.
// Without storage or a record, the language already in use for translation stands.
Lang failure_language(const std::optional<std::filesystem::path>& storage, const std::function<Lang()>& system) {
  if (storage) {
    if (const auto record = stored_settings(*storage)) {
      if (const auto chosen = Lang::from_code(record->language)) return *chosen;
      return system ? system() : palevo_launcher_ui::i18n::detect::system_lang();
    }
  }
  return run_translate::current();
}

// The values are filled into the English template first, and the finished sentence is what goes to
// the translator.
std::string failure_text(Lang lang, std::string_view error) {
  const std::string english = run_translate::fmt(FAILURE_TEMPLATE, {{"backend", RENDERER}, {"reason", error}});
  return run_translate::message(lang, english);
}

Seams Seams::system() {
  Seams seams;
  seams.relaunch = relaunch_self;
  seams.dialog = [](const std::string& title, const std::string& text) {
    // Without a display there is nobody to tell; and the toolkit's box would fork this threaded
    // process only to fail in the child, which can stop on a lock another thread held.
    if (!display_named()) return;
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), text.c_str(), nullptr);
  };
  seams.system_lang = palevo_launcher_ui::i18n::detect::system_lang;
  return seams;
}

// Starts a second process and returns, so the caller still has to end this one.
std::expected<void, std::string> relaunch_self(const std::vector<std::string>& args, std::uint8_t retries) {
  std::error_code ec;
  // The link names the running executable itself, whatever the working directory or the way it was
  // started.
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return std::unexpected("the launcher's own program can't be found (" + ec.message() + ")");
  tovrin_spawn::Spawn again{.program = exe.string(), .args = args};
  const std::string assignment = std::string(RETRIES_VARIABLE) + "=" + std::to_string(retries);
  std::vector<std::string> environment{assignment};
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    // An inherited count is left out; with two entries of the same name, the new process could
    // read the old one.
    if (std::string_view(*e).starts_with(std::string(RETRIES_VARIABLE) + "=")) continue;
    environment.emplace_back(*e);
  }
  again.environment = std::move(environment);
  if (auto started = tovrin_spawn::spawn(again); !started)
    return std::unexpected("couldn't start " + again.program + " (" + std::strerror(started.error()) + ")");
  return {};
}

TrayOnlyEnd tray_only(launcher::Launcher& launcher, const launcher::Waker& waker) {
  tovrin_log::debug(launcher::LOG_TARGET, "no window: carrying on in the tray");
  auto snapshot = launcher.ui.settings();
  TrayOnlyEnd end = TrayOnlyEnd::Quit;
  gui_sdl::windowless::Loop loop;
  loop.pass = [&](const gui::Context& ctx) {
    const auto requests = launcher.tick(ctx);
    // Settings are compared after each tick and written only when they changed. The file is read
    // again first, so the new settings go into its present content.
    if (launcher.ui.settings() != snapshot) {
      if (launcher.storage) {
        auto file = settings_file::RonFile::read(*launcher.storage);
        palevo_launcher_ui::settings::write_to(file, launcher.ui.settings());
        if (auto written = file.write(*launcher.storage); !written) {
          tovrin_log::warn(launcher::LOG_TARGET, "couldn't save the settings: {}", written.error());
        }
      }
      // Moves on even when the write failed, so a failure warns once and isn't tried again until
      // the next change.
      snapshot = launcher.ui.settings();
    }
    // Quit is looked for in the whole batch first, so it wins over a Show or Toggle that came
    // earlier in the same tick.
    for (const auto request : requests) {
      if (request == launcher::Request::Quit) {
        end = TrayOnlyEnd::Quit;
        return false;
      }
    }
    for (const auto request : requests) {
      // With no window up, a toggle can only mean showing it.
      if (request == launcher::Request::Toggle || request == launcher::Request::Show) {
        end = TrayOnlyEnd::ShowWindow;
        return false;
      }
    }
    return true;
  };
  loop.wait = [&](gui_sdl::windowless::Deadline deadline) {
    return waker.tick().wait_until(deadline) ? gui_sdl::windowless::Wait::Message : gui_sdl::windowless::Wait::Deadline;
  };
  gui_sdl::windowless::run(launcher.ctx, loop);
  return end;
}

int run(const Plan& plan, launcher::Launcher& launcher, const std::shared_ptr<launcher::Waker>& waker,
        const Creator& create, const Seams& seams) {
  std::uint8_t retries = plan.retries;
  bool hidden = plan.hidden;
  for (;;) {
    auto ended = seams.run_window(std::string(APP_NAME), run_options(hidden, launcher.storage), launcher.ctx,
                                  waker->tick(),
                                  [&](gui_sdl::CreationContext& creation) { return create(creation, hidden); });
    // The window is gone however the run ended, so the waker lets go of it before the tray loop or
    // a dialog begins.
    waker->set_window(std::nullopt);
    if (ended) {
      if (!launcher.tray_only) return 0;
      // Cleared so that closing the next window ends the program unless tray-only is asked for
      // again.
      launcher.tray_only = false;
      if (tray_only(launcher, *waker) == TrayOnlyEnd::Quit) return 0;
      // The tray asked for the window: a fresh window, shown, with the whole set of retries.
      retries = MAX_RETRIES;
      hidden = false;
      continue;
    }
    const auto& error = ended.error();
    // The check for retries above zero also keeps the `retries - 1` below from wrapping round to
    // 255.
    if (error.kind == gui_sdl::RunError::Kind::WindowSystem && retries > 0 &&
        error.message.find("Broken pipe") != std::string::npos) {
      // With the full set left this reads attempt 1, and with one left it reads attempt
      // MAX_RETRIES.
      tovrin_log::warn(launcher::LOG_TARGET, "the Wayland connection wasn't ready yet ({}); relaunching (attempt {} of {})",
                       error.message, MAX_RETRIES + 1 - retries, MAX_RETRIES);
      auto started = seams.relaunch ? seams.relaunch(plan.raw_args, static_cast<std::uint8_t>(retries - 1))
                                    : std::expected<void, std::string>(std::unexpected(std::string("no relaunch")));
      // The new process carries on from here, so this one ends as a success.
      if (started) return 0;
      return failure_dialog(error.message + "; " + started.error(), launcher, seams);
    }
    return failure_dialog(error.message, launcher, seams);
  }
}

}  // namespace palevo_launcher_app::window_run
