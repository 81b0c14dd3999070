#pragma once
// The launcher's offer of a newer version of itself: the banner above the apps and fonts pages, which
// follows the update job while it runs, and the dialog that asks once.

#include <optional>
#include <string>

#include "palevo_launcher_ui/records.hpp"

namespace gui {
class Ui;
}

namespace palevo_launcher_ui::theme {
struct Palette;
}

namespace palevo_launcher_ui::launcher_update {

struct LauncherUpdate {
  // The banner of `release`; its dismiss button asks for it to be put away.
  void banner(gui::Ui& ui, const app::Apps& apps, app::Queues& queues, const app::Reports& reports,
              const theme::Palette& palette, const app::Release& release);
  // "Update and restart" where the launcher updates itself, else "Download"; "Later" closes it.
  void dialog(gui::Ui& ui, bool& close, const app::Apps& apps, app::Queues& queues, const app::Release& release);
};

// The bar of the launcher's own update job: how full it is, what it says, and whether "Cancel
// update" follows it.
struct LauncherJobBar {
  std::optional<float> fraction;  // none: indeterminate
  std::string text;               // translated
  bool cancel = false;            // the "Cancel update" button follows
  bool operator==(const LauncherJobBar&) const = default;
};
LauncherJobBar launcher_job_bar(const app::JobPhase& phase);

// This machine's launcher package in the release, else the release's page.
std::string download_link(const app::Apps& apps, const app::Release& release);

}  // namespace palevo_launcher_ui::launcher_update
