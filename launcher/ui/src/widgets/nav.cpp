/*
 * Takes a square of clickable space, paints hover fill, separator and icon over each other in that
 * order, then attaches the accessible name, tooltip and cursor to the same response, which the
 * caller tests for a click.
 */
#include "widgets/nav.hpp"

#include <gui/ui.hpp>

#include "palevo_launcher_ui/theme.hpp"
#include "support.hpp"

namespace palevo_launcher_ui::widgets {

namespace {
constexpr float NAV_ICON_SIDE = 18.0F;
}

gui::Response nav_icon(gui::Ui& ui, std::string_view icon, std::string_view hover, float size) {
  const theme::Palette p = theme::palette(ui.ctx());
  const auto [rect, r] = ui.allocate_exact_size({size, size}, gui::Sense::click());
  const bool hovered = r.hovered();
  if (ui.is_visible()) {
    if (hovered) ui.painter().rect_filled(rect, {}, p.solid);
    // The separator from whatever stands to the left, over the hover fill.
    const float x = rect.min.x + 0.5F;
    // A one-point stroke is centred on its path, so the half-point offset makes it cover min.x to
    // min.x + 1, inside the button.
    ui.painter().line_segment({x, rect.min.y}, {x, rect.max.y}, {1.0F, p.line});
    // Centre minus half the side: a 40-point button starting at x = 100 has its glyph from 111 to
    // 129.
    const gui::Rect glyph = gui::Rect::from_min_size(rect.center() - gui::Vec2{NAV_ICON_SIDE, NAV_ICON_SIDE} * 0.5F,
                                                     {NAV_ICON_SIDE, NAV_ICON_SIDE});
    support::paint_icon(ui, icon, glyph, hovered ? p.on_solid : p.ink_muted);
  }
  support::report_button(r, hover);
  support::tooltip(r, hover);
  r.on_hover_cursor(gui::CursorIcon::PointingHand);
  return r;
}

}  // namespace palevo_launcher_ui::widgets
