// The announcements bell in the header: the unread count as a badge and a polite live label, and
// the panel below it that lists the announcements, marks them read and dismisses them for good.

#include <algorithm>
#include <string>
#include <utility>

#include <gui/access.hpp>
#include <gui/access_tree.hpp>
#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui/context_state.hpp>
#include <gui/memory.hpp>
#include <gui/style.hpp>
#include <gui/text.hpp>
#include <gui/ui.hpp>
#include <gui/widgets.hpp>

#include "artwork/icons.hpp"
#include "chrome/bell.hpp"
#include "palevo_launcher_ui/i18n/translate.hpp"
#include "palevo_launcher_ui/theme.hpp"
#include "models/views.hpp"
#include "widgets/buttons.hpp"
#include "widgets/caps.hpp"
#include "widgets/focus.hpp"
#include "widgets/links.hpp"
#include "widgets/nav.hpp"
#include "widgets/support.hpp"

namespace palevo_launcher_ui::bell {

namespace {

using app::Notice;

namespace tr = i18n::translate;

// The badge is at least this wide and exactly this high, so a narrow digit sits in a square and
// wider text such as "9+" stretches the box sideways only.
constexpr float BADGE_SIDE = 14.0F;
constexpr float BADGE_PAD = 6.0F;
constexpr float BADGE_TEXT = 9.0F;
// Measured from the button's centre to the badge's top left corner; y grows downwards, so the
// badge starts 12 points above the centre.
constexpr gui::Vec2 BADGE_OFFSET{2.0F, -12.0F};
constexpr float PANEL_GAP = 10.0F;
constexpr float LINE_GAP = 4.0F;
constexpr float MARK_SLOT = 8.0F;
constexpr float MARK_SIDE = 6.0F;
// Ink for the count on the accent fill; Bell::ui picks one of the two by the palette's `dark`
// flag.
constexpr gui::Color32 BADGE_INK_LIGHT{0, 0, 0, 255};
constexpr gui::Color32 BADGE_INK_DARK{18, 19, 22, 255};
// The popup's gap below the bell, as the toolkit's own popups keep it.
constexpr float POPUP_DROP = 2.0F;

// A constant id, so the toolkit takes the panel for the same area in every pass.
const gui::Id BELL_POPUP_ID = gui::Id::make("palevo-launcher-bell-panel");
// The frame a click opened the panel in, and the count before it: a later pass of that frame, which
// sees the notices already read, still shows the badge the click was made on.
const gui::Id BELL_OPENING_ID = gui::Id::make("palevo-launcher-bell-opening");

// Kept in the context's temporary data when a click opens the panel. `frame` tells whether the
// record still applies; a record from an earlier frame is ignored.
struct BellOpening {
  std::uint64_t frame = 0;
  std::size_t unread = 0;
};

// The one test behind the count, the id list and the snapshot, so the badge and the panel's marks
// agree for the same `now`. An expired notice stops counting even if it was never read.
bool bell_unread(const Notice& n, const settings::Settings& s, std::int64_t now) {
  return listed(n, now) && !s.read_notices.contains(n.id) && !s.dismissed_notices.contains(n.id);
}

// Takes the Escape presses out of the input, so that code running later in the pass does not act
// on them as well. Several presses in one pass count as one.
bool bell_escape(const gui::Context& ctx) {
  return ctx.write([](gui::ContextState& s) {
    return s.viewport().input.count_and_consume_key(gui::Modifiers{}, gui::Key::Escape);
  }) > 0;
}

// The flag is shared by all the panel's rows: the first control to call this gets the focus and
// later calls do nothing. A caller that passes true from the start asks for no focus at all.
void bell_focus_once(const gui::Response& r, bool& focus_given) {
  if (focus_given) return;
  r.request_focus();
  focus_given = true;
}

}  // namespace

// The expiry instant itself is already too late: a notice that expires at 100 is listed at 99 and
// gone at 100.
bool listed(const Notice& notice, std::int64_t now) { return !notice.expires || now < *notice.expires; }

// Counts entries, not distinct ids: two unread notices with the same id count as two here but give
// one entry in `unread_snapshot`.
std::size_t unread_count(std::span<const Notice> notices, const settings::Settings& settings, std::int64_t now) {
  return static_cast<std::size_t>(
      std::ranges::count_if(notices, [&](const Notice& n) { return bell_unread(n, settings, now); }));
}

std::vector<std::string> unread_ids(std::span<const Notice> notices, const settings::Settings& settings,
                                    std::int64_t now) {
  std::vector<std::string> out;
  for (const Notice& n : notices)
    if (bell_unread(n, settings, now)) out.push_back(n.id);
  return out;
}

// 9 gives "9" and 10 gives "9+". Zero would give "0", but Bell::ui draws no badge for it.
std::string badge_text(std::size_t unread) { return unread < 10 ? std::to_string(unread) : std::string("9+"); }

// A copy of the ids rather than a live test, because opening the panel marks the notices read at
// once and a live test would then find none to mark.
std::set<std::string, std::less<>> unread_snapshot(std::span<const Notice> notices, const settings::Settings& settings,
                                                   std::int64_t now) {
  std::set<std::string, std::less<>> out;
  for (const Notice& n : notices)
    if (bell_unread(n, settings, now)) out.insert(n.id);
  return out;
}

// Returns copies, so the list being drawn does not depend on the caller's records or on later
// changes to the dismissed ids.
std::vector<Notice> shown(std::span<const Notice> notices, const settings::Settings& settings, std::int64_t now) {
  std::vector<Notice> out;
  for (const Notice& n : notices)
    if (listed(n, now) && !settings.dismissed_notices.contains(n.id)) out.push_back(n);
  // With a date missing on either side, only a dated notice goes before an undated one; two
  // undated ones compare as equal, as the sort requires, and the stable sort keeps their order.
  // Dates 5, none, 9 come out as 9, 5, none.
  std::ranges::stable_sort(out, [](const Notice& a, const Notice& b) {
    if (!a.published || !b.published) return a.published.has_value() && !b.published.has_value();
    return *a.published > *b.published;
  });
  return out;
}

// Changes no settings itself: a dismissal is only reported back, and Bell::ui records it once the
// drawing is over.
std::optional<std::string> panel(gui::Ui& ui, std::span<const Notice> list,
                                 const std::set<std::string, std::less<>>& unread, const theme::Palette& p,
                                 bool& focus_given, std::string_view community_link) {
  // 360 less a margin of 14 on both sides leaves 332 points. Minimum and maximum are both set to
  // it, so the panel keeps its width whatever the texts are.
  const float width = PANEL_WIDTH - 2.0F * PANEL_MARGIN;
  ui.set_min_width(width);
  ui.set_max_width(width);
  widgets::hud(ui, tr::t("Announcements"), p.ink_muted);
  ui.add_space(PANEL_GAP);
  // An empty list has no control to focus, so `focus_given` stays as the caller passed it.
  if (list.empty()) {
    widgets::support::heard_label(ui, gui::RichText(std::string(tr::t("No announcements"))).with_color(p.ink_muted));
    return std::nullopt;
  }
  std::optional<std::string> dismissed;
  const float body_size = ui.style().font_of(gui::TextStyle::body()).size;
  gui::ScrollArea::vertical()
      .id_salt("palevo-launcher-bell-list")
      .max_height(PANEL_LIST_HEIGHT)
      .show(ui, [&](gui::Ui& rows) {
        rows.set_min_width(width);
        for (std::size_t i = 0; i < list.size(); ++i) {
          const Notice& n = list[i];
          // The divider belongs to the gap between two notices, so none is drawn above the first.
          if (i > 0) {
            rows.add_space(PANEL_GAP);
            const auto [line, space] = rows.allocate_exact_size({width, 1.0F}, gui::Sense::hover());
            rows.painter().line_segment({line.min.x, line.center().y}, {line.max.x, line.center().y}, {1.0F, p.line});
            rows.add_space(PANEL_GAP);
          }
          gui::UiBuilder keyed;
          // Widget ids follow the notice, not its place in the list: when a row above is
          // dismissed, the rows that move up keep their own focus and interaction state.
          keyed.id_salt = n.id;
          rows.scope_builder(std::move(keyed), [&](gui::Ui& scoped) {
            // Read before the row's first control is made; `stops_left_to_right` gets it below to
            // tell this row's focus stops from those already registered.
            const std::size_t stops = scoped.ctx().focus_interest_count();
            scoped.allocate_ui_with_layout(
                {width, 0.0F}, gui::Layout::right_to_left(gui::Align::Min), [&](gui::Ui& row) {
                  // The Dismiss button is placed first at the right, but the focus order follows reading.
                  const gui::Response close = widgets::glyph_button(row, widgets::Glyph::Close, tr::t("Dismiss"));
                  // Only noted here. The loop goes on, so the dismissed notice is still drawn in
                  // full in this pass.
                  if (close.clicked()) dismissed = n.id;
                  row.with_layout(gui::Layout::top_down(gui::Align::Min), [&](gui::Ui& col) {
                    col.spacing_mut().item_spacing.y = LINE_GAP;
                    col.horizontal([&](gui::Ui& dates) {
                      // Tests the snapshot, not the settings, where these ids already count as
                      // read. A read notice gets no slot, so its date starts at the left edge.
                      if (unread.contains(n.id)) {
                        const auto [slot, mark] =
                            dates.allocate_exact_size({MARK_SLOT, MARK_SLOT}, gui::Sense::hover());
                        dates.painter().rect_filled(
                            gui::Rect::from_min_size(slot.center() - gui::Vec2{MARK_SIDE, MARK_SIDE} * 0.5F,
                                                     {MARK_SIDE, MARK_SIDE}),
                            {}, p.accent);
                      }
                      if (n.published) widgets::hud(dates, views::date_text(*n.published), p.ink_faint);
                    });
                    if (!n.title.empty()) {
                      widgets::support::heard_label(col, gui::RichText(n.title)
                                                             .with_family(theme::family(theme::SEMIBOLD))
                                                             .with_size(body_size)
                                                             .with_color(p.ink_strong));
                    }
                    if (!n.body.empty())
                      widgets::support::heard_label(col, gui::RichText(n.body).with_color(p.ink_muted));
                    if (n.link) {
                      const gui::Response more = widgets::hud_link(col, tr::t("Learn more"), *n.link, community_link);
                      // Asked before the Dismiss button although that was made first, so a row
                      // with a link gives the opening focus to the link.
                      bell_focus_once(more, focus_given);
                    }
                  });
                  // Takes effect only if neither an earlier row nor this row's link has taken the
                  // focus.
                  bell_focus_once(close, focus_given);
                  widgets::stops_left_to_right(row, stops);
                });
          });
        }
      });
  return dismissed;
}

// The order matters: count the unread, draw the bell, handle its click, take the snapshot, mark as
// read, draw the panel, then record a dismissal. Read and dismissed ids go straight into the
// caller's `settings`.
void Bell::ui(gui::Ui& ui, settings::Settings& settings, const app::Reports& reports, const app::Look& look,
              float size) {
  namespace tr = i18n::translate;
  const gui::Context& ctx = ui.ctx();
  const theme::Palette p = theme::palette(ctx);
  const std::int64_t now = reports.backend.now();
  // Counted before the loop below marks anything read, so the pass that opens the panel still
  // shows the old number.
  std::size_t unread = bell::unread_count(reports.notices, settings, now);
  const std::uint64_t frame_nr = ctx.cumulative_frame_nr_for(ctx.viewport_id());
  // A dialog over the window covers the panel, which then closes: opened without a click outside
  // the panel (a screen reader's press, the keyboard), the dialog left it open beneath it, where it
  // took the Escape meant for the dialog.
  if (panel_open && ctx.top_modal_layer()) panel_open = false;
  if (panel_open) {
    const auto opening =
        ctx.data_mut([](gui::IdTypeMap& d) { return d.get_temp<bell::BellOpening>(bell::BELL_OPENING_ID); });
    // If the panel opened with 3 unread, a second pass of that frame counts 0 and shows max(0, 3)
    // = 3. In the next frame the numbers differ and the badge goes.
    if (opening && opening->frame == frame_nr) unread = std::max(unread, opening->unread);
  }
  // One English text serves every plural form.
  const std::string_view label =
      unread > 0 ? tr::trn_frame(tr::current(), unread, "Announcements, {n} unread", "Announcements, {n} unread")
                 : tr::t("Announcements");
  const gui::Response button = widgets::nav_icon(ui, icons::BELL_ICON, label, size);

  if (unread > 0 && ui.is_visible()) {
    const auto text = widgets::caps(ctx, bell::badge_text(unread), theme::MONO_BOLD,
                                    p.dark ? bell::BADGE_INK_DARK : bell::BADGE_INK_LIGHT, bell::BADGE_TEXT, 0.0F);
    const gui::Vec2 text_size = text->rect.size();
    const gui::Pos2 corner = button.rect().center() + bell::BADGE_OFFSET;
    // Text 5 points wide gives max(5 + 6, 14) = 14, a square; text 11 wide gives 17.
    const gui::Rect box =
        gui::Rect::from_min_size(corner, {std::max(text_size.x + bell::BADGE_PAD, bell::BADGE_SIDE), bell::BADGE_SIDE});
    ui.painter().rect_filled(box, {}, p.accent);
    ui.painter().galley(box.center() - text_size * 0.5F, text, p.accent);
  }

  bool opening = false;
  if (button.clicked()) {
    panel_open = !panel_open;
    if (panel_open) {
      // Must come before the loop that fills `read_notices`; after it the snapshot would be empty
      // and no row would carry a mark.
      unread_marks = bell::unread_snapshot(reports.notices, settings, now);
      opening = true;
      auto replaced = ctx.data_mut([&](gui::IdTypeMap& d) {
        return d.insert_temp(bell::BELL_OPENING_ID, bell::BellOpening{frame_nr, unread});
      });
      (void)replaced;
    }
  }
  // Taken after the click is handled, so it is true only if the panel is drawn in this pass.
  const bool was_open = panel_open;
  if (panel_open) {
    // Runs in every pass while the panel is open, so a notice that arrives meanwhile is read at
    // once. It gets no mark, since the snapshot is taken only on opening.
    const std::int64_t again = reports.backend.now();
    for (const Notice& n : reports.notices)
      if (bell::listed(n, again) && !settings.dismissed_notices.contains(n.id)) settings.read_notices.insert(n.id);
  }

  bool open = panel_open;
  bool escaped = false;
  std::optional<std::string> dismissed;
  if (open) {
    const std::vector<Notice> list = bell::shown(reports.notices, settings, now);
    const gui::Rect screen = ctx.input([](const gui::InputState& in) { return in.screen_rect; });
    const gui::Rect at = button.rect();
    // Right edges aligned, else left edges aligned when that leaves the window on the left.
    const float left = at.max.x - bell::PANEL_WIDTH >= screen.min.x ? at.max.x - bell::PANEL_WIDTH : at.min.x;
    gui::Frame frame;
    frame.fill = p.canvas;
    frame.stroke = {1.0F, p.line};
    frame.inner_margin = gui::Margin::same(bell::PANEL_MARGIN);
    const gui::Area area =
        gui::Area(bell::BELL_POPUP_ID).order(gui::Order::Foreground).fixed_pos({left, at.max.y + bell::POPUP_DROP});
    // False only in the pass that opened the panel; otherwise each pass would pull the focus back
    // to the first control.
    bool focus_given = !opening;
    const auto shown = area.show(ctx, [&](gui::Ui& popup) {
      frame.show(popup, [&](gui::Ui& body) {
        dismissed = bell::panel(body, list, unread_marks, p, focus_given, look.community_link);
      });
    });
    ctx.move_to_top(area.layer());
    const auto click = ctx.input([](const gui::InputState& in) -> std::optional<gui::Pos2> {
      if (in.pointer.any_click()) return in.pointer.interact_pos();
      return std::nullopt;
    });
    // The click that opened the panel must not close it again, and a click on the bell is left to
    // the toggle above.
    if (!opening && click && !at.contains(*click) && !shown.response.rect().contains(*click)) open = false;
    // Asked after the contents are drawn, so a control inside can use the key first, and only
    // while the panel is open, so otherwise Escape is left for others.
    if (bell::bell_escape(ctx)) {
      open = false;
      escaped = true;
    }
  }
  panel_open = open;
  if (dismissed) settings.dismissed_notices.insert(std::move(*dismissed));
  // Escape hands the keyboard back to the bell. After a click outside the focus is left alone.
  if (was_open && !panel_open && escaped) button.request_focus();

  // Set last, so that the expanded state already reflects a close made in this pass.
  gui::access::with_node(ctx, button.id(), [&](gui::access::Node& node) {
    node.live = gui::access::Live::Polite;
    node.expanded = panel_open;
  });
}

}  // namespace palevo_launcher_ui::bell
