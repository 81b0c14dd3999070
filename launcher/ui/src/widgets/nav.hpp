#pragma once
// The square icon buttons of the window's header (settings, announcements).

#include <string_view>

#include <gui/response.hpp>

namespace gui {
class Ui;
}

namespace palevo_launcher_ui::widgets {

// A `size` × `size` button showing the monochrome icon named `icon` (a registered "bytes://" image)
// 18 × 18 in its middle, a separator line along its left edge and a solid fill while hovered.
// `hover` is both its tooltip and its accessible name. An icon that cannot be drawn leaves the
// button blank.
gui::Response nav_icon(gui::Ui& ui, std::string_view icon, std::string_view hover, float size);

}  // namespace palevo_launcher_ui::widgets
