#include "widgets/more_menu.hpp"

#include <algorithm>
#include <memory>

#include <gui/containers.hpp>
#include <gui/painter.hpp>
#include <gui/shape.hpp>
#include <gui/style.hpp>
#include <gui/response.hpp>
#include <gui/text.hpp>
#include <gui/ui.hpp>
#include <gui/widgets.hpp>

#include "palevo_launcher_ui/theme.hpp"

namespace palevo_launcher_ui::widgets {

namespace {

constexpr float MORE_SIDE = 34.0F;
constexpr float MORE_TEXT_SIZE = 15.0F;
constexpr float MORE_MENU_WIDTH = 200.0F;

// The label as the toolkit's buttons lay theirs out.
std::shared_ptr<const gui::Galley> more_label(const gui::Ui& ui, gui::Color32 color) {
  const gui::RichText label = gui::RichText("…").with_size(MORE_TEXT_SIZE).with_color(color);
  return gui::layout(ui.ctx(), label.into_job(ui, gui::TextStyle::button(), color, {}));
}

}  // namespace

float more_menu_side(const gui::Ui& ui) { return std::max(MORE_SIDE, more_label(ui, {})->rect.width()); }

gui::Response more_menu(gui::Ui& ui, absl::FunctionRef<void(gui::Ui&)> contents) {
  const theme::Palette p = theme::palette(ui.ctx());
  // A framed square as the toolkit frames its buttons, with the label in its middle: the toolkit's
  // button padding made it wider than the strip that places it counts.
  const auto label = more_label(ui, p.ink_muted);
  const float side = std::max(MORE_SIDE, label->rect.width());
  auto [rect, button] = ui.allocate_exact_size({side, MORE_SIDE}, gui::Sense::click());
  if (ui.is_visible()) {
    const gui::WidgetVisuals& v = ui.widget_visuals(button);
    ui.painter().add({gui::shape::Rect{.rect = gui::expand(rect, v.expansion),
                                       .corner_radius = v.corner_radius,
                                       .fill = v.weak_bg_fill,
                                       .stroke = v.bg_stroke,
                                       .stroke_kind = gui::StrokeKind::Inside}});
    ui.painter().galley(rect.center() - label->rect.size() * 0.5F, label, p.ink_muted);
  }
  // The popup's id comes from the button's: one menu per button.
  const gui::Id popup = button.id().with("more-menu");
  if (button.clicked()) gui::popup::toggle(ui.ctx(), popup);
  // Two pointers: std::function holds the forwarder without allocating.
  gui::popup::below_widget(ui.ctx(), popup, button, MORE_MENU_WIDTH, [contents](gui::Ui& m) { contents(m); });
  return button;
}

}  // namespace palevo_launcher_ui::widgets
