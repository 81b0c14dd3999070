#include "main.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include <gui/access_tree.hpp>
#include <gui/context.hpp>
#include <gui_atspi/bridge.hpp>
#include <gui_atspi/plugin.hpp>
#include <gui_sdl/waker.hpp>
#include <palevo_launcher_native/backend.hpp>
#include <palevo_launcher_native/host/paths.hpp>
#include <palevo_launcher_native/host/pins.hpp>
#include <palevo_launcher_native/host/process.hpp>
#include <palevo_launcher_native/host/single_instance.hpp>
#include <palevo_launcher_native/install/detect.hpp>
#include <palevo_launcher_native/net/http.hpp>
#include <palevo_launcher_native/self_update/self_update.hpp>
#include <palevo_launcher_native/source/github_api.hpp>
#include <palevo_launcher_native/source/github_budget.hpp>
#include <palevo_launcher_native/source/source.hpp>
#include <palevo_launcher_ui/app.hpp>
#include <palevo_launcher_ui/i18n/detect.hpp>
#include <tovrin_i18n/utf8.hpp>
#include <palevo_launcher_ui/settings_record.hpp>
#include <tovrin_log/log.hpp>
#include <tovrin_platform/appearance.hpp>
#include <tovrin_update/pins.hpp>

#include "palevo_launcher_app/launcher.hpp"
#include "logging.hpp"
#include "settings_file.hpp"
#include "shell.hpp"
#include "palevo_launcher_app/window_run.hpp"

