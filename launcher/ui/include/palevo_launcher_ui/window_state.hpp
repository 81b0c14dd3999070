#pragma once
// What every room of the launcher's window shares: the desktop shell it asks for services, the apps
// and the settings, the two back ends, the one modal dialog that may be open, the user actions a
// pass records and the end of the pass carries out, the toasts waiting to show, and the operations
// every room may ask of them. `LauncherUi` is this state with the frame loop and its rooms.

#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <gui/geometry.hpp>
#include <gui/id.hpp>
#include <palevo_launcher_core/catalog.hpp>
#include <palevo_launcher_core/notices.hpp>
#include <palevo_launcher_core/platform.hpp>
#include <palevo_launcher_core/protocol.hpp>
#include <palevo_launcher_core/release.hpp>

#include "palevo_launcher_ui/framework.hpp"
#include "palevo_launcher_ui/i18n/lang.hpp"
#include "palevo_launcher_ui/model.hpp"
#include "palevo_launcher_ui/nightly.hpp"
#include "palevo_launcher_ui/settings_record.hpp"
#include "palevo_launcher_ui/theme_choice.hpp"

namespace palevo_launcher_ui::app {

using palevo_launcher_core::catalog::TovrinApp;
using palevo_launcher_core::notices::Notice;
using palevo_launcher_core::platform::Arch;
using palevo_launcher_core::platform::Os;
using palevo_launcher_core::platform::PackageKind;
using palevo_launcher_core::protocol::Backend;
using palevo_launcher_core::protocol::BackendOptions;
using palevo_launcher_core::protocol::Capabilities;
using palevo_launcher_core::protocol::Command;
using palevo_launcher_core::protocol::Event;
using palevo_launcher_core::protocol::JobPhase;
using palevo_launcher_core::protocol::McpAgents;
using palevo_launcher_core::protocol::McpClient;
using palevo_launcher_core::protocol::McpClientState;
using palevo_launcher_core::protocol::VersionTrack;
using palevo_launcher_core::release::Release;

// Who draws the window's title bar.
enum class TitleBar : std::uint8_t {
  Native,  // the system
  Custom,  // the window: its own buttons, border and resize edges
  Inset,   // the system's buttons sit inside the window's header
};

// What the window asks of the desktop shell.
class Host {
 public:
  virtual ~Host() = default;
  virtual TitleBar title_bar() = 0;
  virtual void notify(std::string_view title, std::string_view body) = 0;
  virtual bool has_tray() = 0;
  virtual bool has_desktops() = 0;
  virtual bool login_item() = 0;
  // Whether `login_item` is an answer; a host that can't tell gets no login check box.
  virtual bool login_item_known() { return true; }
  virtual std::expected<void, std::string> set_login_item(bool on) = 0;
  virtual bool reduce_motion() = 0;
  virtual std::optional<std::string> pick_folder(std::string_view start) = 0;
  virtual std::string default_install_folder(PackageKind kind) = 0;
  // The community chat invite: the chat app's own link once its handler was found, else the web one.
  // Asked every frame; the text stays valid while the host lives.
  virtual std::string_view discord_url() = 0;
  virtual void quit() = 0;
};

enum class ToastKind : std::uint8_t { Info, Error };

struct Toast {
  std::string text;
  double expires = 0.0;  // toolkit input time
  ToastKind kind = ToastKind::Info;
  std::string app{};  // the display name of the app it concerns, its title; empty for none
  bool operator==(const Toast&) const = default;
};

// A toast waiting for the frame that first shows it.
struct QueuedToast {
  std::string text;
  ToastKind kind = ToastKind::Info;
  std::string app{};  // as `Toast::app`
  bool operator==(const QueuedToast&) const = default;
};

inline constexpr std::size_t MAX_TOASTS = 4;

// A user action recorded while a pass draws; `LauncherUi::flush_actions` carries it out.
struct UiAction {
  struct Send {
    Command command;
    bool operator==(const Send&) const = default;
  };
  // For the nightly back end.
  struct SendNightly {
    Command command;
    bool operator==(const SendNightly&) const = default;
  };
  struct SetNightly {
    bool on = false;
    bool operator==(const SetNightly&) const = default;
  };
  struct Launch {
    std::string app;
    bool operator==(const Launch&) const = default;
  };
  struct CheckNow {
    bool operator==(const CheckNow&) const = default;
  };
  struct QueueToast {
    ToastKind kind = ToastKind::Info;
    std::string text;
    bool operator==(const QueueToast&) const = default;
  };
  std::variant<Send, SendNightly, SetNightly, Launch, CheckNow, QueueToast> value;
  bool operator==(const UiAction&) const = default;
};

enum class Page : std::uint8_t { Apps, Fonts };

// The one open modal dialog. Its identity is its kind word and key text; the rest of the payload
// (an edited text) may change while it stays the same dialog. Each payload names its kind's word.
struct Dialog {
  struct Notes {
    static constexpr std::string_view WORD = "notes";
    std::string app;
    bool operator==(const Notes&) const = default;
  };
  struct Uninstall {
    static constexpr std::string_view WORD = "uninstall";
    std::string app;
    bool operator==(const Uninstall&) const = default;
  };
  struct UnlockVersion {
    static constexpr std::string_view WORD = "unlock-version";
    std::string app;
    std::string version;  // the pinned version
    bool operator==(const UnlockVersion&) const = default;
  };
  struct Install {
    static constexpr std::string_view WORD = "install";
    std::string app;
    std::string folder;  // being edited
    bool operator==(const Install&) const = default;
  };
  struct Replace {
    static constexpr std::string_view WORD = "replace";
    std::string app;
    std::string path;  // what already exists there
    bool operator==(const Replace&) const = default;
  };
  struct GoBackFallback {
    static constexpr std::string_view WORD = "go-back-fallback";
    std::string app;
    std::string installed;
    std::string chosen;
    std::string fallback;
    bool operator==(const GoBackFallback&) const = default;
  };
  struct Settings {
    static constexpr std::string_view WORD = "settings";
    bool operator==(const Settings&) const = default;
  };
  struct LauncherUpdate {
    static constexpr std::string_view WORD = "launcher-update";
    Release release;
    bool operator==(const LauncherUpdate&) const = default;
  };
  struct Version {
    static constexpr std::string_view WORD = "versions";
    std::string app;
    bool operator==(const Version&) const = default;
  };
  struct LaunchFlags {
    static constexpr std::string_view WORD = "launch-flags";
    std::string app;
    std::string options;  // being edited
    bool operator==(const LaunchFlags&) const = default;
  };
  using Kinds = std::variant<Notes, Uninstall, UnlockVersion, Install, Replace, GoBackFallback, Settings,
                             LauncherUpdate, Version, LaunchFlags>;
  Kinds value;
  bool operator==(const Dialog&) const = default;

