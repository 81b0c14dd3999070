// The apps page as a table: the header with its sortable column titles, and one row per listed
// app with its name block, status badge, versions, release date, author and action strip.

#include <algorithm>
#include <cmath>
#include <string>

#include <gui/containers.hpp>
#include <gui/images.hpp>
#include <gui/shape.hpp>
#include <gui/painter.hpp>
#include <gui/response.hpp>
#include <gui/ui.hpp>
#include <gui/widgets.hpp>
#include <palevo_launcher_core/details.hpp>

#include "app_actions/pins.hpp"
#include "app_actions/primary.hpp"
#include "app_actions/strip.hpp"
#include "apps_page/table.hpp"
#include "artwork/icons.hpp"
#include "palevo_launcher_ui/i18n/translate.hpp"
#include "palevo_launcher_ui/theme.hpp"
#include "versions/picker.hpp"
#include "versions/rules.hpp"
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
// fixed columns and a wide App column do not fit a page at the window's own size. Its icon and a
// few letters stay.
constexpr float TABLE_APP_MIN = 96.0F;
constexpr float TABLE_STATUS_WIDTH = 176.0F;
constexpr float TABLE_VERSION_WIDTH = 150.0F;
constexpr float TABLE_RELEASED_WIDTH = 132.0F;
constexpr float TABLE_AUTHOR_WIDTH = 104.0F;
constexpr float TABLE_ACTIONS_WIDTH = 206.0F;
constexpr float TABLE_CONTROLS_WIDTH = 204.0F;
constexpr float TABLE_ICON = 38.0F;
constexpr float TABLE_CAPS_SIZE = 11.0F;
constexpr float TABLE_CAPS_SPACING = 1.65F;
constexpr std::string_view TABLE_DASH = "—";

// To the nearest 1/32 point, halves away from zero.
float table_round(float v) { return std::round(v * 32.0F) / 32.0F; }

