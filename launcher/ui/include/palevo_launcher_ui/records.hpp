#pragma once
// The records the window's rooms share, each handed alone: the apps, the open dialog, the queues of
// what a pass asks, the main back end's reports, the view and the look; and the operations that
// reach across them and the settings record.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gui/geometry.hpp>
#include <palevo_launcher_core/catalog.hpp>
#include <palevo_launcher_core/notices.hpp>
#include <palevo_launcher_core/platform.hpp>
#include <palevo_launcher_core/protocol.hpp>
#include <palevo_launcher_core/release.hpp>

#include "palevo_launcher_ui/actions.hpp"
#include "palevo_launcher_ui/backend_view.hpp"
#include "palevo_launcher_ui/dialog.hpp"
#include "palevo_launcher_ui/framework.hpp"
#include "palevo_launcher_ui/i18n/lang.hpp"
#include "palevo_launcher_ui/model.hpp"
#include "palevo_launcher_ui/nightly.hpp"
#include "palevo_launcher_ui/settings_record.hpp"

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

// The page the toolbar switches between.
enum class Page : std::uint8_t { Apps, Fonts };

// A pinned-apps reordering drag: the dragged id and the pinned order when it started.
struct PinDrag {
  std::string app;
  std::vector<std::string> pinned;
  bool operator==(const PinDrag&) const = default;
};

// The apps: the entries the window lists, the release lists asked for, and what this machine and
// its back end can do.
struct Apps {
  model::AppEntry* entry(std::string_view app);
  const model::AppEntry* entry(std::string_view app) const;
  bool installs() const { return capabilities.installs; }
  bool is_installed(std::string_view app) const;
  // Whether the filter shows the entry; an app the settings hide shows under `Filter::Hidden` alone.
  bool in_filter(const model::AppEntry& entry, const settings::Settings& settings, settings::Filter filter) const;

  std::vector<model::AppEntry> entries;
  std::map<std::string, std::expected<std::vector<Release>, std::string>, std::less<>> versions;
  // The newest stable release each app was reported with, whatever its track chooses now: a pin
  // makes the back end report the pinned release, and the app's list still offers this one.
  std::map<std::string, Release, std::less<>> found_releases;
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
  // Opens the dialog at the end of the pass, in place of any open one; `opener` as `UiAction::Open` has it.
  void open(Dialog dialog, std::optional<gui::Id> opener = std::nullopt);

  std::vector<UiAction> actions;
  std::vector<QueuedToast> toast_queue;
};

// The apps page's order: which apps it lists and in which order, the pins leading it. Worked out
// in storage kept from the last call, so that an unchanged frame allocates nothing.
class AppOrder {
 public:
  // The entries' indexes the page lists, in display order; valid until the next call.
  const std::vector<std::size_t>& indexes(const Apps& apps, const settings::Settings& settings,
                                          std::string_view search);
  // Their ids; valid until the next call of `ids`, whatever `indexes` is asked in between.
  const std::vector<std::string>& ids(const Apps& apps, const settings::Settings& settings, std::string_view search);

 private:
  // What the order compares of one entry, worked out once per call.
  struct ListKey {
    std::size_t pin = 0;  // position in the pinned list; its size when not pinned
    std::uint32_t launches = 0;
    std::uint8_t rank = 0;  // status rank
    bool installed = false;
  };
  // A text's lower case as the search compares it, worked out again only when the text changes.
  struct Lowered {
    std::string source;
    std::string lower;
  };
  struct Searched {
    Lowered name;
    Lowered tagline;
  };
  static const std::string& lowered(Lowered& kept, std::string_view text);
  std::vector<std::size_t> order_;
  std::vector<ListKey> keys_;
  std::vector<std::string> ids_;
  Lowered query_;
  std::vector<Searched> searched_;  // by entry index
};

// What the main back end was last told: its options and the apps page's order, each sent again
// only when it changed.
class BackendTold {
 public:
  void configure(const Apps& apps, const settings::Settings& settings, std::string_view search, Backend& backend);

 private:
  bool options_match(const settings::Settings& settings) const;

  std::optional<BackendOptions> options_;
  std::vector<std::string> order_;
  AppOrder scratch_;
};

// What the main back end reported that the rooms read: the launcher's own release and its update,
// the lists and installs asked for, the notices and alerts, and the update checks; with a view of
// the back end to read its clock and download sizes. The frame holds the back end itself.
struct Reports {
  BackendView backend;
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

// How the window draws: its framework, the languages and the script fonts found for them, motion and
// the community link.
struct Look {
  framework::Framework framework;
  // The system's interface language, and whether a font for a language's script is found here.
  std::function<i18n::lang::Lang()> system_lang;
  std::function<bool(i18n::lang::Lang)> has_script_font;
  std::string community_link;
  // The language whose script font is installed: the chosen language's, once its look-up found one.
  std::optional<i18n::lang::Lang> font_lang;
  // The language whose script font was looked for and not found here.
  std::optional<i18n::lang::Lang> no_font_lang;
  bool reduce_motion = false;
};

// The records as a room reads them, with the queue where it records what it asks of them: what a
// room changes of another record is an action the frame carries out. A room that reads most of the
// records is handed them as this one value, beside the parts it changes itself (the settings, the
// view); the frame builds it once a pass.
struct Records {
  const Apps& apps;
  const settings::Settings& settings;
  const OpenDialog& open;
  const Reports& reports;
  const View& view;
  const Look& look;
  const nightly::NightlyState& nightly;
  const McpAgents& agents;
  Queues& queues;
};

// The language the interface shows: a script's language only once its font is installed.
i18n::lang::Lang interface_lang(const settings::Settings& settings, const Look& look);

// Sends the back end its options and the apps page's order when they changed.
void configure(const Apps& apps, const settings::Settings& settings, const View& view, Reports& reports,
               Backend& backend);
// The apps the page lists, in display order.
std::vector<std::string> visible_ids(const Apps& apps, const settings::Settings& settings, const View& view);
// Asks for an app's release list once, until its answer is dropped: the request is recorded while
// the list is neither kept nor asked for.
void request_versions(const Apps& apps, const Reports& reports, Queues& queues, std::string_view app);
// New releases of apps and of the launcher, each version tried once; ends with the developer
// builds' own trigger, sent to `nightly_backend` (none without one). A developer build whose
// removal the open dialog asks to confirm is not updated meanwhile.
void trigger_auto_updates(const Apps& apps, const settings::Settings& settings, const OpenDialog& open,
                          Reports& reports, const nightly::NightlyState& nightly, Backend& backend,
                          Backend* nightly_backend);
void trigger_nightly_auto_updates(const Apps& apps, const settings::Settings& settings, const OpenDialog& open,
                                  Reports& reports, const nightly::NightlyState& nightly, Backend* nightly_backend);

// Installs an app: where a fresh install may go to a chosen folder, the install dialog that asks
// for it is opened; else the install command is sent.
void install_app(const Apps& apps, const settings::Settings& settings, Queues& queues, std::string_view app);

// The launcher's own app id, which has a record of its own outside the app table.
inline constexpr std::string_view LAUNCHER_ID = palevo_launcher_core::catalog::LAUNCHER_APP_ID;

// The launcher's own record for its version picker: it has no row in the app table.
const TovrinApp& launcher_record();

// The main back end's options for these settings.
BackendOptions backend_options(const settings::Settings& settings);

}  // namespace palevo_launcher_ui::app
