#include "widgets/more_menu.hpp"

#include <utility>

#include <gui/containers.hpp>
#include <gui/response.hpp>
#include <gui/ui.hpp>
#include <gui/widgets.hpp>

#include "palevo_launcher_ui/theme.hpp"

namespace palevo_launcher_ui::widgets {

namespace {

constexpr float MORE_SIDE = 34.0F;
constexpr float MORE_TEXT_SIZE = 15.0F;
constexpr float MORE_MENU_WIDTH = 200.0F;

}  // namespace

gui::Response more_menu(gui::Ui& ui, absl::FunctionRef<void(gui::Ui&)> contents) {
  const theme::Palette p = theme::palette(ui.ctx());
  gui::Button dots(gui::RichText("…").with_size(MORE_TEXT_SIZE).with_color(p.ink_muted));
  dots.with_min_size({MORE_SIDE, MORE_SIDE});
  const gui::Response button = std::move(dots).ui(ui);
  // The popup's id comes from the button's: one menu per button.
  const gui::Id popup = button.id().with("more-menu");
  if (button.clicked()) gui::popup::toggle(ui.ctx(), popup);
  // Two pointers: std::function holds the forwarder without allocating.
  gui::popup::below_widget(ui.ctx(), popup, button, MORE_MENU_WIDTH, [contents](gui::Ui& m) { contents(m); });
  return button;
}

}  // namespace palevo_launcher_ui::widgets
