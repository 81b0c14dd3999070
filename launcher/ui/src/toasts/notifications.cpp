// Desktop notifications of new app versions, each version announced once.

#include <string>
#include <utility>
#include <vector>

#include "palevo_launcher_ui/i18n/translate.hpp"
#include "toasts/notifications.hpp"

namespace palevo_launcher_ui::toasts {

// Gathers the new versions, shows one notification for all of them, then records them in the
// settings, which is why `settings` is not const.
void Notifications::notify_updates(const app::Apps& apps, settings::Settings& settings, app::Host& host) {
  namespace tr = i18n::translate;
  scratch_.clear();
  for (std::size_t i = 0; i < apps.entries.size(); ++i) {
    const model::AppEntry& e = apps.entries[i];
    if (!apps.in_filter(e, settings, settings::Filter::Updates)) continue;
    const auto* release = e.latest_release();
    if (release == nullptr) continue;
    std::string label = release->version_label();
    if (label.empty()) continue;
    const auto told = settings.notified.find(std::string(e.app->id));
    // One version is remembered per app: with "1.2" recorded, "1.2" is skipped and any other
    // label, even an older one, is announced.
    if (told != settings.notified.end() && told->second == label) continue;
    scratch_.emplace_back(i, std::move(label));
  }
  // With nothing new, the settings stay untouched.
  if (scratch_.empty()) return;

  // Turning notifications off skips only the message. The versions are still recorded below, so
  // turning them on later brings no flood of old news.
  if (settings.notify) {
    if (scratch_.size() == 1) {
      const auto& [i, label] = scratch_.front();
      host.notify(tr::fmt(tr::t("{name} {v} is available"), {{"name", apps.entries[i].app->name}, {"v", label}}),
                  tr::t("Open Palevo Launcher to update."));
    } else {
      const std::string count = std::to_string(scratch_.size());
      // Joins the apps in entry order, as in "A 1.2, B 3.0".
      std::string body;
      for (const auto& [i, label] : scratch_) {
        if (!body.empty()) body += ", ";
        body.append(apps.entries[i].app->name).append(" ").append(label);
      }
      host.notify(tr::fmt(tr::t("{count} updates are available"), {{"count", count}}), body);
    }
  }
  // Told or not, this version is never announced again.
  for (auto& [i, label] : scratch_)
    settings.notified.insert_or_assign(std::string(apps.entries[i].app->id), std::move(label));
  // The labels were moved out above, so the leftover pairs are dropped.
  scratch_.clear();
}

}  // namespace palevo_launcher_ui::toasts
