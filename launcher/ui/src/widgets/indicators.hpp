#pragma once
// Badges and progress bars: a boxed caption in capitals that marks a status, and a thin bar under
// a caption that shows a download or install. Captions come translated.

#include <optional>
#include <string_view>

#include <gui/geometry.hpp>
#include <gui/response.hpp>

namespace gui {
class Context;
class Ui;
}  // namespace gui

namespace palevo_launcher_ui::widgets {

// A caption in small capitals in `tone`, in a `well` box 20 points high with a `line` border;
// assistive technology reads the caption in the caller's case.
gui::Response badge(gui::Ui& ui, std::string_view caption, gui::Color32 tone);
// How wide `badge` draws the caption.
float badge_width(const gui::Context& ctx, std::string_view caption);

// A bar `width` × 34 points: the caption at the top, a 4-point track along the bottom filled in
// `fill` up to `fraction` (held to 0..1), or, without a fraction, a segment sliding along it with
// the toolkit's clock while the window keeps repainting.
void progress(gui::Ui& ui, std::optional<float> fraction, std::string_view caption, gui::Color32 fill, float width);

}  // namespace palevo_launcher_ui::widgets
