// The install road's questions: where an app is installed, whether what is already there is replaced,
// and whether an app is removed.

#include <algorithm>
#include <array>
#include <cstddef>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include <gui/access.hpp>
#include <gui/access_tree.hpp>
#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui/text_edit.hpp>
#include <gui/text_edit_style.hpp>
#include <gui/ui.hpp>
#include <gui/widgets.hpp>

#include "dialogs/install.hpp"
#include "dialogs/kit.hpp"
#include "dialogs/sizes.hpp"
#include "models/install_target.hpp"
#include "palevo_launcher_ui/i18n/translate.hpp"
#include "versions/rules.hpp"
#include "models/views.hpp"
#include "widgets/support.hpp"

namespace palevo_launcher_ui::dialogs {

namespace {

using app::Dialog;
using app::Host;
using app::Os;
using app::UiAction;

namespace tr = i18n::translate;
namespace cmd = palevo_launcher_core::protocol::commands;
using widgets::ButtonTone;

}  // namespace

void InstallDialog::ui(gui::Ui& ui, bool& close, const app::Apps& apps, settings::Settings& settings,
                       app::Queues& queues, Dialog::Install& payload, Host& host) {
  const model::AppEntry* e = apps.entry(payload.app);
  if (e == nullptr) {
    close = true;
    return;
  }
  dialog_kit::set_width(ui, dialog_sizes::capped(dialog_kit::window_size(ui.ctx()).x, dialog_sizes::INSTALL));
  dialog_kit::title(ui, nullptr, e->app->name, tr::t("Install folder"));
  std::optional<std::string> shown_default = settings.install_locations.root;
  if (!shown_default) {
    if (const auto fresh = versions::fresh_package(apps, settings, *e)) {
      if (std::string folder = host.default_install_folder(fresh->first); !folder.empty())
        shown_default = std::move(folder);
    }
  }
  dialog_kit::folder_field(ui, payload.folder, shown_default, host);
  if (apps.os && install_target::chosen_folder_kind(*apps.os))
    dialog_kit::line(ui, tr::t("Custom folders use AppImage on Linux."));
  ui.add_space(14);
  if (!dialog_kit::cancel_and(ui, close, tr::t("Install"), 100, ButtonTone::Solid)) return;
  auto& per_app = settings.install_locations.per_app;
  if (payload.folder.empty()) {
    per_app.erase(payload.app);
  } else {
    per_app.insert_or_assign(payload.app, payload.folder);
  }
  // The frame sends the back end the folder before it asks for the install.
  queues.actions.push_back({UiAction::Send{cmd::Install{payload.app}}});
  close = true;
}

void ReplaceDialog::ui(gui::Ui& ui, bool& close, const app::Apps& apps, app::Queues& queues,
                       const Dialog::Replace& payload) {
  const model::AppEntry* e = apps.entry(payload.app);
  if (e == nullptr) {
    close = true;
    return;
  }
  dialog_kit::set_width(ui, dialog_sizes::capped(dialog_kit::window_size(ui.ctx()).x, dialog_sizes::INSTALL));
  const auto icon = dialog_kit::app_icon(ui.ctx(), payload.app);
  dialog_kit::title(ui, icon ? &*icon : nullptr, tr::t("Replace what's there?"), {});
  dialog_kit::muted(ui, tr::fmt(tr::t("{path} already exists. Installing {name} will overwrite it."),
                                {{"path", payload.path}, {"name", e->app->name}}));
  ui.add_space(20);
  if (dialog_kit::cancel_and(ui, close, tr::t("Replace"), 110, ButtonTone::Danger)) {
    queues.actions.push_back({UiAction::Send{cmd::InstallReplacing{payload.app, payload.path}}});
    close = true;
  }
}

void UninstallDialog::ui(gui::Ui& ui, bool& close, const app::Apps& apps, app::Queues& queues,
                         const Dialog::Uninstall& payload) {
  const model::AppEntry* e = apps.entry(payload.app);
  if (e == nullptr) {
    close = true;
    return;
  }
  dialog_kit::set_width(ui, dialog_sizes::UNINSTALL);
  const auto icon = dialog_kit::app_icon(ui.ctx(), payload.app);
  dialog_kit::title(ui, icon ? &*icon : nullptr, tr::fmt(tr::t("Uninstall {name}?"), {{"name", e->app->name}}), {});
  std::string_view how = tr::t("The app will be removed. Your documents and settings stay.");
  if (e->installed) {
    const auto* format = tovrin_platform_names::format_found_as(e->installed->origin);
    if (format != nullptr && !format->removal.empty()) how = tr::t(format->removal);
  }
  dialog_kit::muted(ui, how);
  ui.add_space(20);
  if (dialog_kit::cancel_and(ui, close, tr::t("Uninstall"), 110, ButtonTone::Danger)) {
    queues.actions.push_back({UiAction::Send{cmd::Uninstall{payload.app}}});
    close = true;
  }
}

}  // namespace palevo_launcher_ui::dialogs
