#pragma once
// The launcher's glue to the UI framework: its palette as the framework's pinned theme colours, and
// the handle the window keeps of the framework.

#include <memory>
#include <optional>

#include <tovrin_host/host.hpp>
#include <tovrin_i18n/i18n.hpp>
#include <tovrin_theme/theme.hpp>

#include "palevo_launcher_ui/theme.hpp"

namespace palevo_launcher_ui::framework {

// The thirteen surface, text, line and accent tokens from the palette's roles, each composed over
// `canvas` so that every pinned colour is opaque.
tovrin_theme::theme::Pins pins(const theme::Palette& palette);

struct Framework {
  std::optional<float> applied_scale;  // set by the window's zoom keys
  std::shared_ptr<const tovrin_host::Host> host;
  std::shared_ptr<const tovrin_i18n::I18n> i18n;
  std::shared_ptr<const tovrin_theme::theme::ThemeDef> theme;  // the launcher's pinned look
};

}  // namespace palevo_launcher_ui::framework
