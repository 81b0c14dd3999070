// The footer along the bottom of the window: when the apps were last checked and by which
// services, when the next check is due, or on the developer-builds page the channel's state with
// its "Check details" button; and the row of community links at the right.

#include <algorithm>
#include <cstdio>
#include <limits>
#include <string>
#include <utility>
#include <variant>

#include <gui/access.hpp>
#include <gui/context.hpp>
#include <gui/style.hpp>
#include <gui/text.hpp>
#include <gui/ui.hpp>
#include <gui/widgets.hpp>

#include "chrome/footer.hpp"
#include "models/local_time.hpp"
#include "nightly/overlays.hpp"
#include "nightly/texts.hpp"
#include "palevo_launcher_ui/i18n/translate.hpp"
#include "palevo_launcher_ui/nightly.hpp"
#include "palevo_launcher_ui/theme.hpp"
#include "models/views.hpp"
#include "widgets/caps.hpp"
#include "widgets/focus.hpp"
#include "widgets/links.hpp"

namespace palevo_launcher_ui::footer {

namespace {

namespace tr = i18n::translate;
using palevo_launcher_core::protocol::LatestRelease;
using palevo_launcher_core::protocol::Source;

// Used both to measure the note and to draw it; if the two differed, the fit would be worked out
// for the wrong width.
constexpr float NOTE_SIZE = 12.0F;
constexpr float LINKS_GAP = 8.0F;
constexpr float LINK_PADDING = 12.0F;
constexpr float LINK_GAP = 2.0F;
constexpr std::string_view MAKER_API = "Palevo API";
constexpr std::string_view CODE_HOST = "GitHub";

// A check that ended in failure does not count as an answer, while any other result does.
bool footer_answered(const model::AppEntry& e) {
  return e.latest && !std::holds_alternative<LatestRelease::Failed>(e.latest->value);
}

// Adds without wrapping round. Overflow needs both numbers to have the same sign, so the sign of
// `b` alone tells which limit to return.
std::int64_t footer_add(std::int64_t a, std::int64_t b) {
  std::int64_t out = 0;
  if (__builtin_add_overflow(a, b, &out))
    return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
  return out;
}

// The width on one unwrapped line plus the gap to the status text beside it. The colour is a
// filler, as it does not affect the width.
float footer_note_width(const gui::Context& ctx, const std::string& text, float spacing) {
  return gui::layout(ctx, gui::LayoutJob::single_line(text, gui::FontId::proportional(NOTE_SIZE), gui::Color32{}))
             ->rect.width() +
         spacing;
}

}  // namespace

// The offset is in seconds, and the result is the time of day on a 24-hour clock, without the
// date.
std::string clock_text(std::int64_t instant, std::int32_t utc_offset) {
  constexpr std::int64_t DAY = 86'400;
  const std::int64_t local = footer_add(instant, utc_offset);
  // The remainder of a negative number is negative, so a day is added and the remainder taken
  // again. Instant 3600 with offset -7200 gives -3600, then 82800, shown as "23:00".
  const std::int64_t of_day = ((local % DAY) + DAY) % DAY;
  char out[8];
  std::snprintf(out, sizeof out, "%02d:%02d", static_cast<int>(of_day / 3600), static_cast<int>(of_day % 3600 / 60));
  return out;
}

// Uses the offset for the instant shown, not for the present moment, as the two can differ across
// a clock change.
std::string clock_text(std::int64_t instant) { return clock_text(instant, local_time::offset(instant)); }

std::optional<std::string_view> sources_text(std::span<const model::AppEntry> entries) {
  bool api = false;
  bool host = false;
  for (const model::AppEntry& e : entries) {
    // A service is named only if it answered for at least one app; a failed check earns its source
    // no mention.
    if (!footer_answered(e)) continue;
    api = api || e.source == Source::MakerApi;
    host = host || e.source == Source::CodeHost;
  }
  if (api && host) return tr::fmt_frame(tr::t("{a} and {b}"), {{"a", MAKER_API}, {"b", CODE_HOST}});
  if (api) return MAKER_API;
  if (host) return CODE_HOST;
  return std::nullopt;
}

// A running check wins over everything else, then the lack of any check. The services are left out
// when no app has an answer.
std::string_view update_status(bool checking, std::optional<std::int64_t> last_check,
                               std::span<const model::AppEntry> entries, std::int64_t now) {
  if (checking) return tr::t("Checking for updates\u2026");
  if (!last_check) return tr::t("Not checked yet");
  const std::string_view ago = views::ago_frame(*last_check, now);
  if (const auto sources = sources_text(entries)) {
    return tr::fmt_frame(tr::t("Checked {ago} \u00b7 using {sources}"), {{"ago", ago}, {"sources", *sources}});
  }
  return tr::fmt_frame(tr::t("Checked {ago}"), {{"ago", ago}});
}

std::optional<NextCheckNote> next_check_note(std::optional<std::int64_t> next_check, std::int64_t now) {
  // A time that has come or gone is no longer "next": with now at 100, a check due at 100 gives no
  // note and one due at 101 does.
  if (!next_check || *next_check <= now) return std::nullopt;
  const std::string time = clock_text(*next_check);
  return NextCheckNote{"\u00b7 " + tr::fmt(tr::t("Next GitHub check at {time}"), {{"time", time}}),
                       "\u00b7 " + tr::fmt(tr::t("Next check at {time}"), {{"time", time}})};
}

// Without a note the status gets the whole row. Otherwise the short form replaces a long one that
// exceeds its share, and the status gets what is left, but at least its own share. Where that
// minimum applies, the note no longer fits in full and its label is cut.
NoteFit fit_note(float row, std::optional<float> long_width, float short_width) {
  if (!long_width) return {true, row};
  const bool long_form = *long_width <= LONG_NOTE_SHARE * row;
  const float note = long_form ? *long_width : short_width;
  return {long_form, std::max(row - note, STATUS_SHARE * row)};
}

// The text is chosen in a fixed order: a running check, reported trouble, a wait for the next try,
// the age of the last check, nothing checked yet. If none applies it stays empty, and so does the
// whole line when the builds are switched off or unavailable.
NightlyStatusLine nightly_status_line(const nightly::NightlyState& state, bool enabled, const theme::Palette& palette) {
  NightlyStatusLine out;
  if (!enabled || !state.available) return out;
  const std::int64_t now = state.now();
  // Only these reports change the wording. A problem found for a single app in the loop below
  // raises `attention` but leaves the text to the other cases.
  const bool reported = !state.notices.empty() || state.last_failure.has_value();
  out.attention = reported;
  std::size_t visible = 0;
  std::size_t qualifying = 0;
  bool found = false;
  std::optional<std::int64_t> earliest;
  for (const model::AppEntry& e : state.entries) {
    // Hidden entries are left out of both counts, so they cannot hold back the "Checked" text.
    if (state.is_hidden_uncatalogued(e, now)) continue;
    ++visible;
    const auto it = state.statuses.find(std::string(e.app->id));
    // The entry is already counted as visible, so one without a status keeps the two counts apart
    // and rules out "Checked".
    if (it == state.statuses.end()) continue;
    const auto& s = it->second;
    if (nightly::check_problem(e, s, now, palette)) out.attention = true;
    if (!nightly::is_fresh(s, now) || s.problem || !footer_answered(e)) continue;
    ++qualifying;
    found = found || std::holds_alternative<LatestRelease::Found>(e.latest->value);
    // Read without a test of its own, so `is_fresh` has to turn down a status that has no verified
    // time.
    const std::int64_t looked = *s.last_verified;
    // A later attempt moves the time forward, unless the clock puts it in the future. Verified at
    // 100 and attempted at 160 with now at 200 shows 160; an attempt at 250 is ignored and 100 is
    // shown.
    const bool confirmed = s.last_attempt && looked <= *s.last_attempt && *s.last_attempt <= now;
    const std::int64_t shown = confirmed ? *s.last_attempt : looked;
    // The oldest time is kept, so the age holds for every app counted: 100 and 160 give 100.
    earliest = earliest ? std::min(*earliest, shown) : shown;
  }

  // Comes after the loop so that `attention` is already worked out and the details button can stay
  // during a check.
  if (state.checking) {
    out.text = tr::t("Checking for updates\u2026");
    return out;
  }
  std::optional<std::int64_t> retry;
  for (const auto& [app, s] : state.statuses)
    if (s.retry_at) retry = retry ? std::max(*retry, *s.retry_at) : *s.retry_at;
  // The zero only fills the place when there is no retry, which the flag tells. The automatic
  // check's time is used only if this gives no line.
  std::optional<std::string> wait = nightly::retry_line(retry.has_value(), retry.value_or(0), now);
  if (!wait && state.next_auto_check_at && *state.next_auto_check_at > now) {
    wait = tr::fmt(tr::t("Next check at {time}"), {{"time", clock_text(*state.next_auto_check_at)}});
  }
  if (reported) {
    out.text = tr::t("Developer builds need attention.");
    if (wait) out.text.append(" ").append(*wait);
  } else if (wait) {
    out.text = std::move(*wait);
  } else if (visible > 0 && qualifying == visible) {
    // `earliest` has a value here, because at least one entry is visible and all visible ones
    // qualified.
    const std::string ago = views::ago_text(*earliest, now);
    // `found` is true as soon as one app has a build; the other text is for when every check
    // succeeded and none turned one up.
    out.text = tr::fmt(found ? tr::t("Checked {ago}") : tr::t("No developer builds available \u00b7 checked {ago}"),
                       {{"ago", ago}});
  } else if (qualifying == 0 && !state.latest_attempt_at && !state.latest_verified_at) {
    out.text = tr::t("Not checked yet");
  }
  return out;
}

namespace {

// The footer's links change only with the community address and the language: made once for
// them, not every frame.
const std::vector<widgets::IconLink>& footer_links_for(std::string_view community_link) {
  // Holds one result per thread. The returned reference stays in place, but its contents are
  // replaced by the next call with another address or language.
  struct Kept {
    // Makes the first call build the links whatever the strings start out as.
    bool filled = false;
    std::string link;
    std::string lang;
    std::vector<widgets::IconLink> links;
  };
  thread_local Kept kept;
  const std::string_view lang = i18n::translate::current()->code;
  if (!kept.filled || kept.link != community_link || kept.lang != lang) {
    kept.links = widgets::community_links(widgets::CommunityRow::Footer, community_link);
    // Copied, because the view belongs to the caller and may not last until the next comparison.
    kept.link.assign(community_link);
    kept.lang.assign(lang);
    kept.filled = true;
  }
  return kept.links;
}

}  // namespace

// Returns the response of the "Check details" button, and only on the developer-builds page when
// something needs attention; otherwise nothing.
std::optional<gui::Response> Footer::ui(gui::Ui& ui, const app::Apps& apps, const settings::Settings& settings,
                                        const app::Reports& reports, const app::Look& look,
                                        const nightly::NightlyState& channel) {
  namespace ft = palevo_launcher_ui::footer;
  const gui::Context& ctx = ui.ctx();
  const theme::Palette p = theme::palette(ctx);
  const std::vector<widgets::IconLink>& links = footer_links_for(look.community_link);
  std::optional<gui::Response> trigger;

  if (channel.channel) {
    const float n = static_cast<float>(links.size());
    // Worked out before the links are drawn, as the status is placed first. Three links take three
    // icons, 36 points of padding and two gaps of 2; the maximum keeps an empty row from getting a
    // negative gap.
    const float links_width = n * (ft::LINK_ICON + ft::LINK_PADDING) + std::max(n - 1.0F, 0.0F) * ft::LINK_GAP;
    const float status_width = std::max(ui.available_width() - links_width - ui.spacing().item_spacing.x, 0.0F);
    ui.with_layout(gui::Layout::left_to_right(gui::Align::Center), [&](gui::Ui& row) {
      row.allocate_ui_with_layout(
          {status_width, row.available_height()}, gui::Layout::left_to_right(gui::Align::Center), [&](gui::Ui& status) {
            // Holds the full width even for a short or empty text, so the links stay at the right.
            status.set_min_width(status_width);
            const ft::NightlyStatusLine line = ft::nightly_status_line(channel, settings.nightly_enabled, p);
            // Comes before the return on empty text, so the button appears even when there is
            // nothing to say beside it.
            if (line.attention) trigger = nightly::check_details_trigger(status);
            if (line.text.empty()) return;
            const gui::Response text =
                widgets::hud_elided_spans(status, {{line.text, p.ink_muted}}, status.available_width());
            gui::access::with_node(ctx, text.id(),
                                   [](gui::access::Node& node) { node.live = gui::access::Live::Polite; });
          });
      widgets::icon_links(row, links, ft::LINK_ICON, look.community_link);
    });
    return trigger;
  }

  const std::int64_t now = reports.backend.now();
  const std::string_view status = ft::update_status(reports.check_running, settings.last_check, apps.entries, now);
  const auto note = ft::next_check_note(reports.next_check, now);
  // Read before any control is made: the links are laid out from the right, and
  // `stops_left_to_right` needs to know where this row's focus stops begin.
  const std::size_t stops = ctx.focus_interest_count();
  ui.with_layout(gui::Layout::right_to_left(gui::Align::Center), [&](gui::Ui& row) {
    widgets::icon_links(row, links, ft::LINK_ICON, look.community_link);
    row.add_space(ft::LINKS_GAP);
    row.with_layout(gui::Layout::left_to_right(gui::Align::Center), [&](gui::Ui& rest) {
      const float width = rest.available_width();
      const float spacing = rest.spacing().item_spacing.x;
      std::optional<float> long_width;
      float short_width = 0.0F;
      if (note) {
        long_width = ft::footer_note_width(ctx, note->long_text, spacing);
        // The same test as in `fit_note`, so the short form is measured only when it will be used.
        // If the two tests differed, `fit_note` could work with a short width of zero.
        if (*long_width > ft::LONG_NOTE_SHARE * width)
          short_width = ft::footer_note_width(ctx, note->short_text, spacing);
      }
      const ft::NoteFit fit = ft::fit_note(width, long_width, short_width);
      widgets::hud_elided_spans(rest, {{status, p.ink_faint}}, fit.status_width);
      if (!note) return;
      const std::string& shown = fit.long_form ? note->long_text : note->short_text;
      const gui::Response r =
          rest.add(gui::Label(gui::RichText(shown).with_size(ft::NOTE_SIZE).with_color(p.warn)).truncate());
      // The full wording is offered on hover only when the short form stands in for it.
      if (!fit.long_form && r.contains_pointer()) gui::on_hover_text(r, note->long_text);
    });
    widgets::stops_left_to_right(row, stops);
  });
  return trigger;
}

}  // namespace palevo_launcher_ui::footer