// A laid-out text as a label: cut texts show the whole text on hover.
gui::Response table_galley(gui::Ui& ui, const gui::LayoutJob& job) {
  const auto galley = gui::layout(ui.ctx(), job);
  auto [rect, response] = ui.allocate_exact_size(galley->rect.size(), gui::Sense::hover());
  if (ui.is_visible()) ui.painter().galley(rect.min, galley, ui.visuals().text_color());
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

void table_rule(const gui::Ui& area, gui::Color32 color, gui::Rect clip, float left, float right) {
  const float y = area.max_rect().max.y + area.spacing().item_spacing.y * 0.5F;
  // The rule spans the page, past the cell it is drawn from.
  gui::Painter painter = area.painter();
  painter.set_clip_rect(clip);
  painter.line_segment({left, y}, {right, y}, {1.0F, color});
}

void table_app_cell(gui::Ui& ui, const RowContext& row, bool installed) {
  ui.vertical([&](gui::Ui& block) {
    block.spacing_mut().item_spacing.y = 2.0F;
    const float height = row.frame.name_line + 2.0F + row.frame.tagline_line;
    block.add_space(table_round(std::max(0.0F, (block.available_height() - height) * 0.5F)));
    widgets::wordmark_in(block, *row.entry.app, installed, 16.0F, true);
    const std::string_view tagline =
        translate::tr_ctx(translate::current(), row.app, row.entry.app->tagline);
    table_text(block, tagline, row.palette.ink_muted, 12.0F);
  });
}

void table_version_cell(gui::Ui& ui, const RowContext& row) {
  const model::AppEntry& e = row.entry;
  const auto installed = e.installed_label();
  const Release* latest = e.latest_release();
  const std::optional<std::string> listed = latest != nullptr ? std::optional(latest->version_label()) : std::nullopt;
  std::string main;
  gui::Color32 main_color = row.palette.ink_faint;
  std::string suffix;
  gui::Color32 suffix_color = row.palette.ink_faint;
  if (row.status == AppStatus::UpdateAvailable && installed && listed) {
    main = *installed + " → ";
    main_color = row.palette.ink;
    suffix = *listed;
    suffix_color = model::app_ink(*e.app, row.palette);
  } else if (installed) {
    main = *installed;
    main_color = row.palette.ink;
    if (const auto behind = versions::behind_latest(row.w, e)) {
      suffix = " · " + translate::fmt(translate::t("latest {version}"), {{"version", *behind}});
    }
  } else if (listed) {
    main = *listed;
  } else {
    main = TABLE_DASH;
  }
  const gui::FontId body = ui.style().text_styles.at(gui::TextStyle::body());
  gui::LayoutJob job;
  job.append(main, 0.0F, {.font_id = body, .color = main_color});
  if (!suffix.empty()) job.append(suffix, 0.0F, {.font_id = body, .color = suffix_color});
  const float spacing = ui.spacing().item_spacing.x;
  job.wrap.max_rows = 1;
  if (versions::pinned_version(row.w, row.app)) {
    job.wrap.break_anywhere = true;
    job.wrap.max_width = std::max(0.0F, ui.available_width() - 20.0F - spacing);
  } else {
    job.wrap.max_width = std::max(0.0F, ui.available_width());
  }
  ui.horizontal_wrapped([&](gui::Ui& line) {
    const gui::Response text = table_galley(line, job);
    if (const auto tip = views::out_of_reach_tip(versions::out_of_reach(row.w, e)))
      widgets::support::tooltip(text, *tip);
    versions::version_lock(line, row.w, row.app);
  });
}

void table_open_target(gui::Ui& ui, const RowContext& row) {
  if (palevo_launcher_core::details::AppDetails::by_id(row.app) == nullptr) return;
  const gui::Response open = ui.interact(ui.max_rect(), gui::Id::make("row-open").with(row.app), gui::Sense::click());
  widgets::support::report_button(open,
                                  translate::fmt(translate::t("{name} details"), {{"name", row.entry.app->name}}));
  open.on_hover_cursor(gui::CursorIcon::PointingHand);
  if (open.clicked()) row.w.details_app = std::string(row.app);
}

void table_status_cell(gui::Ui& ui, const RowContext& row) {
  const model::AppEntry& e = row.entry;
  const model::StatusText text = row.status == AppStatus::UpToDate && !e.job && !e.paused
                                     ? model::status_text(AppStatus::InstalledOnly, row.w.installs())
                                     : model::entry_status_text(e, row.status, row.w.installs());
  const gui::Response badge = widgets::badge(ui, text.text, model::tone_color(row.palette, text.tone));
  if (e.latest) {
    if (const auto* failed = std::get_if<model::LatestRelease::Failed>(&e.latest->value)) {
      widgets::support::tooltip(
          badge, translate::fmt(translate::t("Couldn't check for updates: {f}"), {{"f", failed->reason}}));
    }
  }
}

void table_row_out_of_sight(const RowContext& row, gui::TableRow& cells) {
  cells.col([&](gui::Ui& c) { table_open_target(c, row); });
  cells.col([&](gui::Ui& c) { table_status_cell(c, row); });
}

void table_rows(const RowContext& row, gui::TableRow& cells) {
  const model::AppEntry& e = row.entry;
  const std::string_view app = row.app;
  const theme::Palette& p = row.palette;

  cells.col([&](gui::Ui& c) {
    const gui::Rect cell = c.max_rect();
    if (row.index < row.last) table_rule(c, p.line, row.frame.clip, row.frame.left, row.frame.right);
    app_actions::pin_drop_target(c.ctx(), row.w, app,
                                 gui::Rect{{row.frame.left, cell.min.y}, {row.frame.right, cell.max.y}}, row.frame.clip,
                                 true);
    table_open_target(c, row);
    const bool installed = table_installed(table_status(row.w, e));
    if (auto image = icons::app_image(c.ctx(), app, installed)) c.add(image->fit_to_exact_size({TABLE_ICON, TABLE_ICON}));
    c.add_space(4.0F);
    table_app_cell(c, row, installed);
  });

  cells.col([&](gui::Ui& c) { table_status_cell(c, row); });

  cells.col([&](gui::Ui& c) { table_version_cell(c, row); });

  cells.col([&](gui::Ui& c) {
    const Release* latest = e.latest_release();
    if (latest != nullptr && latest->published_at) {
      const gui::Response date = table_text(c, views::date_text(*latest->published_at), p.ink_muted);
      widgets::support::tooltip(date, views::ago_text(*latest->published_at, row.frame.now));
    } else {
      table_text(c, TABLE_DASH, p.ink_muted);
    }
  });

  cells.col([&](gui::Ui& c) { table_text(c, e.app->publisher, p.ink_muted); });

  cells.col([&](gui::Ui& c) {
    float width = row.frame.slot + TABLE_CONTROLS_WIDTH;
    if (std::ranges::find(row.w.settings.pinned, app) != row.w.settings.pinned.end()) {
      width += row.frame.pin_gap;
    } else {
      c.add_space(table_round(row.frame.pin_gap));
    }
    app_actions::actions_in(c, row.w, e, row.status, views::ActionsPlace::TableRow, width);
  });
}

}  // namespace

