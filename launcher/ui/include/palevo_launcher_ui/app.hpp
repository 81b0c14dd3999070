#pragma once
// The launcher's window object: the whole state of the window, the desktop shell it asks for
// services, the user actions a pass records and the end of the pass carries out, the toasts, and
// the one modal dialog that may be open.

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

#include "palevo_launcher_ui/fonts.hpp"
#include "palevo_launcher_ui/framework.hpp"
#include "palevo_launcher_ui/i18n/lang.hpp"
#include "palevo_launcher_ui/model.hpp"
#include "palevo_launcher_ui/nightly.hpp"
#include "palevo_launcher_ui/settings_record.hpp"
#include "palevo_launcher_ui/theme_choice.hpp"
#include "palevo_launcher_ui/views.hpp"

namespace gui {
class Context;
struct Image;
class Response;
struct RawInput;
class TableRow;
class Ui;
struct FontDefinitions;
}  // namespace gui

namespace palevo_launcher_ui::theme {
struct Palette;
}

namespace palevo_launcher_ui::font_lookup {
class FontLookup;
struct DesktopFonts;
}  // namespace palevo_launcher_ui::font_lookup

namespace palevo_launcher_core::details {
struct AppDetails;
}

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
  // For the developer-builds back end.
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
// (an edited text) may change while it stays the same dialog.
struct Dialog {
  struct Notes {
    std::string app;
    bool operator==(const Notes&) const = default;
  };
  struct Uninstall {
    std::string app;
    bool operator==(const Uninstall&) const = default;
  };
  struct UnlockVersion {
    std::string app;
    std::string version;  // the pinned version
    bool operator==(const UnlockVersion&) const = default;
  };
  struct Install {
    std::string app;
    std::string folder;  // being edited
    bool operator==(const Install&) const = default;
  };
  struct Replace {
    std::string app;
    std::string path;  // what already exists there
    bool operator==(const Replace&) const = default;
  };
  struct GoBackFallback {
    std::string app;
    std::string installed;
    std::string chosen;
    std::string fallback;
    bool operator==(const GoBackFallback&) const = default;
  };
  struct Settings {
    bool operator==(const Settings&) const = default;
  };
  struct LauncherUpdate {
    Release release;
    bool operator==(const LauncherUpdate&) const = default;
  };
  struct Version {
    std::string app;
    bool operator==(const Version&) const = default;
  };
  struct LaunchFlags {
    std::string app;
    std::string options;  // being edited
    bool operator==(const LaunchFlags&) const = default;
  };
  std::variant<Notes, Uninstall, UnlockVersion, Install, Replace, GoBackFallback, Settings, LauncherUpdate, Version,
               LaunchFlags>
      value;
  bool operator==(const Dialog&) const = default;

  static constexpr std::size_t KINDS = 10;
  std::size_t kind() const { return value.index(); }
  // "notes", "uninstall", "unlock-version", "install", "replace", "go-back-fallback", "settings",
  // "launcher-update", "versions", "launch-flags".
  std::string_view kind_word() const;
  // The app id; empty for Settings; the release's tag for LauncherUpdate.
  std::string_view key_text() const;
  bool same_dialog(const Dialog& other) const { return kind() == other.kind() && key_text() == other.key_text(); }
};

// Where keyboard focus goes back to when a dialog, the details drawer or its lightbox closes, and
// the focus an overlay owes its first control.
struct FocusReturns {
  // The focus as the frame began, outside any toolkit popup: the control an overlay opened this
  // frame was opened from (a menu's entry counts as its button).
  std::optional<gui::Id> frame_start;
  std::optional<gui::Id> dialog_opener;
  // The settings dialog's own opener while a dialog it opened lies on top.
  std::optional<gui::Id> outer_opener;
  std::optional<gui::Id> drawer_opener;
  std::optional<gui::Id> lightbox_opener;
  // The dialog shown in the last frame (`Dialog::KINDS` for none) and its key text.
  std::size_t shown_kind = Dialog::KINDS;
  std::string shown_key;
  // The settings dialog comes back under a dialog it opened, with focus handed to its control.
  bool back_to_settings = false;
  bool drawer_shown = false;
  bool lightbox_shown = false;
  // Focus owed to the first control of the dialog, the drawer's sheet or the lightbox.
  bool dialog_first = false;
  bool drawer_first = false;
  bool lightbox_first = false;
  bool operator==(const FocusReturns&) const = default;
};

