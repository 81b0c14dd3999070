#pragma once
// Install plans: the release file an install takes, and what the window is told of it.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "backend/app_services.hpp"
#include "backend/event_queue.hpp"
#include "backend/running_jobs.hpp"
#include "palevo_launcher_native/manifest/manifest.hpp"

namespace palevo_launcher_native::backend {

struct InstallPlan {
  Release release;
  Asset asset;
  Platform platform;
  PackageKind kind;
};
struct PlannedDownload {
  std::filesystem::path file;
  PackageKind kind;
  std::uint64_t size = 0;
};
// Why no install plan is made.
enum class PlanErrorKind {
  ManagedElsewhere,  // its installer or package manager updates the copy (the sentence may be empty)
  NoRelease,         // no release to install has been found yet
  NightlyChannel,    // a nightly build, which only the nightly channel installs
  NotOnTrack,        // the release isn't one the app's version track takes
  Unverifiable,      // its file can't be checked before it is installed
  NoDownload,        // the release has no file for this platform
};
using PlanError = tovrin_error::Error<PlanErrorKind>;

[[nodiscard]]
std::expected<InstallPlan, PlanError> install_plan(const TovrinApp& app, const std::optional<Release>& release,
                                                     Platform platform, const BackendOptions& options,
                                                     const std::optional<Installed>& copy,
                                                     const std::optional<manifest::Record>& record,
                                                     const std::optional<SystemKinds>& kinds);
std::optional<std::pair<Asset, PackageKind>> planned_asset_on(const TovrinApp& app, const Release& release,
                                                              Platform platform, const BackendOptions& options,
                                                              const std::optional<Installed>& copy,
                                                              const std::optional<manifest::Record>& record,
                                                              const std::optional<SystemKinds>& kinds);
std::optional<std::string> managed_elsewhere(const TovrinApp& app, const std::optional<Installed>& copy);
// The channel's plans, over the services that hold what is known of the app.
std::optional<PlannedDownload> planned_download(const TovrinApp& app, const AppServices& services,
                                                const BackendOptions& options);
std::optional<Event> installable_event(const TovrinApp& app, const AppServices& services,
                                       const std::optional<SystemKinds>& kinds);
// The apps a back end checks, detects and reports: the table apps offered on `os`.
std::vector<const TovrinApp*> checked_apps(Os os);
// Each publishes under the jobs service's publication lock, then wakes the window.
void report_installable(const TovrinApp& app, const AppServices& services, RunningJobs& jobs, EventQueue& events);
void report_partial(const TovrinApp& app, const AppServices& services, RunningJobs& jobs, EventQueue& events);

}  // namespace palevo_launcher_native::backend
