// The per-app menu behind the "…" button: versions, notes, another try, the installed copy's
// actions, direct downloads, web links, pins and hiding. Rebuilt from the entry every frame it
// is open; every entry closes it once its effect is done.

#include <algorithm>
#include <string>

#include <gui/response.hpp>
#include <gui/ui.hpp>
#include <gui/widgets.hpp>
#include <palevo_launcher_core/release.hpp>

#include "app_actions/menu.hpp"
#include "models/install_target.hpp"
#include "palevo_launcher_ui/build_settings.hpp"
#include "palevo_launcher_ui/i18n/translate.hpp"
#include "palevo_launcher_ui/theme.hpp"
#include "models/views.hpp"
#include "widgets/links.hpp"
#include "widgets/more_menu.hpp"
#include "widgets/support.hpp"

namespace palevo_launcher_ui::app_actions {

namespace {

using app::Dialog;
using app::PackageKind;
using app::Release;
using app::TovrinApp;
using app::UiAction;

namespace translate = i18n::translate;
namespace cmd = palevo_launcher_core::protocol::commands;
using model::AppStatus;

// An app with an update waiting still has a copy to open or uninstall, so it counts as installed.
bool menu_installed(AppStatus status) {
  return status == AppStatus::UpToDate || status == AppStatus::UpdateAvailable || status == AppStatus::InstalledOnly;
}

// A plain entry; true when clicked, after which the menu closes.
// A menu's button: the full width, its text at the start, a fill only while hovered.
bool menu_item(gui::Ui& ui, const gui::RichText& text) {
  const gui::Response r = gui::SelectableLabel(false, text).ui(ui);
  // The widget is a selectable label that is never selected; the role makes assistive tools
  // announce it as a menu item instead.
  widgets::support::report(r, gui::access::Role::MenuItem, text.text);
  const bool clicked = r.clicked();
  // Closing here spares the callers from doing it. They run their effect after the return, still
  // in the same pass.
  if (clicked) ui.close_menu();
  return clicked;
}

bool menu_entry(gui::Ui& ui, std::string_view text) { return menu_item(ui, gui::RichText(std::string(text))); }

// Nothing is put between the two parts, so the slash has to come from one of them.
std::string menu_repo_url(const TovrinApp& app) {
  return std::string(palevo_launcher_core::release::CODE_HOST_WEB_ROOT) + std::string(app.repo);
}

}  // namespace

// Gives an empty list when there is no release yet or when the system or architecture is unknown,
// and the menu then shows no download section.
std::vector<MenuDownload> menu_downloads(const app::Apps& apps, const model::AppEntry& entry) {
  std::vector<MenuDownload> out;
  const Release* latest = entry.latest_release();
  if (latest == nullptr || !apps.os || !apps.arch) return out;
  const install_target::AssetNames names(*entry.app);
  for (const PackageKind kind : install_target::asset_kinds(*apps.os)) {
    // Asking for one kind at a time gives each package kind its own entry; asking for all of them
    // at once would give a single pick.
    const PackageKind one[] = {kind};
    const auto picked = palevo_launcher_core::platform::pick_asset(*latest, names.names(), *apps.os, *apps.arch, one);
    // The pick may fall back to another kind; only the asked one makes an entry.
    if (!picked || picked->kind != kind) continue;
    out.push_back(
        {std::string(views::kind_label(kind)) + " · " + views::size_text(picked->asset->size), picked->asset->url});
  }
  return out;
}

void menu_pin(gui::Ui& ui, const app::Records& records, settings::Settings& settings, std::string_view app,
              bool reorder) {
  const auto t = translate::t;
  const bool pinned = std::ranges::find(settings.pinned, app) != settings.pinned.end();
  const bool hidden = settings.hidden.contains(std::string(app));
  if (!pinned) {
    // A hidden app gets no pin entry. Together with the unpinning done by "Hide App", this keeps
    // the menu from making an app both pinned and hidden.
    if (!hidden && menu_entry(ui, t("Pin to top"))) settings.pin_app(app);
    return;
  }
  if (menu_entry(ui, t("Unpin"))) {
    settings.unpin_app(app);
    return;
  }
  if (!reorder) return;
  // Moves count only among the apps shown now. With pins a, b, c and b filtered out, "Move up" on
  // c aims at a's place, so one click makes a visible change.
  const std::vector<std::string> shown = app::visible_ids(records.apps, settings, records.view);
  const auto keep = [&](std::string_view id) { return std::ranges::find(shown, id) != shown.end(); };
  const auto up = settings.pinned_neighbor(app, -1, keep);
  const auto down = settings.pinned_neighbor(app, 1, keep);
  if (up && menu_entry(ui, t("Move up"))) {
    settings.reorder_pinned_to(app, *up);
    return;
  }
  // The target is a gap between pins, counted before the move, hence the one added. With pins a,
  // b, c, moving a down finds b at 1 and passes 2, the gap behind b, which gives b, a, c. "Move
  // up" passes the neighbour's own index, the gap in front of it.
  if (down && menu_entry(ui, t("Move down"))) settings.reorder_pinned_to(app, *down + 1);
}

// Draws the button and fills its menu from the entry's state. Work for the back end and dialogs go
// through `queues`, while pins, hiding and the filter change `settings` directly. `status` has to
// belong to `entry`, since it decides which of the installed copy's actions appear.
void menu(gui::Ui& ui, const app::Records& records, settings::Settings& settings, const model::AppEntry& entry,
          AppStatus status, bool links, bool reorder) {
  const auto t = translate::t;
  const app::Apps& apps = records.apps;
  app::Queues& queues = records.queues;
  const std::string_view community = records.look.community_link;
  const TovrinApp& record = *entry.app;
  const gui::Response button = widgets::more_menu(ui, [&](gui::Ui& m) {
    // The entry may live in `entries`, which the effects don't touch; its id is copied all the same.
    const std::string app(entry.app->id);
    if (menu_entry(m, t("Choose version"))) {
      // Asked afresh: the list kept or asked for before is dropped.
      queues.actions.push_back({UiAction::RequestVersions{app, true}});
      queues.open(Dialog{Dialog::Version{app}});
    }
    if (entry.latest_release() != nullptr && menu_entry(m, t("Release notes"))) queues.open(Dialog{Dialog::Notes{app}});
    // Offered only after a failure that is not a pause, and only where an install or update is
    // still due.
    if (apps.installs() && entry.failed && !entry.paused &&
        (status == AppStatus::Available || status == AppStatus::UpdateAvailable) &&
        menu_entry(m, t("Download again"))) {
      // The cancel goes into the queue before the install is asked for, so that the failed attempt
      // is cleared first and the new one is not what gets cancelled.
      queues.actions.push_back({UiAction::Send{cmd::Cancel{app}}});
      app::install_app(apps, settings, queues, app);
    }
    if (apps.installs() && menu_installed(status)) {
      if (menu_entry(m, t("Open"))) queues.launch_app(app);
      if (menu_entry(m, t("Launch options…"))) {
        // An app without stored flags opens the dialog with empty text.
        const auto flags = settings.launch_flags.find(app);
        queues.open(
            Dialog{Dialog::LaunchFlags{app, flags == settings.launch_flags.end() ? std::string() : flags->second}});
      }
      if (menu_entry(m, t(apps.capabilities.reveal_label)))
        queues.actions.push_back({UiAction::Send{cmd::Reveal{app}}});
      if (apps.capabilities.desktop_shortcuts && menu_entry(m, t("Add desktop shortcut"))) {
        queues.actions.push_back({UiAction::Send{cmd::AddDesktopShortcut{app}}});
      }
      // For an installed app the back end's own answer wins when there is one; otherwise the
      // release is searched for a file that fits this system.
      const bool download =
          entry.installed && entry.downloadable ? *entry.downloadable : entry.has_download(apps.os, apps.arch);
      // Offered only when the copy is up to date, because with an update waiting the install would
      // bring the newer version instead of the same one.
      if (status == AppStatus::UpToDate && download && menu_entry(m, t("Reinstall")))
        app::install_app(apps, settings, queues, app);
      m.separator();
      const theme::Palette p = theme::palette(m.ctx());
      if (menu_item(m, gui::RichText(std::string(t("Uninstall…"))).with_color(p.bad))) {
        queues.open(Dialog{Dialog::Uninstall{app}});
      }
    }
    if (!apps.installs() && apps.os) {
      const std::vector<MenuDownload> downloads = menu_downloads(apps, entry);
      // The separator is drawn only when entries follow it.
      if (!downloads.empty()) m.separator();
      for (const MenuDownload& d : downloads) {
        if (menu_entry(m, d.label)) widgets::open_external_link(m.ctx(), d.url, community);
      }
    }
    if (links) {
      m.separator();
      const std::string repo = menu_repo_url(record);
      if (menu_entry(m, t("Website"))) {
        // An app without a site of its own gets a page under the maker's: the id "demo" leads to
        // "/apps/demo" there.
        const std::string site =
            record.site ? std::string(*record.site) : std::string(build_settings::MAKER_SITE) + "/apps/" + app;
        widgets::open_external_link(m.ctx(), site, community);
      }
      if (menu_entry(m, t("GitHub repository"))) widgets::open_external_link(m.ctx(), repo, community);
      if (menu_entry(m, t("All releases"))) widgets::open_external_link(m.ctx(), repo + "/releases", community);
    }
    m.separator();
    menu_pin(m, records, settings, app, reorder);
    m.separator();
    if (settings.hidden.contains(app)) {
      if (menu_entry(m, t("Unhide App"))) {
        settings.hidden.erase(app);
        // Once the last hidden app is shown again, the Hidden filter would have nothing left to
        // list, so it goes back to All.
        if (settings.hidden.empty() && settings.filter == settings::Filter::Hidden)
          settings.filter = settings::Filter::All;
      }
    } else if (menu_entry(m, t("Hide App"))) {
      // Unpinning comes with hiding, so showing the app again later does not bring its pin back.
      settings.unpin_app(app);
      settings.hidden.insert(app);
    }
  });
  // The app's name is part of the reported label, since several "…" buttons on one page would
  // otherwise sound alike.
  widgets::support::report_button(button, translate::fmt_frame(t("More actions for {name}"), {{"name", record.name}}));
}

}  // namespace palevo_launcher_ui::app_actions
