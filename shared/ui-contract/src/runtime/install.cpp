#include "tovrin_ui_contract/runtime/install.hpp"

#include <fmt/format.h>

#include "tovrin_ui_contract/runtime/commands/board/begin.hpp"
#include "tovrin_ui_contract/runtime/commands/board/board.hpp"
#include "tovrin_ui_contract/runtime/commands/board/publish.hpp"
#include "tovrin_ui_contract/runtime/commands/library.hpp"
#include "tovrin_ui_contract/runtime/frame/services.hpp"
#include "tovrin_ui_contract/runtime/type_id.hpp"

namespace tovrin_ui_contract::runtime::install {

std::string InstallError::to_string() const { return fmt::format("command registry: {}", registry.to_string()); }

std::expected<void, InstallError> install(const gui::Context& ctx, InstallSpec spec) {
  register_command_sets();
  auto registry = commands::registry::Registry::shared(spec.registry_slot);
  if (!registry) return std::unexpected(InstallError{InstallError::Kind::Registry, std::move(registry.error())});
  commands::board::install(ctx, *std::move(registry));
  // The board's key step runs last in the begin of a pass; its tidy up after the pass's end steps.
  frame::register_begin_hook(ctx, type_id::of<commands::board::Board>(), &commands::board::begin);
  frame::register_end_sweep(ctx, type_id::of<commands::board::Board>(), &commands::board::end);
  return {};
}

}  // namespace tovrin_ui_contract::runtime::install
