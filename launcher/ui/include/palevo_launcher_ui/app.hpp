#pragma once
// The launcher's window object: the state its rooms share (window_state.hpp) with the frame loop
// that draws them, the routing between them and the dialog dispatcher.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "palevo_launcher_ui/i18n/lang.hpp"
#include "palevo_launcher_ui/theme_choice.hpp"
#include "palevo_launcher_ui/window_state.hpp"

namespace gui {
class Context;
struct RawInput;
class Ui;
struct FontDefinitions;
namespace work {
class Queue;
}
}  // namespace gui

namespace palevo_launcher_ui::theme {
struct Palette;
}

namespace palevo_launcher_ui::font_lookup {
class FontLookup;
struct DesktopFonts;
}  // namespace palevo_launcher_ui::font_lookup

namespace palevo_launcher_ui::fonts {
class FontsTab;
}

namespace palevo_launcher_ui::app {

class LauncherUi;
struct Rooms;

// A dialog's body: drawn once per pass inside the modal frame, handed the settings by the dispatcher
// for the dialogs that change them. It closes by setting `close`, acts by recording actions, and
// replaces itself by recording another dialog's opening.
using DialogBody = void (*)(gui::Ui& ui, bool& close, LauncherUi& window, settings::Settings& settings, Dialog& payload,
                            Host& host);
// One body per kind, in `Dialog`'s order; a kind a test leaves without one closes on its first pass.
using DialogBodies = std::array<DialogBody, Dialog::KINDS>;
const DialogBodies& dialog_bodies();

// What start-up asks of this machine, replaceable in tests.
struct Seams {
  // The system's interface language.
  std::function<i18n::lang::Lang()> system_lang;
  // Whether a font for the language's script is found here.
  std::function<bool(i18n::lang::Lang)> has_script_font;
  // The toolkit's default faces as the system's font service finds them; the toolkit's own
  // look-up when none.
  std::function<gui::FontDefinitions()> toolkit_fonts;
  // Where the desktop's fonts (the toolkit's faces and the chosen language's script font) are looked
  // up, at start and whenever the language chosen needs another script font. The system's font service may take minutes
  // to answer, so without one the look-up runs on the executor of the context the window object is made with (its
  // "font-look-up" queue, off the window's thread) and the window draws with its built-in faces meanwhile; a test may
  // run it in place.
  std::function<void(std::function<void()>)> font_lookup;
  // The dialogs' bodies; the launcher's own when none.
  const DialogBodies* dialog_bodies = nullptr;
  // The font manager's holder; the user's font store over the process-wide catalog when none.
  std::function<fonts::FontsTab()> fonts_tab;
};

class LauncherUi : public WindowState {
 public:
  LauncherUi(const gui::Context& ctx, std::unique_ptr<Backend> backend, settings::Settings stored, Seams seams = {});
  LauncherUi(const LauncherUi&) = delete;
  LauncherUi& operator=(const LauncherUi&) = delete;
  LauncherUi(LauncherUi&&) noexcept;
  LauncherUi& operator=(LauncherUi&&) noexcept;
  // The back ends go first, the main one before the developer builds', before the settings the
  // shell still writes.
  ~LauncherUi();

  // The window's rooms (src/window/rooms.hpp), each with the state it owns.
  Rooms& rooms() { return *rooms_; }
  const Rooms& rooms() const { return *rooms_; }

  // The back ends, which the frame alone sends to: the main one and the developer builds' (none
  // without one). The records hold views of them that only read.
  Backend& backend() { return *backend_; }
  Backend* nightly_backend() { return nightly_backend_.get(); }

  // The settings read from storage once the window exists: they take over from those given at
  // construction, and the stored language decides which script font is looked up.
  void restore_settings(settings::Settings stored);
  // When the window's first frame is created, and again for a window created anew.
  void attach(const gui::Context& ctx);

  // ---- every frame, before the window draws ----
  // Language, back-end options, the events of both back ends, timers, update notifications,
  // automatic updates and a quit the back end asked for.
  void logic(const gui::Context& ctx, Host& host);
  // Before the toolkit takes the frame's raw input.
  void raw_input(const gui::Context& ctx, gui::RawInput& input);
  // Draws the window: the header, the footer, the current page between them, the details drawer,
  // then carries out their actions, then the dialogs and carries out theirs.
  void ui(const gui::Context& ctx, Host& host);
  // The frame's zoom keys and pinch: the notes' text scale while they are open, else the window's.
  void frame_zoom_keys(const gui::Context& ctx);
  // Tab with nothing focused: focus to the first stop of the last frame's order (Shift+Tab: the last).
  void first_tab_stop(const gui::Context& ctx);
  // For a window without a system title bar: its border and the resize bands along its edges.
  void frame_edges(const gui::Context& ctx, const theme::Palette& p);

