#pragma once
// What the channel's view (its lookup state, the listings and the options, under the lookup's lock)
// says of an app: its status as the window is told it, whether its build is offered and installable,
// and which build and package an install would take. A stage that tells the window of an app makes
// the app's view once and carries it; nothing here changes the lookup state.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "backend/app_services.hpp"
#include "developer_channel/lookup.hpp"

namespace palevo_launcher_native::backend::developer_channel {

// Reads the view the caller holds under the lookup's lock; `enabled` stands for the view's switch.
protocol::NightlyStatus nightly_status_with_state(const TovrinApp& app, Os os, Arch arch, const NightlyView& view,
                                                  bool enabled, std::int64_t now);

// Why no nightly build is selected.
enum class SelectionErrorKind {
  NoProfile,     // the app has no nightly profile on this system
  NotTheMakers,  // the build isn't signed by the suite's maker
  SwitchedOff,   // nightly installs are off
  Stale,         // the last check is too old, or didn't verify a build
  NoListing,     // the signed catalog lists no current build
  TagDiffers,    // the checked build isn't the listed one
  RetryPending,  // its verification waits for the server's retry deadline
  NoPackage,     // no package of the build fits this system
};
using SelectionError = tovrin_error::Error<SelectionErrorKind>;

// The package of a listed build for this system, pointing into `release`.
[[nodiscard]] std::expected<std::pair<const Asset*, PackageKind>, SelectionError> listed_nightly_package(
    const TovrinApp& app, const Release& release, Os os, Arch arch, const std::vector<PackageKind>& preferred,
    const std::optional<Installed>& copy, const std::optional<manifest::Record>& record, const SystemKinds& kinds);
// Reads the view the caller holds under the lookup's lock.
[[nodiscard]] std::expected<NightlySelection, SelectionError> nightly_selection_impl(const TovrinApp& app,
                                                                                     const AppServices& services, Os os,
                                                                                     Arch arch, const NightlyView& view,
                                                                                     bool retry_check);
// Takes the lookup's lock itself.
[[nodiscard]] std::expected<NightlySelection, SelectionError> selected_nightly(const TovrinApp& app,
                                                                               const NightlyLookup& lookup,
                                                                               const AppServices& services, Os os,
                                                                               Arch arch);
// Reads the view the caller holds under the lookup's lock.
bool nightly_offer_ready(const TovrinApp& app, Os os, Arch arch, const NightlyView& view, std::int64_t now);
// Reads the view the caller holds under the lookup's lock; takes only leaf locks, one at a time.
bool nightly_installable(const TovrinApp& app, const AppServices& services, std::optional<Os> os, Arch arch,
                         const NightlyView& view, const SystemKinds& kinds, bool offer_ready);

// What the view says of one app at one moment: its key and record, its status, whether its build is
// offered and, when the services an install reckons with were given, whether an install would take
// it. Made once by the stage that reads the view for the app, and carried from there.
struct AppView {
  const TovrinApp* app = nullptr;
  std::string key;
  nightly_lookup::Record record;
  protocol::NightlyStatus status;
  bool offered = false;
  bool installable = false;
};
// What an install reckons with beyond the view: the app's copy and install record, and the system's
// package kinds.
struct InstallContext {
  const AppServices& services;
  SystemKinds kinds;
};
// Reads the view the caller holds under the lookup's lock, at `now`; `install`, when given, decides
// `installable`. `complete`: false for a result that did not complete, which offers nothing and
// leaves the status outdated.
AppView nightly_app_view(const TovrinApp& app, Platform platform, const NightlyView& view, std::int64_t now,
                         const InstallContext* install = nullptr, bool complete = true);
// Every app's view at one moment, in the apps' order.
std::vector<AppView> nightly_app_views(const std::vector<TovrinApp>& apps, Platform platform, const NightlyView& view,
                                       std::int64_t now, const InstallContext* install = nullptr);

// The channel's plans, which the reports both channels share read from the channel's lookup: the
// download a selection names, and whether a ready offer installs.
class NightlyPlans final : public ChannelPlans {
 public:
  explicit NightlyPlans(const NightlyLookup& lookup);
  std::optional<PlannedDownload> planned_download(const TovrinApp& app, const AppServices& services,
                                                  const BackendOptions& options) const override;
  std::optional<Event> installable_event(const TovrinApp& app, const AppServices& services,
                                         const std::optional<SystemKinds>& kinds) const override;

 private:
  const NightlyLookup& lookup_;
};

}  // namespace palevo_launcher_native::backend::developer_channel
