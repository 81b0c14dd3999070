// Opening a developer build: the owned copy read under the app's lease, its signature approved and
// its private profile made, then the program started on that profile.

#include "developer_channel/open.hpp"

#include <fmt/format.h>

#include <string>
#include <vector>

#include "developer_channel/jobs.hpp"
#include "nightly/fs.hpp"
#include "nightly/nightly.hpp"

namespace palevo_launcher_native::backend::developer_channel {

// The worker record holds the app's lease until this function returns, so checks, approval and
// start all happen under it. The program is started last, after each check has passed.
JobOutcome run_nightly_open_job(Job& job) {
  const Settings& settings = job.guard.services().apps.settings;
  const TovrinApp& app = *job.app;
  const paths::Paths& channel = settings.paths;
  const auto* open = std::get_if<work::Open>(&job.work.value);
  const std::vector<std::string> extra = open ? open->args : std::vector<std::string>();
  auto worker = nightly_worker_record(job);
  if (!worker) return job_failed(worker.error().text);
  const manifest::Record& record = worker->record;
  if (auto stopped = job.stop->check(); !stopped) return std::unexpected(stopped_job(stopped.error()));
  // Only the verdict matters here: the record is enough to start the program, but it must first be
  // confirmed as an owned copy.
  if (auto owned = nightly::owned_installation(app, record, channel, worker->os, worker->arch, nightly_home()); !owned)
    return job_failed(std::move(owned.error().text));
  auto adapter = nightly_adapter(app, worker->os, worker->arch);
  if (!adapter) return job_failed(adapter.error().text);
  if (auto valid = adapter->validate_profile(channel, nightly_home()); !valid) return job_failed(valid.error().text);

  const std::filesystem::path folder = channel.data / "apps" / std::string(app.id);
  // The folder is opened merely to prove that it can be, and is let go at once.
  if (auto opened = nightly_fs::Dir::open(folder.string()); !opened) return job_failed(opened.error().text);
  if (auto approved = nightly_unix::approve(*adapter, channel.data, record, nightly_tools(settings)); !approved)
    return job_failed(approved.error().text);
  // Approval may take a while, so a stop is honoured once more; past this point the job no longer
  // looks for one.
  if (auto stopped = job.stop->check(); !stopped) return std::unexpected(stopped_job(stopped.error()));

  auto root = adapter->profile_root(channel.data);
  if (!root) return job_failed(root.error().text);
  if (auto made = nightly_fs::Dir::ensure(root->string()); !made) return job_failed(made.error().text);
  // The profile is validated a second time because its root may have been created just now, and
  // the first check couldn't have seen it.
  if (auto valid = adapter->validate_profile(channel, nightly_home()); !valid) return job_failed(valid.error().text);
  auto arguments = adapter->launch_arguments(channel.data, extra);
  if (!arguments) return job_failed(arguments.error().text);
  // The launcher is an optional action; without one the job ends with the unsupported-platform
  // sentence.
  const auto& launch = settings.actions.launch_binary;
  if (!launch) return job_failed(std::string(UNSUPPORTED));
  if (auto started = launch(record.path, *arguments); !started) return job_failed(started.error().text);
  return fmt::format("{} was opened", app.name);
}

}  // namespace palevo_launcher_native::backend::developer_channel
