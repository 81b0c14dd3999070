// The header's channel switch: two segments, the stable apps and the developer builds, the chosen
// one filled with `solid`; a segment shows its frame only while hovered or pressed. The switch's
// response is the chosen segment's joined with the other's, so focus given to it lands on a button.

#include <algorithm>
#include <string>

#include <gui/access.hpp>
#include <gui/context.hpp>
#include <gui/style.hpp>
#include <gui/text.hpp>
#include <gui/ui.hpp>

#include "nightly/switch.hpp"
#include "palevo_launcher_ui/nightly.hpp"
#include "widgets/support.hpp"

namespace palevo_launcher_ui::nightly {

namespace {

constexpr float CHANNEL_LABEL_MAX = 140.0F;
constexpr float CHANNEL_LABEL_ROOM = 25.0F;

constexpr float SWITCH_BUTTON_PADDING = 12.0F;
constexpr float SWITCH_LABEL_LIMIT = 140.0F;
constexpr float SWITCH_LABEL_ROOM = 25.0F;

// Takes a segment's room and answers its click, before either segment is painted: a click on the
// second must not leave the first painted as the chosen one.
gui::Response place_segment(gui::Ui& ui, bool& value, bool segment_value, std::string_view label) {
  const float width = channel_label_width(ui.ctx(), label);
  gui::Response response = ui.allocate_exact_size({width, ui.spacing().interact_size.y}, gui::Sense::click()).second;
  response.on_hover_cursor(gui::CursorIcon::PointingHand);
  if (response.clicked() && value != segment_value) {
    value = segment_value;
    response.mark_changed();
  }
  return response;
}

void paint_segment(gui::Ui& ui, const gui::Response& response, bool value, bool segment_value, std::string_view label,
                   const theme::Palette& palette) {
  const bool selected = value == segment_value;
  const gui::Color32 label_color = selected ? palette.on_solid : palette.ink;
  const float width = response.rect().width();
  if (ui.is_visible()) {
    const gui::Rect rect = response.rect();
    const gui::WidgetVisuals& v = ui.widget_visuals(response);
    if (selected) {
      ui.painter().rect_filled(rect, {}, ui.visuals().selection.bg_fill);
    } else if (response.hovered() || response.is_pointer_button_down_on()) {
      ui.painter().add(gui::Shape{gui::shape::Rect{
          .rect = rect, .fill = v.weak_bg_fill, .stroke = v.bg_stroke, .stroke_kind = gui::StrokeKind::Inside}});
    }
    gui::LayoutJob job = gui::LayoutJob::single_line(std::string(label), ui.style().font_of(gui::TextStyle::button()),
                                                     label_color);
    job.wrap.max_width = std::max(0.0F, width - 2.0F * SWITCH_BUTTON_PADDING);
    job.wrap.max_rows = 1;
    const auto galley = gui::layout(ui.ctx(), job);
    const gui::Vec2 size = galley->rect.size();
    ui.painter().galley({rect.center().x - size.x * 0.5F, rect.center().y - size.y * 0.5F}, galley, label_color);
  }
  widgets::support::report_button(response, label, selected);
  // The label reached its limit and may be cut: the whole of it on hover.
  if (width - SWITCH_LABEL_ROOM >= SWITCH_LABEL_LIMIT) widgets::support::tooltip(response, label);
}

}  // namespace

gui::Response channel_switch(gui::Ui& ui, bool& value, std::string_view stable_label, std::string_view nightly_label,
                             const theme::Palette& palette) {
  const bool before = value;
  auto shown = ui.scope([&](gui::Ui& scope) -> gui::Response {
    gui::Style& style = scope.style_mut();
    style.spacing.item_spacing.x = 0.0F;
    style.spacing.button_padding.x = SWITCH_BUTTON_PADDING;
    style.visuals.selection.bg_fill = palette.solid;
    style.visuals.selection.stroke.color = palette.on_solid;
    return scope
        .horizontal_wrapped([&](gui::Ui& row) {
          const gui::Response stable = place_segment(row, value, false, stable_label);
          const gui::Response developer = place_segment(row, value, true, nightly_label);
          paint_segment(row, stable, value, false, stable_label, palette);
          paint_segment(row, developer, value, true, nightly_label, palette);
          return before ? developer.union_with(stable) : stable.union_with(developer);
        })
        .inner;
  });
  return shown.inner;
}

float channel_label_width(const gui::Context& ctx, std::string_view label) {
  const gui::FontId font = gui::style(ctx)->font_of(gui::TextStyle::button());
  const auto galley = gui::layout(ctx, gui::LayoutJob::single_line(std::string(label), font, gui::Color32{}));
  return std::min(galley->rect.width(), CHANNEL_LABEL_MAX) + CHANNEL_LABEL_ROOM;
}

}  // namespace palevo_launcher_ui::nightly