AppStatus table_status(const app::WindowState& w, const model::AppEntry& entry) {
  return entry.status(w.os, w.arch, w.installs());
}

float table_row_height(const gui::Context& ctx, const app::WindowState& w, const model::AppEntry& entry,
                       AppStatus status) {
  if (entry.job || (entry.paused && w.installs())) return TABLE_ROW_HEIGHT;
  const views::Primary primary = app_actions::primary_action(w, entry, status);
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

std::optional<SortKey> Table::ui(gui::Ui& ui, app::WindowState& w, std::span<const std::string> ids,
                                 const theme::Palette& palette, const TableFrame& frame) {
  const auto t = translate::t;
  const auto column_title = [](std::string_view text) {
    return translate::tr_ctx(translate::current(), "column", text);
  };
  auto& [listed, statuses, heights, focus_app] = kept;
  listed.clear();
  statuses.clear();
  heights.clear();
  for (const std::string& id : ids) {
    const model::AppEntry* e = w.entry(id);
    if (e == nullptr) continue;
    listed.push_back(e);
    statuses.push_back(table_status(w, *e));
    heights.push_back(table_row_height(ui.ctx(), w, *e, statuses.back()));
  }

  gui::Table table("apps-table");
  table.column(gui::Column::remainder().at_least(TABLE_APP_MIN))
      .column(gui::Column::exact(TABLE_STATUS_WIDTH))
      .column(gui::Column::exact(TABLE_VERSION_WIDTH))
      .column(gui::Column::exact(TABLE_RELEASED_WIDTH))
      .column(gui::Column::exact(TABLE_AUTHOR_WIDTH))
      .column(gui::Column::exact(TABLE_ACTIONS_WIDTH + frame.slot + frame.pin_gap))
      .striped(false)
      .vscroll(false)
      .header_separator(false)
      .header_height(TABLE_HEADER_HEIGHT);

  const std::array<TableColumn, 6> columns{{{t("App"), SortKey::Name},
                                            {t("Status"), SortKey::Status},
                                            {column_title(TR_CTX("column", "Version")), std::nullopt},
                                            {column_title(TR_CTX("column", "Released")), SortKey::Released},
                                            {column_title(TR_CTX("column", "Author")), std::nullopt},
                                            {{}, std::nullopt}}};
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
        const bool current = w.settings.sort == key;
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
            descending = w.settings.sort_descending;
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
  bool focus_seen = false;
  table.show_heterogeneous(ui, header, heights, [&](gui::TableRow& cells) {
    const std::size_t i = cells.index();
    const RowContext row{w, *listed[i], listed[i]->app->id, i, last, palette, frame, statuses[i]};
    // Rows far out of sight cost what a screen reader reads of them. A row next to one in sight
    // is built in full, so that Tab, Shift+Tab and the arrows move from the rows in sight as
    // they would through the whole table, as is the last, where Shift+Tab wraps to, the row
    // that holds focus and the row whose pin is being dragged.
    const gui::Rect r = cells.rect();
    const float above = i > 0 ? heights[i - 1] : 0.0F;
    const float below = i < last ? heights[i + 1] : 0.0F;
    const bool near = r.min.y - above <= frame.clip.max.y && r.max.y + below >= frame.clip.min.y;
    const bool dragged = w.pin_drag && w.pin_drag->app == row.app;
    if (!near && i != last && row.app != focus_app && !dragged) {
      table_row_out_of_sight(row, cells);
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

}  // namespace palevo_launcher_ui::apps_page