  static constexpr std::size_t KINDS = std::variant_size_v<Kinds>;
  std::size_t kind() const { return value.index(); }
  // The payload's `WORD`: a kind without one does not compile.
  std::string_view kind_word() const;
  // The app id; empty for Settings; the release's tag for LauncherUpdate.
  std::string_view key_text() const;
  bool same_dialog(const Dialog& other) const { return kind() == other.kind() && key_text() == other.key_text(); }
};

// Where keyboard focus goes back to when a dialog or the alert closes, the focus a dialog owes its
// first control, and the focus as the frame began, which every overlay opens from.
struct FocusReturns {
  // The focus as the frame began, outside any toolkit popup: the control an overlay opened this
  // frame was opened from (a menu's entry counts as its button).
  std::optional<gui::Id> frame_start;
  std::optional<gui::Id> dialog_opener;
  // The settings dialog's own opener while a dialog it opened lies on top.
  std::optional<gui::Id> outer_opener;
  // The dialog shown in the last frame (`Dialog::KINDS` for none) and its key text.
  std::size_t shown_kind = Dialog::KINDS;
  std::string shown_key;
  // The settings dialog comes back under a dialog it opened, with focus handed to its control.
  bool back_to_settings = false;
  // Focus owed to the dialog's first control.
  bool dialog_first = false;
  bool operator==(const FocusReturns&) const = default;
};

// A pinned-apps reordering drag: the dragged id and the pinned order when it started.
struct PinDrag {
  std::string app;
  std::vector<std::string> pinned;
  bool operator==(const PinDrag&) const = default;
};

// The apps and the settings: the entries the window lists, the release lists asked for, and what
// this machine and its back end can do.
struct Apps {
  explicit Apps(settings::Settings settings) : settings(std::move(settings)) {}

