#include "tovrin_ui_contract/runtime/install.hpp"

#include <fmt/format.h>

#include "tovrin_ui_contract/runtime/commands/board/board.hpp"
#include "tovrin_ui_contract/runtime/commands/library.hpp"

namespace tovrin_ui_contract::runtime::install {

std::string InstallError::to_string() const { return fmt::format("command registry: {}", registry.to_string()); }

std::expected<void, InstallError> install(const gui::Context& ctx, InstallSpec spec) {
  register_command_sets();
  auto registry = commands::registry::Registry::shared(spec.registry_slot);
  if (!registry) return std::unexpected(InstallError{InstallError::Kind::Registry, std::move(registry.error())});
  commands::board::install(ctx, *std::move(registry));
  return {};
}

}  // namespace tovrin_ui_contract::runtime::install
