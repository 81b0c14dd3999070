// The apps page as cards: each group's block placed by arithmetic, and one card per app with its
// header band, identity, status, versions, size, summary and action strip.

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include <gui/access.hpp>
#include <gui/context.hpp>
#include <gui/images.hpp>
#include <gui/input_state.hpp>
#include <gui/painter.hpp>
#include <gui/response.hpp>
#include <gui/shape.hpp>
#include <gui/text.hpp>
#include <gui/ui.hpp>
#include <gui/widgets.hpp>
#include <palevo_launcher_core/details.hpp>

#include "app_actions/pins.hpp"
#include "app_actions/primary.hpp"
#include "app_actions/strip.hpp"
#include "apps_page/cards.hpp"
#include "artwork/icons.hpp"
#include "palevo_launcher_ui/i18n/translate.hpp"
#include "palevo_launcher_ui/theme.hpp"
#include "versions/picker.hpp"
#include "versions/rules.hpp"
#include "versions/sizes.hpp"
#include "models/views.hpp"
#include "widgets/caps.hpp"
#include "widgets/indicators.hpp"
#include "widgets/links.hpp"
#include "widgets/support.hpp"

namespace palevo_launcher_ui::apps_page {

namespace {

using app::Release;
using app::TovrinApp;

namespace translate = i18n::translate;
using model::AppStatus;

constexpr float CARD_MIN_COLUMN = 320.0F;
// One point more than CARD_ROW_STEP, so each row's top border falls on the bottom border of the
// row above and the two read as one line.
constexpr float CARD_HEIGHT = 314.0F;
constexpr float CARD_ROW_STEP = 313.0F;
constexpr float CARD_INSET = 20.0F;
constexpr float CARD_BAND = 40.0F;
// The middle of a one-point line that fills 39 to 40, the last point of the header band.
constexpr float CARD_DIVIDER_Y = 39.5F;
constexpr float CARD_BODY_TOP = 58.0F;
constexpr float CARD_ICON = 56.0F;
constexpr float CARD_SHADOW_INSET = 4.0F;
constexpr float CARD_SHADOW_DROP = 6.0F;
constexpr float CARD_SHADOW_RADIUS = 12.0F;
constexpr float CARD_SHADOW_BLUR = 14.0F;
constexpr gui::Color32 CARD_SHADOW{0, 0, 0, 0x47};
constexpr float CARD_TAGLINE_SIZE = 13.5F;
constexpr float CARD_SMALL_SIZE = 12.5F;
constexpr float CARD_SUMMARY_SIZE = 13.0F;
constexpr std::size_t CARD_SUMMARY_ROWS = 4;
// Held free in the header for the lock of a pinned version, so that a long version text cannot
// push it into the link.
constexpr float CARD_LOCK_WIDTH = 20.0F;
constexpr float CARD_LINK_GAP = 16.0F;
constexpr float CARD_LIFT = 4.0F;
constexpr float CARD_TINT = 0.05F;
constexpr float CARD_HOVER_SECONDS = 0.3F;
constexpr float CARD_CAPS_SIZE = 11.0F;
constexpr float CARD_CAPS_SPACING = 1.65F;

// (1 − t) × rest + t × target in every channel, rounded to the nearest byte.
gui::Color32 card_blend(gui::Color32 rest, gui::Color32 target, float t) {
  // A rest of 100 and a target of 200 at t = 0.05 give 105. Alpha is mixed like the colours, and
  // the clamp keeps a t outside 0 to 1 from wrapping around the byte.
  const auto mix = [t](std::uint8_t a, std::uint8_t b) {
    const float v = (1.0F - t) * static_cast<float>(a) + t * static_cast<float>(b);
    return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
  };
  return {mix(rest.r, target.r), mix(rest.g, target.g), mix(rest.b, target.b), mix(rest.a, target.a)};
}

// An app with an update waiting counts as installed. Such cards show their full colour at rest,
// while others gain it on hover.
bool card_installed(AppStatus s) {
  return s == AppStatus::UpToDate || s == AppStatus::UpdateAvailable || s == AppStatus::InstalledOnly;
}

// One label of the card's body in one size and colour; `rows`: at most that many, the last cut
// with "…" (one row: never wrapped).
gui::Response card_text(gui::Ui& ui, std::string_view text, float size, gui::Color32 color, std::size_t rows) {
  // Only the family comes from the body style; the size is the caller's.
  const gui::FontId body = ui.style().text_styles.at(gui::TextStyle::body());
  // Kept between calls: a card's texts laid out every frame take no new memory for their jobs.
  thread_local gui::LayoutJob job;
  // The old buffer is taken out before the job is overwritten and goes back in with the new text,
  // so its capacity survives.
  std::string kept = std::move(job.text);
  kept.assign(text);
  job = rows == 1
            ? gui::LayoutJob::single_line(std::move(kept), {size, body.family}, color)
            : gui::LayoutJob::simple(std::move(kept), {size, body.family}, color, std::max(0.0F, ui.available_width()));
  // Wrap settings follow the assignment above, which replaces the whole job and would wipe them.
  job.wrap.max_width = std::max(0.0F, ui.available_width());
  job.wrap.max_rows = rows;
  // One row cuts anywhere, so that a single long word is cut too.
  job.wrap.break_anywhere = rows == 1;
  job.wrap.overflow_character = U'\u2026';
  const auto galley = gui::layout(ui.ctx(), job);
  auto [rect, response] = ui.allocate_exact_size(galley->rect.size(), gui::Sense::hover());
  if (ui.is_visible()) ui.painter().galley(rect.min, galley, color);
  // Assistive technology gets the full text, even where the drawn one is cut. The tooltip below
  // repeats it only for a cut single row; a cut summary gets none.
  widgets::support::report_label(response, text);
  if (galley->elided && rows == 1) widgets::support::tooltip(response, text);
  return response;
}

// The sizes as the card writes them: one size when all are equal, else the smallest to the largest;
// none when a size is unknown.
std::optional<std::string> card_size_text(const versions::SizeList& sizes) {
  // Must come before minmax, which has no defined result for an empty range.
  if (sizes.empty()) return std::nullopt;
  const auto [lo, hi] = std::ranges::minmax(sizes, {}, &versions::SizeList::value_type::second);
  // 0 stands for an unknown size and sorts lowest, so testing the smallest finds one anywhere in
  // the list: sizes 0 and 50 give no text, 50 and 50 one size, 50 and 80 a range.
  if (lo.second == 0) return std::nullopt;
  if (lo.second == hi.second) return views::size_text(lo.second);
  return views::size_text(lo.second) + " \u2013 " + views::size_text(hi.second);
}

// The whole card as the click target that asks for the details drawer, for apps with details.
void card_open_target(gui::Ui& ui, app::View& view, const TovrinApp& record, gui::Rect rect) {
  // An app without details gets no target at all, so its card neither shows the hand cursor nor
  // reacts to a click.
  if (palevo_launcher_core::details::AppDetails::by_id(record.id) == nullptr) return;
  // The id depends on the app alone, so the target is the same one whether card draws it or
  // grid_block adds it for a card out of sight.
  const gui::Response open = ui.interact(rect, gui::Id::make("card-open").with(record.id), gui::Sense::click());
  widgets::support::report_button(open, translate::fmt_frame(translate::t("{name} details"), {{"name", record.name}}));
  open.on_hover_cursor(gui::CursorIcon::PointingHand);
  if (open.clicked()) view.details_app = std::string(record.id);
}

}  // namespace

// Worked example: width 1000 and 7 cards give floor(3.125) = 3 columns, cards (1000 + 2) / 3 = 334
// wide, 3 rows and a height of 3 × 313 + 1 = 940. The third column starts at 2 × 333 = 666 and
// ends at 1000.
GridBlock grid_geometry(float width, std::size_t cards) {
  GridBlock g;
  // NaN and infinity become 0 here, because turning them into a column count below would be
  // undefined.
  const float w = std::isfinite(width) ? std::max(width, 0.0F) : 0.0F;
  // At least one column even when the width is below CARD_MIN_COLUMN, which also keeps the
  // divisions below from dividing by 0.
  g.columns = static_cast<std::size_t>(std::max(1.0F, std::floor(w / CARD_MIN_COLUMN)));
  const auto c = static_cast<float>(g.columns);
  // c cards stepping by width − 1 end exactly at the right edge.
  g.card_width = (w + c - 1.0F) / c;
  g.rows = (cards + g.columns - 1) / g.columns;
  // The last row starts at (rows - 1) × 313 and is 314 high, hence the single extra point.
  g.height = g.rows == 0 ? 0.0F : static_cast<float>(g.rows) * CARD_ROW_STEP + 1.0F;
  return g;
}

void grid_block(gui::Ui& ui, const app::Records& records, settings::Settings& settings, app::View& view,
                std::span<const std::string> ids) {
  if (ids.empty()) return;
  const float width = ui.available_width();
  const GridBlock g = grid_geometry(width, ids.size());
  // The whole block is claimed in one step, so the page keeps its full scroll height although the
  // loop draws only the visible cards.
  const auto [area, response] = ui.allocate_exact_size({std::max(width, 0.0F), g.height}, gui::Sense::hover());
  (void)response;
  // Rows scrolled out of sight are not drawn: a long list costs what the window shows.
  const gui::Rect clip = ui.clip_rect();
  for (std::size_t i = 0; i < ids.size(); ++i) {
    const auto column = static_cast<float>(i % g.columns);
    const auto row = static_cast<float>(i / g.columns);
    // Steps one point short of the card's width, so that neighbours share a border; this must
    // match the card_width formula in grid_geometry.
    const gui::Pos2 at{area.min.x + column * (g.card_width - 1.0F), area.min.y + row * CARD_ROW_STEP};
    const gui::Rect rect = gui::Rect::from_min_size(at, {g.card_width, CARD_HEIGHT});
    // Cards touching the clip's edge still count as visible. Only the vertical position is tested,
    // as the columns always fit the width.
    if (at.y > clip.max.y || at.y + CARD_HEIGHT < clip.min.y) {
      // Still reachable from the keyboard and by assistive technology.
      if (const model::AppEntry* e = records.apps.entry(ids[i])) card_open_target(ui, view, *e->app, rect);
      continue;
    }
    card(ui, records, settings, view, ids[i], rect);
  }
}

// Paints into the `rect` that grid_block has already claimed, through child Uis for band and body,
// so nothing here moves the caller's layout. Status, colours and hover are settled first, then
// come background, header band and body, with the action strip last at the bottom.
void card(gui::Ui& ui, const app::Records& records, settings::Settings& settings, app::View& view, std::string_view app,
          gui::Rect rect) {
  const app::Apps& apps = records.apps;
  const app::Look& look = records.look;
  const model::AppEntry* found = apps.entry(app);
  // An id without an entry leaves its place in the grid blank.
  if (found == nullptr) return;
  const model::AppEntry& e = *found;
  const TovrinApp& record = *e.app;
  const auto t = translate::t;
  const gui::Context& ctx = ui.ctx();
  const gui::Rect clip = ui.clip_rect();

  // Gets the same view in which the strip's handle stores pin_drag, so a card can be where a
  // dragged pin is dropped.
  app_actions::pin_drop_target(ctx, settings, view, app, rect, clip, false);

  const auto pointer = ctx.input([](const gui::InputState& in) { return in.pointer.hover_pos(); });
  // Tested by geometry and not by a widget's response, so the card stays lit while the pointer is
  // on its own links and buttons. The clip test leaves out the part scrolled out of sight.
  bool over = pointer && rect.contains(*pointer) && clip.contains(*pointer);
  if (over) {
    // A popup or another area above the page hides the card from the pointer.
    const auto top = ctx.layer_id_at(*pointer);
    // With no layer reported under the pointer, the card counts as uncovered.
    over = !top || *top == ui.layer_id();
  }
  // Runs between 0 and 1 and drives the accent, the tint, the line along the top and the icon's
  // lift together. Reduced motion sets the time to 0, so they switch at once.
  const float hover = gui::animate_bool_with_time(ctx, gui::Id::make("card-hover").with(app), over,
                                                  look.reduce_motion ? 0.0F : CARD_HOVER_SECONDS);

  const AppStatus status = e.status(apps.os, apps.arch, apps.installs());
  const bool installed = card_installed(status);
  // Follows the pointer directly, not the animated value, so text and icon change at once while
  // the colours fade.
  const bool highlighted = installed || over;
  const theme::Palette p = theme::palette(ctx);
  const gui::Color32 colour = model::app_color(record);
  const gui::Color32 accent = installed ? colour : card_blend(p.ink_muted, colour, hover);
  const gui::Color32 ink = model::app_ink(record, p);

  const auto* details = palevo_launcher_core::details::AppDetails::by_id(app);
  // Spans the whole card, so it is registered before the band and the body, whose links and
  // buttons then lie above it and not beneath.
  card_open_target(ui, view, record, rect);

  // Painting may spill 16 points past the card, but the intersection keeps it inside the page's
  // visible part.
  const gui::Rect grown{{rect.min.x - 16.0F, rect.min.y - 16.0F}, {rect.max.x + 16.0F, rect.max.y + 16.0F}};
  const gui::Painter painter = ui.painter().with_clip_rect(grown.intersect(clip));
  if (ui.is_visible()) {
    painter.add(gui::Shape{gui::shape::Rect{.rect = rect,
                                            .fill = card_blend(p.canvas, accent, hover * CARD_TINT),
                                            .stroke = {1.0F, p.line},
                                            .stroke_kind = gui::StrokeKind::Inside}});
    // A two-point line inside the top border grows from the left with the hover: on a card 334
    // wide it is 166 long at 0.5.
    if (hover > 0.0F) {
      painter.rect_filled(
          gui::Rect::from_min_size({rect.min.x + 1.0F, rect.min.y + 1.0F}, {hover * (rect.width() - 2.0F), 2.0F}), {},
          accent);
    }
  }

  // Header spans: (text, emphasised), in frame texts.
  std::array<std::pair<std::string_view, bool>, 2> span_room{};
  std::size_t span_count = 0;
  // Has no bounds check, so no path below may add more than the two spans there is room for.
  const auto add_span = [&](std::string_view text, bool emphasised) { span_room[span_count++] = {text, emphasised}; };
  std::optional<std::string> installed_version;
  if (e.installed && e.installed->version) installed_version = e.installed->version->to_string();
  const Release* latest = e.latest_release();
  const std::optional<std::string> latest_version =
      latest != nullptr ? std::optional(latest->version_label()) : std::nullopt;
  // With 1.2 installed and 1.3 out, the header reads "1.2 → 1.3" with the new version emphasised.
  // Without an update it reads "v1.2", followed by the latest version if behind_latest returns
  // one. An app that is not installed shows the latest alone, and with no version known the spans
  // stay empty.
  if (status == AppStatus::UpdateAvailable && installed_version && latest_version) {
    // Spans are only views, so their text is built in frame strings, which outlast this block; a
    // local string would be gone before the band draws it.
    add_span(translate::frame_text().append(*installed_version).append(" \u2192 "), false);
    add_span(translate::frame_text(*latest_version), true);
  } else if (installed_version) {
    add_span(translate::frame_text().append("v").append(*installed_version), true);
    if (const auto behind = versions::behind_latest(apps, settings, e)) {
      std::string& text = translate::frame_text();
      text.append(" \u00b7 ").append(translate::fmt_frame(t("latest {version}"), {{"version", *behind}}));
      add_span(text, false);
    }
  } else if (latest_version) {
    add_span(translate::frame_text().append("v").append(*latest_version), true);
  }
  const std::span<const std::pair<std::string_view, bool>> spans(span_room.data(), span_count);

  if (ui.is_visible()) {
    painter.line_segment({rect.min.x, rect.min.y + CARD_DIVIDER_Y}, {rect.max.x, rect.min.y + CARD_DIVIDER_Y},
                         {1.0F, p.line});
  }

  gui::UiBuilder band_builder;
  // The app is part of the id, so the bands of different cards never share state.
  band_builder.global_id = ui.id().with("card-band").with(app);  // no salt text made per frame
  band_builder.max_rect =
      gui::Rect{{rect.min.x + CARD_INSET, rect.min.y}, {rect.max.x - CARD_INSET, rect.min.y + CARD_BAND}};
  band_builder.layout = gui::Layout::left_to_right(gui::Align::Center);
  gui::Ui band = ui.new_child(std::move(band_builder));
  band.set_clip_rect(painter.clip_rect());
  const std::string link_text = std::string(t("GitHub")) + " \u2197";
  if (!spans.empty()) {
    // The link is drawn last but measured first, so that the version text can be cut short of it.
    const float link =
        widgets::caps(ctx, link_text, theme::MONO, p.ink_muted, CARD_CAPS_SIZE, CARD_CAPS_SPACING)->rect.width();
    const float lock = versions::pinned_version(settings, app) ? CARD_LOCK_WIDTH + band.spacing().item_spacing.x : 0.0F;
    // On a card 334 wide the band has 334 - 40 = 294 points; a link of 60 and no lock leave 294 -
    // 60 - 16 = 218 for the versions.
    const float max_width = std::max(0.0F, band.available_width() - link - CARD_LINK_GAP - lock);
    std::array<widgets::HudSpan, 2> hud{};
    for (std::size_t i = 0; i < spans.size(); ++i) {
      hud[i] = {spans[i].first, spans[i].second && highlighted ? ink : p.ink_muted};
    }
    const gui::Response versions =
        widgets::hud_elided_spans(band, std::span<const widgets::HudSpan>(hud.data(), spans.size()), max_width);
    if (const auto tip = views::out_of_reach_tip(versions::out_of_reach(apps, settings, e)))
      widgets::support::tooltip(versions, *tip);
  }
  versions::version_lock(band, settings, records.queues, app);
  // Laid out from the right within what the versions and the lock have left, which holds the link
  // at the card's inset whatever their length.
  band.with_layout(gui::Layout::right_to_left(gui::Align::Center), [&](gui::Ui& right) {
    widgets::hud_link(
        right, t("GitHub"),
        translate::frame_text().append(palevo_launcher_core::release::CODE_HOST_WEB_ROOT).append(record.repo),
        look.community_link);
  });

  gui::UiBuilder body_builder;
  body_builder.global_id = ui.id().with("card-body").with(app);
  body_builder.max_rect = gui::Rect{{rect.min.x + CARD_INSET, rect.min.y + CARD_BODY_TOP},
                                    {rect.max.x - CARD_INSET, rect.max.y - CARD_INSET}};
  body_builder.layout = gui::Layout::top_down(gui::Align::Min);
  gui::Ui body = ui.new_child(std::move(body_builder));
  body.set_clip_rect(painter.clip_rect());
  const float body_width = body.max_rect().width();
  // Read before the identity row sets its own horizontal spacing to 0, and given back to the name
  // block inside it.
  const float spacing_x = body.spacing().item_spacing.x;
  // With no automatic gap between the body's parts, the add_space calls alone set the distances,
  // and a part left out leaves no gap behind.
  body.spacing_mut().item_spacing.y = 0.0F;

  // Identity: the icon, then the wordmark with its publisher and the tagline.
  const gui::FontId name_font{views::CARD_NAME_SIZE, theme::family(theme::DISPLAY)};
  const gui::FontId tagline_font = gui::FontId::proportional(CARD_TAGLINE_SIZE);
  const float lines = views::lines_height(ctx, name_font, tagline_font);
  // The row is as tall as the larger of icon and text, so large fonts grow the row and do not
  // overflow it.
  const float box_height = std::max(CARD_ICON, lines);
  body.allocate_ui_with_layout(
      {body_width, box_height}, gui::Layout::left_to_right(gui::Align::Center), [&](gui::Ui& row) {
        row.spacing_mut().item_spacing.x = 0.0F;
        const auto [box, icon] = row.allocate_exact_size({CARD_ICON, box_height}, gui::Sense::hover());
        widgets::support::report(icon, gui::access::Role::Image,
                                 translate::fmt_frame(t("{name} icon"), {{"name", record.name}}));
        if (row.is_visible()) {
          // Only the painted position rises, by up to 4 points; the allocated box stays, so the
          // text beside it does not move.
          const gui::Pos2 centre = box.center() - gui::Vec2{0.0F, CARD_LIFT * hover};
          const gui::Rect square =
              gui::Rect::from_min_size(centre - gui::Vec2{CARD_ICON, CARD_ICON} * 0.5F, {CARD_ICON, CARD_ICON});
          // Four points in from each side and six down: the top edge lies 10 below the icon's top
          // and the bottom edge 2 below its bottom. It is painted before the icon, which covers
          // most of it, and rises with it.
          const gui::Rect shadow{
              {square.min.x + CARD_SHADOW_INSET, square.min.y + CARD_SHADOW_INSET + CARD_SHADOW_DROP},
              {square.max.x - CARD_SHADOW_INSET, square.max.y - CARD_SHADOW_INSET + CARD_SHADOW_DROP}};
          painter.add(gui::Shape{
              gui::shape::Rect{.rect = shadow,
                               .corner_radius = gui::CornerRadius::same(static_cast<std::uint8_t>(CARD_SHADOW_RADIUS)),
                               .fill = CARD_SHADOW,
                               .blur_width = CARD_SHADOW_BLUR}});
          // With no icon available only the shadow shows. A ready texture is drawn directly,
          // otherwise the image is painted from its address.
          if (const auto icon = icons::app_icon(ctx, app, highlighted)) {
            if (icon->texture) {
              painter.image(icon->texture->id, square, gui::Rect{{0, 0}, {1, 1}}, gui::WHITE);
            } else {
              gui::paint_image(row, icon->uri, square, gui::WHITE);
            }
          }
        }
        row.add_space(6.0F);
        row.allocate_ui_with_layout(
            {row.available_width(), lines}, gui::Layout::top_down(gui::Align::Min), [&](gui::Ui& block) {
              block.spacing_mut().item_spacing = {spacing_x, 4.0F};
              // Lifts the minimum height of a row, which would otherwise make the name row taller
              // than its text and upset the height taken from lines_height.
              block.spacing_mut().interact_size.y = 0.0F;
              // A name too long for the card ends at the card's inset.
              block.shrink_clip_rect(block.max_rect());
              // The name row takes no more than the block's width, however long the name.
              const gui::Rect room = block.available_rect_before_wrap();
              // Laying out an empty text gives the height of one line in the name's font.
              const float name_line = gui::layout(ctx, gui::LayoutJob::single_line("", name_font, {}))->rect.height();
              gui::UiBuilder names_builder;
              names_builder.max_rect = gui::Rect::from_min_size(room.min, {room.width(), name_line});
              names_builder.layout = gui::Layout::left_to_right(gui::Align::Center);
              gui::Ui names = block.new_child(std::move(names_builder));
              widgets::wordmark_in(names, record, highlighted, views::CARD_NAME_SIZE);
              widgets::badge(names, translate::fmt_frame(t("by {name}"), {{"name", record.publisher}}),
                             record.community ? p.ink_muted : p.accent_text);
              const gui::Rect used = names.min_rect();
              // A child Ui does not move its parent's cursor, so the block is moved on by hand, or
              // the tagline would land on the name. The width is capped at the room and the height
              // is at least one line.
              block.advance_cursor_after_rect(gui::Rect{
                  room.min, {std::min(used.max.x, room.max.x), std::max(used.max.y, room.min.y + name_line)}});
              card_text(block, translate::tr_ctx(translate::current(), app, record.tagline), CARD_TAGLINE_SIZE,
                        p.ink_muted, 1);
            });
      });
  body.add_space(14.0F);

  // An app that is current, or merely installed, gets no badge and no gap, which leaves more room
  // for the summary.
  if (status != AppStatus::UpToDate && status != AppStatus::InstalledOnly) {
    const model::StatusText text = model::entry_status_text(e, status, apps.installs());
    body.horizontal([&](gui::Ui& row) {
      const gui::Response badge = widgets::badge(row, text.text, model::tone_color(p, text.tone));
      if (e.latest) {
        // The badge's own text stays short; the reason of a failed update check is in its tooltip.
        if (const auto* failed = std::get_if<model::LatestRelease::Failed>(&e.latest->value)) {
          widgets::support::tooltip(badge,
                                    translate::fmt(t("Couldn't check for updates: {f}"), {{"f", failed->reason}}));
        }
      }
    });
    body.add_space(8.0F);
  }

  // Only when the header had no version to show, so the same fact is not written twice. A blank
  // line is skipped along with its gap.
  if (spans.empty()) {
    const std::string line = views::version_line(e, status);
    if (line.find_first_not_of(" \t\n\r\f\v") != std::string::npos) {
      card_text(body, line, CARD_SMALL_SIZE, p.ink_muted, 1);
      body.add_space(8.0F);
    }
  }

  // A job or a paused download has its amounts in the strip, so the size is left out. Otherwise
  // primary_action decides, and the line appears only when the main action would fetch something.
  if (!e.job && !e.paused) {
    const views::Primary primary = app_actions::primary_action(apps, settings, e, status);
    const bool fetches = std::holds_alternative<views::Primary::Install>(primary.value) ||
                         std::holds_alternative<views::Primary::Update>(primary.value) ||
                         std::holds_alternative<views::Primary::Download>(primary.value);
    if (fetches) {
      const versions::SizeList sizes = versions::download_sizes(apps, records.reports, e);
      if (const auto size = card_size_text(sizes)) {
        const gui::Response r = card_text(body, translate::fmt(t("Download size: {size}"), {{"size", *size}}),
                                          CARD_SMALL_SIZE, p.ink_muted, 1);
        // The line shows one size or a range; the tooltip has the text for the whole list.
        widgets::support::tooltip(r, versions::sizes_text(sizes));
      }
    }
  }

  if (details != nullptr) {
    card_text(body, translate::tr_ctx(translate::current(), details->id, details->headline), CARD_SUMMARY_SIZE,
              p.ink_muted, CARD_SUMMARY_ROWS);
  }

  if (latest != nullptr && latest->published_at) {
    body.add_space(6.0F);
    card_text(body,
              translate::fmt_frame(t("Last updated: {date}"), {{"date", views::date_frame(*latest->published_at)}}),
              CARD_SMALL_SIZE, p.ink_faint, 1);
  }

  // Built from the bottom up, so the strip rests on the card's lower inset however much text
  // stands above, and the strips of a row line up.
  body.with_layout(gui::Layout::bottom_up(gui::Align::Min), [&](gui::Ui& up) {
    up.horizontal([&](gui::Ui& strip) {
      // The full body width is passed on, from which strip_widths takes each control's share. On a
      // card 334 wide that is 294; for a pinned app with a spacing of 8, a download's bar gets 294
      // - 42 - 84 - 4 = 164 points and job_bar's middle caption.
      app_actions::actions_in(strip, records, settings, view, e, status, views::ActionsPlace::Card, body_width);
    });
  });
}

}  // namespace palevo_launcher_ui::apps_page
