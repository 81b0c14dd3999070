#pragma once
// Jobs of the back end and what the dispatch and the detection share with them.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "backend/shared.hpp"
#include "palevo_launcher_native/install/downloads.hpp"
#include "palevo_launcher_native/net/http.hpp"

namespace palevo_launcher_native::backend {

namespace work {
struct Install {};
struct Replace {
  std::string path;
};
struct Uninstall {};
struct Open {
  std::vector<std::string> args;
};
struct Version {
  std::string tag;
  std::optional<std::string> put_back;
};
}  // namespace work

struct Work {
  std::variant<work::Install, work::Replace, work::Uninstall, work::Open, work::Version> value;
};

struct Job;

// The sentence a job ends with, or how it failed: the window's own form, from the job on.
using JobOutcome = protocol::Outcome;
// A job that failed for the reason the sentence gives.
std::unexpected<protocol::Failure> job_failed(std::string sentence);
// The failure of a job its stop switch ended, in the switch's words.
protocol::Failure stopped_job(tovrin_update::http::Halt halt);
// The job's failure for the install road's: pauses and cancellations keep their kind, every other
// failure is told by its sentence.
protocol::Failure job_failure(install::JobError failure);

// A job's own work, made by its channel as it reserves the job; gives the sentence the job ends with.
using JobBody = std::function<JobOutcome(Job&)>;

// How a channel's jobs end; the runner reserves, starts and completes them alike.
struct JobSteps {
  // The app as found once the job is over.
  std::function<std::optional<Installed>(const TovrinApp&, const Settings&, const manifest::Manifest&)> found;
  // The event that ends the job.
  std::function<Event(JobOutcome, std::string app, const Work&)> final_event;
  // The final event appears together with the job's release, so the window never sees it busy after.
  bool final_with_release = false;
  // The refusal of a job asked for while the launcher restarts.
  std::function<Event(std::string app, std::string reason, const Work&)> refused;
};

struct Job {
  JobGuard guard;
  const JobSteps* steps;
  JobBody body;
  const TovrinApp* app;
  Work work;
  std::shared_ptr<Stop> stop;
  BackendOptions options;
  std::optional<Installed> detected;
  std::optional<manifest::Record> record;
  std::optional<downloads::Place> place;
};

// What an install did to the copy there was.
enum class Change : std::uint8_t { Installed, Updated, WentBack };
// Installed without a copy before; went back when the copy's version is newer than the release's;
// updated otherwise.
Change change_of(const std::optional<Installed>& before, const Release& release);
// "{name} installed: {version}", "{name} updated to {version}" or "{name} went back to {version}".
std::string installed_text(const TovrinApp& app, Change change, const Release& release);

// Refuses with an event, or reserves the app's job: its lease on the services, its cancel token
// and, for an install, its place in the download queue. Dropping it unstarted releases the app.
std::optional<Job> reserve_job(const JobLease& services, std::string_view app, Work work, const JobSteps& steps,
                               JobBody body);
// Runs a reserved job on a worker that outlives the call and holds the job's lease until it ends:
// its body, then the app's fresh state and exactly one final event.
void start_job(Job job);
// The main channel's jobs: install, update, downgrade and removal through the installer.
const JobSteps& main_job_steps();
JobOutcome run_main_job(Job& job);
// Emits progress, leaving out download steps closer than 50 ms to the last one shown. It is called
// only while its job runs, and the job's lease holds the services.
std::function<void(const protocol::JobPhase&)> progress_throttle(EventQueue& events, const Settings& settings,
                                                                std::string app);

// Stores the app's detected state and reports it with its installable state in one batch.
void publish_detected(const TovrinApp& app, std::optional<Installed> installed, const AppServices& services,
                      RunningJobs& jobs, EventQueue& events);

// Runs the channel's detection on its own thread, one detection per back end at a time.
void start_detection(const CheckLease& services, void (*detect)(const JobServices&));
// The main channel's detection of installed apps.
void detect_apps(const JobServices& services);

}  // namespace palevo_launcher_native::backend
