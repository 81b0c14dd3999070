// The version dialog, where one app's track is chosen and installed, and the confirmation before
// going back from a version that is no longer published.

#include <string>

#include <gui/context.hpp>
#include <gui/ui.hpp>
#include <gui/widgets.hpp>
#include <palevo_launcher_core/version.hpp>

#include "dialogs/kit.hpp"
#include "dialogs/sizes.hpp"
#include "dialogs/version.hpp"
#include "palevo_launcher_ui/i18n/translate.hpp"
#include "versions/picker.hpp"
#include "versions/rules.hpp"
#include "widgets/support.hpp"

namespace palevo_launcher_ui::dialogs {

namespace {

using app::Dialog;
using app::LAUNCHER_ID;
using app::Release;
using app::TovrinApp;
using app::UiAction;
using app::VersionTrack;

namespace tr = i18n::translate;
namespace version = palevo_launcher_core::version;
using widgets::ButtonTone;

// The tag in semantic-version form when it parses, else as given.
std::string version_dialog_text(std::string_view tag) {
  if (const auto parsed = version::parse(tag)) return parsed->to_string();
  return std::string(tag);
}

}  // namespace

// The picker writes the chosen track into `settings` at once, while the button row only notes what
// was clicked in `install` and `tag`; the install itself is queued after the row. `track_before`
// is what lets closed() undo the picker's change.
void VersionDialog::ui(gui::Ui& ui, bool& close, const app::Apps& apps, settings::Settings& settings,
                       app::Queues& queues, const app::Reports& reports, std::string_view app) {
  const TovrinApp* record = app == LAUNCHER_ID ? &app::launcher_record() : TovrinApp::by_id(app);
  if (record == nullptr) {
    close = true;
    return;
  }
  dialog_kit::set_width(ui, dialog_sizes::clamped(dialog_kit::window_size(ui.ctx()).x, dialog_sizes::VERSION_LOW,
                                                  dialog_sizes::VERSION_HIGH));
  dialog_kit::heading(ui, std::string(record->name) + " · " + std::string(tr::t("Choose version")));
  ui.add_space(8);
  const auto caption_text = tr::t("Version");
  const gui::Response caption = ui.label(std::string(caption_text));
  widgets::support::report_label(caption, caption_text);
  // As wide as the sentences under it, and as tall, however few its entries: its open list covers
  // them whole, never cutting one at its edge. Their height is the last pass's.
  versions::version_combo(ui, apps, settings, reports, queues, app, *record, caption.id(), ui.available_width(),
                          sentences_height);
  // Measured right after the box, so that `sentences_height` also takes in the 10 points of space
  // before the sentences. It is 0 on the first pass and right from the second on.
  const float combo_bottom = ui.min_rect().max.y;
  ui.add_space(10);
  dialog_kit::muted(ui, tr::t("Your files may not open in older versions."));
  if (record->community || app == LAUNCHER_ID) {
    dialog_kit::muted(ui, tr::t("Enable automatic installs in Settings to follow new nightly builds."));
  } else {
    dialog_kit::muted(ui, tr::t("Nightly builds use a separate install and settings. Stable updates stay unchanged."));
  }
  sentences_height = ui.min_rect().max.y - combo_bottom;
  ui.add_space(12);

  // A known app may still have no entry; the picker is then drawn, but without an install button.
  const model::AppEntry* e = apps.entry(app);
  bool install = false;
  std::optional<std::string> tag;
  dialog_kit::button_row(
      ui,
      [&](gui::Ui& row) {
        if (dialog_kit::button(row, tr::t("Close"), 100, ButtonTone::Outline).clicked()) close = true;
      },
      [&](gui::Ui& row) {
        if (!apps.installs() || e == nullptr || e->job) return;
        // Read after the picker has run, so a track chosen in this very pass already counts.
        tag = versions::chosen_tag(apps, settings, *e);
        if (!tag) {
          const auto track = settings.versions.find(std::string(app));
          // Without a tag there is nothing to install. A nightly track shows a disabled button
          // while a check is running; otherwise the place stays empty.
          if (track != settings.versions.end() && track->second.is_nightly() && reports.check_running) {
            dialog_kit::button(row, tr::t("Checking…"), 220, ButtonTone::Solid, false);
          }
          return;
        }
        const auto parsed = version::parse(*tag);
        const version::Version* have = e->installed && e->installed->version ? &*e->installed->version : nullptr;
        // Compared as parsed versions, so two spellings of one version are equal. A tag that
        // doesn't parse never counts as installed and goes on to the install button.
        if (parsed && have != nullptr && *parsed == *have) {
          dialog_kit::button(row, tr::t("Installed"), 220, ButtonTone::Solid, false);
          return;
        }
        const auto refusal = versions::version_refusal(apps, *e, *tag);
        const Release* current = e->latest_release();
        // For an installed app the entry's own `downloadable` decides when it is set; in the other
        // cases the release is asked for a download for this system and architecture.
        const bool download = e->installed && e->downloadable ? *e->downloadable : e->has_download(apps.os, apps.arch);
        // The entry's latest release must already be the chosen tag. After another version is
        // picked the button therefore stays disabled until the entry carries that release.
        const bool enabled = !refusal && current != nullptr && current->tag == *tag && download;
        const gui::Response button = dialog_kit::button(
            row, tr::fmt(tr::t("Install version {version}"), {{"version", *tag}}), 220, ButtonTone::Solid, enabled);
        // Only a refusal is explained on hover; a missing download or a release that doesn't match
        // yet disables the button without a text.
        if (!enabled && refusal) gui::on_disabled_hover_text(button, *refusal);
        install = button.clicked();
      });
  if (!install || e == nullptr || !tag) return;

  // The new track stays: closing no longer puts the old one back.
  track_before.reset();
  const std::string id(app);
  const auto track = settings.versions.find(id);
  const auto parsed = version::parse(*tag);
  // A pinned track goes through install_app, which is given the id and the settings but no tag.
  // Without a pin, an installed version for which `is_newer` holds against the tag queues
  // InstallChosen with that exact tag and no fallback. When either version is missing or doesn't
  // parse, install_app is used as well.
  if (track != settings.versions.end() && track->second.pinned() != nullptr) {
    app::install_app(apps, settings, queues, id);
  } else if (e->installed && e->installed->version && parsed && version::is_newer(*e->installed->version, *parsed)) {
    queues.actions.push_back({UiAction::InstallChosen{id, *tag, std::nullopt}});
  } else {
    app::install_app(apps, settings, queues, id);
  }
  close = true;
}

// Has to run before the picker's first change, or the changed track would be noted as the old one.
// An app without an entry is noted with a default track.
void VersionDialog::opened(const settings::Settings& settings, std::string_view app) {
  const auto track = settings.versions.find(std::string(app));
  track_before = {std::string(app), track == settings.versions.end() ? VersionTrack{} : track->second};
}

void VersionDialog::closed(settings::Settings& settings, app::Queues& queues) {
  // The exchange empties `track_before`, so a second call does nothing, and neither does a call
  // after an install, which has reset it.
  if (auto before = std::exchange(track_before, std::nullopt)) {
    const auto current = settings.versions.find(before->first);
    // A missing entry is read as a default track, just as in opened(), so an app that had none and
    // still has none compares equal.
    const VersionTrack now = current == settings.versions.end() ? VersionTrack{} : current->second;
    if (!(now == before->second)) {
      // A stable track is put back by removing the entry. If an app without one was pinned in the
      // dialog and the dialog is then closed, the pin is erased and a check queued.
      if (before->second.is_stable()) {
        settings.versions.erase(before->first);
      } else {
        settings.versions.insert_or_assign(before->first, before->second);
      }
      queues.actions.push_back({UiAction::CheckNow{}});
    }
  }
}

// The entry supplies only the name shown; both versions come from the payload, so they stay as
// they were when the question was asked.
void GoBackDialog::ui(gui::Ui& ui, bool& close, const app::Apps& apps, app::Queues& queues,
                      const Dialog::GoBackFallback& payload) {
  const model::AppEntry* e = apps.entry(payload.app);
  if (e == nullptr) {
    close = true;
    return;
  }
  // A 500 wide window gives min(420, 440) = 420, and one narrower than the side room gives 0.
  dialog_kit::set_width(ui, dialog_sizes::capped(dialog_kit::window_size(ui.ctx()).x, dialog_sizes::INSTALL));
  const auto icon = dialog_kit::app_icon(ui.ctx(), payload.app);
  dialog_kit::title(ui, icon ? &*icon : nullptr,
                    tr::fmt(tr::t("Go back to {version}?"), {{"version", version_dialog_text(payload.chosen)}}), {});
  dialog_kit::muted(ui, tr::fmt(tr::t("{app} {installed} isn't published, so if going back to {chosen} fails, the "
                                      "launcher reinstalls {fallback} instead. That's most likely the version you have."),
                                {{"app", e->app->name},
                                 {"installed", payload.installed},
                                 {"chosen", version_dialog_text(payload.chosen)},
                                 {"fallback", version_dialog_text(payload.fallback)}}));
  ui.add_space(20);
  if (!dialog_kit::cancel_and(ui, close, tr::t("Go back"), 110, ButtonTone::Solid)) return;
  // The tags are queued as given; the semantic-version form is for the texts above only.
  queues.actions.push_back({UiAction::InstallChosen{payload.app, payload.chosen, payload.fallback}});
  close = true;
}

}  // namespace palevo_launcher_ui::dialogs
