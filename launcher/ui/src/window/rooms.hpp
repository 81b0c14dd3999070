#pragma once
// The rooms of the launcher's window: each page, dialog and overlay as an object with the state it
// owns. `LauncherUi` holds one of each and routes the frame through them; what two rooms share
// lies in the window's shared state instead.

#include <utility>

#include "apps_page/page.hpp"
#include "chrome/footer.hpp"
#include "chrome/header.hpp"
#include "details/drawer.hpp"
#include "dialogs/alert.hpp"
#include "dialogs/developer_builds.hpp"
#include "dialogs/install.hpp"
#include "dialogs/launch_flags.hpp"
#include "dialogs/release_notes.hpp"
#include "dialogs/unlock.hpp"
#include "dialogs/version.hpp"
#include "fonts/page.hpp"
#include "fonts/tab.hpp"
#include "launcher_update/launcher_update.hpp"
#include "nightly/overlays.hpp"
#include "nightly/page.hpp"
#include "settings_dialog/dialog.hpp"
#include "toasts/notifications.hpp"
#include "toasts/toasts.hpp"

namespace palevo_launcher_ui::app {

struct Rooms {
  explicit Rooms(fonts::FontsTab fonts_tab) : fonts(std::move(fonts_tab)) {}

  // In the order the frame draws them.
  header::Header header;  // with the bell
  footer::Footer footer;
  apps_page::AppsPage apps;
  nightly::Page nightly_page;
  fonts::FontsPage fonts;
  nightly::Overlays nightly_overlays;
  details::Drawer details;
  // The dialogs, in `Dialog`'s order.
  dialogs::NotesDialog notes;
  dialogs::UninstallDialog uninstall;
  dialogs::UnlockDialog unlock;
  dialogs::InstallDialog install;
  dialogs::ReplaceDialog replace;
  dialogs::GoBackDialog go_back;
  settings_dialog::SettingsDialog settings;
  launcher_update::LauncherUpdate launcher_update;
  dialogs::VersionDialog version;
  dialogs::LaunchFlagsDialog launch_flags;
  dialogs::AlertDialog alert;
  dialogs::DeveloperConsentDialog developer_consent;
  dialogs::DeveloperUninstallDialog developer_uninstall;
  toasts::Toasts toasts;
  // Not drawn: the desktop notifications of new versions, which the frame's logic sends.
  toasts::Notifications notifications;
};

}  // namespace palevo_launcher_ui::app