// A pinned-apps reordering drag: the dragged id and the pinned order when it started.
struct PinDrag {
  std::string app;
  std::vector<std::string> pinned;
  bool operator==(const PinDrag&) const = default;
};

class LauncherUi;

// A dialog's body: drawn once per pass inside the modal frame. It closes by setting `close`, acts
// by recording actions, and replaces itself by storing another dialog in `window.dialog`.
using DialogBody = void (*)(gui::Ui& ui, bool& close, LauncherUi& window, Dialog& payload, Host& host);
// One body per kind, in `Dialog`'s order; a kind without a body closes on its first pass.
using DialogBodies = std::array<DialogBody, Dialog::KINDS>;
const DialogBodies& dialog_bodies();

// The launcher's own app id, which has a record of its own outside the app table.
inline constexpr std::string_view LAUNCHER_ID = palevo_launcher_core::catalog::LAUNCHER_APP_ID;

// What start-up asks of this machine, replaceable in tests.
struct Seams {
  // The system's interface language.
  std::function<i18n::lang::Lang()> system_lang;
  // Whether a font for the language's script is found here.
  std::function<bool(i18n::lang::Lang)> has_script_font;
  // The toolkit's default faces as the system's font service finds them; the toolkit's own
  // look-up when none.
  std::function<gui::FontDefinitions()> toolkit_fonts;
  // Where the desktop's fonts (the toolkit's faces and the start language's script font) are looked
  // up. The system's font service may take minutes to answer, so without one the look-up runs on a
  // thread of its own and the window draws with its built-in faces meanwhile; a test may run it
  // in place.
  std::function<void(std::function<void()>)> font_lookup;
  // The dialogs' bodies; the launcher's own when none.
  const DialogBodies* dialog_bodies = nullptr;
  // The font manager's holder; the user's font store over the process-wide catalog when none.
  std::function<fonts::FontsTab()> fonts_tab;
};

class LauncherUi {
 public:
  LauncherUi(const gui::Context& ctx, std::unique_ptr<Backend> backend, settings::Settings stored, Seams seams = {});
  LauncherUi(const LauncherUi&) = delete;
  LauncherUi& operator=(const LauncherUi&) = delete;
  LauncherUi(LauncherUi&&) noexcept = default;
  LauncherUi& operator=(LauncherUi&&) noexcept = default;
  // The back end goes first, before the settings the shell still writes.
  ~LauncherUi() { backend.reset(); }

  // The settings read from storage once the window exists: they take over from those given at
  // construction, and the stored language decides which script font is looked up.
  void restore_settings(settings::Settings stored);
  // When the window's first frame is created, and again for a window created anew.
  void attach(const gui::Context& ctx);
  // Sends the back end its options and the apps page's order when they changed.
  void configure();

  // ---- every frame, before the window draws ----
  // Language, back-end options, the events of both back ends, timers, update notifications,
  // automatic updates and a quit the back end asked for.
  void logic(const gui::Context& ctx, Host& host);
  // Before the toolkit takes the frame's raw input.
  void raw_input(const gui::Context& ctx, gui::RawInput& input);
  // Draws the window: the header, the footer, the current page between them, the details drawer,
  // then the dialogs, then carries out the frame's actions.
  void ui(const gui::Context& ctx, Host& host);
  // The frame's zoom keys and pinch: the notes' text scale while they are open, else the window's.
  void frame_zoom_keys(const gui::Context& ctx);
  // Tab with nothing focused: focus to the first stop of the last frame's order (Shift+Tab: the last).
  void first_tab_stop(const gui::Context& ctx);
  // For a window without a system title bar: its border and the resize bands along its edges.
  void frame_edges(const gui::Context& ctx, const theme::Palette& p);
  // New releases of apps and of the launcher, each version tried once; ends with the developer
  // builds' own trigger.
  void trigger_auto_updates();
  void trigger_nightly_auto_updates();
  // Ids of the announcements the bell still shows as new: unexpired, neither read nor dismissed.
  std::vector<std::string> listed(std::span<const Notice> announcements, std::int64_t now) const;