namespace palevo_launcher_app {

namespace {

constexpr std::string_view MAIN_LOG = "palevo_launcher";
constexpr std::int64_t REQUESTS_PER_HOUR = 30;

// The text with every byte that breaks UTF-8 shown as U+FFFD; none when it was valid.
std::optional<std::string> main_lossy_utf8(std::string_view s) {
  if (tovrin_i18n::utf8::valid(s)) return std::nullopt;
  return tovrin_i18n::utf8::lossy(s, tovrin_i18n::utf8::Replacement::EachByte);
}

// Only this account may use a folder it is to trust: owned by it, a real folder, nobody else let in.
bool main_private_folder(const std::filesystem::path& folder, unsigned uid) {
  struct ::stat st{};
  if (::lstat(folder.c_str(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == uid && (st.st_mode & 077) == 0;
}

// Once per context: a window made again on the same context (after the tray-only loop) finds the
// framework in place.
std::expected<void, std::string> install_framework(const gui::Context& ctx, std::string_view app_id) {
  if (palevo_launcher_ui::framework::installed(ctx)) return {};
  return palevo_launcher_ui::framework::install(ctx, app_id);
}

}  // namespace

CommandLine read_command_line(const std::vector<std::string>& args) {
  CommandLine line;
  for (const auto& raw : args) {
    if (auto shown = main_lossy_utf8(raw)) {
      tovrin_log::warn(MAIN_LOG, "ignoring an argument that is not valid UTF-8: {}", *shown);
      continue;
    }
    if (raw == "--version" || raw == "-V") line.version = true;
    if (raw == "--hidden") line.hidden = true;
  }
  return line;
}

// Where the accessibility bus's watcher sends its wakes: the open window's serve waker.
class BusServe {
 public:
  void set(gui_sdl::Waker waker) {
    const std::lock_guard lock(mutex_);
    waker_ = std::move(waker);
  }
  // False when no window's loop is there to serve the bus.
  bool wake() const {
    const std::lock_guard lock(mutex_);
    return waker_ && waker_->wake_attached();
  }

 private:
  mutable std::mutex mutex_;
  std::optional<gui_sdl::Waker> waker_;
};

std::filesystem::path temporary_home(const std::filesystem::path& temp, unsigned uid) {
  const auto own = temp / ("palevo-launcher-" + std::to_string(uid));
  if (::mkdir(own.c_str(), 0700) == 0 || errno == EEXIST) {
    if (main_private_folder(own, uid)) return own;
    tovrin_log::warn(MAIN_LOG, "{} isn't this account's own folder; using a fresh one", own.string());
  }
  std::string pattern = (temp / "palevo-launcher-XXXXXX").string();
  if (::mkdtemp(pattern.data()) != nullptr) return pattern;
  // Nowhere safe to keep files: the folder stays unusable and every write fails with its reason.
  return own / "unusable";
}

int run(Options options) {
  namespace native = palevo_launcher_native;
  namespace si = native::single_instance;

  // The window class lives in the environment: it is set before any thread can read it.
  gui_sdl::set_window_class(window_run::APP_ID);

  // 1. Logging.
  auto logs = logging::install();
  logging::install_panic_hook();

  // 2. Command line.
  const auto line = read_command_line(options.args);
  if (line.version) {
    std::printf("palevo-launcher %s\n", PALEVO_LAUNCHER_VERSION);
    std::fflush(stdout);
    return 0;
  }

  // 3. Storage file.
  const auto storage = options.storage ? options.storage : settings_file::path();

  // 4. A hidden start creates its window unshown, and the creation step takes it off the taskbar
  // before it is ever mapped: no entry appears in between.

  // 5. Background detection.
  palevo_launcher_ui::i18n::detect::detect_system_lang_in_background();
  native::process::ensure_discord_detection_started();

  // 6-8. The single instance, after a relaunch's pause.
  auto slot = std::make_shared<si::WakeSlot>();
  const char* retries_env = std::getenv(window_run::RETRIES_VARIABLE.data());
  if (retries_env != nullptr) std::this_thread::sleep_for(std::chrono::seconds(1));
  si::ClaimOptions claim;
  claim.home = options.home;
  if (options.instance_port) claim.port = *options.instance_port;
  auto requests = si::claim(slot, claim);
  if (!requests) {
    std::fprintf(stderr, "%s\n", SECOND_LAUNCH.data());
    return 0;
  }

  // 9-10. Log file and the record of a failed self-update.
  const auto folders = [&]() -> std::expected<native::paths::Paths, std::string> {
    if (options.folders) {
      if (auto given = options.folders()) return *given;
      return std::unexpected(std::string("no folders given"));
    }
    auto found = native::paths::Paths::new_();
    if (!found) return std::unexpected(std::move(found.error().text));
    return *found;
  };
  if (logs) {
    if (auto paths = folders()) {
      logs->open(paths->data, PALEVO_LAUNCHER_VERSION);
    } else {
      logs->open(std::unexpected(paths.error()), PALEVO_LAUNCHER_VERSION);
    }
    logs.reset();
  }
  if (auto paths = folders()) {
    if (auto failure = native::self_update::take_failure(*paths)) {
      tovrin_log::warn(MAIN_LOG, "the last self-update didn't install: {}", *failure);
    }
  }

  // 11. Waker.
  auto waker = std::make_shared<launcher::Waker>();
  slot->set([waker] { waker->wake(); });

  // 12. Back end.
  native::backend::Settings parts;
  if (auto paths = folders()) {
    parts.paths = *paths;
  } else {
    tovrin_log::error("palevo_launcher_native::backend", "{}; keeping files in the temporary folder", paths.error());
    std::error_code ec;
    auto temp = std::filesystem::temp_directory_path(ec);
    if (ec) temp = "/tmp";
    const auto home = temporary_home(temp, ::getuid());
    parts.paths = native::paths::Paths{home / "data", home / "cache"};
  }
  parts.wake = [waker] { waker->wake(); };
  parts.spawn = [](std::function<void()> job) {
    try {
      std::thread(std::move(job)).detach();
    } catch (const std::system_error& e) {
      tovrin_log::fatal(MAIN_LOG, std::string("couldn't start a back-end thread: ") + e.what());
    }
  };
  // Installed apps are found where the system and the launcher's own records put them.
  parts.detect = [](const palevo_launcher_core::catalog::TovrinApp& app, const native::manifest::Manifest& manifest) {
    return native::detect::detect(app, manifest);
  };
  if (options.backend) options.backend(parts);
  auto budget = native::github_budget::GitHubBudget::load(parts.paths.cache / "github-budget.json", REQUESTS_PER_HOUR);
  auto client = parts.client ? *parts.client : native::http::Http::create();
  auto code_host = native::github_api::Api::with_budget(
      parts.code_host ? *parts.code_host : native::github_api::Api::create(client), std::move(budget));
  if (!parts.source) {
    parts.source = std::make_shared<native::source::GitHubSource>(code_host, parts.paths.cache / "releases.json");
  }
  parts.client = std::move(client);
  parts.code_host = std::move(code_host);
  if (!parts.pins) parts.pins = tovrin_update::pins::Pins::default_path();
  if (parts.pins) native::pins::prepare_folder(*parts.pins);
  auto backend = std::make_unique<native::backend::NativeBackend>(std::move(parts));
  backend->replay_cache();
  backend->detect_all();

  // 13. The launcher object.
  gui::Context ctx;
  if (options.context) options.context(ctx);
  palevo_launcher_ui::app::Seams seams;
  seams.fonts_tab = std::move(options.fonts_tab);
  palevo_launcher_ui::app::LauncherUi ui(ctx, std::move(backend), palevo_launcher_ui::settings::Settings{},
                                         std::move(seams));
  auto watcher = tovrin_platform::appearance::Watcher::start();
  desktop_host::Services services;
  services.appearance = watcher.shared();
  launcher::Launcher launcher(ctx, std::move(ui), std::move(requests), storage, std::move(services));

  // 14. The window run.
  // The accessibility bus is tried once per process (one bridge per process); a desktop without one
  // leaves the window as it is.
  std::shared_ptr<gui_atspi::Bridge> access_bridge;
  bool access_tried = false;
  // The bus is answered by the open window's loop between its passes, from the last frame's tree;
  // with no window open, by a pass of the loop that runs instead.
  const auto bus_serve = std::make_shared<BusServe>();
  const window_run::Creator create = [&](gui_sdl::CreationContext& creation,
                                         bool hidden) -> std::expected<std::unique_ptr<gui_sdl::App>, std::string> {
    if (!access_tried) {
      access_tried = true;
      auto started = gui_atspi::Bridge::start(
          {.application_name = std::string(window_run::APP_NAME), .on_request = [waker] { waker->wake(); },
           .wake = [waker, bus_serve] {
             if (!bus_serve->wake()) waker->wake();
           }});
      if (started) {
        access_bridge = std::move(*started);
      } else {
        tovrin_log::info(MAIN_LOG, "no accessibility bus: {}", started.error().message);
      }
    }
    // The bus's requests go in ahead of the framework's plug-ins, which route them as presses.
    if (access_bridge) creation.ctx.add_plugin(std::make_shared<gui_atspi::RequestsPlugin>(access_bridge));
    if (auto installed = install_framework(creation.ctx, settings_file::BUNDLE_ID); !installed) {
      return std::unexpected(installed.error());
    }
    if (access_bridge) {
      // After the framework's plug-ins, so the bus gets the tree they finished.
      gui::access::set_enabled(creation.ctx, true);
      creation.ctx.add_plugin(std::make_shared<gui_atspi::BridgePlugin>(access_bridge, true));
      bus_serve->set(creation.serve_waker);
      creation.serve = [bridge = access_bridge] { bridge->iterate(); };
    }
    waker->set_window(creation.ctx);
    if (!launcher.started) {
      std::optional<palevo_launcher_ui::settings::Settings> stored;
      if (creation.storage != nullptr) stored = palevo_launcher_ui::settings::read_from(*creation.storage);
      launcher.start(std::move(stored), waker);
    }
    launcher.ui.attach(creation.ctx);
    const bool wayland = creation.display_kind == "wayland";
    const bool tray = launcher.tray.has_value();
    const auto& s = launcher.ui.settings();
    auto platform = std::make_shared<shell::WindowPlatform>(creation.ctx);
    const bool accessory = s.hide_from_dock_when_hidden && s.close_to_tray && hidden && tray;
    platform->set_activation_policy(accessory ? shell::DesktopPlatform::Policy::Accessory
                                              : shell::DesktopPlatform::Policy::Regular);
    auto app = std::make_unique<shell::Shell>(launcher, platform, !wayland, true);
    app->sync_tray_visibility();
    if (hidden) {
      namespace vc = gui::viewport_command;
      if (app->can_hide() && tray) {
        creation.ctx.send_viewport_cmd_to(gui::ViewportId::ROOT, vc::Visible{false});
        app->set_visible(false);
        if (!s.close_to_tray) {
          platform->hide();
          app->set_hidden_by_shell(true);
        }
      } else if (tray) {
        app->put_away(creation.ctx);
      } else {
        // Without a tray icon a hidden launcher would have no way back.
        creation.ctx.send_viewport_cmd_to(gui::ViewportId::ROOT, vc::Visible{true});
      }
    }
    return app;
  };
  window_run::Plan plan;
  plan.hidden = line.hidden;
  plan.raw_args = options.args;
  plan.retries = window_run::retries_from(retries_env != nullptr ? std::optional<std::string_view>(retries_env)
                                                                 : std::nullopt);
  return window_run::run(plan, launcher, waker, create);
}

}  // namespace palevo_launcher_app
