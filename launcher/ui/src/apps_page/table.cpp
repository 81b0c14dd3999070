// The apps page as a table: the header with its sortable column titles, and one row per listed
// app with its name block, status badge, versions, release date, author and action strip.

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <string>

#include <gui/access_tree.hpp>
#include <gui/containers.hpp>
#include <gui/images.hpp>
#include <gui/shape.hpp>
#include <gui/painter.hpp>
#include <gui/response.hpp>
#include <gui/ui.hpp>
#include <gui/widgets.hpp>
#include <palevo_launcher_core/catalog.hpp>
#include <palevo_launcher_core/details.hpp>
#include <tovrin_hash/siphash13.hpp>

#include "app_actions/pins.hpp"
#include "app_actions/primary.hpp"
#include "app_actions/strip.hpp"
#include "apps_page/table.hpp"
#include "artwork/icons.hpp"
#include "palevo_launcher_ui/i18n/translate.hpp"
#include "palevo_launcher_ui/theme.hpp"
#include "versions/picker.hpp"
#include "versions/rules.hpp"
#include "models/views.hpp"
#include "widgets/caps.hpp"
#include "widgets/indicators.hpp"
#include "widgets/support.hpp"

namespace palevo_launcher_ui::apps_page {

namespace {

using app::Release;
namespace translate = i18n::translate;
using model::AppStatus;
using settings::SortKey;

constexpr float TABLE_HEADER_HEIGHT = 42.0F;
constexpr float TABLE_ROW_HEIGHT = 62.0F;
constexpr float TABLE_STACKED_ROW_HEIGHT = 83.0F;
// The App column gives way, name and tagline cut, before any row's controls leave the page: the
// columns' widths do not fit a page at the window's own size. Its icon and a few letters stay.
constexpr float TABLE_APP_MIN = 96.0F;
// The widths the Status, Version, Released and Author columns take where the page has room; where
// it has less they take what they hold (see `table_widths`).
constexpr std::array<float, 4> TABLE_ROOMY{176.0F, 150.0F, 132.0F, 104.0F};
constexpr float TABLE_ACTIONS_WIDTH = 206.0F;
// The App cell's icon, the gap after it and the spacings round it, before the name.
constexpr float TABLE_APP_LEAD = 50.0F;
// The sort arrow's room after a sortable title.
constexpr float TABLE_ARROW_ROOM = 12.0F;
constexpr float TABLE_LOCK_ROOM = 20.0F;
constexpr float TABLE_NAME_SIZE = 16.0F;
constexpr float TABLE_TAGLINE_SIZE = 12.0F;
constexpr float TABLE_CONTROLS_WIDTH = 204.0F;
constexpr float TABLE_ICON = 38.0F;
constexpr float TABLE_CAPS_SIZE = 11.0F;
constexpr float TABLE_CAPS_SPACING = 1.65F;
constexpr std::string_view TABLE_DASH = "—";

// To the nearest 1/32 point, halves away from zero.
float table_round(float v) { return std::round(v * 32.0F) / 32.0F; }

// A laid-out text as a label, heard whole: cut texts show the whole text on hover.
gui::Response table_galley(gui::Ui& ui, const gui::LayoutJob& job) {
  const auto galley = gui::layout(ui.ctx(), job);
  auto [rect, response] = ui.allocate_exact_size(galley->rect.size(), gui::Sense::hover());
  if (ui.is_visible()) ui.painter().galley(rect.min, galley, ui.visuals().text_color());
  widgets::support::report_label(response, job.text);
  if (galley->elided) widgets::support::tooltip(response, job.text);
  return response;
}

// One row of text in one colour, cut with "…" where the cell ends.
gui::Response table_text(gui::Ui& ui, std::string_view text, gui::Color32 color, std::optional<float> size = {}) {
  const gui::FontId body = ui.style().text_styles.at(gui::TextStyle::body());
  gui::LayoutJob job = gui::LayoutJob::single_line(std::string(text), {size.value_or(body.size), body.family}, color);
  job.wrap.max_width = std::max(0.0F, ui.available_width());
  job.wrap.max_rows = 1;
  return table_galley(ui, job);
}

bool table_installed(AppStatus s) {
  return s == AppStatus::UpToDate || s == AppStatus::UpdateAvailable || s == AppStatus::InstalledOnly;
}

struct TableColumn {
  std::string_view title;
  std::optional<SortKey> key;
};

enum TableNeed : std::size_t { NEED_APP, NEED_STATUS, NEED_VERSION, NEED_RELEASED, NEED_AUTHOR, NEED_TAGLINE };

// The six columns' widths in a table `available` points wide whose actions column takes
// `actions`. Room goes to what a person reads first: the suite's names in the App column and the
// longest status, then the versions, dates and authors; what is left to the taglines, and then to
// the Status, Version, Released and Author columns up to their roomy widths. Where the page has
// too little, the Author, Released and Version columns give way (their texts cut with "…") down to
// their titles, then the App column down to its icon and a few letters.
std::array<float, 6> table_widths(float available, float spacing, float actions, const std::array<float, 6>& needs,
                                  const std::array<float, 5>& titles) {
  const float rest = std::max(0.0F, available - actions - 5.0F * spacing);
  std::array<float, 4> fixed{};  // Status, Version, Released, Author
  float wanted = 0.0F;
  for (std::size_t i = 0; i < fixed.size(); ++i) {
    fixed[i] = std::max(needs[i + 1], titles[i + 1]);
    wanted += fixed[i];
  }
  const float app_need = std::max({needs[NEED_APP], titles[NEED_APP], TABLE_APP_MIN});
  float app = app_need;
  if (app + wanted <= rest) {
    // Room past what each holds goes first to the whole taglines, then toward the roomy widths,
    // then to the App column.
    float spare = rest - app - wanted;
    const float taglines = std::clamp(needs[NEED_TAGLINE] - app, 0.0F, spare);
    app += taglines;
    spare -= taglines;
    float roomy = 0.0F;
    for (std::size_t i = 0; i < fixed.size(); ++i) roomy += std::max(0.0F, TABLE_ROOMY[i] - fixed[i]);
    const float share = roomy > 0.0F ? std::min(1.0F, spare / roomy) : 0.0F;
    for (std::size_t i = 0; i < fixed.size(); ++i) fixed[i] += std::max(0.0F, TABLE_ROOMY[i] - fixed[i]) * share;
  } else {
    float over = app + wanted - rest;
    // Author, then Released, then Version down to their titles; then the App column.
    for (std::size_t i = fixed.size(); i-- > 1 && over > 0.0F;) {
      const float give = std::min(over, std::max(0.0F, fixed[i] - titles[i + 1]));
      fixed[i] -= give;
      over -= give;
    }
    if (over > 0.0F) app = std::max(TABLE_APP_MIN, app - over);
  }
  float used = 0.0F;
  for (const float w : fixed) used += w;
  return {std::max(app, rest - used), fixed[0], fixed[1], fixed[2], fixed[3], actions};
}

// A title's width in the header: in capitals, with the arrow's room after a sortable one.
float table_title_width(const gui::Context& ctx, std::string_view title, bool sortable) {
  if (title.empty()) return 0.0F;
  return widgets::caps(ctx, title, theme::MONO, {}, TABLE_CAPS_SIZE, TABLE_CAPS_SPACING)->rect.width() +
         (sortable ? TABLE_ARROW_ROOM : 0.0F);
}

float table_text_width(const gui::Ui& ui, std::string_view text, std::optional<float> size = {}) {
  const gui::FontId body = ui.style().text_styles.at(gui::TextStyle::body());
  return gui::layout(ui.ctx(),
                     gui::LayoutJob::single_line(std::string(text), {size.value_or(body.size), body.family}, {}))
      ->rect.width();
}

// A 1-point rule below `area` (half an item spacing under it) from `left` to `right`.
void table_rule(const gui::Ui& area, gui::Color32 color, gui::Rect clip, float left, float right) {
  const float y = area.max_rect().max.y + area.spacing().item_spacing.y * 0.5F;
  // The rule spans the page, past the cell it is drawn from.
  gui::Painter painter = area.painter();
  painter.set_clip_rect(clip);
  painter.line_segment({left, y}, {right, y}, {1.0F, color});
}

// The version cell's text: the versions in the row's colours, and after them the newer release.
struct TableVersion {
  std::string main;
  gui::Color32 main_color;
  std::string suffix;
  gui::Color32 suffix_color;
};

TableVersion table_version(const app::Apps& apps, const settings::Settings& settings, const model::AppEntry& e,
                           AppStatus status, const theme::Palette& palette) {
  const auto installed = e.installed_label();
  const Release* latest = e.latest_release();
  const std::optional<std::string> listed = latest != nullptr ? std::optional(latest->version_label()) : std::nullopt;
  TableVersion v{{}, palette.ink_faint, {}, palette.ink_faint};
  if (status == AppStatus::UpdateAvailable && installed && listed) {
    v.main = *installed + " → ";
    v.main_color = palette.ink;
    v.suffix = *listed;
    v.suffix_color = model::app_ink(*e.app, palette);
  } else if (installed) {
    v.main = *installed;
    v.main_color = palette.ink;
    if (const auto behind = versions::behind_latest(apps, settings, e)) {
      v.suffix = " · " + translate::fmt(translate::t("latest {version}"), {{"version", *behind}});
    }
  } else if (listed) {
    v.main = *listed;
  } else {
    v.main = TABLE_DASH;
  }
  return v;
}

void table_app_cell(gui::Ui& ui, const RowContext& row, bool installed) {
  ui.vertical([&](gui::Ui& block) {
    block.spacing_mut().item_spacing.y = 2.0F;
    const float height = row.frame.name_line + 2.0F + row.frame.tagline_line;
    block.add_space(table_round(std::max(0.0F, (block.available_height() - height) * 0.5F)));
    widgets::wordmark_in(block, *row.entry.app, installed, 16.0F, true);
    const std::string_view tagline = translate::tr_ctx(translate::current(), row.app, row.entry.app->tagline);
    table_text(block, tagline, row.palette.ink_muted, TABLE_TAGLINE_SIZE);
  });
}

void table_version_cell(gui::Ui& ui, const RowContext& row) {
  const model::AppEntry& e = row.entry;
  const TableVersion v = table_version(row.records.apps, row.records.settings, e, row.status, row.palette);
  const gui::FontId body = ui.style().text_styles.at(gui::TextStyle::body());
  gui::LayoutJob job;
  job.append(v.main, 0.0F, {.font_id = body, .color = v.main_color});
  if (!v.suffix.empty()) job.append(v.suffix, 0.0F, {.font_id = body, .color = v.suffix_color});
  const float spacing = ui.spacing().item_spacing.x;
  job.wrap.max_rows = 1;
  if (versions::pinned_version(row.records.settings, row.app)) {
    job.wrap.break_anywhere = true;
    job.wrap.max_width = std::max(0.0F, ui.available_width() - 20.0F - spacing);
  } else {
    job.wrap.max_width = std::max(0.0F, ui.available_width());
  }
  ui.horizontal_wrapped([&](gui::Ui& line) {
    const gui::Response text = table_galley(line, job);
    if (const auto tip = views::out_of_reach_tip(versions::out_of_reach(row.records.apps, row.records.settings, e))) {
      widgets::support::tooltip(text, *tip);
      widgets::support::describe(text, *tip);
    }
    versions::version_lock(line, row.records.settings, row.records.queues, row.app);
  });
}

void table_open_target(gui::Ui& ui, const RowContext& row) {
  if (palevo_launcher_core::details::AppDetails::by_id(row.app) == nullptr) return;
  const gui::Response open = ui.interact(ui.max_rect(), gui::Id::make("row-open").with(row.app), gui::Sense::click());
  widgets::support::report_button(open,
                                  translate::fmt(translate::t("{name} details"), {{"name", row.entry.app->name}}));
  open.on_hover_cursor(gui::CursorIcon::PointingHand);
  if (open.clicked()) row.view.details_app = std::string(row.app);
}

void table_status_cell(gui::Ui& ui, const RowContext& row) {
  const model::AppEntry& e = row.entry;
  const model::StatusText text = row.status == AppStatus::UpToDate && !e.job && !e.paused
                                     ? model::status_text(AppStatus::InstalledOnly, row.records.apps.installs())
                                     : model::entry_status_text(e, row.status, row.records.apps.installs());
  const gui::Response badge = widgets::badge(ui, text.text, model::tone_color(row.palette, text.tone));
  if (e.latest) {
    if (const auto* failed = std::get_if<model::LatestRelease::Failed>(&e.latest->value)) {
      const std::string why = translate::fmt(translate::t("Couldn't check for updates: {f}"), {{"f", failed->reason}});
      widgets::support::tooltip(badge, why);
      widgets::support::describe(badge, why);
    }
  }
}

// A row too far out of sight to be seen or reached by Tab or the arrows, while no accessibility
// tree is built: its details target and its status. With a tree, such a row has its text cells.
void table_row_out_of_sight(const RowContext& row, gui::TableRow& cells) {
  cells.col([&](gui::Ui& c) { table_open_target(c, row); });
  cells.col([&](gui::Ui& c) { table_status_cell(c, row); });
}

// The five cells before the actions; `in_sight` adds the rule below the row and its pin drop target.
void table_text_cells(const RowContext& row, gui::TableRow& cells, bool in_sight) {
  const model::AppEntry& e = row.entry;
  const std::string_view app = row.app;
  const theme::Palette& p = row.palette;

  cells.col([&](gui::Ui& c) {
    const gui::Rect cell = c.max_rect();
    if (in_sight) {
      if (row.index < row.last) table_rule(c, p.line, row.frame.clip, row.frame.left, row.frame.right);
      app_actions::pin_drop_target(c.ctx(), row.settings, row.view, app,
                                   gui::Rect{{row.frame.left, cell.min.y}, {row.frame.right, cell.max.y}},
                                   row.frame.clip, true);
    }
    table_open_target(c, row);
    const bool installed = table_installed(table_status(row.records.apps, e));
    if (auto image = icons::app_image(c.ctx(), app, installed))
      c.add(image->fit_to_exact_size({TABLE_ICON, TABLE_ICON}));
    c.add_space(4.0F);
    table_app_cell(c, row, installed);
  });

  cells.col([&](gui::Ui& c) { table_status_cell(c, row); });

  cells.col([&](gui::Ui& c) { table_version_cell(c, row); });

  cells.col([&](gui::Ui& c) {
    const Release* latest = e.latest_release();
    if (latest != nullptr && latest->published_at) {
      const std::string shown = views::date_text(*latest->published_at);
      const gui::Response date = table_text(c, shown, p.ink_muted);
      // From a month back the relative text is the date itself: said twice, it would add nothing.
      const std::string ago = views::ago_text(*latest->published_at, row.frame.now);
      if (ago != shown) {
        widgets::support::tooltip(date, ago);
        widgets::support::describe(date, ago);
      }
    } else {
      table_text(c, TABLE_DASH, p.ink_muted);
    }
  });

  cells.col([&](gui::Ui& c) { table_text(c, e.app->publisher, p.ink_muted); });
}

void table_rows(const RowContext& row, gui::TableRow& cells) {
  const model::AppEntry& e = row.entry;
  const std::string_view app = row.app;
  table_text_cells(row, cells, true);
  cells.col([&](gui::Ui& c) {
    float width = row.frame.slot + TABLE_CONTROLS_WIDTH;
    if (std::ranges::find(row.settings.pinned, app) != row.settings.pinned.end()) {
      width += row.frame.pin_gap;
    } else {
      c.add_space(table_round(row.frame.pin_gap));
    }
    app_actions::actions_in(c, row.records, row.settings, row.view, e, row.status, views::ActionsPlace::TableRow,
                            width);
  });
}

}  // namespace

AppStatus table_status(const app::Apps& apps, const model::AppEntry& entry) {
  return entry.status(apps.os, apps.arch, apps.installs());
}

float table_row_height(const gui::Context& ctx, const app::Apps& apps, const settings::Settings& settings,
                       const model::AppEntry& entry, AppStatus status) {
  if (entry.job || (entry.paused && apps.installs())) return TABLE_ROW_HEIGHT;
  const views::Primary primary = app_actions::primary_action(apps, settings, entry, status);
  const auto labels = views::UpdateLabels::of(primary);
  if (!labels) return TABLE_ROW_HEIGHT;
  const auto open = views::open_labels(entry, status);
  if (!open) return TABLE_ROW_HEIGHT;
  const float spacing = gui::style(ctx)->spacing.item_spacing.x;
  const auto layout =
      views::update_split(ctx, views::ActionsPlace::TableRow, open->label, *labels, std::max(170.0F - spacing, 120.0F));
  return std::holds_alternative<widgets::SplitLayout::Stacked>(layout.kind) ? TABLE_STACKED_ROW_HEIGHT
                                                                            : TABLE_ROW_HEIGHT;
}

std::optional<SortKey> Table::ui(gui::Ui& ui, const app::Records& records, settings::Settings& settings,
                                 app::View& view, std::span<const std::string> ids, const theme::Palette& palette,
                                 const TableFrame& frame) {
  const app::Apps& apps = records.apps;
  const auto t = translate::t;
  const auto column_title = [](std::string_view text) {
    return translate::tr_ctx(translate::current(), "column", text);
  };
  auto& [listed, statuses, heights, focus_app, needs, needs_stamp] = kept;
  listed.clear();
  statuses.clear();
  heights.clear();
  for (const std::string& id : ids) {
    const model::AppEntry* e = apps.entry(id);
    if (e == nullptr) continue;
    listed.push_back(e);
    statuses.push_back(table_status(apps, *e));
    heights.push_back(table_row_height(ui.ctx(), apps, settings, *e, statuses.back()));
  }

  const std::array<TableColumn, 6> columns{{{t("App"), SortKey::Name},
                                            {t("Status"), SortKey::Status},
                                            {column_title(TR_CTX("column", "Version")), std::nullopt},
                                            {column_title(TR_CTX("column", "Released")), SortKey::Released},
                                            {column_title(TR_CTX("column", "Author")), std::nullopt},
                                            {{}, std::nullopt}}};
  measure(ui, apps, settings, palette);
  std::array<float, 5> titles{};
  for (std::size_t i = 0; i < titles.size(); ++i)
    titles[i] = table_title_width(ui.ctx(), columns[i].title, columns[i].key.has_value());
  const std::array<float, 6> widths = table_widths(ui.available_width(), ui.spacing().item_spacing.x,
                                                   TABLE_ACTIONS_WIDTH + frame.slot + frame.pin_gap, needs, titles);
  gui::Table table("apps-table");
  table.column(gui::Column::remainder().at_least(widths[0]));
  for (std::size_t i = 1; i < widths.size(); ++i) table.column(gui::Column::exact(widths[i]));
  table.striped(false).vscroll(false).header_separator(false).header_height(TABLE_HEADER_HEIGHT);
  std::optional<SortKey> clicked;
  const auto header = [&](gui::TableRow& h) {
    for (std::size_t i = 0; i < columns.size(); ++i) {
      const TableColumn& column = columns[i];
      h.col([&](gui::Ui& c) {
        if (i == 0) table_rule(c, palette.line, frame.clip, frame.left, frame.right);
        if (!column.key) {
          if (!column.title.empty()) widgets::hud(c, column.title, palette.ink_faint);
          return;
        }
        const SortKey key = *column.key;
        const gui::Rect cell = c.max_rect();
        const gui::Response r = c.interact(cell, c.id().with("sort"), gui::Sense::click());
        const bool current = settings.sort == key;
        widgets::support::report_button(r, column.title);
        widgets::support::tooltip(r, t(current ? "Click to reverse the order" : "Click to sort by this column"));
        r.on_hover_cursor(gui::CursorIcon::PointingHand);
        if (c.is_visible()) {
          const auto galley = widgets::caps(c.ctx(), column.title, theme::MONO,
                                            current || r.hovered() ? palette.ink_strong : palette.ink_faint,
                                            TABLE_CAPS_SIZE, TABLE_CAPS_SPACING);
          const float mid = cell.center().y;
          c.painter().galley({cell.min.x, mid - galley->rect.height() * 0.5F}, galley, palette.ink_faint);
          std::optional<bool> descending;
          gui::Color32 arrow = palette.ink_faint;
          if (current) {
            descending = settings.sort_descending;
            arrow = palette.accent_text;
          } else if (r.hovered()) {
            descending = views::sorts_descending_by_nature(key);
          }
          if (descending) {
            const float x = cell.min.x + galley->rect.width() + 8.0F;
            const float base = *descending ? mid - 2.0F : mid + 2.0F;
            const float tip = *descending ? mid + 3.0F : mid - 3.0F;
            c.painter().add(gui::Shape::convex_polygon({{x - 3.5F, base}, {x + 3.5F, base}, {x, tip}}, arrow, {}));
          }
        }
        if (r.clicked()) clicked = key;
      });
    }
  };
  const std::size_t last = listed.empty() ? 0 : listed.size() - 1;
  const gui::Context& ctx = ui.ctx();
  const std::optional<gui::Id> focused = ctx.focused();
  const bool heard = gui::access::is_building(ctx);
  bool focus_seen = false;
  table.show_heterogeneous(ui, header, heights, [&](gui::TableRow& cells) {
    const std::size_t i = cells.index();
    const RowContext row{records, settings, view, *listed[i], listed[i]->app->id, i, last, palette, frame, statuses[i]};
    // Rows far out of sight cost what a screen reader reads of them. A row next to one in sight
    // is built in full, so that Tab, Shift+Tab and the arrows move from the rows in sight as
    // they would through the whole table, as is the last, where Shift+Tab wraps to, the row
    // that holds focus and the row whose pin is being dragged.
    const gui::Rect r = cells.rect();
    const float above = i > 0 ? heights[i - 1] : 0.0F;
    const float below = i < last ? heights[i + 1] : 0.0F;
    const bool near = r.min.y - above <= frame.clip.max.y && r.max.y + below >= frame.clip.min.y;
    const bool dragged = view.pin_drag && view.pin_drag->app == row.app;
    if (!near && i != last && row.app != focus_app && !dragged) {
      // A screen reader reads every row's texts where a drawn row has them, in their order.
      if (heard) {
        table_text_cells(row, cells, false);
      } else {
        table_row_out_of_sight(row, cells);
      }
      return;
    }
    const bool held_before = focused && ctx.widget_rect(*focused).has_value();
    table_rows(row, cells);
    if (focused && !held_before && ctx.widget_rect(*focused).has_value()) {
      focus_app.assign(row.app);
      focus_seen = true;
    }
  });
  if (!focus_seen) focus_app.clear();
  return clicked;
}

void Table::measure(const gui::Ui& ui, const app::Apps& apps, const settings::Settings& settings,
                    const theme::Palette& palette) {
  auto& [listed, statuses, heights, focus_app, needs, needs_stamp] = kept;
  // What the columns hold changes with the language, the fonts and the rows' own facts: only a
  // new stamp measures them again.
  tovrin_hash::siphash13::Hasher h;
  h.write(translate::current()->code);
  h.write_u64(gui::fonts(ui.ctx())->generation());
  h.write_u32(std::bit_cast<std::uint32_t>(ui.ctx().pixels_per_point()));
  h.write_u32(apps.installs() ? 1 : 0);
  const auto write_version = [&](const tovrin_version::Version& v) {
    h.write_u64(v.major);
    h.write_u64(v.minor);
    h.write_u64(v.patch);
    for (const auto& part : v.pre) h.write(part);
    h.write_u32(0);
  };
  for (std::size_t i = 0; i < listed.size(); ++i) {
    const model::AppEntry& e = *listed[i];
    h.write(e.app->id);
    h.write(e.app->publisher);
    h.write_u32(static_cast<std::uint32_t>(statuses[i]));
    h.write_u32(e.installed ? (e.installed->version ? 2 : 1) : 0);
    if (e.installed && e.installed->version) write_version(*e.installed->version);
    if (const Release* latest = e.latest_release()) {
      h.write(latest->tag);
      if (latest->version) write_version(*latest->version);
      h.write_u64(static_cast<std::uint64_t>(latest->published_at.value_or(-1)));
    }
    h.write_u32(versions::pinned_version(settings, e.app->id) ? 1 : 0);
    if (const auto behind = versions::behind_latest(apps, settings, e)) h.write(*behind);
  }
  const std::uint64_t stamp = h.finish();
  if (stamp == needs_stamp && needs[NEED_APP] > 0.0F) return;
  needs_stamp = stamp;

  const gui::Context& ctx = ui.ctx();
  needs.fill(0.0F);
  float& name = needs[NEED_APP];
  for (const auto& app : palevo_launcher_core::catalog::builtin_apps())
    name = std::max(name, widgets::wordmark_width(ctx, app, TABLE_NAME_SIZE));
  for (const model::AppEntry* e : listed) {
    name = std::max(name, widgets::wordmark_width(ctx, *e->app, TABLE_NAME_SIZE));
    const std::string_view tagline = translate::tr_ctx(translate::current(), e->app->id, e->app->tagline);
    needs[NEED_TAGLINE] = std::max(needs[NEED_TAGLINE], table_text_width(ui, tagline, TABLE_TAGLINE_SIZE));
  }
  name += TABLE_APP_LEAD;
  needs[NEED_TAGLINE] = std::max(needs[NEED_TAGLINE] + TABLE_APP_LEAD, name);
  // Every status a row can show, in the window's language.
  float& status = needs[NEED_STATUS];
  const auto badge = [&](std::string_view text) { status = std::max(status, widgets::badge_width(ctx, text)); };
  for (const AppStatus s : {AppStatus::Checking, AppStatus::Available, AppStatus::UpToDate, AppStatus::UpdateAvailable,
                            AppStatus::InstalledOnly, AppStatus::NotAvailable, AppStatus::ComingSoon}) {
    badge(model::status_text(s, apps.installs()).text);
  }
  for (const std::string_view text : {TR("Reconnecting…"), TR("Updating…"), TR("Downloading…"), TR("Update paused"),
                                      TR("Download paused"), TR("Nightly only")}) {
    badge(translate::t(text));
  }
  const float spacing = ui.spacing().item_spacing.x;
  for (std::size_t i = 0; i < listed.size(); ++i) {
    const model::AppEntry& e = *listed[i];
    const TableVersion v = table_version(apps, settings, e, statuses[i], palette);
    float version = table_text_width(ui, v.main + v.suffix);
    if (versions::pinned_version(settings, e.app->id)) version += TABLE_LOCK_ROOM + spacing;
    needs[NEED_VERSION] = std::max(needs[NEED_VERSION], version);
    const Release* latest = e.latest_release();
    const std::string date =
        latest != nullptr && latest->published_at ? views::date_text(*latest->published_at) : std::string(TABLE_DASH);
    needs[NEED_RELEASED] = std::max(needs[NEED_RELEASED], table_text_width(ui, date));
    needs[NEED_AUTHOR] = std::max(needs[NEED_AUTHOR], table_text_width(ui, e.app->publisher));
  }
}

}  // namespace palevo_launcher_ui::apps_page