  // ---- the apps page's list ----
  // The apps the page lists, in display order.
  std::vector<std::string> visible_ids() const;
  // The same in storage kept from the last call, valid until the next one.
  const std::vector<std::string>& visible_ids_kept();
  bool in_filter(const model::AppEntry& entry, settings::Filter filter) const;
  void pin_toggle_button(gui::Ui& ui, const TovrinApp& app);
  void pin_drop_target(const gui::Context& ctx, std::string_view target, gui::Rect rect, gui::Rect clip, bool vertical);

  // ---- user actions ----
  // Carries out the actions of this pass; an action recorded again by a repeated pass of the same
  // frame is carried out once.
  void flush_actions();
  // Forgets the actions done in the previous frame when the toolkit's frame number moved on.
  void begin_actions_frame(std::uint64_t frame_nr);
  // `app`: the display name of the app the toast concerns, its title.
  void queue_toast(std::string text, ToastKind kind, std::string_view app = {});
  void launch_app(std::string_view app);
  void install_app(std::string_view app);
  void install_chosen(std::string_view app, std::string tag, std::optional<std::string> fallback);
  void request_versions(std::string_view app);
  bool is_installed(std::string_view app) const;
  void hidden_to_tray(Host& host);

  // ---- dialogs ----
  void dialogs(const gui::Context& ctx, Host& host);
  void dialogs(const gui::Context& ctx, Host& host, const DialogBodies& bodies);
  // The dialogs' bodies (dialog_*.cpp): each sets `close` when it is done or its subject is gone.
  void install_dialog(gui::Ui& ui, bool& close, Dialog::Install& payload, Host& host);
  void replace_dialog(gui::Ui& ui, bool& close, const Dialog::Replace& payload);
  void uninstall_dialog(gui::Ui& ui, bool& close, const Dialog::Uninstall& payload);
  void version_dialog(gui::Ui& ui, std::string_view app, bool& close);
  void go_back_fallback_dialog(gui::Ui& ui, const Dialog::GoBackFallback& payload, bool& close);
  void unlock_version_dialog(gui::Ui& ui, bool& close, const Dialog::UnlockVersion& payload);
  void launch_flags_dialog(gui::Ui& ui, std::string_view app, std::string& options, bool& close);
  void notes_dialog(gui::Ui& ui, bool& close, const Dialog::Notes& payload);
  // The first current alert as a popup that only "OK" closes; drawn while no dialog is open.
  void alert_popup(const gui::Context& ctx);
  // The first alert that is unexpired at `now` and not dismissed; none when there is none.
  const Notice* current_alert(std::int64_t now) const;

  // ---- the install pages of the settings dialog (dialog_install.cpp) ----
  void settings_install(gui::Ui& ui, Host& host);
  // The install-folder editor: `folder` is edited in place; empty stands for the system default.
  static void folder_field(gui::Ui& ui, std::string& folder, const std::optional<std::string>& system_default,
                           Host& host);
  void windows_kinds(gui::Ui& ui);
  void linux_kinds(gui::Ui& ui);
  // The folder every listed app's fresh install would go to by default; none when apps disagree,
  // the host has no answer, or no app's latest release is known.
  std::optional<std::string> system_install_folder(Host& host) const;

  // ---- the settings dialog (settings_pages.cpp, settings_agents.cpp) ----
  // The hero, the pages and the footer; whether "Done" was clicked.
  bool settings_dialog(gui::Ui& ui, Host& host);
  void settings_contents(gui::Ui& ui, Host& host, bool two_columns);
  // The language picked this pass, if any; applied after the page by `settings_language_after`.
  std::optional<std::string> settings_language(gui::Ui& ui, gui::Id heading);
  void settings_language_after(gui::Ui& ui, const std::optional<std::string>& picked);
  // The language the interface shows: a script's language only when its font was installed at start.
  i18n::lang::Lang interface_lang() const;
  void settings_appearance(gui::Ui& ui, theme::ThemeChoice& choice);
  void settings_updates(gui::Ui& ui);
  // The launcher's published release with this tag and a download here.
  const Release* pinned_launcher_release(std::string_view tag) const;
  void settings_nightly(gui::Ui& ui);
  void settings_community(gui::Ui& ui, Host& host);
  void settings_background(gui::Ui& ui, Host& host);
  void settings_agents(gui::Ui& ui, const theme::Palette& p);
  // The font manager's shared settings: downloads, previews and the index sources.
  void settings_fonts(gui::Ui& ui);
  void draw_client_row(gui::Ui& ui, const McpClientState& client, const theme::Palette& p, bool gateway_found);

