#pragma once
// The header's channel switch between the stable apps and the developer builds.

#include <string_view>

#include "palevo_launcher_ui/theme.hpp"

namespace gui {
class Context;
class Response;
class Ui;
}  // namespace gui

namespace palevo_launcher_ui::nightly {

// The header's two segments, "Stable" (false) and "Developer Builds" (true), editing `value`;
// labels come translated. The response covers both segments, is marked changed on a switch and
// carries the chosen segment's id, which takes keyboard focus when the caller gives it.
gui::Response channel_switch(gui::Ui& ui, bool& value, std::string_view stable_label, std::string_view nightly_label,
                             const theme::Palette& palette);
// The width a channel-switch segment needs for the label.
float channel_label_width(const gui::Context& ctx, std::string_view label);

}  // namespace palevo_launcher_ui::nightly
