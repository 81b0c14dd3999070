#include "tovrin_ui_contract/runtime/env/host.hpp"

#include <gui/context.hpp>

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

namespace {

struct InstalledJobs {
  std::shared_ptr<tovrin_host::Jobs> jobs = std::make_shared<tovrin_host::ThreadJobs>();
};

}  // namespace

std::shared_ptr<tovrin_host::Jobs> jobs_of(const gui::Context& ctx) {
  if (auto host = host_of(ctx); host && host->jobs) return host->jobs;
  return toolkit::memory::Service<InstalledJobs>::run(ctx, [](InstalledJobs& j) noexcept { return j.jobs; });
}

void install_jobs(const gui::Context& ctx, std::shared_ptr<tovrin_host::Jobs> jobs) {
  auto old = toolkit::memory::Service<InstalledJobs>::run(ctx, [&](InstalledJobs& j) noexcept { return std::exchange(j.jobs, std::move(jobs)); });
}

}  // namespace tovrin_ui_contract::runtime::env