  // ---- version rules (versions.cpp); none of them asks the back end ----
  // The pinned tag of an app (the launcher's own track for its id), borrowed from the settings.
  std::optional<std::string_view> pinned_version(std::string_view app) const;
  // The tag the launcher installs for the app under its track.
  std::optional<std::string> chosen_tag(const model::AppEntry& entry) const;
  // The newest stable published tag with a checked download here.
  std::optional<std::string> listed_latest(const TovrinApp& app) const;
  // The newest release's version when it can't be installed over the installed copy.
  std::optional<std::string> out_of_reach(const model::AppEntry& entry) const;
  // For a pinned app, the newer stable version it is held back from; else `out_of_reach`.
  std::optional<std::string> behind_latest(const model::AppEntry& entry) const;
  // Why installing `version` (a tag) over the installed copy is refused; none when it isn't.
  std::optional<std::string> version_refusal(const model::AppEntry& entry, std::string_view version) const;
  // Whether the release has an asset for this machine whose digest is published.
  static bool has_version_download(std::optional<Os> os, std::optional<Arch> arch, const TovrinApp& app,
                                   const Release& release);
  // The package kind (and the asset name's architecture) a fresh install would download.
  std::optional<std::pair<PackageKind, std::optional<Arch>>> fresh_package(const model::AppEntry& entry) const;
  // "{app} {version} isn't published any more, …", translated.
  static std::string no_way_back(std::string_view app, std::string_view version);

  // ---- download sizes (sizes.cpp) ----
  using SizeList = std::vector<std::pair<PackageKind, std::uint64_t>>;
  SizeList download_sizes(const model::AppEntry& entry) const;
  // One line per reported size: "Disk image (.dmg) · 100 MB".
  static std::string sizes_text(const SizeList& sizes);
  // The sizes as the response's tooltip, when there are any.
  const gui::Response& size_hint(const gui::Response& response, const model::AppEntry& entry) const;

  // ---- the primary action and its button (primary.cpp) ----
  views::Primary primary_action(const model::AppEntry& entry, model::AppStatus status) const;
  // `width`: the least width of a single button and the room for a split one.
  void primary_button(gui::Ui& ui, const model::AppEntry& entry, std::string_view app, model::AppStatus status,
                      float width, views::ActionsPlace place);

  // ---- version picker and lock (version_picker.cpp) ----
  // `label`: the caption widget that names the box for assistive technology.
  void version_combo(gui::Ui& ui, std::string_view app, const TovrinApp& record, gui::Id label, float width);
  void version_lock(gui::Ui& ui, std::string_view app);
  // The names and kinds a release row's size is looked for under.
  struct VersionPackage {
    std::vector<std::string_view> names;
    std::vector<PackageKind> kinds;
  };
  VersionPackage version_package(std::string_view app) const;
  // One release row of the open picker; the track it sets when chosen.
  std::optional<VersionTrack> version_row(gui::Ui& ui, const Release& release,
                                          const std::optional<std::string>& listed, const VersionTrack& current,
                                          const VersionPackage& package);

  // ---- the developer-builds page and its cards (nightly_page.cpp, nightly_cards.cpp) ----
  void nightly_page(gui::Ui& ui);
  // The heading block, beside the page actions when both fit, else above them.
  void nightly_page_heading(gui::Ui& ui);
  // "Check for updates" and "Turn off developer builds", each at least `width` wide.
  void nightly_page_actions(gui::Ui& ui, float width);
  // `skip_reported`: leave out a notice whose app's status already reports the same reason.
  void nightly_storage_notices(gui::Ui& ui, bool skip_reported);
  void nightly_card(gui::Ui& ui, const model::AppEntry& entry, bool active, std::int64_t now,
                    const theme::Palette& palette);

