#pragma once
// The host's shell facts, and those of each window as its record and the platform refine them.

#include <gui/id.hpp>

#include <optional>
#include <string>

#include <tovrin_host/host.hpp>

#include "tovrin_ui_contract/runtime/toolkit/viewports.hpp"

namespace gui {
class Context;
}  // namespace gui

namespace tovrin_ui_contract::runtime::windows::shell {

using tovrin_host::target::Os;
using tovrin_host::target::ShellInfo;
using tovrin_host::target::WindowInfo;

// The installed shell, else the default one.
ShellInfo base_shell(const gui::Context& ctx);
Os os_of(const gui::Context& ctx);
// The installed shell's operating system; none without a shell.
std::optional<Os> installed_os(const gui::Context& ctx);
std::string app_id(const gui::Context& ctx);
// The window information of one viewport's window, starting from the base one.
WindowInfo window_info(const gui::Context& ctx, gui::ViewportId viewport, const WindowInfo& base);
// The base shell with the viewport's own window information.
ShellInfo shell_of(const gui::Context& ctx, gui::ViewportId viewport);
// Stores the viewport's facts and brings its title-bar measure and insets up to date.
void refresh(const gui::Context& ctx, gui::ViewportId viewport, const toolkit::viewports::Facts& facts);

}  // namespace tovrin_ui_contract::runtime::windows::shell
