/*
 * Supplies the shared pieces that dialog bodies are drawn with: a fixed width, an app's icon, a
 * heading, muted text and a row of buttons. The functions work on the Ui or Context passed in and
 * keep no state here, so the order of the caller's calls decides the layout.
 */
#include "dialog_kit.hpp"

#include <gui/context.hpp>
#include <gui/response.hpp>
#include <gui/ui.hpp>
#include <gui/widgets.hpp>
#include <palevo_launcher_core/catalog.hpp>

#include "palevo_launcher_ui/app.hpp"
#include "palevo_launcher_ui/icons.hpp"
#include "palevo_launcher_ui/theme.hpp"
#include "palevo_launcher_ui/widgets/caps.hpp"

namespace palevo_launcher_ui::app::dialog_kit {

gui::Vec2 window_size(const gui::Context& ctx) {
  return ctx.input([](const gui::InputState& in) { return in.screen_rect.size(); });
}

// Equal lower and upper bounds pin the width, so short content can't shrink the dialog and long
// text wraps.
void set_width(gui::Ui& ui, float width) {
  ui.set_min_width(width);
  ui.set_max_width(width);
}

std::optional<std::string> app_icon_uri(std::string_view app) {
  if (!palevo_launcher_core::catalog::app_icon_png(app)) return std::nullopt;
  return icons::icon_uri(app, icons::icon_version(app));
}

std::optional<gui::Image> app_icon(const gui::Context& ctx, std::string_view app) {
  return icons::app_image(ctx, app, true);
}

void title(gui::Ui& ui, const gui::Image* icon, std::string_view title, std::string_view caption) {
  LauncherUi::title(ui, icon, title, caption);
}

void muted(gui::Ui& ui, std::string_view text) {
  const theme::Palette p = theme::palette(ui.ctx());
  ui.add(gui::Label(gui::RichText(std::string(text)).with_color(p.ink_muted)).wrap());
}

// From the right, the first button added ends up rightmost.
void button_row(gui::Ui& ui, bool from_right, const std::function<void(gui::Ui&)>& add) {
  const gui::Layout layout = from_right ? gui::Layout::right_to_left(gui::Align::Center)
                                        : gui::Layout::left_to_right(gui::Align::Center);
  ui.allocate_ui_with_layout({ui.available_width(), 34.0F}, layout, add);
}

gui::Response button(gui::Ui& ui, std::string_view label, float min_width, widgets::ButtonTone tone, bool enabled) {
  if (enabled) return widgets::labelled_button(ui, label, label, min_width, tone);
  // The disabled button is drawn in a nested Ui, and `inner` is its own response.
  return ui.add_enabled_ui(false, [&](gui::Ui& off) { return widgets::labelled_button(off, label, label, min_width, tone); })
      .inner;
}

}  // namespace palevo_launcher_ui::app::dialog_kit
