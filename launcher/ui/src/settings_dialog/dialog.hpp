#pragma once
// The settings dialog: the hero, one scrolling sheet of pages in one or two columns, and the footer
// with "Done"; the pages for the language, updates, appearance, nightly builds, community, AI agents,
// the install folder and kinds, fonts and running in the background. The pages edit the settings in
// place; the window sends what changed.

#include <optional>
#include <string>
#include <string_view>

#include <gui/geometry.hpp>
#include <gui/id.hpp>

#include "palevo_launcher_ui/theme_choice.hpp"
#include "palevo_launcher_ui/host.hpp"
#include "palevo_launcher_ui/records.hpp"

namespace gui {
class Ui;
}

namespace palevo_launcher_ui::theme {
struct Palette;
}

namespace palevo_launcher_ui::fonts {
class FontsTab;
}

namespace palevo_launcher_ui::settings_dialog {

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
SettingsFooter settings_footer(float dialog_width, bool installs, float done_label, float quit_label,
                               gui::Vec2 spacing);

class SettingsDialog {
 public:
  // The hero, the pages and the footer; whether "Done" was clicked. The pages change `settings` and
  // record in `queues` what they ask of the others (the developer builds' consent among them); the
  // Fonts page edits the font manager's shared settings through `fonts`.
  bool ui(gui::Ui& ui, const app::Apps& apps, settings::Settings& settings, app::Queues& queues,
          const app::Reports& reports, const app::OpenDialog& open, const app::Look& look,
          const nightly::NightlyState& channel, const app::McpAgents& agents, app::Host& host, fonts::FontsTab& fonts);

  // The AI agents page: the switch, one row per known client and the snippets for any other.
  void settings_agents(gui::Ui& ui, const app::McpAgents& agents, app::Queues& queues, const theme::Palette& palette);

  // The client whose entry was just added and that loads it only when it starts: the page offers
  // its restart.
  std::optional<app::McpClient> restart_prompt;

 private:
  void draw_client_row(gui::Ui& ui, app::Queues& queues, const app::McpClientState& client,
                       const theme::Palette& palette, bool gateway_found);
};

// ---- the pages ----
// The language picked this pass, if any; applied after the page by `settings_language_after`.
std::optional<std::string> settings_language(gui::Ui& ui, const settings::Settings& settings, const app::Look& look,
                                             gui::Id heading);
void settings_language_after(gui::Ui& ui, settings::Settings& settings, const app::Look& look,
                             const std::optional<std::string>& picked);
void settings_appearance(gui::Ui& ui, settings::Settings& settings, theme::ThemeChoice& choice);
void settings_updates(gui::Ui& ui, const app::Apps& apps, settings::Settings& settings, app::Queues& queues,
                      const app::Reports& reports);
// The launcher's published release with this tag and a download here.
const app::Release* pinned_launcher_release(const app::Apps& apps, std::string_view tag);
// Switched on, it asks for the developer builds' consent, which the settings dialog gives way to and
// comes back after when it is declined.
void settings_nightly(gui::Ui& ui, const settings::Settings& settings, const app::OpenDialog& open, app::Queues& queues,
                      const nightly::NightlyState& channel);
void settings_community(gui::Ui& ui, const app::Look& look, app::Host& host);
void settings_background(gui::Ui& ui, settings::Settings& settings, app::Queues& queues, app::Host& host);
// The font manager's shared settings: downloads, previews and the index sources.
void settings_fonts(gui::Ui& ui, const settings::Settings& settings, app::Queues& queues, const app::Look& look,
                    fonts::FontsTab& fonts);

// ---- the install pages (install_page.cpp) ----
void settings_install(gui::Ui& ui, const app::Apps& apps, settings::Settings& settings, app::Host& host);
void windows_kinds(gui::Ui& ui, settings::Settings& settings);
void linux_kinds(gui::Ui& ui, settings::Settings& settings);
// The folder every listed app's fresh install would go to by default; none when apps disagree,
// the host has no answer, or no app's latest release is known.
std::optional<std::string> system_install_folder(const app::Apps& apps, const settings::Settings& settings,
                                                 app::Host& host);

}  // namespace palevo_launcher_ui::settings_dialog
