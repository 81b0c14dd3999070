// Automatic updates: every frame, newer releases of apps, of the launcher and of developer builds
// are installed without asking, each (app, version) once until the user checks by hand.

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <tovrin_log/log.hpp>

#include "palevo_launcher_ui/window_state.hpp"

namespace palevo_launcher_ui::app {

namespace {

namespace cmd = palevo_launcher_core::protocol::commands;

const tovrin_log::Logger AUTO_UPDATE_LOG{"palevo_launcher_ui::app"};

constexpr std::string_view NIGHTLY_KEY_SUFFIX = ":nightly";

bool attempted(const std::set<std::pair<std::string, std::string>>& attempts, std::string_view key,
               std::string_view version) {
  // Compared in place: a steady frame builds no key.
  return std::any_of(attempts.begin(), attempts.end(),
                     [&](const auto& have) { return have.first == key && have.second == version; });
}

}  // namespace

void WindowState::trigger_auto_updates() {
  if (!capabilities.installs || !settings.auto_update) return;
  auto_scratch_.clear();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const model::AppEntry& e = entries[i];
    if (!in_filter(e, settings::Filter::Updates) || e.job || e.failed) continue;
    const auto* release = e.latest_release();
    if (release == nullptr) continue;
    std::string label = release->version_label();
    if (label.empty() || attempted(auto_attempts, e.app->id, label)) continue;
    auto_scratch_.emplace_back(i, std::move(label));
  }

  if (settings.batch_updates && !auto_scratch_.empty()) {
    AUTO_UPDATE_LOG.info("auto-update: queuing {} updates together behind one prompt", auto_scratch_.size());
    cmd::UpdateApps batch;
    for (auto& [i, label] : auto_scratch_) {
      batch.apps.emplace_back(entries[i].app->id);
      auto_attempts.emplace(std::string(entries[i].app->id), std::move(label));
    }
    backend->send(std::move(batch));
  } else {
    for (auto& [i, label] : auto_scratch_) {
      const std::string id(entries[i].app->id);
      AUTO_UPDATE_LOG.info("auto-update: queuing update for {} to {}", id, label);
      auto_attempts.emplace(id, std::move(label));
      backend->send(cmd::Install{id});
    }
  }
  auto_scratch_.clear();

  if (capabilities.launcher_updates && launcher_release && !launcher_job) {
    std::string label = launcher_release->version_label();
    if (!attempted(auto_attempts, LAUNCHER_ID, label)) {
      AUTO_UPDATE_LOG.info("auto-update: queuing launcher self-update to {}", label);
      auto_attempts.emplace(std::string(LAUNCHER_ID), std::move(label));
      backend->send(cmd::UpdateLauncher{});
    }
  }

  trigger_nightly_auto_updates();
}

void WindowState::trigger_nightly_auto_updates() {
  if (!capabilities.installs || !settings.auto_update) return;
  const bool active = settings.nightly_enabled && nightly.available;
  if (!nightly.backend || !active) return;
  const std::int64_t now = nightly.backend->now();
  for (auto& [id, release] : nightly.auto_update_candidates(active, now)) {
    std::string key = id + std::string(NIGHTLY_KEY_SUFFIX);
    if (attempted(auto_attempts, key, release.tag)) continue;
    AUTO_UPDATE_LOG.info("auto-update: queuing nightly update for {} to {}", id, release.tag);
    auto_attempts.emplace(std::move(key), release.tag);
    nightly.backend->send(cmd::InstallDeveloperBuild{std::move(id), std::move(release)});
  }
}

}  // namespace palevo_launcher_ui::app
