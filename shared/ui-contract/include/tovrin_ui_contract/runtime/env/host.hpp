#pragma once
// The host that environments hand to the runtime's services.

#include <memory>

namespace gui {
class Context;
}  // namespace gui

namespace tovrin_host {
struct Host;
}  // namespace tovrin_host

namespace tovrin_ui_contract::runtime::env {

// The host of the current viewport's root environment; null when the application gave none.
std::shared_ptr<const tovrin_host::Host> host_of(const gui::Context& ctx);

}  // namespace tovrin_ui_contract::runtime::env
