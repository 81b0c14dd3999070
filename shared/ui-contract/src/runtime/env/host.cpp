#include "tovrin_ui_contract/runtime/env/host.hpp"

#include <gui/context.hpp>

#include <mutex>
#include <string>
#include <utility>

#include <tovrin_host/host.hpp>

#include "tovrin_ui_contract/runtime/frame/records.hpp"
#include "tovrin_ui_contract/runtime/toolkit/memory.hpp"

namespace tovrin_ui_contract::runtime::env {

// Root environments take their host from the frame input, which the frame state keeps until the
// next input replaces it; so does this answer, between passes too.
std::shared_ptr<const tovrin_host::Host> host_of(const gui::Context& ctx) {
  return pass_state::with<frame::FrameState>(ctx, [](frame::FrameState& f) noexcept {
    return f.input ? f.input->host : std::shared_ptr<const tovrin_host::Host>();
  });
}

namespace host_local {

// The job service installed, read by lanes from any thread as each starts.
struct Service {
  std::mutex mutex;
  std::shared_ptr<tovrin_host::Jobs> jobs = std::make_shared<tovrin_host::ThreadJobs>();

  std::shared_ptr<tovrin_host::Jobs> current() {
    std::lock_guard lock(mutex);
    return jobs;
  }
};

struct InstalledJobs {
  std::shared_ptr<Service> service = std::make_shared<Service>();
};

std::shared_ptr<Service> service_of(const gui::Context& ctx) {
  return toolkit::memory::Service<InstalledJobs>::run(ctx, [](InstalledJobs& j) noexcept { return j.service; });
}

}  // namespace host_local

std::shared_ptr<tovrin_host::Jobs> jobs_of(const gui::Context& ctx) {
  if (auto host = host_of(ctx); host && host->jobs) return host->jobs;
  return host_local::service_of(ctx)->current();
}

void install_jobs(const gui::Context& ctx, std::shared_ptr<tovrin_host::Jobs> jobs) {
  const auto service = host_local::service_of(ctx);
  std::lock_guard lock(service->mutex);
  std::swap(service->jobs, jobs);
}

gui::work::Spawn job_lanes(const gui::Context& ctx) {
  // Held weakly: a job service that holds lanes (a test's) holds the executor they share, and the
  // executor would hold the service. Once the context is gone, a lane is dropped unrun.
  return [service = std::weak_ptr<host_local::Service>(host_local::service_of(ctx))](std::string_view name,
                                                                                     gui::work::Lane lane) {
    if (const auto installed = service.lock()) installed->current()->spawn(std::string(name), std::move(lane));
  };
}

}  // namespace tovrin_ui_contract::runtime::env
