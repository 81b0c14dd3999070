#include "tovrin_ui_contract/runtime/env/host.hpp"

#include <gui/context.hpp>

#include "tovrin_ui_contract/runtime/frame/records.hpp"

namespace tovrin_ui_contract::runtime::env {

// Root environments take their host from the frame input, which the frame state keeps until the
// next input replaces it; so does this answer, between passes too.
std::shared_ptr<const tovrin_host::Host> host_of(const gui::Context& ctx) {
  return pass_state::with<frame::FrameState>(ctx, [](frame::FrameState& f) noexcept {
    return f.input ? f.input->host : std::shared_ptr<const tovrin_host::Host>();
  });
}

}  // namespace tovrin_ui_contract::runtime::env
