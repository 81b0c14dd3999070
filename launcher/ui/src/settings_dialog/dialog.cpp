// The settings dialog: the hero, one scrolling sheet of pages in one or two columns, and the footer
// with "Done"; and the pages for the language, updates, appearance, nightly builds, community and
// running in the background. The pages edit the settings in place; the window sends what changed.

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <utility>

#include <gui/access.hpp>
#include <gui/access_tree.hpp>
#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui/shape.hpp>
#include <gui/ui.hpp>
#include <gui/widgets.hpp>
#include <palevo_launcher_core/platform.hpp>
#include <tovrin_font_manager/panel/app.hpp>
#include <tovrin_font_manager/panel/sources.hpp>
#include <tovrin_host/services.hpp>

#include "artwork/icons.hpp"
#include "dialogs/kit.hpp"
#include "fonts/tab.hpp"
#include "models/install_target.hpp"
#include "palevo_launcher_ui/build_settings.hpp"
#include "palevo_launcher_ui/i18n/translate.hpp"
#include "palevo_launcher_ui/settings.hpp"
#include "palevo_launcher_ui/theme.hpp"
#include "settings_dialog/dialog.hpp"
#include "layouts/sheet.hpp"
#include "versions/picker.hpp"
#include "versions/rules.hpp"
#include "widgets/buttons.hpp"
#include "widgets/caps.hpp"
#include "widgets/choice.hpp"
#include "widgets/links.hpp"
#include "widgets/rows.hpp"
#include "widgets/support.hpp"