  model::AppEntry* entry(std::string_view app);
  const model::AppEntry* entry(std::string_view app) const;
  bool installs() const { return capabilities.installs; }
  bool is_installed(std::string_view app) const;
  bool in_filter(const model::AppEntry& entry, settings::Filter filter) const;

  settings::Settings settings;
  std::vector<model::AppEntry> entries;
  std::map<std::string, std::expected<std::vector<Release>, std::string>, std::less<>> versions;
  Capabilities capabilities;
  std::optional<Os> os;
  std::optional<Arch> arch;
};

// The one open dialog, where focus goes back to when it closes, and the modal shown this frame.
struct OpenDialog {
  std::optional<Dialog> dialog;
  FocusReturns focus_returns;
  // The modal shown this frame, which the toasts over it keep inside.
  std::optional<gui::Rect> modal_rect;
};

// What a pass asks for: the user actions its end carries out and the toasts waiting for the frame
// that first shows them.
struct Queues {
  // `app`: the display name of the app the toast concerns, its title.
  void queue_toast(std::string text, ToastKind kind, std::string_view app = {});
  void launch_app(std::string_view app);

  std::vector<UiAction> actions;
  std::vector<QueuedToast> toast_queue;
};

// The apps page's order: which apps it lists and in which order, the pins leading it. Worked out
// in storage kept from the last call, so that an unchanged frame allocates nothing.
class AppOrder {
 public:
  // The entries' indexes the page lists, in display order; valid until the next call.
  const std::vector<std::size_t>& indexes(const Apps& apps, std::string_view search);
  // Their ids; valid until the next call of `ids`, whatever `indexes` is asked in between.
  const std::vector<std::string>& ids(const Apps& apps, std::string_view search);

 private:
  // What the order compares of one entry, worked out once per call.
  struct ListKey {
    std::size_t pin = 0;  // position in the pinned list; its size when not pinned
    std::uint32_t launches = 0;
    std::uint8_t rank = 0;  // status rank
    bool installed = false;
  };
  std::vector<std::size_t> order_;
  std::vector<ListKey> keys_;
  std::vector<std::string> ids_;
};

// What the main back end was last told: its options and the apps page's order, each sent again
// only when it changed.
class BackendTold {
 public:
  void configure(const Apps& apps, std::string_view search, Backend& backend);

 private:
  bool options_match(const settings::Settings& settings) const;

  std::optional<BackendOptions> options_;
  std::vector<std::string> order_;
  AppOrder scratch_;
};

// The main back end and what it reported that the rooms read: the launcher's own release and its
// update, the lists and installs asked for, the notices and alerts, and the update checks.
struct Reports {
  explicit Reports(std::unique_ptr<Backend> backend) : backend(std::move(backend)) {}