  // ---- the developer-builds overlays (nightly_overlays.cpp) ----
  // The uninstall confirmation, else the consent; with neither, focus back to their opener.
  void nightly_consent_modal(const gui::Context& ctx);
  // The footer's "Check details" button.
  gui::Response nightly_check_details_trigger(gui::Ui& ui);
  // The popup above the trigger; none closes it.
  void nightly_check_details_popup(const gui::Context& ctx, const gui::Response* trigger);
  // The popup's contents: notices, the channel's failure and each app with a problem.
  void nightly_check_details(gui::Ui& ui, float width, float max_height);

  // ---- per-app menu (menu.cpp) ----
  // The "…" button and, while it is open, its menu. `links`: the web links; `reorder`: "Move up"
  // and "Move down" for a pinned app.
  void menu(gui::Ui& ui, const model::AppEntry& entry, model::AppStatus status, bool links, bool reorder);
  struct MenuDownload {
    std::string label;  // "Debian package (.deb) · 1 MB"
    std::string url;
    bool operator==(const MenuDownload&) const = default;
  };
  // The release's files for this system, kind by kind, when the back end doesn't install.
  std::vector<MenuDownload> menu_downloads(const model::AppEntry& entry) const;
  void menu_pin(gui::Ui& ui, std::string_view app, bool reorder);

  // ---- the action strip (actions_strip.cpp) ----
  // The drag handle of a pinned app, the job's bar and buttons, the paused download's, or the
  // primary button; then the pin toggle and the menu. `ui` lays out left to right.
  void actions_in(gui::Ui& ui, const model::AppEntry& entry, model::AppStatus status, views::ActionsPlace place,
                  float width);

  // ---- the table view (table.cpp) ----
  // What the page hands the table for one frame.
  struct TableFrame {
    float name_line = 0.0F;     // a row of the display face at 16 points
    float tagline_line = 0.0F;  // a row of the proportional face at 12 points
    float left = 0.0F;          // the page's content area, for the rules
    float right = 0.0F;
    gui::Rect clip;             // the page's clip rectangle
    std::int64_t now = 0;
    float slot = 0.0F;     // one icon button and its gap
    float pin_gap = 0.0F;  // `slot` when the first listed app is pinned
  };
  // The header and one row per listed id; the sortable column clicked this frame, if any.
  std::optional<settings::SortKey> table(gui::Ui& ui, std::span<const std::string> ids, const theme::Palette& palette,
                                         const TableFrame& frame);
  // One row's six cells.
  struct RowContext {
    const model::AppEntry& entry;
    std::string_view app;
    std::size_t index = 0;
    std::size_t last = 0;
    const theme::Palette& palette;
    const TableFrame& frame;
    model::AppStatus status;
  };
  void table_rows(const RowContext& row, gui::TableRow& cells);
  // A row too far out of sight to be seen or reached by Tab or the arrows, while no accessibility
  // tree is built: its details target and its status. With a tree, such a row has its text cells.
  void table_row_out_of_sight(const RowContext& row, gui::TableRow& cells);
  // The five cells before the actions; `in_sight` adds the rule below the row and its pin drop target.
  void table_text_cells(const RowContext& row, gui::TableRow& cells, bool in_sight);
  void table_open_target(gui::Ui& ui, const RowContext& row);
  void table_status_cell(gui::Ui& ui, const RowContext& row);
  // A 1-point rule below `area` (half an item spacing under it) from `left` to `right`.
  static void table_rule(const gui::Ui& area, gui::Color32 color, gui::Rect clip, float left, float right);
  void table_app_cell(gui::Ui& ui, const RowContext& row, bool installed);
  void table_version_cell(gui::Ui& ui, const RowContext& row);
  // The version cell's text: the versions in the row's colours, and after them the newer release.
  struct TableVersion {
    std::string main;
    gui::Color32 main_color;
    std::string suffix;
    gui::Color32 suffix_color;
  };
  TableVersion table_version(const model::AppEntry& entry, model::AppStatus status, const theme::Palette& palette) const;
  // Measures what the columns hold (`table_kept.needs`) for the listed rows.
  void table_measure(const gui::Ui& ui, const theme::Palette& palette);
  // 83 points for a row whose update and open buttons stack, else 62.
  float table_row_height(const gui::Context& ctx, const model::AppEntry& entry, model::AppStatus status) const;
  // The status the table shows: checking until the first detection.
  model::AppStatus table_status(const model::AppEntry& entry) const;