namespace palevo_launcher_ui::settings_dialog {

namespace {

using app::Dialog;
using app::Host;
using app::LAUNCHER_ID;
using app::Os;
using app::Release;
using app::ToastKind;
using app::UiAction;

namespace tr = i18n::translate;
using widgets::ButtonTone;

constexpr float PAGES_COLUMN_GAP = 32.0F;
constexpr float PAGES_BODY_MARGIN = 24.0F;
constexpr float PAGES_FOOTER_HEIGHT = 66.0F;
// The 68 equals two controls of PAGES_CONTROL_HEIGHT and the 32 equals the two 16s in the footer
// band's margin, so a change to either belongs here too. PAGES_FOOTER_HEIGHT is one control and
// the same 32.
constexpr float PAGES_STACKED_EXTRA = 68.0F + 32.0F;
constexpr float PAGES_DONE_MIN = 90.0F;
constexpr float PAGES_TWO_COLUMNS_FROM = 760.0F;
constexpr float PAGES_COMBO_WIDTH = 150.0F;
constexpr float PAGES_VERSION_WIDTH = 200.0F;
constexpr float PAGES_SMALL = 12.0F;
constexpr float PAGES_BODY_SIZE = 14.0F;
constexpr float PAGES_ICON_BOX_WIDTH = 148.0F;
constexpr float PAGES_CONTROL_HEIGHT = 34.0F;
constexpr float PAGES_SOCIAL_ICON = 16.0F;


// One entry of an open drop-down; whether it was picked.
bool pages_entry(gui::Ui& list, std::string_view text, bool selected) {
  // A click on the entry that is already selected also returns true, so callers must cope with the
  // current value being picked again.
  const gui::Response entry = list.add(gui::SelectableLabel(selected, gui::RichText(std::string(text))));
  widgets::support::report_button(entry, text, selected);
  return entry.clicked();
}

void pages_muted_label(gui::Ui& ui, std::string_view text, float size) {
  const theme::Palette p = theme::palette(ui.ctx());
  const gui::Response r = ui.add(gui::Label(gui::RichText(std::string(text)).with_size(size).with_color(p.ink_muted)).wrap());
  widgets::support::report_label(r, text);
}

// A check box over `value`; whether a click changed it.
bool pages_check(gui::Ui& ui, bool& value, std::string_view text) {
  return widgets::setting_check(ui, value, text).changed();
}

// The pages in one column, or in two.
// What the settings dialog is handed, for its pages.
struct PagesRecords {
  // SettingsDialog::ui fills this record by position, so the order here must match its braced
  // list. The members are references to the caller's objects, and the record is meant for that one
  // call.
  const app::Apps& apps;
  settings::Settings& settings;
  app::Queues& queues;
  const app::Reports& reports;
  const app::OpenDialog& open;
  const app::Look& look;
  const nightly::NightlyState& channel;
  const app::McpAgents& agents;
  Host& host;
  fonts::FontsTab& fonts;
};

// Defines the sheet as two columns of panels, then draws them side by side or the second beneath
// the first. Panels that a build or platform has no use for are left out whole, heading included.
void contents(gui::Ui& ui, SettingsDialog& dialog, const PagesRecords& handed, bool two_columns) {
  const app::Apps& apps = handed.apps;
  settings::Settings& settings = handed.settings;
  app::Queues& queues = handed.queues;
  const app::Look& look = handed.look;
  Host& host = handed.host;
  fonts::FontsTab& fonts = handed.fonts;
  const auto first = [&](gui::Ui& col) {
    // Carries the pick out of the panel, so the language changes after the panel is drawn and the
    // missing-font note lands beneath it.
    std::optional<std::string> picked;
    sheet::panel_with_heading(col, tr::t("Language"), [&](gui::Ui& page, gui::Id heading) {
      picked = settings_language(page, settings, look, heading);
    });
    settings_language_after(col, settings, look, picked);
    // Comes before the Updates panel, which looks up the launcher's releases in apps.versions when
    // a version is pinned.
    app::request_versions(apps, handed.reports, queues, LAUNCHER_ID);
    sheet::panel(col, tr::t("Updates"),
                 [&](gui::Ui& page) { settings_updates(page, apps, settings, queues, handed.reports); });
    // The page edits this copy and the line after the panel stores it. A change the page made to
    // settings.theme directly would be overwritten there.
    theme::ThemeChoice theme_copy = settings.theme;
    sheet::panel(col, tr::t("Appearance"), [&](gui::Ui& page) { settings_appearance(page, settings, theme_copy); });
    settings.theme = theme_copy;
    sheet::panel(col, tr::t("Nightly builds"),
                 [&](gui::Ui& page) { settings_nightly(page, settings, handed.open, queues, handed.channel); });
    sheet::panel(col, tr::t("Community"), [&](gui::Ui& page) { settings_community(page, look, host); });
    if (apps.installs() && handed.agents.feature_on) {
      sheet::panel(col, tr::t("AI agents"), [&](gui::Ui& page) {
        dialog.settings_agents(page, handed.agents, queues, theme::palette(page.ctx()));
      });
    }
  };
  const auto second = [&](gui::Ui& col) {
    if (apps.installs()) {
      sheet::panel(col, tr::t("Default install folder"),
                   [&](gui::Ui& page) { settings_install(page, apps, settings, host); });
      // Without a known system neither panel appears. The value is a single kind, so at most one
      // of the two is drawn.
      const auto kinds = apps.os ? install_target::kinds_page(*apps.os) : install_target::KindsPage::None;
      if (kinds == install_target::KindsPage::OneKind)
        sheet::panel(col, tr::t("Installing on Windows"), [&](gui::Ui& page) { windows_kinds(page, settings); });
      if (kinds == install_target::KindsPage::SystemPick)
        sheet::panel(col, tr::t("Installing on Linux"), [&](gui::Ui& page) { linux_kinds(page, settings); });
    }
    sheet::panel(col, tr::t("Fonts"), [&](gui::Ui& page) { settings_fonts(page, settings, queues, look, fonts); });
    // Without installs this column ends at Fonts.
    if (!apps.installs()) return;
    // Opened if the page has at least one of its three parts to show, which avoids a panel with
    // nothing in it. settings_background tests each part again for itself.
    if (host.has_tray() || host.has_desktops() || host.login_item_known()) {
      sheet::panel(col, tr::t("Running in the background"),
                   [&](gui::Ui& page) { settings_background(page, settings, queues, host); });
    }
  };
  if (two_columns) {
    sheet::columns(ui, PAGES_COLUMN_GAP, first, second);
  } else {
    // A single column keeps the reading order: the language panel at the top, the background panel
    // at the bottom.
    first(ui);
    second(ui);
  }
}

}  // namespace

SettingsGeometry settings_geometry(gui::Vec2 content, bool installs) {
  SettingsGeometry g;
  // The lower bound of 1 keeps the width positive in a window narrower than 64. A content width of
  // 900 gives 836 and so two columns when installs is true, 800 gives 736 and one column, and
  // anything from 1064 up stays at 1000.
  g.width = std::min(std::max(content.x - 64.0F, 1.0F), 1000.0F);
  // By the same scheme a content height of 700 gives 652, and from 868 up the dialog stays at 820.
  g.max_height = std::min(std::max(content.y - 48.0F, 1.0F), 820.0F);
  g.two_columns = installs && g.width >= PAGES_TWO_COLUMNS_FROM;
  return g;
}

// Works out the footer's height before anything of it is drawn, since the scrolling body is given
// what the footer leaves.
SettingsFooter settings_footer(float dialog_width, bool installs, float done_label, float quit_label, gui::Vec2 spacing) {
  SettingsFooter f;
  f.height = PAGES_FOOTER_HEIGHT;
  // Without installs there is no "Quit" button, so "Done" has the line to itself and nothing can
  // need stacking.
  if (!installs) return f;
  // The 48 is the band's left and right margins. With labels of 30 and 150 and a spacing of 8 this
  // is 90 + 182 + 8 + 48 = 328: a dialog 300 wide stacks the buttons and the footer is 8 + 100 =
  // 108 high, while one 400 wide keeps a single row of 66.
  const float needed = std::max(done_label + 32.0F, PAGES_DONE_MIN) + std::max(quit_label + 32.0F, 0.0F) + spacing.x + 48.0F;
  f.stacked = needed > dialog_width;
  if (f.stacked) f.height = spacing.y + PAGES_STACKED_EXTRA;
  return f;
}

// Draws the hero, the scrolling body, the rule and the footer from top to bottom, and returns
// whether "Done" was clicked. Closing is left to the caller. The hero and the footer are measured
// before the body, because its height is what remains.
bool SettingsDialog::ui(gui::Ui& ui, const app::Apps& apps, settings::Settings& settings, app::Queues& queues,
                        const app::Reports& reports, const app::OpenDialog& open, const app::Look& look,
                        const nightly::NightlyState& channel, const app::McpAgents& agents, Host& host,
                        fonts::FontsTab& fonts) {
  const gui::Context& ctx = ui.ctx();
  const theme::Palette p = theme::palette(ctx);
  const SettingsGeometry geometry = settings_geometry(dialog_kit::window_size(ctx), apps.installs());
  dialog_kit::set_width(ui, geometry.width);

  // Taken before the hero is drawn: its height is known only as the distance the cursor moves.
  const float top = ui.cursor().min.y;
  const std::string subtitle = "Palevo Launcher " + std::string(build_settings::VERSION);
  dialog_kit::name_dialog(ui, sheet::hero(ui, icons::BRAND_MARK, tr::t("Settings"), subtitle, [](gui::Ui&) {}));
  const float hero_height = ui.cursor().min.y - top;

  const std::string_view quit_text = tr::t("Quit Palevo Launcher");
  const std::string_view done_text = tr::t("Done");
  const SettingsFooter footer =
      settings_footer(geometry.width, apps.installs(), widgets::button_label(ctx, done_text)->rect.width(),
                      widgets::button_label(ctx, quit_text)->rect.width(), ui.spacing().item_spacing);

  // The returned visuals are put back twice, inside the area for the pages and after it for the
  // footer, so the accent colours stay with the scroll area itself.
  const gui::Visuals saved = sheet::accent_scroll(ui, p.canvas, p.dark, p.accent);
  // With a maximum of 820, a hero of 120 and a footer of 66, the body gets 632. A very low window
  // gives 0, never a negative height.
  const float body_height = std::max(geometry.max_height - hero_height - footer.height - 2.0F, 0.0F);
  const gui::ScrollAreaOutput body =
      gui::ScrollArea::vertical().id_salt("settings-body").max_height(body_height).show(ui, [&](gui::Ui& area) {
        area.style_mut().visuals = saved;
        gui::Frame frame;
        frame.inner_margin = gui::Margin::same(PAGES_BODY_MARGIN);
        frame.show(area, [&](gui::Ui& inner) {
          // Makes the content as wide as the area, however narrow the pages are.
          inner.set_min_width(inner.available_width());
          contents(inner, *this, {apps, settings, queues, reports, open, look, channel, agents, host, fonts},
                   geometry.two_columns);
        });
        // Back from a dialog one of its controls asked for, the body shows that control however it
        // was pressed: a screen reader's press left the body where it was.
        if (const auto& back = open.focus_returns.back_inside) {
          // Looked up after the pages are drawn, so that the control has its place in this layout.
          // A control that is no longer shown has no rectangle, and the body stays where it is.
          if (const auto widget = ctx.widget_rect(*back)) gui::scroll_to_rect(ctx, widget->rect);
        }
      });
  ui.style_mut().visuals = saved;

  const gui::Rect whole = ui.max_rect();
  // Half a unit down centres the line, which is 1 thick, just beneath the body: with a bottom edge
  // at 600 it covers 600 to 601.
  const float rule_y = body.inner_rect.max.y + 0.5F;
  if (ui.is_visible()) ui.painter().line_segment({whole.min.x, rule_y}, {whole.max.x, rule_y}, {1.0F, p.line});

  bool done = false;
  gui::Frame band;
  band.inner_margin = gui::Margin{24.0F, 24.0F, 16.0F, 16.0F};
  band.show(ui, [&](gui::Ui& inner) {
    inner.set_min_width(inner.available_width());
    const auto quit_button = [&](gui::Ui& at) {
      // Quitting goes straight to the host and leaves done false.
      if (widgets::labelled_button(at, quit_text, quit_text, 0.0F, ButtonTone::Outline).clicked()) host.quit();
    };
    const auto done_button = [&](gui::Ui& at) {
      done = widgets::labelled_button(at, done_text, done_text, PAGES_DONE_MIN, ButtonTone::Solid).clicked();
    };
    const gui::Vec2 line{inner.available_width(), PAGES_CONTROL_HEIGHT};
    if (footer.stacked) {
      // Stacked, "Quit" takes the upper line and "Done" the right end of the line below it.
      if (apps.installs()) quit_button(inner);
      inner.allocate_ui_with_layout(line, gui::Layout::right_to_left(gui::Align::Center), done_button);
    } else {
      inner.allocate_ui_with_layout(line, gui::Layout::left_to_right(gui::Align::Center), [&](gui::Ui& row) {
        if (apps.installs()) quit_button(row);
        // Laid out last and from the right, it takes the rest of the row, which pushes "Done" to
        // the far edge.
        row.with_layout(gui::Layout::right_to_left(gui::Align::Center), done_button);
      });
    }
  });
  return done;
}

// ---- Language and appearance ----

std::optional<std::string> settings_language(gui::Ui& ui, const settings::Settings& settings, const app::Look& look,
                                             gui::Id heading) {
  // The pick is handed back rather than stored: settings is const here, and
  // settings_language_after applies it.
  std::optional<std::string> picked;
  const std::string& current = settings.language;
  const std::string face = settings::language_label(current, look.font_lang);
  const auto out = gui::ComboBox::from_id_salt("language")
                       .selected_text(face)
                       .width(ui.available_width())
                       .show_ui(ui, [&](gui::Ui& list) {
                         // A stored code that from_code doesn't know shows "Auto" on the closed
                         // box, but no entry is marked, since this test is for the exact text
                         // "auto".
                         if (pages_entry(list, tr::t("Auto"), current == "auto")) picked = "auto";
                         for (const i18n::lang::Lang lang : i18n::lang::Lang::for_picker()) {
                           const std::string_view code = lang->code;
                           if (pages_entry(list, settings::language_label(code, look.font_lang), code == current)) {
                             picked = std::string(code);
                           }
                         }
                       });
  // This box has no label of its own beside it, so the panel's heading takes the place that the
  // row's label has for the other boxes.
  widgets::combo_node(ui, out.response, face, heading);
  return picked;
}

void settings_language_after(gui::Ui& ui, settings::Settings& settings, const app::Look& look,
                             const std::optional<std::string>& picked) {
  // Picking the current language again does nothing. Otherwise the new code is stored first,
  // because interface_lang reads it from settings, and a repaint is asked for, because what was
  // drawn earlier in this frame is still in the old language.
  if (picked && *picked != settings.language) {
    settings.language = *picked;
    i18n::translate::set_current(app::interface_lang(settings, look));
    ui.ctx().request_repaint();
  }
  const std::optional<i18n::lang::Lang> named = i18n::lang::Lang::from_code(settings.language);
  // Anything that isn't a known code, "Auto" included, follows the system's language, so the note
  // below can appear for that one too.
  const i18n::lang::Lang lang = named ? *named : look.system_lang();
  // Said once the window's look-up of the language's script font has found none.
  if (lang->script && look.no_font_lang == lang) {
    const theme::Palette p = theme::palette(ui.ctx());
    const std::string_view text = tr::t(settings::NO_FONT_NOTE);
    const gui::Response r = ui.add(gui::Label(gui::RichText(std::string(text)).with_size(PAGES_SMALL).with_color(p.warn)).wrap());
    widgets::support::report_label(r, text);
    ui.add_space(14.0F);
  }
}

void settings_appearance(gui::Ui& ui, settings::Settings& settings, theme::ThemeChoice& choice) {
  using theme::ThemeChoice;
  const std::array<widgets::ChoiceCell<ThemeChoice>, 3> cells{{
      {ThemeChoice::System, tr::t("Match system"), tr::t("Match system")},
      {ThemeChoice::Dark, tr::t("Dark"), tr::t("Dark")},
      {ThemeChoice::Light, tr::t("Light"), tr::t("Light")},
  }};
  ui.allocate_ui_with_layout({ui.available_width(), ui.spacing().interact_size.y},
                             gui::Layout::left_to_right(gui::Align::Center),
                             [&](gui::Ui& row) { widgets::cells_apart<ThemeChoice>(row, cells, choice, 0.0F); });
  // The result isn't needed, as the box edits the setting in place.
  pages_check(ui, settings.hide_community_apps, tr::t("Hide community apps"));
}

// ---- Updates and nightly builds ----

void settings_updates(gui::Ui& ui, const app::Apps& apps, settings::Settings& settings, app::Queues& queues,
                      const app::Reports& reports) {
  using settings::CheckEvery;
  widgets::setting_row(ui, tr::t("Check for updates"), PAGES_COMBO_WIDTH, [&](gui::Ui& box, gui::Id label) {
    CheckEvery& every = settings.check_every;
    // Made before the list is drawn, so a pick changes the setting at once and the text on the box
    // at the next drawing.
    const std::string shown(tr::t(settings::label(every)));
    const auto out = gui::ComboBox::from_id_salt("every")
                         .selected_text(shown)
                         .width(PAGES_COMBO_WIDTH)
                         .show_ui(box, [&](gui::Ui& list) {
                           if (pages_entry(list, tr::t("Automatically"), every == CheckEvery::Hour)) every = CheckEvery::Hour;
                           if (pages_entry(list, tr::t("Only when I ask"), every == CheckEvery::Never)) every = CheckEvery::Never;
                         });
    widgets::combo_node(box, out.response, shown, label);
  });

  if (apps.installs()) {
    // pages_check reports a click in either direction and has already changed the value when it
    // returns. Reading the setting afterwards limits the action to the click that turns updates
    // on.
    if (pages_check(ui, settings.auto_update, tr::t("Automatically download and install updates")) &&
        settings.auto_update) {
      queues.actions.push_back({UiAction::TriggerAutoUpdates{}});
    }
    pages_check(ui, settings.batch_updates, tr::t("Ask for permission once when updating all apps"));
    std::uint8_t& at_once = settings.simultaneous_downloads;
    // Runs whenever the page is drawn, not just on a pick: a stored 9 becomes 4. A 0 stays 0,
    // which stands for no limit.
    at_once = std::min<std::uint8_t>(at_once, 4);
    const auto face = [](std::uint8_t n) { return n == 0 ? std::string(tr::t("No limit")) : std::to_string(n); };
    widgets::setting_row(ui, tr::t("Simultaneous downloads"), PAGES_COMBO_WIDTH, [&](gui::Ui& box, gui::Id label) {
      const std::string shown = face(at_once);
      const auto out = gui::ComboBox::from_id_salt("at_once")
                           .selected_text(shown)
                           .width(PAGES_COMBO_WIDTH)
                           .show_ui(box, [&](gui::Ui& list) {
                             // The 0 comes last, so "No limit" follows the numbers in the list.
                             for (const std::uint8_t n : {1, 2, 3, 4, 0}) {
                               if (pages_entry(list, face(n), n == at_once)) at_once = n;
                             }
                           });
      widgets::combo_node(box, out.response, shown, label);
    });
    widgets::setting_note(ui, tr::t("Downloads running together share your connection, so each one is slower."));
  }

  pages_check(ui, settings.notify, tr::t("Notify me when an installed app has an update"));
  pages_check(ui, settings.prereleases, tr::t("Include pre-releases (betas and release candidates)"));
  widgets::setting_note(ui, tr::t("Betas and release candidates can replace your stable installation."));

  widgets::setting_row(ui, tr::t("Launcher version"), PAGES_VERSION_WIDTH, [&](gui::Ui& box, gui::Id label) {
    versions::version_combo(box, apps, settings, reports, queues, LAUNCHER_ID, app::launcher_record(), label,
                            PAGES_VERSION_WIDTH);
    versions::version_lock(box, settings, queues, LAUNCHER_ID);
  });

  const theme::Palette p = theme::palette(ui.ctx());
  const auto muted_body = [&](std::string_view text) {
    const gui::Response r = ui.add(gui::Label(gui::RichText(std::string(text)).with_color(p.ink_muted)).wrap());
    widgets::support::report_label(r, text);
  };
  // The note on reinstalling shows for any pinned version, while the link above it also needs a
  // matching release. Until the list of versions has arrived, the note stands alone.
  if (const auto* pinned = settings.launcher_version.pinned()) {
    if (const Release* release = pinned_launcher_release(apps, pinned->version)) {
      const std::string_view link_text = tr::t("Download selected version");
      // Link-styled, but opened through the launcher's own gate.
      const gui::Response link = ui.add(gui::Label(gui::RichText(std::string(link_text)).with_color(ui.visuals().hyperlink_color))
                                            .with_sense(gui::Sense::click()));
      link.on_hover_cursor(gui::CursorIcon::PointingHand);
      widgets::support::report_button(link, link_text);
      if (link.clicked()) {
        const install_target::AssetNames names(app::launcher_record());
        const auto picked = palevo_launcher_core::platform::pick_asset(*release, names.names(), *apps.os, *apps.arch,
                                                                       install_target::launcher_kinds(*apps.os));
        // With no asset that suits this system and processor, the link leads to the release's page
        // instead of a file.
        widgets::open_external_link(ui.ctx(), picked ? picked->asset->url : release->html_url);
      }
    }
    muted_body(tr::t("Older launcher versions require a manual reinstall."));
  } else if (settings.launcher_version.is_nightly()) {
    muted_body(tr::t("Enable automatic installs in Settings to follow new nightly builds."));
  }
}

// Returns a pointer into apps.versions, to be used before that list can change. Null means that
// the list isn't there, that it has no such tag, or that the release has nothing to download for
// this system.
const Release* pinned_launcher_release(const app::Apps& apps, std::string_view tag) {
  const auto known = apps.versions.find(LAUNCHER_ID);
  // The launcher may have an entry that holds no list yet, which counts the same as no entry.
  if (known == apps.versions.end() || !known->second) return nullptr;
  for (const Release& release : *known->second) {
    if (release.tag == tag && versions::has_version_download(apps.os, apps.arch, app::launcher_record(), release))
      return &release;
  }
  return nullptr;
}

void settings_nightly(gui::Ui& ui, const settings::Settings& settings, const app::OpenDialog& open, app::Queues& queues,
                      const nightly::NightlyState& channel) {
  // A local copy, since settings is const here: the click only asks. Turning it on leads to the
  // consent dialog and turning it off queues SetNightly, so until the setting itself changes the
  // box is drawn in its old state again.
  bool on = settings.nightly_enabled;
  const bool available = channel.available;
  // The last argument lets a box that is on be turned off even where the channel isn't available.
  // One that is off can't be turned on there.
  const gui::Response box =
      widgets::setting_check(ui, on, tr::t("Discover nightly builds (Developer Builds page)"), on || available);
  if (!available) widgets::setting_note(ui, tr::t("Developer builds aren't available on this platform yet."));
  if (box.changed()) {
    if (on) {
      // The consent takes the settings dialog's place, which comes back after it is declined.
      const bool from_settings = open.dialog && std::holds_alternative<Dialog::Settings>(open.dialog->value);
      // The box's id goes along as the control that asked for the dialog.
      queues.open(Dialog{Dialog::DeveloperConsent{.from_settings = from_settings}}, box.id());
    } else {
      queues.actions.push_back({UiAction::SetNightly{false}});
    }
  }
  widgets::setting_note(
      ui, tr::t("Separate installs, settings and data. Turning this off keeps installed copies and their data."));
}

// ---- Community and running in the background ----

void settings_community(gui::Ui& ui, const app::Look& look, Host&) {
  pages_muted_label(ui, tr::t("Questions, ideas and news from the Palevo team"), PAGES_BODY_SIZE);
  ui.add_space(6.0F);
  const gui::Context& ctx = ui.ctx();
  ui.horizontal_wrapped([&](gui::Ui& row) {
    // The address is shown as the tooltip, so the user can see where a button leads before
    // pressing it.
    const auto link_button = [&](std::string_view text, ButtonTone tone, std::string_view address) {
      const gui::Response r = widgets::labelled_button(row, text, text, 0.0F, tone);
      widgets::support::tooltip(r, address);
      if (r.clicked()) widgets::open_external_link(ctx, address, look.community_link);
    };
    link_button(tr::t("Join the Discord"), ButtonTone::Solid, look.community_link);
    link_button(tr::t("Website"), ButtonTone::Outline, build_settings::WEBSITE);
    link_button(tr::t("GitHub"), ButtonTone::Outline, build_settings::GITHUB_PAGE);
    const auto links = widgets::community_links(widgets::CommunityRow::SettingsPage, look.community_link);
    row.allocate_ui_with_layout(
        {PAGES_ICON_BOX_WIDTH, PAGES_CONTROL_HEIGHT}, gui::Layout::left_to_right(gui::Align::Center),
        [&](gui::Ui& box) { widgets::icon_links(box, links, PAGES_SOCIAL_ICON, look.community_link); });
  });
}

void settings_background(gui::Ui& ui, settings::Settings& settings, app::Queues& queues, Host& host) {
  // Kept for the Dock setting further down, which depends on the tray as well.
  const bool tray = host.has_tray();
  if (tray) pages_check(ui, settings.close_to_tray, tr::t("Keep running in the tray when the window is closed"));
  if (host.has_desktops()) {
    const std::string_view text = tr::t("Show the window on the current desktop");
    // Calls setting_check itself rather than pages_check, because the tooltip needs the response
    // and not just whether the value changed.
    const gui::Response r = widgets::setting_check(ui, settings.show_on_current_desktop, text);
    widgets::support::tooltip(r, tr::t("When on, opening the launcher from the menu bar brings its window to the desktop "
                                       "you're on. When off, macOS switches you to the desktop the window was on."));
    // Usable only with a tray and with closing to it turned on. The tray box above has already
    // been handled, so ticking it frees this one in the same drawing.
    widgets::setting_check(ui, settings.hide_from_dock_when_hidden,
                           tr::t("Hide Palevo Launcher from the Dock while in the background"),
                           tray && settings.close_to_tray);
  }
  // Without a known state there is nothing true to show, so the box is left out.
  if (!host.login_item_known()) return;
  // Read from the host at each drawing and never kept in the settings. After a failed change the
  // box therefore goes back to what the host reports, and the toast gives the reason.
  bool login = host.login_item();
  if (pages_check(ui, login, tr::t("Start Palevo Launcher when I log in"))) {
    if (auto changed = host.set_login_item(login); !changed) {
      queues.actions.push_back({UiAction::QueueToast{
          ToastKind::Error, tr::fmt(tr::t("Couldn't change the login item: {e}"), {{"e", changed.error()}})}});
    }
  }
}

// ---- Fonts ----

void settings_fonts(gui::Ui& ui, const settings::Settings& settings, app::Queues& queues, const app::Look& look,
                    fonts::FontsTab& fonts) {
  // A returned text is a failure to report. It is moved into the toast, so failed is not to be
  // read afterwards.
  if (auto failed = fonts.downloads_ui(ui))
    queues.actions.push_back({UiAction::QueueToast{ToastKind::Error, std::move(*failed)}});
  fonts.preview_settings_ui(ui);
  widgets::hud(ui, tr::t("Sources"), theme::palette(ui.ctx()).ink_faint);
  ui.add_space(2.0F);
  // Needs the framework's host and its sections in place by the time this page is drawn. The panel
  // comes from the same FontsTab that drew the downloads and preview parts above, and the sources
  // list is then drawn from that panel.
  fonts::FontsPanel& panel = fonts.panel_mut(*look.framework.host->sections, settings.fonts);
  (void)tovrin_font_manager::panel::sources::FontSources::show(panel, ui, look.framework.host.get());
}

}  // namespace palevo_launcher_ui::settings_dialog
