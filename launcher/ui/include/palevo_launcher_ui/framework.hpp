#pragma once
// The launcher's glue to the UI framework: installing its runtime and font set into the window's
// context, the launcher palette as the framework's pinned theme colours, the Escape the framework
// took for the window handed back to the toolkit, and the handle the window keeps of the framework.

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <tovrin_host/host.hpp>
#include <tovrin_i18n/i18n.hpp>
#include <tovrin_theme/theme.hpp>

#include "palevo_launcher_ui/theme.hpp"

namespace gui {
class Context;
}  // namespace gui

namespace tovrin_ui_contract::fonts::language {
class LanguageScripts;
}  // namespace tovrin_ui_contract::fonts::language

namespace tovrin_window::system {
class WindowSystem;
}  // namespace tovrin_window::system

namespace tovrin_ui_contract::runtime::env::root {
struct RootEnv;
}  // namespace tovrin_ui_contract::runtime::env::root

namespace palevo_launcher_ui::framework {

// The language scripts the framework's font set learns from: the i18n library's tables.
const std::shared_ptr<const tovrin_ui_contract::fonts::language::LanguageScripts>& scripts();

// Enters the command sets of the framework's canvas, panel, pattern and shell libraries into the
// command registry's table; `install` does so before the runtime loads the registry.
void register_command_sets();

// Whether the framework's runtime runs in the context.
bool installed(const gui::Context& ctx);

// The runtime and the framework's font set, once per context, before its first pass; the error
// is the sentence the window's failure dialog shows.
std::expected<void, std::string> install(const gui::Context& ctx, std::string_view app_id);
std::expected<void, std::string> install_with(const gui::Context& ctx, std::string_view app_id,
                                              const tovrin_host::target::ShellInfo& shell,
                                              std::shared_ptr<const tovrin_window::system::WindowSystem> system);

// Inside the window's pass: an Escape the framework holds for the window (and nothing of its own
// claimed) is taken from it and put back at the front of the toolkit's key events, at most once
// per frame (a pass run again has no events of its own), so the toolkit-drawn dialogs close on it.
void return_window_escape(const gui::Context& ctx);

// The thirteen surface, text, line and accent tokens from the palette's roles, each composed over
// `canvas` so that every pinned colour is opaque.
tovrin_theme::theme::Pins pins(const theme::Palette& palette);

struct Framework {
  std::optional<float> applied_scale;  // set by the window's zoom keys
  std::shared_ptr<const tovrin_host::Host> host;
  std::shared_ptr<const tovrin_i18n::I18n> i18n;
  std::shared_ptr<const tovrin_theme::theme::ThemeDef> theme;  // the launcher's pinned look
  // The root environment handed over each frame: its shared objects stay the same from frame to
  // frame, so the framework's theme caches keep hitting.
  std::shared_ptr<const tovrin_ui_contract::runtime::env::root::RootEnv> root;
};

}  // namespace palevo_launcher_ui::framework
