#pragma once
// The layout of the launcher's large dialogs ("sheets"): a hero band with the product mark, title
// and subtitle, bordered panels with small capital captions, two columns, and an accent scroll bar.
// Texts come translated; every callback runs once, in place.

#include <functional>
#include <optional>
#include <string_view>

#include <gui/geometry.hpp>
#include <gui/id.hpp>
#include <gui/style.hpp>

namespace gui {
class Response;
class Ui;
}

namespace palevo_launcher_ui::sheet {

// The band across the top: `mark` (a registered image name) 44 × 44, then the title at 26 points
// over the subtitle in HUD capitals (none when empty); `extra` adds to the band's right end. An
// accent strip caps it and a hairline closes it. The title's response, read as a heading.
gui::Response hero(gui::Ui& ui, std::optional<std::string_view> mark, std::string_view title, std::string_view subtitle,
                   const std::function<void(gui::Ui&)>& extra);

// A bordered panel headed by `caption`; consecutive panels stand 14 apart.
void panel(gui::Ui& ui, std::string_view caption, const std::function<void(gui::Ui&)>& body);

// The same, handing the body the caption's widget id, for a control to name it as its label.
void panel_with_heading(gui::Ui& ui, std::string_view caption, const std::function<void(gui::Ui&, gui::Id)>& body);

// Two columns of floor((available width − gap) / 2), each growing downwards on its own.
void columns(gui::Ui& ui, float gap, const std::function<void(gui::Ui&)>& left, const std::function<void(gui::Ui&)>& right);

// Gives the scroll area the ui is about to hold a solid 10-point bar in `accent` over a track of
// `base` tinted with it. Returns the visuals from before; the scroll area's body puts them back into
// its own ui (`ui.style_mut().visuals = saved`) so that only the bar shows the accent.
gui::Visuals accent_scroll(gui::Ui& ui, gui::Color32 base, bool dark, gui::Color32 accent);

}  // namespace palevo_launcher_ui::sheet
