// An app's one main action, and the button that draws it: a single caps button, or an open part
// beside the update or pinned-version part, and what a click queues.

#include <array>
#include <string>

#include <gui/containers.hpp>
#include <gui/response.hpp>
#include <gui/ui.hpp>
#include <gui/widgets.hpp>
#include <palevo_launcher_core/version.hpp>

#include "app_actions/primary.hpp"
#include "models/install_target.hpp"
#include "palevo_launcher_ui/i18n/translate.hpp"
#include "versions/rules.hpp"
#include "versions/sizes.hpp"
#include "widgets/links.hpp"
#include "widgets/split.hpp"

namespace palevo_launcher_ui::app_actions {

namespace {

using app::Release;

namespace translate = i18n::translate;
using model::AppStatus;
using views::Primary;
using widgets::ButtonTone;

// Leaves out the states Checking, NotAvailable and ComingSoon, in which there is nothing to
// install.
bool primary_may_install(AppStatus status) {
  return status == AppStatus::Available || status == AppStatus::UpToDate || status == AppStatus::UpdateAvailable ||
         status == AppStatus::InstalledOnly;
}

std::string primary_version_label(const model::AppEntry& entry) {
  const Release* latest = entry.latest_release();
  return latest == nullptr ? std::string() : latest->version_label();
}

// A single button whose click is reported; `hover` shows while it is enabled.
gui::Response primary_single(gui::Ui& ui, std::string_view label, std::string_view access, float width, ButtonTone tone,
                             bool enabled) {
  return ui
      .add_enabled_ui(enabled,
                      [&](gui::Ui& inner) { return widgets::labelled_button(inner, label, access, width, tone); })
      .inner;
}

// The text is copied only while the pointer is over the button, not for each button in each pass.
void primary_hover(const gui::Response& response, std::string_view text) {
  if (!text.empty() && response.contains_pointer()) gui::on_hover_text(response, std::string(text));
}

// A disabled widget does not show ordinary hover text, so the reason for a refusal needs this
// separate call.
void primary_disabled_hover(const gui::Response& response, const std::optional<std::string>& text) {
  if (text && !text->empty() && response.contains_pointer()) gui::on_disabled_hover_text(response, *text);
}

// Side by side in a row, stacked in a column of their own.
std::pair<gui::Response, gui::Response> primary_split(gui::Ui& ui, const widgets::SplitPart& open,
                                                      const widgets::SplitPart& act,
                                                      const widgets::SplitLayout& layout) {
  // The caller has to rule out `Neither` before coming here, because anything that is not `Side`
  // is laid out as a column.
  if (std::holds_alternative<widgets::SplitLayout::Side>(layout.kind)) {
    return ui.horizontal([&](gui::Ui& row) { return widgets::split_button(row, open, act, layout); }).inner;
  }
  return ui.vertical([&](gui::Ui& column) { return widgets::split_button(column, open, act, layout); }).inner;
}

}  // namespace

// Decides without drawing or queueing anything. The checks run from the strongest: nightly only,
// then a back end that doesn't install, then a pinned version that differs from the installed one,
// and last the plain status. The first that applies settles the action.
Primary primary_action(const app::Apps& apps, const settings::Settings& settings, const model::AppEntry& entry,
                       AppStatus status) {
  const auto t = translate::t;
  if (entry.is_nightly_only(apps.os, apps.arch, apps.installs())) return {Primary::Note{t("Nightly only")}};

  if (!apps.installs()) {
    const Release* latest = entry.latest_release();
    std::optional<palevo_launcher_core::platform::Picked> picked;
    if (apps.os && apps.arch && latest != nullptr) {
      const install_target::AssetNames names(*entry.app);
      // All kinds are offered at once here, so a single best file comes back, unlike in the menu,
      // which lists them kind by kind.
      picked = palevo_launcher_core::platform::pick_asset(*latest, names.names(), *apps.os, *apps.arch,
                                                          install_target::asset_kinds(*apps.os));
    }
    // These two states come before the pick, so a file that was found does not turn into a
    // download button while the state says otherwise.
    if (status == AppStatus::Checking) return {Primary::Note{t("Checking…")}};
    if (status == AppStatus::ComingSoon) return {Primary::Note{t("Coming soon")}};
    if (picked) return {Primary::Download{picked->asset->url}};
    return {Primary::Note{t("Not available")}};
  }

  if (const auto track = settings.versions.find(std::string(entry.app->id));
      track != settings.versions.end() && track->second.pinned() != nullptr) {
    const std::string& tag = track->second.pinned()->version;
    const auto pinned = palevo_launcher_core::version::parse(tag);
    // Without an installed copy this is empty, so a pin that parses counts as different and leads
    // to the pinned action. A pin equal to the installed version falls through to the status
    // below.
    const auto& have = entry.installed ? entry.installed->version : std::nullopt;
    // Build metadata counts: a pin to another build of the installed version still differs.
    if (pinned != have) {
      const Release* latest = entry.latest_release();
      const bool here =
          entry.installed && entry.downloadable ? *entry.downloadable : entry.has_download(apps.os, apps.arch);
      // Ready means that the release at hand is the pinned one, a file for this system exists, no
      // rule refuses it and the status allows an install. While the release at hand is still
      // another one, the tag test fails and the action is returned as not ready.
      const bool ready = latest != nullptr && latest->tag == tag && here &&
                         !versions::version_refusal(apps, entry, tag) && primary_may_install(status);
      return {Primary::PinnedVersion{tag, ready}};
    }
  }

  switch (status) {
    case AppStatus::Checking: return {Primary::Note{t("Checking…")}};
    case AppStatus::Available:
      // A failed attempt turns the plain action into a retry, which carries shorter labels for
      // narrow buttons.
      if (entry.failed) return {Primary::Retry{std::string(t("Retry install")), {t("Install")}}};
      return {Primary::Install{}};
    case AppStatus::UpToDate:
    case AppStatus::InstalledOnly: return {Primary::Open{}};
    case AppStatus::UpdateAvailable: {
      std::string version = primary_version_label(entry);
      if (entry.failed) {
        return {Primary::Retry{translate::fmt(t("Retry update to {version}"), {{"version", version}}),
                               {t("Retry update"), t("Update")}}};
      }
      return {Primary::Update{std::move(version)}};
    }
    case AppStatus::NotAvailable: {
      // "Offline" is shown only when the lookup of the latest release itself failed. A lookup that
      // worked but left nothing to install reads "Not available".
      const bool offline = entry.latest && std::holds_alternative<model::LatestRelease::Failed>(entry.latest->value);
      return {Primary::Note{t(offline ? "Offline" : "Not available")}};
    }
    case AppStatus::ComingSoon: return {Primary::Note{t("Coming soon")}};
  }
  // Reached only for a value outside the enumerators; the switch has no default, so compilers can
  // warn when a new status is not handled.
  return {Primary::Note{t("Checking…")}};
}

// Works the action out afresh in each pass and draws the matching button or pair. Clicks on
// installs and launches go through `queues`; a download opens as a link instead.
void primary_button(gui::Ui& ui, const app::Records& records, const model::AppEntry& entry, std::string_view app,
                    AppStatus status, float width, views::ActionsPlace place) {
  const auto t = translate::t;
  const app::Apps& apps = records.apps;
  const settings::Settings& settings = records.settings;
  const app::Reports& reports = records.reports;
  app::Queues& queues = records.queues;
  const Primary primary = primary_action(apps, settings, entry, status);
  std::visit(
      [&](const auto& action) {
        using A = std::decay_t<decltype(action)>;
        if constexpr (std::is_same_v<A, Primary::Install>) {
          const auto r = primary_single(ui, t("Install"), t("Install"), width, ButtonTone::Solid, true);
          versions::size_hint(apps, reports, r, entry);
          if (r.clicked()) app::install_app(apps, settings, queues, app);
        } else if constexpr (std::is_same_v<A, Primary::Update> || std::is_same_v<A, Primary::Retry>) {
          // The dereference relies on `of` having labels for both Update and Retry, the two
          // actions that reach this branch.
          const auto labels = *views::UpdateLabels::of(primary);
          const auto open = views::open_labels(entry, status);
          const widgets::SplitLayout layout =
              open ? views::update_split(ui.ctx(), place, open->label, labels, width) : widgets::SplitLayout{};
          // Two parts are drawn only when there is a copy to open and both fit the width.
          // Otherwise the update alone is drawn below, and opening is left to the app's menu.
          if (open && !std::holds_alternative<widgets::SplitLayout::Neither>(layout.kind)) {
            const auto [open_r, update_r] = primary_split(ui, {open->hover, ButtonTone::Outline, true},
                                                          {labels.label, ButtonTone::Solid, true}, layout);
            primary_hover(open_r, open->hover);
            if (labels.hint) primary_hover(update_r, *labels.hint);
            versions::size_hint(apps, reports, update_r, entry);
            if (open_r.clicked()) queues.launch_app(app);
            if (update_r.clicked()) app::install_app(apps, settings, queues, app);
            return;
          }
          // The shorter text is only for the eye; the full label is still passed on as the
          // accessible name.
          const std::string_view shown = views::fitted(ui.ctx(), labels.label, labels.shorter, width);
          const auto r = primary_single(ui, shown, labels.label, width, ButtonTone::Solid, true);
          if (labels.hint) primary_hover(r, *labels.hint);
          versions::size_hint(apps, reports, r, entry);
          if (r.clicked()) app::install_app(apps, settings, queues, app);
        } else if constexpr (std::is_same_v<A, Primary::PinnedVersion>) {
          const std::string install = translate::fmt(t("Install version {version}"), {{"version", action.tag}});
          const auto refusal = versions::version_refusal(apps, entry, action.tag);
          // With no copy to open there is a single button. While the pin is not ready it stays
          // visible but disabled, with the refusal, if there is one, as its hover text.
          if (!entry.installed) {
            const auto r = primary_single(ui, install, install, width, ButtonTone::Solid, action.ready);
            primary_disabled_hover(r, refusal);
            // The size hint is left out while the pin is not ready, because the release at hand
            // may then not be the pinned one.
            if (action.ready) versions::size_hint(apps, reports, r, entry);
            if (r.clicked()) app::install_app(apps, settings, queues, app);
            return;
          }
          const auto installed = entry.installed_label();
          const std::string open =
              installed ? translate::fmt(t("Open {version}"), {{"version", *installed}}) : std::string(t("Open"));
          // Each part lists its full form and then its short one, so the layout can fall back to
          // "Open" or "Install" before giving up on two parts.
          const std::array<std::string_view, 2> open_forms{open, t("Open")};
          const std::array<std::string_view, 2> install_forms{install, t("Install")};
          const auto layout = widgets::split_layout(ui.ctx(), open_forms, install_forms, false, width);
          if (!std::holds_alternative<widgets::SplitLayout::Neither>(layout.kind)) {
            const auto [open_r, install_r] = primary_split(ui, {open, ButtonTone::Outline, true},
                                                           {install, ButtonTone::Solid, action.ready}, layout);
            primary_disabled_hover(install_r, refusal);
            if (action.ready) versions::size_hint(apps, reports, install_r, entry);
            if (open_r.clicked()) queues.launch_app(app);
            if (install_r.clicked()) app::install_app(apps, settings, queues, app);
            return;
          }
          const std::array<std::string_view, 1> install_short{t("Install")};
          const std::array<std::string_view, 1> open_short{t("Open")};
          // Only one button fits here. A ready install takes it; otherwise it goes to "Open", so
          // that the installed copy can still be started instead of showing a disabled install.
          if (action.ready) {
            const auto r = primary_single(ui, views::fitted(ui.ctx(), install, install_short, width), install, width,
                                          ButtonTone::Solid, true);
            versions::size_hint(apps, reports, r, entry);
            if (r.clicked()) app::install_app(apps, settings, queues, app);
          } else {
            const auto r = primary_single(ui, views::fitted(ui.ctx(), open, open_short, width), open, width,
                                          ButtonTone::Outline, true);
            if (r.clicked()) queues.launch_app(app);
          }
        } else if constexpr (std::is_same_v<A, Primary::Open>) {
          const auto r = primary_single(ui, t("Open"), t("Open"), width, ButtonTone::Outline, true);
          if (r.clicked()) queues.launch_app(app);
        } else if constexpr (std::is_same_v<A, Primary::Download>) {
          const std::string label = apps.os ? translate::fmt(t("Download for {os}"),
                                                             {{"os", palevo_launcher_core::platform::label(*apps.os)}})
                                            : std::string(t("Download"));
          const auto r = primary_single(ui, label, label, width, ButtonTone::Solid, true);
          versions::size_hint(apps, reports, r, entry);
          // This back end doesn't install, so the file's address is opened outside the launcher
          // and nothing is queued.
          if (r.clicked()) widgets::open_external_link(ui.ctx(), action.url, records.look.community_link);
        } else {
          // A note takes no clicks: it is drawn disabled.
          primary_single(ui, action.text, action.text, width, ButtonTone::Outline, false);
        }
      },
      primary.value);
}

}  // namespace palevo_launcher_ui::app_actions