  // ---- the window's chrome (header.cpp, footer.cpp, bell.cpp) ----
  // The band across the top: brand, drag area, window buttons, Settings, the bell, the channel switch.
  void header(gui::Ui& ui, Host& host);
  // The announcements button `size` points square with its badge, and its panel while open.
  void bell(gui::Ui& ui, float size);
  // The band along the bottom; the "Check details" button's response when it was drawn.
  std::optional<gui::Response> footer(gui::Ui& ui);
  // A dialog's title row: the icon at 40 × 40 when given, the title, and the caption unless empty;
  // the title's response, read as a heading.
  static gui::Response title(gui::Ui& ui, const gui::Image* icon, std::string_view title, std::string_view caption);
  // ---- the details drawer (details_drawer.cpp) ----
  // Every frame, after the pages and before the dialogs: opens the requested app's sheet, animates
  // it, steps between apps and pictures with the keys, and draws the backdrop, the sheet and the
  // lightbox.
  void details_drawer(const gui::Context& ctx);
  // "02 / Latest release": the facts in `columns` columns, then the notes.
  void release_section(gui::Ui& ui, const model::AppEntry& entry, const palevo_launcher_core::details::AppDetails& details,
                       const theme::Palette& palette, std::size_t columns);
  // What the drawer's body hands the hero.
  struct HeroContext {
    const model::AppEntry& entry;
    const palevo_launcher_core::details::AppDetails& details;
    const theme::Palette& palette;
    std::optional<std::string> previous;
    std::optional<std::string> next;
    bool wide = false;
    model::AppStatus status;
  };
  void details_hero(gui::Ui& ui, const HeroContext& hero);
  // Previous, next and close, reading left to right in a right-to-left `ui`.
  void hero_top_row(gui::Ui& ui, const std::optional<std::string>& previous, const std::optional<std::string>& next,
                    const theme::Palette& palette);
  void hero_identity(gui::Ui& ui, const HeroContext& hero, float width);
  // Marks the app's missing and failed pictures as loading and, when it marked any, asks the back
  // end for them once.
  void request_pictures(const palevo_launcher_core::details::AppDetails& details);
  // A ready picture's image name ("bytes://screenshots/{app}/{key}.jpg"), registered with the
  // toolkit's images under its shared bytes; none otherwise.
  std::optional<std::string> picture_source(const gui::Context& ctx, std::string_view app, std::string_view key) const;
  std::optional<std::string> failure(std::string_view app, std::string_view key) const;
  // The large picture with its arrows and caption, and the thumbnails; nothing without pictures.
  void gallery(gui::Ui& ui, const palevo_launcher_core::details::AppDetails& details, const theme::Palette& palette,
               gui::Color32 app_color);
  void lightbox(const gui::Context& ctx, const palevo_launcher_core::details::AppDetails& details,
                const theme::Palette& palette);
  // Whether the drawer keeps Tab among its controls: no dialog or other modal lies above it.
  bool drawer_traps() const;
  // Focus for the drawer and the lightbox as they open (their opener noted, their first control
  // owed focus) and close (focus back to the opener).
  void drawer_focus(const gui::Context& ctx);
  void lightbox_focus(const gui::Context& ctx);
  // ---- the cards view (cards.cpp) ----
  // One group's block of cards: columns of at least 320 points filling the width, rows 313 apart.
  struct GridBlock {
    std::size_t columns = 1;
    float card_width = 0.0F;
    std::size_t rows = 0;
    float height = 0.0F;  // 0 for no cards
    bool operator==(const GridBlock&) const = default;
  };
  static GridBlock grid_geometry(float width, std::size_t cards);
  // Reserves the group's block and draws one card per id in it.
  void grid_block(gui::Ui& ui, std::span<const std::string> ids);
  void card(gui::Ui& ui, std::string_view app, gui::Rect rect);

