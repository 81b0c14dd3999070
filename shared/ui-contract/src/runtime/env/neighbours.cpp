/*
 * Keeps one installed shell record per context and hands it out by shared pointer, so a reader's
 * record stays alive when a later install replaces it. Before any install, shell_of answers with a
 * default record and os_of with none. The keyboard layout is one default record shared by all
 * contexts.
 */
#include "tovrin_ui_contract/runtime/env/neighbours.hpp"

#include <utility>

#include "tovrin_ui_contract/runtime/toolkit/memory.hpp"

namespace tovrin_ui_contract::runtime::env::neighbours {

namespace {

struct InstalledShell {
  std::shared_ptr<const ShellInfo> shell;
};

}  // namespace

void install_shell(const gui::Context& ctx, ShellInfo shell) {
  // Made ahead of the service call, so the noexcept callback only swaps pointers; `old` carries
  // the replaced record out, to be released after the call.
  auto made = std::make_shared<const ShellInfo>(std::move(shell));
  auto old = toolkit::memory::Service<InstalledShell>::run(
      ctx, [&](InstalledShell& s) noexcept { return std::exchange(s.shell, std::move(made)); });
}

std::shared_ptr<const ShellInfo> shell_of(const gui::Context& ctx, gui::ViewportId /*viewport*/) {
  static const auto DEFAULT_SHELL = std::make_shared<const ShellInfo>();
  auto shell = toolkit::memory::Service<InstalledShell>::run(ctx, [](InstalledShell& s) noexcept { return s.shell; });
  return shell ? shell : DEFAULT_SHELL;
}

std::optional<tovrin_host::target::Os> os_of(const gui::Context& ctx) {
  return toolkit::memory::Service<InstalledShell>::run(
      ctx, [](InstalledShell& s) noexcept -> std::optional<tovrin_host::target::Os> {
        if (!s.shell) return std::nullopt;
        return s.shell->os;
      });
}

std::shared_ptr<const tovrin_keymap::layout::Layout> layout_of(const gui::Context& /*ctx*/) {
  static const auto DEFAULT_LAYOUT = std::make_shared<const tovrin_keymap::layout::Layout>();
  return DEFAULT_LAYOUT;
}

}  // namespace tovrin_ui_contract::runtime::env::neighbours
