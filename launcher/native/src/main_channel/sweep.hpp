#pragma once
// The release sweep: every app's latest release, from the catalog or the code host.

#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include <palevo_launcher_core/feed.hpp>

#include "backend/app_services.hpp"
#include "backend/event_queue.hpp"
#include "backend/pacing.hpp"
#include "backend/running_jobs.hpp"
#include "main_channel/asked_apps.hpp"
#include "main_channel/launcher_release.hpp"
#include "palevo_launcher_native/host/paths.hpp"

namespace palevo_launcher_native::backend::main_channel {

// The check that runs the sweep holds the back end until the sweep is over.
struct SweepEnv {
  AppServices services;
  RunningJobs& jobs;
  EventQueue& events;
  AskedApps& asked;
  const CheckRuns& runs;
  LauncherRelease& launcher_release;
  InstallFacts& install_facts;
  BackendOptions options;
  std::optional<palevo_launcher_core::feed::Feed> feed;
  std::int64_t now = 0;
  bool counted = false;
  std::int64_t recheck_interval = 300;
  bool feed_answers = false;
  paths::Paths paths;

  RankedMutex<LockRank::Leaf> work_mutex;
  std::vector<const TovrinApp*> work;
  RankedMutex<LockRank::Leaf> outcomes_mutex;
  std::vector<source::AnswerOrigin> outcomes;
};
void sweep_body(SweepEnv& env);
// `user_waiting`: the check is the user's, counted or repeated.
RequestPriority github_priority(std::string_view app, const VersionTrack& track, const DetectedCopies& detected,
                                bool user_waiting);
std::optional<Release> feed_if_newer(const std::optional<palevo_launcher_core::feed::Feed>& feed, const TovrinApp& app,
                                     bool prereleases, std::int64_t now, const std::optional<LatestRelease>& other);
// The main channel's answers; the developer channel publishes its own (developer_channel/publish.cpp).
void publish_latest(const TovrinApp& app, LatestRelease answer, bool code_host, const AppServices& services,
                    RunningJobs& jobs, EventQueue& events);
// The launcher's own record, as the sweep and the release listing know it.
const TovrinApp& launcher_app();

}  // namespace palevo_launcher_native::backend::main_channel
