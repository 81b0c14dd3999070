// The window's central area and the apps page in it: the toolbar, then one scroll area with the
// table, the card groups or the empty state; and where a drag of a pinned app ends.

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui/input_state.hpp>
#include <gui/text.hpp>
#include <gui/ui.hpp>

#include "apps_page/cards.hpp"
#include "apps_page/page.hpp"
#include "palevo_launcher_ui/i18n/translate.hpp"
#include "palevo_launcher_ui/theme.hpp"
#include "models/views.hpp"
#include "widgets/caps.hpp"

namespace palevo_launcher_ui::apps_page {

namespace {

namespace translate = i18n::translate;
using settings::SortKey;
using settings::ViewMode;

constexpr float PAGE_EMPTY_TOP = 40.0F;
constexpr float PAGE_CAPTION_GAP = 12.0F;
constexpr float PAGE_GROUP_GAP = 28.0F;
constexpr float PAGE_GRID_END = 24.0F;
constexpr float PAGE_END = 16.0F;
// With one item spacing added, this makes the slot that widens the table's actions column, and a
// second such slot is added when the list starts with a pinned app.
constexpr float PAGE_SQUARE = 34.0F;

// Laying out an empty string is enough, since only the line's height is read and neither text nor
// colour matters.
float page_line(const gui::Context& ctx, gui::FontId font) {
  return gui::layout(ctx, gui::LayoutJob::single_line("", std::move(font), {}))->rect.height();
}

}  // namespace

void AppsPage::ui(gui::Ui& ui, const app::Records& records, settings::Settings& settings, app::View& view) {
  const theme::Palette p = theme::palette(ui.ctx());
  // The ids are fetched once, before the body runs, so a sort clicked further down reorders the
  // list only on the next call.
  const std::vector<std::string>& ids = view.order.ids(records.apps, settings, view.search);
  const bool table_view = settings.view == ViewMode::Table;
  auto area = table_view ? gui::ScrollArea::both() : gui::ScrollArea::vertical();
  area.id_salt("apps-page").auto_shrink(false, false);
  const auto page_body = [&](gui::Ui& body) {
    const bool escape = body.ctx().input([](const gui::InputState& in) { return in.key_pressed(gui::Key::Escape); });
    // Escape puts back the pin list the drag carries. The list has to be moved out before the
    // reset destroys it, and doing this ahead of the drawing lets rows and cards see the restored
    // pins in the same pass.
    if (view.pin_drag && escape) {
      settings.pinned = std::move(view.pin_drag->pinned);
      view.pin_drag.reset();
      body.ctx().stop_dragging();
    }

    // The table and the empty state fill the visible width; only a table wider than that scrolls
    // sideways.
    if (table_view) body.set_max_width(std::max(0.0F, body.clip_rect().width()));
    if (ids.empty()) {
      body.add_space(PAGE_EMPTY_TOP);
      body.vertical_centered(
          [&](gui::Ui& centred) { widgets::hud(centred, translate::t("No apps match"), p.ink_muted); });
    } else if (table_view) {
      TableFrame frame;
      frame.now = records.reports.backend.now();
      frame.slot = body.spacing().item_spacing.x + PAGE_SQUARE;
      // Testing the first id suffices because pinned apps are expected to lead the list, as the
      // card groups below also rely on. Rows without a pin then leave this gap empty, which keeps
      // the action controls lined up.
      frame.pin_gap = std::ranges::find(settings.pinned, ids.front()) != settings.pinned.end() ? frame.slot : 0.0F;
      // The 16 and 12 point sizes must match those the App cell draws its name and tagline with,
      // as it centres the pair by these heights.
      frame.name_line = page_line(body.ctx(), {16.0F, theme::family(theme::DISPLAY)});
      frame.tagline_line = page_line(body.ctx(), gui::FontId::proportional(12.0F));
      // Both edges are read before the frame's inner margin applies, so row rules and pin drop
      // targets span the full width rather than the inset table.
      frame.left = body.max_rect().min.x;
      frame.right = body.max_rect().max.x;
      frame.clip = body.clip_rect();
      std::optional<SortKey> clicked;
      gui::Frame table_frame;
      table_frame.fill = p.canvas;
      table_frame.stroke = {1.0F, p.line};
      table_frame.inner_margin = gui::Margin{16.0F, 16.0F, 0.0F, 0.0F};
      table_frame.show(body,
                       [&](gui::Ui& inner) { clicked = table.ui(inner, records, settings, view, ids, p, frame); });
      // Applied after the table is drawn, so header and rows share one sort state within a pass.
      // With Name current, a click on Released selects it in its natural direction, and another
      // click flips that.
      if (clicked) {
        if (*clicked == settings.sort) {
          settings.sort_descending = !settings.sort_descending;
        } else {
          settings.sort = *clicked;
          settings.sort_descending = views::sorts_descending_by_nature(*clicked);
        }
      }
    } else {
      const std::span<const std::string> all(ids);
      // Groups are leading runs of one list, not filtered copies. With 7 ids, 2 pinned and then 3
      // installed, the blocks get 2, 3 and 2 ids; a pinned app stays in the first block whether
      // installed or not.
      std::size_t pinned = 0;
      while (pinned < all.size() && std::ranges::find(settings.pinned, all[pinned]) != settings.pinned.end()) ++pinned;
      if (pinned > 0) {
        widgets::hud(body, translate::t("Pinned"), p.ink_faint);
        body.add_space(PAGE_CAPTION_GAP);
        grid_block(body, records, settings, view, all.first(pinned));
        if (pinned < all.size()) body.add_space(PAGE_GROUP_GAP);
      }
      const auto rest = all.subspan(pinned);
      std::size_t installed = 0;
      while (installed < rest.size() && records.apps.is_installed(rest[installed])) ++installed;
      grid_block(body, records, settings, view, rest.first(installed));
      // The caption appears only when it separates two groups; if none of the unpinned apps is
      // installed, their cards follow without it.
      if (installed > 0 && installed < rest.size()) {
        body.add_space(PAGE_GROUP_GAP);
        widgets::hud(body, translate::t("Not installed"), p.ink_faint);
        body.add_space(PAGE_CAPTION_GAP);
      }
      grid_block(body, records, settings, view, rest.subspan(installed));
      body.add_space(PAGE_GRID_END);
    }
    body.add_space(PAGE_END);

    const bool held = body.ctx().input([](const gui::InputState& in) { return in.pointer.any_down(); });
    // Checked after the contents, so they still see the drag in the pass where the button is
    // released. Unlike Escape, this leaves the pins as the drag arranged them.
    if (view.pin_drag && !held) view.pin_drag.reset();
  };
  // Handed by reference, the body's callable fits std::function's own room: no allocation each frame.
  area.show(ui, std::ref(page_body));
}

}  // namespace palevo_launcher_ui::apps_page