  std::unique_ptr<Backend> backend;
  std::optional<Release> launcher_release;
  std::set<std::string, std::less<>> versions_pending;
  std::map<std::string, Command, std::less<>> install_requests;
  std::vector<Notice> notices;
  std::vector<Notice> alerts;
  // The back end's own alert while the install record can't be saved: shown before the
  // announcements' alerts until it is confirmed or the back end clears it, and never kept.
  std::optional<Notice> record_alert;
  std::set<std::pair<std::string, std::string>> auto_attempts;
  std::optional<std::int64_t> next_check;
  std::optional<JobPhase> launcher_job;
  bool check_running = false;
  BackendTold told;
};

// What the window shows: the page, the search, the apps listed, a pin drag and the app whose
// details drawer is asked for.
struct View {
  std::string search;
  // The app whose details drawer is asked for: any room opens it, the drawer shows and closes it.
  std::optional<std::string> details_app;
  // The apps listed, kept for the page from frame to frame.
  AppOrder order;
  std::optional<PinDrag> pin_drag;
  Page page = Page::Apps;
};

// How the window draws: its framework, the languages and fonts found at start, motion and the
// community link.
struct Look {
  framework::Framework framework;
  // The system's interface language, and whether a font for a language's script is found here.
  std::function<i18n::lang::Lang()> system_lang;
  std::function<bool(i18n::lang::Lang)> has_script_font;
  std::string community_link;
  // The language whose script font was installed at start.
  std::optional<i18n::lang::Lang> start_lang;
  bool reduce_motion = false;
};

// The language the interface shows: a script's language only when its font was installed at start.
i18n::lang::Lang interface_lang(const Apps& apps, const Look& look);

// Sends the back end its options and the apps page's order when they changed.
void configure(const Apps& apps, const View& view, Reports& reports);
// The apps the page lists, in display order.
std::vector<std::string> visible_ids(const Apps& apps, const View& view);
// Asks for an app's release list once, until its answer is dropped.
void request_versions(const Apps& apps, Reports& reports, Queues& queues, std::string_view app);
// New releases of apps and of the launcher, each version tried once; ends with the developer
// builds' own trigger.
void trigger_auto_updates(const Apps& apps, Reports& reports, nightly::NightlyState& nightly);
void trigger_nightly_auto_updates(const Apps& apps, Reports& reports, nightly::NightlyState& nightly);

// Installs an app, asking first for the folder where a fresh install there may go to a chosen one.
void install_app(const Apps& apps, OpenDialog& open, Queues& queues, std::string_view app);
// Installs a chosen release, kept as the request the outcome answers.
void install_chosen(Reports& reports, Queues& queues, std::string_view app, std::string tag,
                    std::optional<std::string> fallback);

// The launcher's own app id, which has a record of its own outside the app table.
inline constexpr std::string_view LAUNCHER_ID = palevo_launcher_core::catalog::LAUNCHER_APP_ID;

// The state the window's rooms share, and what any of them may ask of it. A room keeps what only it
// reads; everything two rooms or the frame loop read lies here, in records of their own that a room
// is handed alone: the apps, the open dialog, the queues, the back end's reports, the view and the
// look, with the developer channel and the agents beside them.
struct WindowState : Apps, OpenDialog, Queues, Reports, View, Look {
  WindowState(std::unique_ptr<Backend> backend, settings::Settings settings)
      : Apps(std::move(settings)), Reports(std::move(backend)) {}
  WindowState(const WindowState&) = delete;
  WindowState& operator=(const WindowState&) = delete;
  WindowState(WindowState&&) noexcept = default;
  WindowState& operator=(WindowState&&) noexcept = default;
  ~WindowState() = default;

  // The operations above, over this state's own records, for the frame loop and tests.
  void configure() { app::configure(*this, *this, *this); }
  std::vector<std::string> visible_ids() const { return app::visible_ids(*this, *this); }
  void install_app(std::string_view app) { app::install_app(*this, *this, *this, app); }
  void install_chosen(std::string_view app, std::string tag, std::optional<std::string> fallback) {
    app::install_chosen(*this, *this, app, std::move(tag), std::move(fallback));
  }
  void request_versions(std::string_view app) { app::request_versions(*this, *this, *this, app); }
  void trigger_auto_updates() { app::trigger_auto_updates(*this, *this, nightly); }
  void trigger_nightly_auto_updates() { app::trigger_nightly_auto_updates(*this, *this, nightly); }
  i18n::lang::Lang interface_lang() const { return app::interface_lang(*this, *this); }

  // The developer channel and the agents, records of their own that their rooms are handed as they are.
  nightly::NightlyState nightly;
  McpAgents agents;
};

// The launcher's own record for its version picker: it has no row in the app table.
const TovrinApp& launcher_record();

// The main back end's options for these settings.
BackendOptions backend_options(const settings::Settings& settings);

}  // namespace palevo_launcher_ui::app
