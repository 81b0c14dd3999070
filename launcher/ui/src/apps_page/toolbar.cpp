// The apps toolbar: the page switch, the check for updates, the hidden apps, the view toggle, the
// search field, the sort picker and the update-all button, with a compact second row when the
// window is too narrow for the right-hand group.

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gui/access.hpp>
#include <gui/access_tree.hpp>
#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui/painter.hpp>
#include <gui/response.hpp>
#include <gui/text_edit.hpp>
#include <gui/text_edit_style.hpp>
#include <gui/ui.hpp>
#include <gui/widgets.hpp>

#include "apps_page/toolbar.hpp"
#include "palevo_launcher_ui/i18n/translate.hpp"
#include "palevo_launcher_ui/theme.hpp"
#include "widgets/buttons.hpp"
#include "widgets/caps.hpp"
#include "widgets/choice.hpp"
#include "widgets/focus.hpp"
#include "widgets/glyph.hpp"
#include "widgets/rows.hpp"
#include "widgets/support.hpp"

namespace palevo_launcher_ui::bar {

namespace {

// Side of each square view cell; the two touch, so the toggle is 68 points wide and 34 high.
constexpr float TOGGLE_SIDE = 34.0F;

// Draws the cell's icon around `c` from plain rectangles. Cards are four 6-point squares whose
// centres sit 3.75 points off each axis, which leaves a gap of 1.5 between them; the table is
// three bars of 15 by 2.5 points, 5 points apart.
void toggle_icon(const gui::Painter& painter, gui::Pos2 c, settings::ViewMode mode, gui::Color32 color) {
  if (mode == settings::ViewMode::Grid) {
    for (const float dx : {-3.75F, 3.75F}) {
      for (const float dy : {-3.75F, 3.75F}) {
        painter.rect_filled(gui::Rect{{c.x + dx - 3.0F, c.y + dy - 3.0F}, {c.x + dx + 3.0F, c.y + dy + 3.0F}}, {},
                            color);
      }
    }
    return;
  }
  for (const float dy : {-5.0F, 0.0F, 5.0F}) {
    painter.rect_filled(gui::Rect{{c.x - 7.5F, c.y + dy - 1.25F}, {c.x + 7.5F, c.y + dy + 1.25F}}, {}, color);
  }
}

}  // namespace

// `entries` must come in screen order, left cell first. Both cells are placed before the shared
// outline is drawn, since the outline needs both rectangles and has to lie over their fills.
bool view_toggle(gui::Ui& ui, settings::ViewMode& view, const std::array<ViewEntry, 2>& entries,
                 const theme::Palette& p) {
  bool changed = false;
  ui.scope([&](gui::Ui& s) {
    // Without spacing the cells touch; the scope keeps this change from the rest of the row.
    s.spacing_mut().item_spacing.x = 0.0F;
    const bool rtl = s.layout().prefer_right_to_left();
    std::array<gui::Rect, 2> cells{};
    for (std::size_t k = 0; k < entries.size(); ++k) {
      // A right-to-left layout puts the first cell placed furthest right, so the entries are
      // walked backwards there: k = 0 takes entries[1] for the right cell, k = 1 takes entries[0]
      // for the left one.
      const ViewEntry& entry = entries[rtl ? entries.size() - 1 - k : k];
      const auto [rect, r] = s.allocate_exact_size({TOGGLE_SIDE, TOGGLE_SIDE}, gui::Sense::click());
      cells[k] = rect;
      const bool current = entry.mode == view;
      widgets::support::report_button(r, entry.text, current);
      widgets::support::tooltip(r, entry.text);
      r.on_hover_cursor(gui::CursorIcon::PointingHand);
      if (s.is_visible()) {
        gui::Color32 icon = p.ink_muted;
        if (current) {
          s.painter().rect_filled(rect, {}, p.solid);
          icon = p.on_solid;
        } else if (r.hovered()) {
          s.painter().rect_filled(rect, {}, p.well);
          icon = p.ink_strong;
        }
        toggle_icon(s.painter(), rect.center(), entry.mode, icon);
      }
      // A click on the cell already chosen is ignored, so a true result means that `view` really
      // changed.
      if (r.clicked() && !current) {
        view = entry.mode;
        changed = true;
      }
    }
    if (s.is_visible()) {
      // cells[0] is the left cell in one layout direction and the right cell in the other, hence
      // the min and max.
      const gui::Rect all{{std::min(cells[0].min.x, cells[1].min.x), cells[0].min.y},
                          {std::max(cells[0].max.x, cells[1].max.x), cells[0].max.y}};
      s.painter().rect_stroke(all, {}, {1.0F, p.line}, gui::StrokeKind::Inside);
      // The line between the cells is rounded to the nearest half point: a centre at 100.3 gives
      // 200.6, rounds to 201 and lands at 100.5.
      const float seam = std::round(all.center().x * 2.0F) * 0.5F;
      s.painter().line_segment({seam, all.min.y}, {seam, all.max.y}, {1.0F, p.line});
    }
  });
  return changed;
}

// The result indexes SORT_ENTRIES, so the numbers here and the order there must change together.
// Only Name looks at `descending`: Released gives 2 and Frequent gives 3 either way.
std::size_t selected_sort(settings::SortKey key, bool descending) {
  using settings::SortKey;
  if (key == SortKey::Released) return 2;
  if (key == SortKey::Frequent) return 3;
  if (key == SortKey::Name && descending) return 1;
  return 0;
}

// A count of 0 would read "Update all (0)"; the toolbar's rows draw the button only when the count
// is above 0.
std::string_view update_all_label(std::size_t count) {
  namespace translate = i18n::translate;
  if (count == 1) return translate::t("Update 1 app");
  const std::string number = std::to_string(count);
  return translate::fmt_frame(translate::t("Update all ({count})"), {{"count", number}});
}

}  // namespace palevo_launcher_ui::bar

