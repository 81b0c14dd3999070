// The Fonts page: the font manager's panel below the window's shared head.

#include <memory>
#include <utility>

#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui/geometry.hpp>
#include <gui/ui.hpp>
#include <tovrin_font_manager/panel/app.hpp>
#include <tovrin_font_manager/panel/view.hpp>
#include <tovrin_host/services.hpp>
#include <tovrin_ui_contract/contract/overlay/placement.hpp>
#include <tovrin_ui_contract/widget.hpp>

#include "fonts/page.hpp"

namespace palevo_launcher_ui::fonts {

struct FontsPage::Scope {
  tovrin_ui_contract::widget::Env parent;
  gui::Rect room;
  tovrin_ui_contract::widget::Env env;
};

void FontsPage::ui(gui::Ui& ui, settings::Settings& settings, const app::Look& look) {
  tab.watch_catalog(ui.ctx());
  const bool first_visit = !std::exchange(tab.defaults_applied, true);
  FontsPanel& panel = tab.panel_mut(*look.framework.host->sections, settings.fonts);
  if (first_visit) panel.use_default_filters(app::interface_lang(settings, look)->code);
  // The panel's dialogs (a family's details, the download question) stand on the page between the
  // window's header and footer: the window's own buttons above stay clear of them.
  using tovrin_ui_contract::widget::Env;
  const Env outer = Env::of(ui);
  if (outer) {
    // Made again only when the scope it derives from or the page's room changed: a steady frame
    // copies no scope.
    const gui::Rect room = gui::available_rect(ui.ctx());
    if (!scope_) scope_ = std::make_shared<Scope>();
    if (!scope_->env || !outer.same(scope_->parent) || room != scope_->room) {
      Env page = outer;
      page.local_mut().inherited_mut().values.set(
          tovrin_ui_contract::contract::overlay::placement::ShellEntry{room, nullptr});
      *scope_ = Scope{outer, room, std::move(page)};
    }
    Env::run_in(ui, scope_->env,
                [&](gui::Ui& in) { (void)tovrin_font_manager::panel::app::FontsPanelView(panel).show(in); });
  } else {
    (void)tovrin_font_manager::panel::app::FontsPanelView(panel).show(ui);
  }
  (void)write_back(panel.options(), settings.fonts);
}

}  // namespace palevo_launcher_ui::fonts
