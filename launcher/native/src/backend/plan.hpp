#pragma once
// Install plans: the release file an install takes, and what the window is told of it.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "backend/shared.hpp"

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
  DeveloperChannel,  // a developer build, which only the developer channel installs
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
std::optional<PlannedDownload> planned_download(const TovrinApp& app, Shared& shared, const BackendOptions& options);
std::optional<Event> installable_event(const TovrinApp& app, Shared& shared, const std::optional<SystemKinds>& kinds);
void report_installable(const TovrinApp& app, Shared& shared);
void report_partial(const TovrinApp& app, Shared& shared);

}  // namespace palevo_launcher_native::backend
