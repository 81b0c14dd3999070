#pragma once
// The launcher program's hub: the window's model, the single-instance requests, the tray icon
// with its menu, the desktop host and the waker that other threads run the event loop with.

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <gui/context.hpp>
#include <gui_sdl/waker.hpp>
#include <palevo_launcher_native/host/single_instance.hpp>
#include <palevo_launcher_ui/app.hpp>
#include <palevo_launcher_ui/i18n/marker.hpp>
#include <palevo_launcher_ui/settings_record.hpp>

#include "palevo_launcher_app/desktop_host.hpp"

namespace tovrin_platform::status_item {
class StatusItem;
}

namespace palevo_launcher_app::launcher {

inline constexpr std::string_view LOG_TARGET = "palevo_launcher";
inline constexpr std::chrono::seconds QUIT_WATCHDOG{2};

// One user action in the tray.
struct TrayAction {
  enum class Kind : std::uint8_t { Toggle, Show, CheckForUpdates, Open, Quit };
  Kind kind = Kind::Toggle;
  std::string_view address;  // for Open: a build setting, alive for the whole run
  bool operator==(const TrayAction&) const = default;
};

// An unbounded channel of tray actions: handlers on the bus thread send, the tick drains.
class TrayChannel {
 public:
  class Sender {
   public:
    // Dropped silently when the receiver is gone.
    void send(TrayAction action) const;

   private:
    friend class TrayChannel;
    explicit Sender(std::shared_ptr<TrayChannel> channel) : channel_(std::move(channel)) {}
    std::shared_ptr<TrayChannel> channel_;
  };
  class Receiver {
   public:
    Receiver(Receiver&&) noexcept = default;
    Receiver& operator=(Receiver&&) noexcept = default;
    ~Receiver();
    // Never waits.
    std::optional<TrayAction> try_recv() const;

   private:
    friend class TrayChannel;
    explicit Receiver(std::shared_ptr<TrayChannel> channel) : channel_(std::move(channel)) {}
    std::shared_ptr<TrayChannel> channel_;
  };
  static std::pair<Sender, Receiver> make();

 private:
  mutable std::mutex mutex_;
  std::deque<TrayAction> queue_;
  bool receiver_gone_ = false;
};

// Makes the main event loop run again from any thread, and carries the tray's pending quit.
class Waker : public std::enable_shared_from_this<Waker> {
 public:
  explicit Waker(gui_sdl::Waker tick = {}) : tick_(std::move(tick)) {}

  // The open window's context, or none when the window loop has ended.
  void set_window(std::optional<gui::Context> window);
  // Asks the open window for a repaint and signals the tick channel; never waits on the loop.
  void wake() const;
  // Marks the quit as pending and starts the watchdog that ends the process when the main
  // thread hasn't taken it within QUIT_WATCHDOG.
  void quit_from_tray();
  // The tick's taking of a pending quit.
  bool take_quit() { return quit_pending_.exchange(false); }
  bool quit_pending() const { return quit_pending_.load(); }
  // What the loop without a window waits on.
  const gui_sdl::Waker& tick() const { return tick_; }

 private:
  gui_sdl::Waker tick_;
  mutable std::mutex window_mutex_;
  std::optional<gui::Context> window_;
  std::atomic<bool> quit_pending_{false};
};

// The dbusmenu ids of the menu's six text items, in menu order.
struct MenuIds {
  std::int32_t show = 1;
  std::int32_t check = 2;
  std::int32_t website = 4;
  std::int32_t code_host = 5;
  std::int32_t community = 6;
  std::int32_t quit = 8;
};

// The menu's handler: turns a chosen item into an action and a wake-up; ignores other ids.
struct MenuHandler {
  MenuIds ids;
  TrayChannel::Sender sender;
  std::shared_ptr<Waker> waker;
  std::filesystem::path system_applications;
  void operator()(std::int32_t id) const;
};

// The icon's handler: a primary activation (a left click) toggles the window.
struct IconHandler {
  TrayChannel::Sender sender;
  std::shared_ptr<Waker> waker;
  void operator()() const;
};

// One text item of the menu with its English source, for relabelling.
struct TrayItem {
  std::int32_t id = 0;
  std::string_view english;
};

// The tray's English sources, in menu order; the website item's is a template of {host}.
inline constexpr std::array<std::string_view, 6> TRAY_TEXTS = {
    TR("Show Palevo Launcher"), TR("Check for Updates"),       TR("Visit {host}"),
    TR("Palevo on GitHub"),     TR("Join the Palevo Discord"), TR("Quit Palevo Launcher")};

// An item's label in the calling thread's current language.
std::string tray_label(std::string_view english);

struct Tray {
  TrayChannel::Receiver actions;
  std::unique_ptr<tovrin_platform::status_item::StatusItem> icon;
  std::string tooltip;    // last set by the tick; empty at first
  std::string lang_code;  // the language the tick last labelled in; empty at first
  std::array<TrayItem, 6> items;

  Tray(TrayChannel::Receiver actions, std::unique_ptr<tovrin_platform::status_item::StatusItem> icon,
       std::array<TrayItem, 6> items);
  Tray(Tray&&) noexcept;
  Tray& operator=(Tray&&) noexcept;
  ~Tray();
};

// The built-in tray icon (PNG).
std::span<const std::uint8_t> tray_icon_png();

// What the tray is built from; the defaults are the program's own.
struct TrayParts {
  std::span<const std::uint8_t> icon_png = tray_icon_png();
  std::filesystem::path system_applications = "/Applications";
};

// What a tick asks of the window, in the order the requests arose.
enum class Request : std::uint8_t { Toggle, Show, Quit };

// How the tick opens the tray's links; the system's by default.
struct Openers {
  // Opens `address`, else `fallback`, on a thread of its own.
  std::function<void(std::string address, std::string fallback)> with_fallback;
  // Starts the system's opener for `address`, detached; a failure's text.
  std::function<std::expected<void, std::string>(std::string_view address)> open;
  static Openers system();
};

class Launcher {
 public:
  Launcher(gui::Context ctx, palevo_launcher_ui::app::LauncherUi ui,
           std::optional<palevo_launcher_native::single_instance::Receiver> requests,
           std::optional<std::filesystem::path> storage, desktop_host::Services services = {});

  // Once, before the first frame: applies the stored record, keeps the waker and builds the
  // tray; without a tray the host says so and closing the window quits.
  void start(std::optional<palevo_launcher_ui::settings::Settings> stored, std::shared_ptr<Waker> waker,
             const TrayParts& parts = {});

  // The launcher's work of one frame, with or without a window; main thread only. Never waits.
  std::vector<Request> tick(const gui::Context& ctx);

  gui::Context ctx;
  palevo_launcher_ui::app::LauncherUi ui;
  std::optional<palevo_launcher_native::single_instance::Receiver> requests;
  std::optional<std::filesystem::path> storage;
  std::optional<Tray> tray;
  desktop_host::DesktopHost host;
  std::shared_ptr<Waker> waker;
  bool started = false;
  bool tray_only = false;
  Openers openers = Openers::system();
};

}  // namespace palevo_launcher_app::launcher
