// The window's body between header and footer: one page of three, the developer builds, the fonts
// page or the apps list, with the head the apps and fonts pages share.

#include <utility>

#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui/ui.hpp>
#include <tovrin_font_manager/panel/app.hpp>
#include <tovrin_font_manager/panel/view.hpp>
#include <tovrin_host/services.hpp>
#include <tovrin_ui_contract/contract/overlay/placement.hpp>
#include <tovrin_ui_contract/widget.hpp>

#include "apps_page/toolbar.hpp"
#include "palevo_launcher_ui/app.hpp"
#include "palevo_launcher_ui/theme.hpp"
#include "window/rooms.hpp"

namespace palevo_launcher_ui::app {

namespace {

constexpr float BODY_SIDE = 20.0F;
constexpr float BODY_TOP = 18.0F;
constexpr float BODY_LIST_GAP = 18.0F;
constexpr float CENTRAL_INSET = 20.0F;
constexpr float CENTRAL_TOOLBAR_TOP = 18.0F;
constexpr float CENTRAL_TOOLBAR_GAP = 18.0F;

gui::Frame body_frame(float top) {
  gui::Frame frame;
  frame.inner_margin = gui::Margin{BODY_SIDE, BODY_SIDE, top, 0.0F};
  return frame;
}

}  // namespace

void LauncherUi::body(gui::Ui& ui) {
  if (nightly.channel) {
    rooms_->fonts.tab.stop_watch();
    body_frame(BODY_TOP).show(ui, [&](gui::Ui& inner) { rooms_->nightly_page.ui(inner, *this); });
    return;
  }
  body_frame(BODY_TOP).show(ui, [&](gui::Ui& inner) { page_head(inner); });
  if (page == Page::Fonts) {
    body_frame(BODY_TOP).show(ui, [&](gui::Ui& inner) { rooms_->fonts.ui(inner, *this); });
    return;
  }
  rooms_->fonts.tab.stop_watch();
  ui.add_space(BODY_LIST_GAP);
  body_frame(0.0F).show(ui, [&](gui::Ui& inner) { rooms_->apps.ui(inner, *this); });
}

void LauncherUi::page_head(gui::Ui& ui) {
  if (!dialog && launcher_release) {
    // Moved out and back rather than copied: the banner's dismiss button clears the record it shows.
    Release release = std::move(*launcher_release);
    rooms_->launcher_update.banner(ui, *this, theme::palette(ui.ctx()), release);
    if (launcher_release) *launcher_release = std::move(release);
  }
  apps_page::toolbar(ui, *this, false);
}

void LauncherUi::central_area(gui::Ui& ui, bool banner) {
  if (nightly.channel) {
    rooms_->nightly_page.ui(ui, *this);
    return;
  }
  gui::Frame toolbar_frame;
  toolbar_frame.inner_margin = gui::Margin{CENTRAL_INSET, CENTRAL_INSET, CENTRAL_TOOLBAR_TOP, 0.0F};
  toolbar_frame.show(ui, [&](gui::Ui& inner) { apps_page::toolbar(inner, *this, banner); });
  // The Fonts page's panel is drawn by the window body under the toolbar.
  if (page != Page::Apps) return;
  ui.add_space(CENTRAL_TOOLBAR_GAP);
  gui::Frame page_frame;
  page_frame.inner_margin = gui::Margin{CENTRAL_INSET, CENTRAL_INSET, 0.0F, 0.0F};
  page_frame.show(ui, [&](gui::Ui& inner) { rooms_->apps.ui(inner, *this); });
}

}  // namespace palevo_launcher_ui::app