namespace palevo_launcher_ui::apps_page {

namespace {

using app::Page;
using app::UiAction;

namespace translate = i18n::translate;
namespace cmd = palevo_launcher_core::protocol::commands;
using settings::Filter;
using settings::ViewMode;

// Side of the check button, and also the height of the search field, so the two line up in the
// row.
constexpr float BAR_SQUARE = 34.0F;
constexpr float BAR_SPINNER = 16.0F;
// Compared with the width left after the row's left-hand controls, not with the width of the
// window.
constexpr float BAR_NARROW = 640.0F;
constexpr float BAR_SEARCH_WIDTH = 200.0F;
constexpr float BAR_SORT_WIDTH = 190.0F;
constexpr float BAR_SORT_TEXT = 13.0F;
constexpr float BAR_COMPACT_GAP = 6.0F;
constexpr float BAR_BANNER_GAP = 14.0F;

// Draws the square by hand: a refresh glyph that can be clicked, or a spinner while a check runs.
// A click only queues CheckNow; the running state is read from `reports`.
void bar_check_button(gui::Ui& ui, const app::Reports& reports, app::Queues& queues, const theme::Palette& p) {
  const std::string_view label = translate::t("Check for updates");
  const bool running = reports.check_running;
  // A running check senses hovering only, so it can't be started twice from here, yet the tooltip
  // still has a response to work with. The size is the same both ways, so the controls after it
  // don't move.
  const auto [rect, r] =
      ui.allocate_exact_size({BAR_SQUARE, BAR_SQUARE}, running ? gui::Sense::hover() : gui::Sense::click());
  const bool hovered = r.hovered();
  if (ui.is_visible()) {
    if (hovered && !running) ui.painter().rect_filled(rect, {}, p.well);
    ui.painter().rect_stroke(rect, {}, {1.0F, p.line}, gui::StrokeKind::Inside);
    if (running) {
      gui::UiBuilder b;
      // The 16-point spinner is centred in the 34-point square, 9 points from each edge.
      b.max_rect = gui::Rect::from_min_size(rect.center() - gui::Vec2{BAR_SPINNER, BAR_SPINNER} * 0.5F,
                                            {BAR_SPINNER, BAR_SPINNER});
      gui::Ui spot = ui.new_child(std::move(b));
      spot.add(gui::Spinner{}.with_size(BAR_SPINNER).with_color(p.ink_muted));
    } else {
      widgets::paint_glyph(ui.painter(), rect, widgets::Glyph::Refresh, hovered ? p.ink_strong : p.ink_muted);
    }
  }
  if (!running) r.on_hover_cursor(gui::CursorIcon::PointingHand);
  widgets::support::tooltip(r, label);
  widgets::support::report_button(r, label);
  // Tells assistive technology what the missing click sense means: the button is there but can't
  // be used now.
  if (running) gui::access::with_node(ui.ctx(), r.id(), [](gui::access::Node& node) { node.disabled = true; });
  if (r.clicked()) queues.actions.push_back({UiAction::CheckNow{}});
}

// Switches between the Hidden and All filters. Turning it off always leads to All, even when
// another filter such as Updates was set before it was turned on.
void bar_hidden_toggle(gui::Ui& ui, settings::Settings& s) {
  // Plain formatting: the count follows the translated words.
  const std::string label = std::string(translate::t("Hidden Apps")) + " " + std::to_string(s.hidden.size());
  const bool on = s.filter == Filter::Hidden;
  const gui::Response r =
      widgets::labelled_button(ui, label, label, 0.0F, on ? widgets::ButtonTone::Solid : widgets::ButtonTone::Outline);
  widgets::support::tooltip(r, translate::t("Apps you hid"));
  if (r.clicked()) s.filter = on ? Filter::All : Filter::Hidden;
}

// Edits `search` in place. The space is reserved first and the field is then shown in exactly that
// rectangle, so its width follows the clamp: 320 points free gives 200, 150 gives 150, and a
// negative width gives 0.
void bar_search(gui::Ui& ui, std::string& search) {
  const std::string_view name = translate::t("Search apps");
  // The field takes its own width, not the whole row the toolkit's placer would give it.
  const float width = std::clamp(ui.available_width(), 0.0F, BAR_SEARCH_WIDTH);
  const gui::Rect rect = ui.allocate_space({width, BAR_SQUARE}).second;
  gui::TextEdit edit = gui::TextEdit::singleline(search);
  // A fixed id: the caret and the text stay put when the hidden-apps toggle comes and goes.
  edit.id(gui::Id::make("apps-search"))
      .font(ui.font(gui::TextStyle::body()))
      .style(gui::text_edit_style(ui.visuals()))
      .hint_text(std::string(name))
      .desired_width(width)
      .min_size({0.0F, BAR_SQUARE})
      .margin(gui::Margin{10.0F, 10.0F, 0.0F, 0.0F})
      .enabled(ui.is_enabled() && !ui.is_sizing_pass())
      .interactive(!ui.is_sizing_pass());
  if (const auto parent = ui.access_parent()) edit.access_parent(*parent);
  // A field that isn't visible is still shown, with an empty clip rectangle, so it runs and is
  // reported while nothing of it is painted.
  const gui::TextEditOutput out =
      std::move(edit).show(ui.ctx(), ui.layer_id(), rect, ui.is_visible() ? ui.clip_rect() : gui::Rect::nothing());
  widgets::support::report_text_field(out.response, name, search);
}

// "Sort" when it fits (always in the compact row).
void bar_sort_label(gui::Ui& ui, const theme::Palette& p, bool always) {
  const std::string_view text = translate::t("Sort");
  // The caption needs its own width plus one item gap. When that is missing it is left out, and
  // the picker still carries "Sort" as its accessible name through combo_node.
  if (!always) {
    const float width = widgets::caps(ui.ctx(), text, theme::MONO, p.ink_faint, 11.0F, 1.65F)->rect.width();
    if (ui.available_width() < width + ui.spacing().item_spacing.x) return;
  }
  widgets::hud(ui, text, p.ink_faint);
}

// Counts with the Updates filter whatever filter the page shows, so the button's number doesn't
// depend on what is listed.
std::size_t update_count(const app::Apps& apps, const settings::Settings& settings) {
  return static_cast<std::size_t>(std::ranges::count_if(
      apps.entries, [&](const model::AppEntry& e) { return apps.in_filter(e, settings, Filter::Updates); }));
}

// Shows the stored order as one of SORT_ENTRIES. A key that has no entry of its own reads as entry
// 0 but stays stored until an entry is clicked.
void sort_picker(gui::Ui& ui, settings::Settings& s) {
  const std::size_t selected = bar::selected_sort(s.sort, s.sort_descending);
  // The click is noted here and stored after the scope: inside it `s` names the Ui and hides the
  // settings.
  std::optional<std::size_t> chosen;
  const auto shown = ui.scope([&](gui::Ui& s) {
    // The smaller text is set on the scope's own style, so the buttons beside the picker keep
    // their size.
    s.style_mut().text_styles[gui::TextStyle::button()].size = BAR_SORT_TEXT;
    return gui::ComboBox::from_id_salt("sort")
        .selected_text(std::string(translate::t(bar::SORT_ENTRIES[selected].label)))
        .width(BAR_SORT_WIDTH)
        .show_ui(s, [&](gui::Ui& pop) {
          for (std::size_t i = 0; i < bar::SORT_ENTRIES.size(); ++i) {
            const std::string_view label = translate::t(bar::SORT_ENTRIES[i].label);
            const gui::Response r = pop.selectable_label(i == selected, std::string(label));
            widgets::support::report_button(r, label, i == selected);
            if (r.clicked()) chosen = i;
          }
        });
  });
  widgets::combo_node(ui, shown.inner.response, translate::t(bar::SORT_ENTRIES[selected].label), translate::t("Sort"));
  if (!chosen) return;
  // Key and direction are stored together, since "Name (A–Z)" and "Name (Z–A)" differ only in the
  // direction.
  s.sort = bar::SORT_ENTRIES[*chosen].key;
  s.sort_descending = bar::SORT_ENTRIES[*chosen].descending;
}

// Draws the button and, on a click, gathers the ids at that moment from the entries rather than
// from the list on the page, so a search or filter doesn't narrow what is updated.
gui::Response update_all_button(gui::Ui& ui, const app::Apps& apps, const settings::Settings& settings,
                                app::Queues& queues, std::size_t count) {
  const std::string_view label = bar::update_all_label(count);
  gui::Response r = widgets::labelled_button(ui, label, label, 0.0F, widgets::ButtonTone::Solid);
  if (!r.clicked()) return r;
  std::vector<std::string> ids;
  for (const model::AppEntry& e : apps.entries) {
    // An app that already has a job is left out, so no second order is queued for it.
    if (apps.in_filter(e, settings, Filter::Updates) && !e.job) ids.emplace_back(e.app->id);
  }
  // With three ids, batch updates queue one UpdateApps holding all three; otherwise three Install
  // commands are queued in the order of the entries.
  if (settings.batch_updates) {
    queues.actions.push_back({UiAction::Send{cmd::UpdateApps{std::move(ids)}}});
  } else {
    for (std::string& id : ids) queues.actions.push_back({UiAction::Send{cmd::Install{std::move(id)}}});
  }
  return r;
}

// Builds the first row and reports through `narrow` whether the second is needed. The right-hand
// group is laid out from the right edge inwards: view toggle, search field, sort picker, its
// caption, then the update button.
void toolbar_row(gui::Ui& ui, const app::Apps& apps, settings::Settings& settings, app::View& view, app::Queues& queues,
                 const app::Reports& reports, const theme::Palette& p, bool& narrow, std::size_t updates) {
  const auto t = translate::t;
  const std::array<widgets::ChoiceCell<Page>, 2> pages{{
      {Page::Apps, t("Apps"), t("Tovrin App Suite")},
      {Page::Fonts, t("Fonts"), t("Fonts for every Tovrin app")},
  }};
  widgets::cells_apart<Page>(ui, pages, view.page, 0.0F);
  // The Fonts page has only the page switch. Returning here leaves `narrow` as the caller set it,
  // false, so no compact row follows.
  if (view.page != Page::Apps) return;
  bar_check_button(ui, reports, queues, p);
  if (!settings.hidden.empty()) bar_hidden_toggle(ui, settings);
  // Must be measured after the left-hand controls and before the right-hand group. With 700 points
  // left everything stays in this row; with 600 the picker and the update button move to the
  // second.
  narrow = ui.available_width() < BAR_NARROW;
  // Remembers how many focus stops exist before the group. Its controls are added from right to
  // left, and stops_left_to_right needs this mark to put just the group's stops into reading
  // order.
  const std::size_t stops = ui.ctx().focus_interest_count();
  ui.with_layout(gui::Layout::right_to_left(gui::Align::Center), [&](gui::Ui& right) {
    const std::array<bar::ViewEntry, 2> views{
        {{ViewMode::Grid, t("Show apps as cards")}, {ViewMode::Table, t("Show apps as a table")}}};
    bar::view_toggle(right, settings.view, views, p);
    right.add_space(4.0F);
    bar_search(right, view.search);
    // Reads the view after view_toggle may have written it, so the picker comes or goes in the
    // frame of the click.
    if (settings.view == ViewMode::Grid && !narrow) {
      sort_picker(right, settings);
      bar_sort_label(right, p, false);
    }
    if (!narrow && apps.installs() && updates > 0) update_all_button(right, apps, settings, queues, updates);
    widgets::stops_left_to_right(right, stops);
  });
}

// Takes what the narrow first row left out, under the same conditions: the sort caption and picker
// at the start for cards, the update button at the right edge.
void toolbar_compact_row(gui::Ui& ui, const app::Apps& apps, settings::Settings& settings, app::Queues& queues,
                         const theme::Palette& p, std::size_t updates) {
  if (settings.view == ViewMode::Grid) {
    bar_sort_label(ui, p, true);
    sort_picker(ui, settings);
  }
  ui.with_layout(gui::Layout::right_to_left(gui::Align::Center), [&](gui::Ui& right) {
    if (updates > 0 && apps.installs()) update_all_button(right, apps, settings, queues, updates);
  });
}

}  // namespace

// Settles the filter and the update count before drawing, so that both rows work from the same
// values.
void toolbar(gui::Ui& ui, const app::Apps& apps, settings::Settings& settings, app::View& view, app::Queues& queues,
             const app::Reports& reports, bool banner) {
  // The hidden-apps button is drawn only while some app is hidden. Once the last one is shown
  // again, staying on Hidden would leave an empty list without the button that leads out of it.
  if (settings.filter == Filter::Hidden && settings.hidden.empty()) settings.filter = Filter::All;
  if (banner) ui.add_space(BAR_BANNER_GAP);
  const std::size_t updates = update_count(apps, settings);
  const theme::Palette p = theme::palette(ui.ctx());
  // Only toolbar_row sets this, so the first row has to run before the test below.
  bool narrow = false;
  ui.horizontal([&](gui::Ui& row) { toolbar_row(row, apps, settings, view, queues, reports, p, narrow, updates); });
  if (!narrow) return;
  ui.add_space(BAR_COMPACT_GAP);
  ui.horizontal([&](gui::Ui& row) { toolbar_compact_row(row, apps, settings, queues, p, updates); });
}

}  // namespace palevo_launcher_ui::apps_page
