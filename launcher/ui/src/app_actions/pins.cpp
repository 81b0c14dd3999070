// The pins of the apps page: the toggle beside an app's primary button, and where a drag of a
// pinned app drops it.

#include <algorithm>
#include <string>

#include <gui/context.hpp>
#include <gui/input_state.hpp>
#include <gui/painter.hpp>
#include <gui/ui.hpp>

#include "app_actions/pins.hpp"
#include "palevo_launcher_ui/i18n/translate.hpp"
#include "palevo_launcher_ui/theme.hpp"
#include "widgets/glyph.hpp"
#include "widgets/support.hpp"

namespace palevo_launcher_ui::app_actions {

namespace {

using app::TovrinApp;

constexpr float PIN_SIDE = 34.0F;

}  // namespace

// Pins or unpins on a click and draws the state as it was before that click; the new glyph shows
// with the next pass.
void pin_toggle_button(gui::Ui& ui, settings::Settings& settings, app::View& view, const TovrinApp& app) {
  const bool pinned = std::ranges::find(settings.pinned, app.id) != settings.pinned.end();
  const std::string_view label = i18n::translate::fmt_frame(
      i18n::translate::t(pinned ? "Unpin {name}" : "Pin {name} to top"), {{"name", app.name}});
  const auto [rect, r] = ui.allocate_exact_size({PIN_SIDE, PIN_SIDE}, gui::Sense::click());
  widgets::support::report_button(r, label);
  widgets::support::tooltip(r, label);
  // Only the painting is skipped while invisible. The space, the report and the click handling
  // stay the same.
  if (ui.is_visible()) {
    const theme::Palette p = theme::palette(ui.ctx());
    const widgets::Glyph glyph = pinned ? widgets::Glyph::Pinned : widgets::Glyph::Pin;
    if (r.hovered()) {
      ui.painter().rect_filled(rect, {}, p.solid);
      widgets::paint_glyph(ui.painter(), rect, glyph, p.on_solid);
    } else {
      ui.painter().rect_stroke(rect, {}, {1.0F, pinned ? p.accent : p.line}, gui::StrokeKind::Inside);
      widgets::paint_glyph(ui.painter(), rect, glyph, pinned ? p.accent : p.ink_muted);
    }
  }
  r.on_hover_cursor(gui::CursorIcon::PointingHand);
  if (!r.clicked()) return;
  if (pinned) {
    settings.unpin_app(app.id);
    // A drag ends when its app has just been unpinned here or is no longer among the pins, since
    // it would have no place left to move from.
    if (view.pin_drag && (view.pin_drag->app == app.id ||
                          std::ranges::find(settings.pinned, view.pin_drag->app) == settings.pinned.end()))
      view.pin_drag.reset();
  } else {
    settings.pin_app(app.id);
  }
}

// Reorders while the pointer is still moving, not on release, so the list follows the drag.
void pin_drop_target(const gui::Context& ctx, settings::Settings& settings, app::View& view, std::string_view target,
                     gui::Rect rect, gui::Rect clip, bool vertical) {
  if (!view.pin_drag || view.pin_drag->app == target) return;
  const auto at = std::ranges::find(settings.pinned, target);
  if (at == settings.pinned.end()) return;
  const auto pointer = ctx.input([](const gui::InputState& in) { return in.pointer.hover_pos(); });
  // The clip test keeps a target's scrolled-away part from catching the pointer.
  if (!pointer || !rect.contains(*pointer) || !clip.contains(*pointer)) return;
  const auto i = static_cast<std::size_t>(at - settings.pinned.begin());
  const bool before = vertical ? pointer->y < rect.center().y : pointer->x < rect.center().x;
  // The index names a gap between the pins as they stand. With a, b, c and a dragged over c at
  // index 2, the near half passes 2 and gives b, a, c; the far half passes 3 and gives b, c, a.
  settings.reorder_pinned_to(view.pin_drag->app, before ? i : i + 1);
}

}  // namespace palevo_launcher_ui::app_actions
