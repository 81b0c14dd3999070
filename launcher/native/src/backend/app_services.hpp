#pragma once
// The services that hold what a back end knows of each app, handed together to the parts that
// plan, select and report its installs, and what differs between the channels in those plans.

#include <optional>
#include <string_view>

#include "backend/detected_copies.hpp"
#include "backend/install_records.hpp"
#include "backend/lock_rank.hpp"
#include "backend/options.hpp"
#include "backend/releases.hpp"
#include "backend/system_kinds.hpp"
#include "palevo_launcher_native/backend.hpp"

namespace palevo_launcher_native::backend {

struct AppServices;
struct PlannedDownload;

// What differs between the channels below their commands, fixed when the shared state is made: each
// channel's plans, made by its own state, read what that state keeps beside the shared services.
struct ChannelPlans {
  ChannelPlans() = default;
  ChannelPlans(const ChannelPlans&) = delete;
  ChannelPlans& operator=(const ChannelPlans&) = delete;
  virtual ~ChannelPlans() = default;

  // The download an install of the app would make, and the app's installable report.
  virtual std::optional<PlannedDownload> planned_download(const TovrinApp& app, const AppServices& services,
                                                          const BackendOptions& options) const = 0;
  virtual std::optional<Event> installable_event(const TovrinApp& app, const AppServices& services,
                                                 const std::optional<SystemKinds>& kinds) const = 0;

  // The installable report probes the system's package kinds for every app, or only for an app
  // with an installed copy; detection probes them for a copy it finds.
  bool kinds_for_every_app = false;
  bool kinds_on_detection = false;
  // Both back ends reserve jobs in one process-wide table; the nightly channel's keys differ.
  std::string_view job_key_prefix;
  // Nightly jobs count revisions, so a late discard can tell a job touched the app since.
  bool counts_job_revisions = false;
  // The developer channel's state, which keeps its install records itself.
  bool nightly_channel = false;
};
// The main channel's plans; the developer channel brings its own.
const ChannelPlans& main_plans();

// Each member is a service with its own lock (the settings are fixed); the bundle only names them.
struct AppServices {
  const ChannelPlans& plans;
  const Settings& settings;  // the platform, the folders and the clocks
  const Options& options;
  ReleaseCache& releases;
  DetectedCopies& detected;
  InstallRecords& records;
  SystemKindsCache& kinds;

  std::int64_t now() const { return settings.clock(); }
  // The kinds probed within the last minute, or a new probe.
  SystemKinds system_kinds() const { return kinds.probe(settings.monotonic_seconds()); }
};

// Wakes the window; no lock of the back end may be held (a debug build checks).
inline void wake_window(const Settings& settings) {
  lock_order::check(LockRank::Wake);
  if (settings.wake) settings.wake();
}

}  // namespace palevo_launcher_native::backend
