// Detection of the installed apps on its own thread, one detection per back end at a time.

#include "backend/agents_work.hpp"
#include "backend/jobs.hpp"
#include "backend/plan.hpp"
#include "backend/sweep.hpp"
#include "palevo_launcher_native/http.hpp"

namespace palevo_launcher_native::backend {

namespace {

constexpr std::int64_t PARTIAL_AGE = 2'592'000;
constexpr std::int64_t OTHER_AGE = 604'800;

}  // namespace

void detect_apps(const std::shared_ptr<Shared>& shared) {
  Shared& s = *shared;
  http::clean_downloads(s.settings.paths.cache / "downloads", PARTIAL_AGE, OTHER_AGE);
  const manifest::Manifest snapshot = s.records.copy();
  const auto apps = checked_apps(s.settings.platform.os);
  const AppServices services = s.app_services();
  for (const TovrinApp* app : apps)
    publish_detected(*app, s.settings.detect ? s.settings.detect(*app, snapshot) : std::nullopt, services, s.jobs,
                     s.events);
  for (const TovrinApp* app : apps) report_partial(*app, services, s.jobs, s.events);
  publish_agents(s.records, s.settings, s.events);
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

void start_detection(const std::shared_ptr<Shared>& shared, void (*detect)(const std::shared_ptr<Shared>&)) {
  if (shared->runs.detection_running.exchange(true)) return;
  shared->spawn([shared, detect] {
    BusyGuard running(shared->runs.detection_running);
    detect(shared);
  });
}

}  // namespace palevo_launcher_native::backend