  // ---- user actions ----
  // Sends the back end what changed of its options, then carries out the actions recorded since the
  // last flush; an action recorded again by a repeated pass of the same frame is carried out once.
  // The frame flushes before the dialogs, so that a dialog a page opened shows in the same pass, and
  // at the end of the pass.
  void flush_actions();
  // A pass begins: forgets the actions done in the previous frame when the toolkit's frame number
  // moved on.
  void begin_actions_frame(std::uint64_t frame_nr);
  // The pass's last step, after its last flush: a pass that changed a record another part of the
  // window draws (it carried out an action, or a room changed the settings or what the view shows
  // after others drew them) asks for the next frame, which draws them as they are now. The one
  // place that asks it, so that no room needs to.
  void end_pass(const gui::Context& ctx);
  void hidden_to_tray(Host& host);
  // A check for updates asked by hand: the automatic updates tried are forgotten, and the apps are
  // checked and detected again.
  void check_now();

  // ---- the dialogs, routed to their rooms ----
  // The open dialog as a modal over the window, its body drawn by `Seams::dialog_bodies` or the
  // launcher's own, and what closing it does; with none open, the first current alert opens.
  void dialogs(const gui::Context& ctx, Host& host);
  void dialogs(const gui::Context& ctx, Host& host, const DialogBodies& bodies);

  // ---- the pages, routed to their rooms ----
  // Between header and footer: the developer-builds page, else the shared head and the apps page or
  // the Fonts page.
  void body(gui::Ui& ui);
  // The launcher update banner while no dialog is open, then the toolbar's rows.
  void page_head(gui::Ui& ui);
  // The window's central area: the developer-builds page, or the toolbar and, on the Apps page,
  // the apps page; the Fonts page's panel is the window body's. `banner`: the launcher's update
  // banner stands above.
  void central_area(gui::Ui& ui, bool banner);

  // The frame loop's own fields.
  std::vector<UiAction> frame_actions;
  std::optional<std::uint64_t> actions_frame;
  double motion_checked_until = 0.0;
  bool quit_requested = false;
  bool started = false;
  bool fonts_ready = false;
  std::uint8_t was_focused = 1;
  std::optional<bool> applied_motion;
  // The desktop's double-click time last given to the toolkit, in seconds.
  std::optional<double> applied_double_click;
  std::optional<theme::ThemeChoice> applied_theme;
  // The language whose script font the toolkit was given.
  std::optional<i18n::lang::Lang> script_lang;
  // When the apps were last refreshed, in the back end's time; 0 before the first.
  std::int64_t last_refresh = 0;

 private:
  void handle_event(Event& event);
  void job_ended(std::string_view app, const palevo_launcher_core::protocol::Outcome& outcome);
  void handle_nightly_event(Event& event);
  void check_nightly_when_due();
  void sync_catalog();

  void carry_out(const UiAction& action);
  // What the last pass left of the records the rooms change themselves, and whether this pass
  // carried out an action: `end_pass` compares.
  struct Drawn {
    settings::Settings settings;
    std::string search;
    std::optional<std::string> details_app;
    std::optional<PinDrag> pin_drag;
    Page page = Page::Apps;
  };
  Drawn drawn_;
  bool carried_out_ = false;
  // The batch `flush_actions` works through, and the actions this pass recorded so far, kept so
  // that their storage serves every pass.
  std::vector<UiAction> flushing_;
  std::vector<UiAction> pass_actions_;
  // The dialog whose opening was last carried out (`Dialog::KINDS`: none), and its key text: a pass
  // without a dialog forgets it, and the dialog a closed one returns to is not opened again.
  std::size_t opened_kind_ = Dialog::KINDS;
  std::string opened_key_;
  void launch_now(const std::string& app);
  // What start-up was given, kept for the fonts' look-up and the dialogs' bodies.
  Seams seams_;
  // The language the settings name, the system's for "auto": one that needs a script font shows
  // once the desktop's fonts are found with one (English until then, and while none is). Looked up
  // again whenever the language chosen needs another script font, or none.
  void choose_language(i18n::lang::Lang system);
  // The desktop's fonts once their look-up has ended, with the script font's language they decide;
  // false while it runs, and after.
  bool take_desktop_fonts();
  // The built-in faces with the desktop's fonts found so far.
  void install_desktop_fonts(const gui::Context& ctx);
  std::shared_ptr<font_lookup::FontLookup> font_lookup_;
  std::shared_ptr<const font_lookup::DesktopFonts> desktop_fonts_;
  // Where the look-ups run without a seam: the newest first, one at a time.
  std::shared_ptr<gui::work::Queue> font_lookups_;
  // The language the last look-up was asked about, when it needs a script font.
  std::optional<i18n::lang::Lang> wanted_script_;
  // An event of this frame changed what the update notification reads.
  bool changed_ = false;
  // Developer-build outcomes of this frame, shown as toasts once the events are handled.
  std::vector<UiAction::QueueToast> nightly_messages_;
  std::unique_ptr<Rooms> rooms_;
  std::unique_ptr<Backend> backend_;
  std::unique_ptr<Backend> nightly_backend_;
};

}  // namespace palevo_launcher_ui::app