  // ---- the window's body, toasts and the launcher's own update (body.cpp, toasts.cpp, launcher_update.cpp) ----
  // Between header and footer: the developer-builds page, else the shared head and the apps list
  // or the fonts page.
  void body(gui::Ui& ui);
  // The launcher update banner while no dialog is open, then the toolbar's rows.
  void page_head(gui::Ui& ui);
  // The font manager's panel below the head, with the catalog watched while it shows; the panel's
  // options are written back into the settings when they changed.
  void fonts_page(gui::Ui& ui);
  // Takes the queued toasts, drops the expired ones and draws the rest; a click dismisses one.
  void draw_toasts(const gui::Context& ctx);
  void launcher_update_banner(gui::Ui& ui, const theme::Palette& palette, const Release& release);
  // Inside the banner's frame: the badge, the line and the actions.
  void banner_body(gui::Ui& inner, const theme::Palette& palette, const Release& release);
  // The banner's right-hand side: dismiss, update and "What's new", or the update job's bar.
  void banner_actions(gui::Ui& ui, const theme::Palette& palette, const Release& release);
  void launcher_update_dialog(gui::Ui& ui, const Release& release, bool& close);
  // This machine's launcher package in the release, else the release's page.
  std::string launcher_download_link(const Release& release) const;

  // ---- the toolbar and the apps page (toolbar.cpp, apps_page.cpp) ----
  // The window's central area: the developer-builds page, or the toolbar and, on the Apps page,
  // the apps page; the Fonts page's panel is the window body's. `banner`: the launcher's update
  // banner stands above.
  void central_area(gui::Ui& ui, bool banner);
  // The toolbar's rows, as the central area draws them inside its frame.
  void toolbar(gui::Ui& ui, bool banner);
  void toolbar_row(gui::Ui& ui, const theme::Palette& palette, bool& narrow, std::size_t updates);
  void toolbar_compact_row(gui::Ui& ui, const theme::Palette& palette, std::size_t updates);
  void sort_picker(gui::Ui& ui);
  gui::Response update_all_button(gui::Ui& ui, std::size_t count);
  // How many entries, listed or not, have an update to install.
  std::size_t update_count() const;
  void apps_page(gui::Ui& ui);

  model::AppEntry* entry(std::string_view app);
  const model::AppEntry* entry(std::string_view app) const;
  bool installs() const { return capabilities.installs; }

  // Heap-owning fields, in the order of the window's record.
  std::unique_ptr<Backend> backend;
  settings::Settings settings;
  std::vector<model::AppEntry> entries;
  nightly::NightlyState nightly;
  McpAgents agents;
  std::optional<Release> launcher_release;
  std::map<std::string, std::expected<std::vector<Release>, std::string>, std::less<>> versions;
  std::set<std::string, std::less<>> versions_pending;
  std::optional<std::pair<std::string, VersionTrack>> track_before_dialog;
  std::map<std::string, Command, std::less<>> install_requests;
  std::vector<Notice> notices;
  std::set<std::string, std::less<>> unread_notices;
  std::vector<Notice> alerts;
  std::string search;
  std::vector<Toast> toasts;
  // The modal shown this frame, which the toasts over it keep inside.
  std::optional<gui::Rect> modal_rect;
  std::optional<Dialog> dialog;
  std::optional<std::string> details_app;
  std::optional<std::string> details_shown;
  std::map<std::pair<std::string, std::string>, model::Picture> pictures;
  std::optional<BackendOptions> sent_options;
  std::vector<std::string> visible;
  std::set<std::pair<std::string, std::string>> auto_attempts;
  fonts::FontsTab fonts;
  framework::Framework framework;
  std::vector<UiAction> actions;
  std::vector<UiAction> frame_actions;
  std::vector<QueuedToast> toast_queue;
  std::optional<PinDrag> pin_drag;
  // The table's rows of this frame, kept so that a frame takes no new memory for them, and the
  // app whose row holds keyboard focus: built in full wherever it is scrolled to.
  struct TableRows {
    std::vector<const model::AppEntry*> listed;
    std::vector<model::AppStatus> statuses;
    std::vector<float> heights;
    std::string focus_app;
    // What the App (its names), Status, Version, Released and Author columns hold at their widest,
    // and the App column with its taglines, and the stamp of the texts and fonts they were
    // measured in.
    std::array<float, 6> needs{};
    std::uint64_t needs_stamp = 0;
  };
  TableRows table_kept;
  // The app and track the "versions" dialog edits.
  std::optional<std::pair<std::string, VersionTrack>> version_choice;
  std::optional<McpClient> restart_prompt;
  FocusReturns focus_returns;

