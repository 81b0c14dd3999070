#include "tovrin_ui_contract/wiring/install.hpp"

#include <gui/context.hpp>

#include <algorithm>
#include <utility>

#include <fmt/format.h>



#include "tovrin_ui_contract/contract/overlay/host.hpp"
#include "runtime/commands/board/begin.hpp"
#include "tovrin_ui_contract/runtime/commands/board/board.hpp"
#include "tovrin_ui_contract/runtime/commands/board/publish.hpp"
#include "tovrin_ui_contract/runtime/commands/library.hpp"
#include "tovrin_ui_contract/runtime/env/host.hpp"
#include "runtime/env/system.hpp"
#include "tovrin_ui_contract/runtime/frame/services.hpp"
#include "runtime/toolkit/clipboard.hpp"
#include "runtime/toolkit/work.hpp"
#include "tovrin_ui_contract/runtime/toolkit/pass.hpp"
#include "tovrin_ui_contract/runtime/toolkit/plugin.hpp"
#include "tovrin_ui_contract/runtime/type_id.hpp"
#include "tovrin_ui_contract/runtime/windows.hpp"

namespace tovrin_ui_contract::wiring::install {

std::string InstallError::to_string() const {
  switch (kind) {
    case Kind::AlreadyInstalled: return "the runtime is already installed on this context";
    case Kind::DuplicateReplacement: return fmt::format("two style replacements for the style key {}", name);
    case Kind::InPass: return "install the runtime before the first pass";
    case Kind::Registry: break;
  }
  return fmt::format("command registry: {}", registry.to_string());
}

std::expected<void, InstallError> install(const gui::Context& ctx, InstallSpec spec) {
  if (ctx.plugin<runtime::toolkit::plugin::RuntimePlugin>() != nullptr) {
    return std::unexpected(InstallError{.kind = InstallError::Kind::AlreadyInstalled});
  }
  if (runtime::frame::in_pass(ctx)) return std::unexpected(InstallError{.kind = InstallError::Kind::InPass});

  style::replacements::Frozen frozen;
  for (auto& entry : spec.replacements) {
    const auto key = entry.replacement.key_type;
    if (std::any_of(frozen.replacements.begin(), frozen.replacements.end(),
                    [&](const auto& r) { return r.key_type == key; })) {
      return std::unexpected(
          InstallError{.kind = InstallError::Kind::DuplicateReplacement, .name = std::move(entry.name)});
    }
    frozen.replacements.push_back(entry.replacement);
  }

  register_command_sets();
  auto registry = runtime::commands::registry::Registry::shared(spec.registry_slot);
  if (!registry) return std::unexpected(InstallError{InstallError::Kind::Registry, std::move(registry.error())});
  // Nothing changes before this point: a failed installation leaves the context as it was.
  runtime::commands::board::install(ctx, *std::move(registry));
  // The begin of a pass runs the board's key step after key routing, and its end ends the board.

  runtime::toolkit::memory::Service<style::replacements::Frozen>::run(
      ctx, [&](style::replacements::Frozen& f) noexcept { f = std::move(frozen); });

  // The runtime's key map owns zoom and quit chords; the toolkit's own would fire behind its back.
  ctx.options_mut([](gui::Options& o) {
    o.zoom_with_keyboard = false;
    o.quit_shortcuts.clear();
  });
  ctx.options_mut([&](gui::Options& o) {
    o.input.zoom_modifier = spec.zoom_modifier;
    o.input.horizontal_scroll_modifier = spec.horizontal_scroll_modifier;
  });

  if (spec.appearance) runtime::env::system::install_reader(ctx, std::move(spec.appearance));
  runtime::pen::install(ctx, std::move(spec.pen));
  // Without a job service of the host's, the thread jobs every context starts with stay: none
  // would leave background queues nothing to run on.
  if (spec.jobs) runtime::env::install_jobs(ctx, std::move(spec.jobs));
  // The one executor for work off the frame, on those jobs, before the fonts or anything else takes it.
  runtime::toolkit::work::install(ctx);
  runtime::toolkit::clipboard::install(ctx, std::move(spec.clipboard));

  runtime::windows::Installation windows_in{.app_id = std::move(spec.app_id),
                                   .shell = spec.shell,
                                   .system = std::move(spec.system),
                                   .store = std::move(spec.placement)};
  if (spec.policy) {
    windows_in.layout_watch.emplace(*spec.policy);
    windows_in.decision = std::move(spec.policy);
  }
  runtime::windows::install(ctx, std::move(windows_in));

  // The overlay host paints the frame-level layers unless the installer gives its own painter.
  runtime::frame::set_frame_layers(ctx, spec.frame_layers != nullptr ? spec.frame_layers
                                                            : &contract::overlay::host::paint_frame_layers);
  runtime::frame::seed_hooked_passes(ctx, runtime::toolkit::pass::pass_nr(ctx, gui::ViewportId::ROOT));

  (void)ctx.add_plugin(std::make_shared<runtime::toolkit::plugin::RuntimePlugin>());
  return {};
}

}  // namespace tovrin_ui_contract::wiring::install
