// The Fonts page: the font manager's panel below the window's shared head.

#include <utility>

#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui/ui.hpp>
#include <tovrin_font_manager/panel/app.hpp>
#include <tovrin_font_manager/panel/view.hpp>
#include <tovrin_host/services.hpp>
#include <tovrin_ui_contract/contract/overlay/placement.hpp>
#include <tovrin_ui_contract/widget.hpp>

#include "fonts/page.hpp"

namespace palevo_launcher_ui::fonts {

void FontsPage::ui(gui::Ui& ui, settings::Settings& settings, const app::Look& look) {
  tab.watch_catalog(ui.ctx());
  const bool first_visit = !std::exchange(tab.defaults_applied, true);
  FontsPanel& panel = tab.panel_mut(*look.framework.host->sections, settings.fonts);
  if (first_visit) panel.use_default_filters(app::interface_lang(settings, look)->code);
  // The panel's dialogs (a family's details, the download question) stand on the page between the
  // window's header and footer: the window's own buttons above stay clear of them.
  using tovrin_ui_contract::widget::Env;
  Env page = Env::of(ui);
  if (page) {
    page.local_mut().inherited_mut().values.set(
        tovrin_ui_contract::contract::overlay::placement::ShellEntry{gui::available_rect(ui.ctx()), nullptr});
    Env::run_in(ui, std::move(page),
                [&](gui::Ui& in) { (void)tovrin_font_manager::panel::app::FontsPanelView(panel).show(in); });
  } else {
    (void)tovrin_font_manager::panel::app::FontsPanelView(panel).show(ui);
  }
  (void)write_back(panel.options(), settings.fonts);
}

}  // namespace palevo_launcher_ui::fonts
