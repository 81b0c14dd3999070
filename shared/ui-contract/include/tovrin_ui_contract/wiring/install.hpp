#pragma once
// Installing the runtime into a toolkit context, once and before its first pass: every service
// gets its part of the host's installation record, the shared command registry is loaded, the
// toolkit's own keyboard zoom and quit shortcuts are turned off, and the runtime's plug-in joins.

#include <gui/keys.hpp>

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <tovrin_host/host.hpp>
#include <tovrin_window/layout.hpp>

#include "tovrin_ui_contract/runtime/commands/registry.hpp"
#include "tovrin_ui_contract/runtime/frame/records.hpp"
#include "tovrin_ui_contract/runtime/pen_input.hpp"
#include "tovrin_ui_contract/style/replacements.hpp"

namespace gui {
class Context;
}  // namespace gui

namespace tovrin_host {
class Jobs;
}  // namespace tovrin_host

namespace tovrin_platform::appearance {
struct Shared;
}  // namespace tovrin_platform::appearance

namespace tovrin_window::system {
class WindowSystem;
}  // namespace tovrin_window::system

namespace tovrin_ui_contract::runtime::toolkit::clipboard {
struct SharedFacade;
}  // namespace tovrin_ui_contract::runtime::toolkit::clipboard

namespace tovrin_ui_contract::runtime::windows {
struct PlacementStore;
}  // namespace tovrin_ui_contract::runtime::windows

namespace tovrin_ui_contract::wiring::install {

// A style function that replaces a component kind's own, with its style key's name for errors.
struct StyleReplacement {
  style::replacements::Replacement replacement{};
  std::string name{};
};

struct InstallSpec {
  std::optional<tovrin_host::target::ShellInfo> shell{};
  std::shared_ptr<const tovrin_window::system::WindowSystem> system{};
  std::shared_ptr<runtime::windows::PlacementStore> placement{};
  std::vector<StyleReplacement> replacements{};
  std::optional<tovrin_window::policy::Decision> policy{};
  std::shared_ptr<const tovrin_platform::appearance::Shared> appearance{};
  std::string app_id{};
  std::optional<runtime::pen::PenSource> pen{};
  std::shared_ptr<runtime::toolkit::clipboard::SharedFacade> clipboard{};
  std::shared_ptr<tovrin_host::Jobs> jobs{};
  runtime::frame::HookFn frame_layers = nullptr;
  gui::Modifiers zoom_modifier = gui::Modifiers::command_only();
  gui::Modifiers horizontal_scroll_modifier = gui::Modifiers::shift_only();
  bool registry_slot = false;  // which of the two process-wide registries the context uses
};

struct InstallError {
  enum class Kind : std::uint8_t { AlreadyInstalled, DuplicateReplacement, Registry, InPass };
  Kind kind = Kind::Registry;
  runtime::commands::registry::CommandDefError registry{};
  std::string name{};  // DuplicateReplacement: the style key

  std::string to_string() const;
};

// Enters the runtime's own command sets first; other libraries enter theirs before the first install.
std::expected<void, InstallError> install(const gui::Context& ctx, InstallSpec spec);

}  // namespace tovrin_ui_contract::wiring::install
