// Desktop notifications of new app versions, each version announced once, and the announcements
// the bell still shows as new.

#include <string>
#include <utility>
#include <vector>

#include "palevo_launcher_ui/app.hpp"
#include "palevo_launcher_ui/i18n/translate.hpp"

namespace palevo_launcher_ui::app {

// Works in three passes over one scratch list: collect the entries to announce, send one
// notification for the lot, then record every label in settings.notified. The scratch keeps
// indexes into entries, so entries must not change in between.
void LauncherUi::notify_updates(Host& host) {
  namespace tr = i18n::translate;
  notify_scratch_.clear();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const model::AppEntry& e = entries[i];
    if (!in_filter(e, settings::Filter::Updates)) continue;
    const auto* release = e.latest_release();
    if (release == nullptr) continue;
    std::string label = release->version_label();
    if (label.empty()) continue;
    const auto told = settings.notified.find(std::string(e.app->id));
    // One label is kept per app id, and any different label counts as new: with "1.2" recorded,
    // "1.3" is announced and then replaces it.
    if (told != settings.notified.end() && told->second == label) continue;
    notify_scratch_.emplace_back(i, std::move(label));
  }
  if (notify_scratch_.empty()) return;

  // The switch gates the message alone. Labels are recorded below either way, so turning
  // notifications on later brings no backlog.
  if (settings.notify) {
    if (notify_scratch_.size() == 1) {
      const auto& [i, label] = notify_scratch_.front();
      host.notify(tr::fmt(tr::t("{name} {v} is available"), {{"name", entries[i].app->name}, {"v", label}}),
                  tr::t("Open Palevo Launcher to update."));
    } else {
      const std::string count = std::to_string(notify_scratch_.size());
      std::string body;
      for (const auto& [i, label] : notify_scratch_) {
        if (!body.empty()) body += ", ";
        body.append(entries[i].app->name).append(" ").append(label);
      }
      host.notify(tr::fmt(tr::t("{count} updates are available"), {{"count", count}}), body);
    }
  }
  // Told or not, this version is never announced again.
  for (auto& [i, label] : notify_scratch_) settings.notified.insert_or_assign(std::string(entries[i].app->id), std::move(label));
  // The labels were moved out above, so the entries left here are of no further use.
  notify_scratch_.clear();
}

// Keeps the order of the announcements.
std::vector<std::string> LauncherUi::listed(std::span<const Notice> announcements, std::int64_t now) const {
  std::vector<std::string> out;
  for (const Notice& n : announcements) {
    // The moment of expiry counts as expired: with expires 100, now 99 still lists the notice and
    // now 100 doesn't.
    if (n.expires && now >= *n.expires) continue;
    if (settings.dismissed_notices.contains(n.id) || settings.read_notices.contains(n.id)) continue;
    out.push_back(n.id);
  }
  return out;
}

}  // namespace palevo_launcher_ui::app
