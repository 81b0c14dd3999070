#include "widgets/window.hpp"

#include <array>
#include <string_view>

#include <gui/areas.hpp>
#include <gui/ui.hpp>

#include "palevo_launcher_ui/i18n/translate.hpp"
#include "palevo_launcher_ui/theme.hpp"
#include "support.hpp"

namespace palevo_launcher_ui::widgets {

namespace {

constexpr float WINDOW_BUTTON_WIDTH = 46.0F;
constexpr float EDGE_BAND = 5.0F;
constexpr gui::Color32 CLOSE_HOVER_FILL{0xc4, 0x2b, 0x1c, 0xff};
// The group's own layer while a modal covers the header.
const gui::Id ABOVE_MODAL_ID = gui::Id::make("palevo_launcher_ui::widgets::window_buttons");

std::string_view window_button_text(WindowButton kind) {
  switch (kind) {
    case WindowButton::Minimize: return TR("Minimize");
    case WindowButton::Maximize: return TR("Maximize");
    case WindowButton::Restore: return TR("Restore");
    case WindowButton::Close: return TR("Close");
  }
  return {};
}

void paint_window_glyph(const gui::Painter& painter, gui::Pos2 c, WindowButton kind, gui::Color32 color) {
  const gui::Stroke s{1.0F, color};
  auto at = [c](float x, float y) { return gui::Pos2{c.x + x, c.y + y}; };
  switch (kind) {
    case WindowButton::Minimize: painter.line_segment(at(-5, 0), at(5, 0), s); break;
    case WindowButton::Maximize: painter.rect_stroke({at(-5, -5), at(5, 5)}, {}, s, gui::StrokeKind::Inside); break;
    case WindowButton::Restore:
      painter.rect_stroke({at(-5, -3), at(3, 5)}, {}, s, gui::StrokeKind::Inside);
      painter.line_segment(at(-3, -5), at(5, -5), s);
      painter.line_segment(at(5, -5), at(5, 3), s);
      break;
    case WindowButton::Close:
      painter.line_segment(at(-5, -5), at(5, 5), s);
      painter.line_segment(at(-5, 5), at(5, -5), s);
      break;
  }
}

bool reported_maximized(const gui::Context& ctx) {
  return ctx.input([](const gui::InputState& in) {
    const gui::ViewportInfo* v = in.raw.viewport();
    return v != nullptr && v->maximized.value_or(false);
  });
}

void window_button_row(gui::Ui& ui, gui::Rect rect, gui::Sense sense, float height) {
  const gui::Context& ctx = ui.ctx();
  const bool maximized = reported_maximized(ctx);
  const float band = resize_band(ctx);
  gui::Rect click_rect = ctx.input([](const gui::InputState& in) { return in.screen_rect; });
  click_rect = {click_rect.min + gui::Vec2{band, band}, click_rect.max - gui::Vec2{band, band}};

  gui::UiBuilder b;
  b.max_rect = rect;
  b.layout = gui::Layout::left_to_right(gui::Align::Center);
  gui::Ui row = ui.new_child(std::move(b));
  row.spacing_mut().item_spacing.x = 0.0F;
  const std::array kinds{WindowButton::Minimize, maximized ? WindowButton::Restore : WindowButton::Maximize,
                         WindowButton::Close};
  for (const WindowButton kind : kinds) {
    const gui::Response r = window_button(row, kind, sense, height);
    if (!r.clicked()) continue;
    // A press that started in the resize band and was released on the button is no click of it.
    if (const auto at = r.interact_pointer_pos(); at && !click_rect.contains(*at)) continue;
    switch (kind) {
      case WindowButton::Minimize: ctx.send_viewport_cmd(gui::viewport_command::Minimized{true}); break;
      case WindowButton::Maximize:
      case WindowButton::Restore: ctx.send_viewport_cmd(gui::viewport_command::Maximized{!maximized}); break;
      case WindowButton::Close: ctx.send_viewport_cmd(gui::viewport_command::Close{}); break;
    }
  }
}

}  // namespace

float resize_band(const gui::Context& ctx) {
  return ctx.input([](const gui::InputState& in) {
    const gui::ViewportInfo* v = in.raw.viewport();
    const bool whole_screen = v != nullptr && (v->maximized.value_or(false) || v->fullscreen.value_or(false));
    return whole_screen ? 0.0F : EDGE_BAND;
  });
}

gui::Response window_button(gui::Ui& ui, WindowButton kind, gui::Sense sense, float height) {
  const theme::Palette p = theme::palette(ui.ctx());
  const auto [rect, space] = ui.allocate_exact_size({WINDOW_BUTTON_WIDTH, height}, gui::Sense::hover());
  const float band = resize_band(ui.ctx());
  gui::Rect hit = rect;
  hit.min.y += band;
  if (kind == WindowButton::Close) hit.max.x -= band;
  // Salted: the area's automatic ids are its id with small numbers, which the kind would meet.
  const gui::Id id = ui.id().with("window_button").with(static_cast<std::uint64_t>(kind));
  const gui::Response r = ui.interact(hit.intersect(ui.clip_rect()), id, sense);
  const bool hovered = r.hovered();
  if (ui.is_visible()) {
    if (hovered) ui.painter().rect_filled(rect, {}, kind == WindowButton::Close ? CLOSE_HOVER_FILL : p.line);
    const gui::Color32 ink = !hovered ? p.ink_muted : kind == WindowButton::Close ? gui::WHITE : p.ink_strong;
    paint_window_glyph(ui.painter(), rect.center(), kind, ink);
  }
  const std::string_view text = i18n::translate::t(window_button_text(kind));
  support::report_button(r, text);
  support::tooltip(r, text);
  return r;
}

void window_buttons(gui::Ui& ui, float height) {
  const gui::Context& ctx = ui.ctx();
  const auto [rect, group] = ui.allocate_exact_size({3 * WINDOW_BUTTON_WIDTH, height}, gui::Sense::hover());
  if (ctx.is_above_modal_layer(ui.layer_id())) {
    window_button_row(ui, rect, gui::Sense::click(), height);
    return;
  }
  // A layer of its own, linked under the modal's backdrop layer so that it is drawn and hit just
  // above it; click sense without focus keeps Tab inside the dialog.
  const gui::LayerId layer{gui::Order::Foreground, ABOVE_MODAL_ID};
  ctx.set_area_state(layer, gui::AreaState{rect.min, gui::Align2::left_top(), rect.size(), true, std::nullopt});
  if (const auto modal = ctx.top_modal_layer()) ctx.set_sublayer(*modal, layer);
  gui::UiBuilder b;
  b.max_rect = rect;
  gui::Ui top(ctx, layer, ABOVE_MODAL_ID, std::move(b));
  window_button_row(top, rect, gui::Sense{gui::Sense::CLICK}, height);
  // The row's child of `ui` that the other branch makes: the header's controls after these keep
  // their ids, and an assistive press named by the tree of the pass before still finds its button.
  ui.skip_ahead_auto_ids(1);
}

}  // namespace palevo_launcher_ui::widgets
