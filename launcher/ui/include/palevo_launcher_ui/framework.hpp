#pragma once
// The launcher's glue to the UI framework: its palette as the framework's pinned theme colours.

#include <tovrin_theme/theme.hpp>

#include "palevo_launcher_ui/theme.hpp"

namespace palevo_launcher_ui::framework {

// The thirteen surface, text, line and accent tokens from the palette's roles, each composed over
// `canvas` so that every pinned colour is opaque.
tovrin_theme::theme::Pins pins(const theme::Palette& palette);

}  // namespace palevo_launcher_ui::framework
