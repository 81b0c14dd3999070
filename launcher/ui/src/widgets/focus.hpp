#pragma once
// Keyboard focus a person can see: the ring around the control that holds focus after the keyboard
// moved it there, and the Tab order put back in reading order where a row is laid out from its
// far end.

#include <cstddef>
#include <span>

#include <gui/geometry.hpp>

namespace gui {
class Context;
class Ui;
}  // namespace gui

namespace palevo_launcher_ui::theme {
struct Palette;
}

namespace palevo_launcher_ui::widgets {

inline constexpr float FOCUS_RING_WIDTH = 2.0F;

// The ring's colour: the palette's accent.
gui::Color32 focus_ring_color(const theme::Palette& palette);

// Where the ring goes around a control: just outside `frame`, pulled in where it would leave
// `room` (the window, or the band of it the control stands in), so that a control at the edge of
// either shows all four sides. The rectangle is the
// ring's centre line, to be stroked FOCUS_RING_WIDTH wide.
gui::Rect focus_ring_rect(gui::Rect frame, gui::Rect room);

// Paints the ring on the focused control's own layer, on top of what the control drew, when focus
// is to be shown (the keyboard moved it, not a pointer press) and the control takes input (it is
// above any modal). Once per frame, after everything else is drawn. `bands` are the window's
// edge panels (header, footer): a control inside one keeps its ring inside it, where the page's
// layers drawn over the band's edge cannot cover it.
void focus_ring(const gui::Context& ctx, std::span<const gui::Rect> bands = {});

// Tab stops of a row laid out from its right end come in drawing order, right to left. Called
// after such a row with the Tab order's length from before it (`Context::focus_interest_count`),
// this puts the row's stops on `row`'s layer back in reading order, left to right; stops on other
// layers (a popup a control of the row opened) stay right behind the stop before them. A screen
// reader hears them in that order too.
void stops_left_to_right(const gui::Ui& row, std::size_t from);

// The Tab stops that joined while the order grew from `from` to `to` move behind those that joined
// since: a band laid out before what it is read after (the window's footer before its page).
void stops_after(const gui::Context& ctx, std::size_t from, std::size_t to);

// Called after a section's controls with the Tab order's length from before them: when one of them
// holds focus, the scroll area around brings the section's `heading` into view with it if the
// program focused it (a dialog opening on its first control), not just the control.
void heading_with_focus(const gui::Ui& section, gui::Rect heading, std::size_t from);

}  // namespace palevo_launcher_ui::widgets