  // Plain fields.
  std::optional<std::int64_t> next_check;
  std::optional<std::uint64_t> actions_frame;
  std::optional<JobPhase> launcher_job;
  Capabilities capabilities;
  std::string community_link;
  std::uint64_t picture_index = 0;
  double motion_checked_until = 0.0;
  std::optional<i18n::lang::Lang> script_lang;
  // The language whose script font was installed at start.
  std::optional<i18n::lang::Lang> start_lang;
  std::int64_t last_refresh = 0;
  float zoom = 1.0F;
  std::optional<Os> os;
  std::optional<Arch> arch;
  bool settings_announced = false;
  bool check_running = false;
  bool quit_requested = false;
  bool bell_open = false;
  bool lightbox_open = false;
  bool started = false;
  bool reduce_motion = false;
  bool fonts_ready = false;
  std::uint8_t was_focused = 1;
  Page page = Page::Apps;
  std::optional<bool> applied_motion;
  std::optional<theme::ThemeChoice> applied_theme;
  std::optional<palevo_launcher_core::protocol::AnswerOrigin> check_outcome;

 private:
  void handle_event(Event& event);
  void job_ended(std::string_view app, const palevo_launcher_core::protocol::Outcome& outcome);
  void notify_updates(Host& host);
  void handle_nightly_event(Event& event);
  void check_nightly_when_due();
  void sync_catalog();

  void carry_out(const UiAction& action);
  void launch_now(const std::string& app);
  // What the order compares of one entry, worked out once per call.
  struct ListKey {
    std::size_t pin = 0;  // position in the pinned list; its size when not pinned
    std::uint32_t launches = 0;
    std::uint8_t rank = 0;  // status rank
    bool installed = false;
  };
  void visible_order(std::vector<std::size_t>& out, std::vector<ListKey>& keys) const;
  bool options_match(const BackendOptions& sent) const;

  // Scratch of `configure`, kept so that an unchanged frame allocates nothing.
  std::vector<std::size_t> order_scratch_;
  std::vector<ListKey> key_scratch_;
  std::vector<std::string> ids_scratch_;
  // The language's sources, kept from start-up for every frame.
  Seams seams_;
  // The start language: one that needs a script font shows once the desktop's fonts are found with
  // one (English until then, and for good when none is).
  void choose_start_language(i18n::lang::Lang system);
  // The desktop's fonts once their look-up has ended, with the start language they decide; false
  // while it runs, and after.
  bool take_desktop_fonts();
  // The built-in faces with the desktop's fonts found so far.
  void install_desktop_fonts(const gui::Context& ctx);
  std::shared_ptr<font_lookup::FontLookup> font_lookup_;
  std::shared_ptr<const font_lookup::DesktopFonts> desktop_fonts_;
  // The start language the look-up was asked about, when it needs a script font.
  std::optional<i18n::lang::Lang> wanted_script_;
  // An event of this frame changed what the update notification reads.
  bool changed_ = false;
  // Developer-build outcomes of this frame, shown as toasts once the events are handled.
  std::vector<UiAction::QueueToast> nightly_messages_;
  // (entry index, version label) of this frame's automatic update candidates.
  std::vector<std::pair<std::size_t, std::string>> auto_scratch_;
};

// The settings dialog's size in a window whose content is `content` points.
struct SettingsGeometry {
  float width = 0.0F;
  float max_height = 0.0F;
  bool two_columns = false;
  bool operator==(const SettingsGeometry&) const = default;
};
SettingsGeometry settings_geometry(gui::Vec2 content, bool installs);
// The footer under the pages: the buttons one above the other when side by side they'd not fit.
// `done_label` and `quit_label`: the buttons' label widths; `spacing`: the item spacing.
struct SettingsFooter {
  float height = 0.0F;
  bool stacked = false;
  bool operator==(const SettingsFooter&) const = default;
};
SettingsFooter settings_footer(float dialog_width, bool installs, float done_label, float quit_label, gui::Vec2 spacing);

// The launcher's own record for its version picker: it has no row in the app table.
const TovrinApp& launcher_record();

// The main back end's options for these settings.
BackendOptions backend_options(const settings::Settings& settings);

}  // namespace palevo_launcher_ui::app
