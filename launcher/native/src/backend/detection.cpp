// Detection of the installed apps on its own thread, one detection per back end at a time.

#include "backend/agents_work.hpp"
#include "backend/jobs.hpp"
#include "backend/plan.hpp"
#include "palevo_launcher_native/net/http.hpp"

namespace palevo_launcher_native::backend {

namespace {

constexpr std::int64_t PARTIAL_AGE = 2'592'000;
constexpr std::int64_t OTHER_AGE = 604'800;

}  // namespace

void detect_apps(const JobServices& s) {
  const AppServices& services = s.apps;
  const Settings& settings = services.settings;
  http::clean_downloads(settings.paths.downloads(), PARTIAL_AGE, OTHER_AGE);
  const manifest::Manifest snapshot = services.records.copy();
  const auto apps = checked_apps(settings.platform.os);
  for (const TovrinApp* app : apps)
    publish_detected(*app, settings.detect ? settings.detect(*app, snapshot) : std::nullopt, services, s.jobs,
                     s.events);
  for (const TovrinApp* app : apps) report_partial(*app, services, s.jobs, s.events);
  publish_agents(services.records, settings, s.events);
  s.wake();
}

void publish_detected(const TovrinApp& app, std::optional<Installed> installed, const AppServices& services,
                      RunningJobs& jobs, EventQueue& events) {
  std::optional<SystemKinds> kinds;
  if (services.plans.kinds_on_detection && installed) kinds = services.system_kinds();
  jobs.publishing([&] {
    services.detected.store(app.id, installed, services.releases);
    std::optional<Event> installable = installable_event(app, services, kinds);
    events.append(std::move(installable), protocol::events::Detected{std::string(app.id), std::move(installed)});
  });
  wake_window(services.settings);
}

void start_detection(const CheckLease& lease, void (*detect)(const JobServices&)) {
  if (lease->runs.detection_running.exchange(true)) return;
  lease->spawn([lease, detect] {
    BusyGuard running(lease->runs.detection_running);
    detect(*lease);
  });
}

}  // namespace palevo_launcher_native::backend
