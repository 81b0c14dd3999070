#pragma once
// The host that environments hand to the runtime's services.

#include <memory>

#include <gui/work.hpp>

namespace gui {
class Context;
}  // namespace gui

namespace tovrin_host {
struct Host;
class Jobs;
}  // namespace tovrin_host

namespace tovrin_ui_contract::runtime::env {

// The host of the current viewport's root environment; null when the application gave none.
std::shared_ptr<const tovrin_host::Host> host_of(const gui::Context& ctx);

// The background job service: the host's, else the one installed on the context (a thread per job
// until one is installed).
std::shared_ptr<tovrin_host::Jobs> jobs_of(const gui::Context& ctx);
// Installs the context's job service, which the lanes of its executor run on from then on.
void install_jobs(const gui::Context& ctx, std::shared_ptr<tovrin_host::Jobs> jobs);
// Lanes of the context's executor on the job service installed as each starts; callable from any
// thread.
gui::work::Spawn job_lanes(const gui::Context& ctx);

}  // namespace tovrin_ui_contract::runtime::env
