#pragma once
// The desktop services the launcher window asks for through its host interface: notifications,
// the tray's presence, the login item, reduced motion, the folder picker, the default install
// folder, the community link and the quit request.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <palevo_launcher_native/host/paths.hpp>
#include <palevo_launcher_ui/host.hpp>
#include <tovrin_platform/folder_picker.hpp>
#include <tovrin_platform/notifications.hpp>

namespace tovrin_platform::appearance {
struct Shared;
}
namespace tovrin_platform::desktop {
class AnimationSetting;
class DoubleClickSetting;
}

namespace palevo_launcher_app::desktop_host {

inline constexpr std::string_view LOG_TARGET = "palevo_launcher";
inline constexpr std::string_view BUNDLE_ID = "ai.brevant.palevo-launcher";
inline constexpr std::string_view APP_NAME = "Palevo Launcher";

using palevo_launcher_ui::app::PackageKind;
using palevo_launcher_ui::app::TitleBar;

// Shows desktop notifications. The identity claim (asking the server what it can do) happens
// once per notifier; later notifications reuse its answer and are tried even when it failed.
class Notifier {
 public:
  struct Seams {
    std::function<std::expected<std::vector<std::string>, std::string>()> capabilities =
        tovrin_platform::notifications::capabilities;
    std::function<std::expected<std::uint32_t, std::string>(const tovrin_platform::notifications::Message&, bool)> show =
        tovrin_platform::notifications::show;
  };
  explicit Notifier(Seams seams);
  Notifier() : Notifier(Seams{}) {}

  // The process's own notifier.
  static std::shared_ptr<Notifier> process();

  // On the calling thread: claims the identity when not yet done, then shows; failures become
  // warnings.
  void deliver(const std::string& title, const std::string& body);

 private:
  void claim();

  Seams seams_;
  std::once_flag claimed_;
  // Whether the server reads bodies as markup; an error when the claim failed.
  std::expected<bool, std::string> identity_ = false;
};

// What the host asks of the machine; the defaults are the system's own.
struct Services {
  std::shared_ptr<Notifier> notifier = Notifier::process();
  std::function<std::expected<std::optional<std::filesystem::path>, std::string>(
      const tovrin_platform::folder_picker::Options&)>
      pick = tovrin_platform::folder_picker::pick;
  std::function<std::expected<palevo_launcher_native::paths::Paths, std::string>()> resolve_paths =
      []() -> std::expected<palevo_launcher_native::paths::Paths, std::string> {
    auto found = palevo_launcher_native::paths::Paths::new_();
    if (!found) return std::unexpected(std::move(found.error().text));
    return *found;
  };
  std::function<std::optional<std::filesystem::path>()> applications_dir;  // the system's chooser when empty
  // The appearance watcher's record; none without a watcher.
  std::shared_ptr<const tovrin_platform::appearance::Shared> appearance;
  // The desktop's "no animations" preference; GNOME's key when empty.
  std::function<bool()> animations_off;
  // The desktop's double-click time in seconds; GNOME's key when empty.
  std::function<std::optional<double>()> double_click_time;
  // Whether the window manager has several desktops; asked once; EWMH on the display when empty.
  std::function<bool()> has_desktops;
  // The system app folder the community app is looked for in.
  std::filesystem::path system_applications = "/Applications";
};

class DesktopHost final : public palevo_launcher_ui::app::Host {
 public:
  explicit DesktopHost(Services services = {});
  ~DesktopHost() override;
  DesktopHost(const DesktopHost&) = delete;
  DesktopHost& operator=(const DesktopHost&) = delete;

  TitleBar title_bar() override { return TitleBar::Custom; }
  void notify(std::string_view title, std::string_view body) override;
  bool has_tray() override { return tray_; }
  bool has_desktops() override;
  bool login_item() override;
  std::expected<void, std::string> set_login_item(bool on) override;
  bool reduce_motion() override;
  std::optional<double> double_click_time() override;
  std::optional<std::string> pick_folder(std::string_view start) override;
  std::string default_install_folder(PackageKind kind) override;
  std::string_view discord_url() override;
  void quit() override { quit_ = true; }

  // The appearance watcher's record; none without a watcher.
  const std::shared_ptr<const tovrin_platform::appearance::Shared>& appearance() const { return services_.appearance; }
  // Set once, when the launcher has tried to build its tray.
  void set_tray(bool present) { tray_ = present; }
  // The tick's read of a quit asked since the last one.
  bool take_quit() { return std::exchange(quit_, false); }

 private:
  Services services_;
  std::vector<std::pair<PackageKind, std::string>> install_folders_;
  std::optional<bool> desktops_;
  std::unique_ptr<tovrin_platform::desktop::AnimationSetting> animations_;
  std::unique_ptr<tovrin_platform::desktop::DoubleClickSetting> double_click_;
  bool tray_ = false;
  bool quit_ = false;
};

// The nearest existing folder at or above `path`; none when nothing above it exists.
std::optional<std::filesystem::path> nearest_existing_folder(const std::filesystem::path& path);

}  // namespace palevo_launcher_app::desktop_host
