// Automatic updates: every frame, newer releases of apps, of the launcher and of developer builds
// are installed without asking, each (app, version) once until the user checks by hand.

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <tovrin_log/log.hpp>

#include "palevo_launcher_ui/records.hpp"

namespace palevo_launcher_ui::app {

namespace {

namespace cmd = palevo_launcher_core::protocol::commands;

const tovrin_log::Logger AUTO_UPDATE_LOG{"palevo_launcher_ui::app"};

// Keeps a developer build's attempts apart from the same app's releases: "x" and "x:nightly" are
// separate keys in one set.
constexpr std::string_view NIGHTLY_KEY_SUFFIX = ":nightly";

// True once an attempt has been recorded, whatever became of it; the set says what was asked for,
// not what succeeded.
bool attempted(const std::set<std::pair<std::string, std::string>>& attempts, std::string_view key,
               std::string_view version) {
  // Compared in place: a steady frame builds no key.
  return std::any_of(attempts.begin(), attempts.end(),
                     [&](const auto& have) { return have.first == key && have.second == version; });
}

}  // namespace

// Collects the app updates first and sends them afterwards, then handles the launcher and last the
// developer builds. All three record into reports.auto_attempts, which is what stops the next
// frame from sending the same request again.
void trigger_auto_updates(const Apps& apps, const settings::Settings& settings, const OpenDialog& open,
                          Reports& reports, const nightly::NightlyState& nightly, Backend& backend,
                          Backend* nightly_backend) {
  // Leaves before all three kinds of update, not just those of the apps.
  if (!apps.capabilities.installs || !settings.auto_update) return;
  const std::vector<model::AppEntry>& entries = apps.entries;
  auto& attempts = reports.auto_attempts;
  // Empty in a steady frame, whose candidates were all tried: it then allocates nothing.
  std::vector<std::pair<std::size_t, std::string>> candidates;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const model::AppEntry& e = entries[i];
    // An app with a running job or a failure is left alone, even if its newest version was not
    // tried yet.
    if (!apps.in_filter(e, settings, settings::Filter::Updates) || e.job || e.failed) continue;
    const auto* release = e.latest_release();
    if (release == nullptr) continue;
    std::string label = release->version_label();
    // Without a label there is no version to record the attempt under, so the release is passed
    // over.
    if (label.empty() || attempted(attempts, e.app->id, label)) continue;
    // The index stays valid for the sends below because the entries are not changed in between.
    candidates.emplace_back(i, std::move(label));
  }

  // With batching on, even a single candidate goes out as a batch. An empty list takes the other
  // branch, whose loop then does nothing.
  if (settings.batch_updates && !candidates.empty()) {
    AUTO_UPDATE_LOG.info("auto-update: queuing {} updates together behind one prompt", candidates.size());
    cmd::UpdateApps batch;
    for (auto& [i, label] : candidates) {
      batch.apps.emplace_back(entries[i].app->id);
      // Each app of the batch is recorded separately, so a later version of one makes only that
      // one a candidate again.
      attempts.emplace(std::string(entries[i].app->id), std::move(label));
    }
    backend.send(std::move(batch));
  } else {
    for (auto& [i, label] : candidates) {
      const std::string id(entries[i].app->id);
      // Logged before the label is moved into the attempts on the next line.
      AUTO_UPDATE_LOG.info("auto-update: queuing update for {} to {}", id, label);
      // Recorded before the send: the entry may still read as having an update in the next frame,
      // and the record keeps it from being queued twice.
      attempts.emplace(id, std::move(label));
      backend.send(cmd::Install{id});
    }
  }

  // The launcher's own update is sent by itself, never in the batch, and waits while a launcher
  // job exists.
  if (apps.capabilities.launcher_updates && reports.launcher_release && !reports.launcher_job) {
    std::string label = reports.launcher_release->version_label();
    // The launcher shares the apps' set under its own id, so each of its versions is also tried
    // once.
    if (!attempted(attempts, LAUNCHER_ID, label)) {
      AUTO_UPDATE_LOG.info("auto-update: queuing launcher self-update to {}", label);
      attempts.emplace(std::string(LAUNCHER_ID), std::move(label));
      backend.send(cmd::UpdateLauncher{});
    }
  }

  trigger_nightly_auto_updates(apps, settings, open, reports, nightly, nightly_backend);
}

void trigger_nightly_auto_updates(const Apps& apps, const settings::Settings& settings, const OpenDialog& open,
                                  Reports& reports, const nightly::NightlyState& nightly, Backend* nightly_backend) {
  // Checked here as well, so that the function keeps the same rule when called by itself.
  if (!apps.capabilities.installs || !settings.auto_update) return;
  const bool active = settings.nightly_enabled && nightly.available;
  // A null back end is allowed and simply means that no developer build is updated.
  if (nightly_backend == nullptr || !active) return;
  const std::int64_t now = nightly_backend->now();
  // Names the app whose uninstall is being confirmed in an open dialog, or stays empty for no
  // dialog or one of another type. The view points into the dialog, so it is used only within this
  // call.
  const auto* removal = open.dialog ? std::get_if<Dialog::DeveloperUninstall>(&open.dialog->value) : nullptr;
  const std::string_view confirming = removal != nullptr ? std::string_view(removal->app) : std::string_view();
  for (auto& [id, release] : nightly.auto_update_candidates(active, now, confirming)) {
    std::string key = id + std::string(NIGHTLY_KEY_SUFFIX);
    if (attempted(reports.auto_attempts, key, release.tag)) continue;
    AUTO_UPDATE_LOG.info("auto-update: queuing nightly update for {} to {}", id, release.tag);
    // The tag is copied, not moved, because the whole release is still needed for the command
    // below.
    reports.auto_attempts.emplace(std::move(key), release.tag);
    // Comes last, since it moves away the id and the release that the key, the log and the record
    // were made from.
    nightly_backend->send(cmd::InstallDeveloperBuild{std::move(id), std::move(release)});
  }
}

}  // namespace palevo_launcher_ui::app
