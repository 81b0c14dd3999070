#pragma once
// Installing the runtime into a toolkit context: so far, loading the shared command registry,
// handing it to the context's command board and hooking the board's steps into every pass.

#include <expected>
#include <string>

#include "tovrin_ui_contract/runtime/commands/registry.hpp"

namespace gui {
class Context;
}  // namespace gui

namespace tovrin_ui_contract::runtime::install {

struct InstallSpec {
  bool registry_slot = false;  // which of the two process-wide registries the context uses
};

struct InstallError {
  enum class Kind : std::uint8_t { Registry };
  Kind kind = Kind::Registry;
  commands::registry::CommandDefError registry{};

  std::string to_string() const;
};

// Enters the runtime's own command sets first; other libraries enter theirs before the first install.
std::expected<void, InstallError> install(const gui::Context& ctx, InstallSpec spec);

}  // namespace tovrin_ui_contract::runtime::install
