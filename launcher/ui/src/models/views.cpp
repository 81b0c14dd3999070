/*
 * Builds the translated texts and button layouts that app cards, table rows and the details view
 * share. Functions whose names end in `_into` write over a string they are given; the `_text`
 * versions hand them a fresh string and the `_frame` versions the window's frame text, so both
 * give the same words. Dates go through `local_time::offset` unless the caller passes an offset.
 * Labels for the update and open buttons are mostly views, so the primary action and the frame's
 * texts must outlive their use.
 */
#include "models/views.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <span>
#include <vector>

#include <fmt/format.h>
#include <gui/text.hpp>
#include <palevo_launcher_core/time.hpp>

#include "models/local_time.hpp"
#include "palevo_launcher_ui/i18n/translate.hpp"
#include "widgets/buttons.hpp"

namespace palevo_launcher_ui::views {

namespace {

namespace translate = i18n::translate;

// Points a button needs beyond its text; `fitted` adds them to each measured label, so a text 100
// wide needs a width of 132.
constexpr float VIEWS_LABEL_ROOM = 32.0F;
constexpr float VIEWS_LINE_GAP = 4.0F;

// Overflow needs both operands on the same side of zero, so the sign of `b` alone tells which end
// to stop at.
std::int64_t views_saturating_add(std::int64_t a, std::int64_t b) {
  std::int64_t sum = 0;
  if (!__builtin_add_overflow(a, b, &sum)) return sum;
  return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}

// Taking away a negative `b` can only overflow upwards, a positive one only downwards. With a = 0
// and b = the smallest 64-bit value the result stops at the largest.
std::int64_t views_saturating_sub(std::int64_t a, std::int64_t b) {
  std::int64_t difference = 0;
  if (!__builtin_sub_overflow(a, b, &difference)) return difference;
  return b < 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}

// Lays out an empty string, so the height is that of the font's line and doesn't depend on any
// text.
float views_empty_line(const gui::Context& ctx, const gui::FontId& font) {
  return gui::layout(ctx, gui::LayoutJob::single_line("", font, {}))->rect.height();
}

// "Mar 7, 2025" at the offset, written over `out`.
std::string& date_into(std::string& out, std::int64_t instant, std::int32_t utc_offset) {
  // The "month" context lets a translation treat "May" or "Mar" as a month's short name, apart
  // from the same letters used elsewhere. The entries stay English here and are looked up on each
  // call, so a change of language takes effect.
  static constexpr std::array<std::string_view, 12> MONTHS = {
      TR_CTX("month", "Jan"), TR_CTX("month", "Feb"), TR_CTX("month", "Mar"), TR_CTX("month", "Apr"),
      TR_CTX("month", "May"), TR_CTX("month", "Jun"), TR_CTX("month", "Jul"), TR_CTX("month", "Aug"),
      TR_CTX("month", "Sep"), TR_CTX("month", "Oct"), TR_CTX("month", "Nov"), TR_CTX("month", "Dec")};
  // Shifting the instant first makes the UTC calendar give the local date: 23:30 on Mar 7 with an
  // offset of 3600 becomes 00:30 on Mar 8. The sum saturates, since extreme instants would
  // otherwise overflow.
  const auto date = palevo_launcher_core::time::civil_from_unix(views_saturating_add(instant, utc_offset));
  // The range check guards the array index; a month outside 1 to 12 shows as "?".
  const std::string_view month = date.month >= 1 && date.month <= 12
                                     ? translate::tr_ctx(translate::current(), "month", MONTHS[date.month - 1])
                                     : std::string_view("?");
  const std::string day = std::to_string(date.day);
  const std::string year = std::to_string(date.year);
  const translate::Value values[] = {{"month", month}, {"day", day}, {"year", year}};
  translate::fmt_into(out, translate::t("{month} {day}, {year}"), values);
  return out;
}

}  // namespace

std::optional<UpdateLabels> UpdateLabels::of(const Primary& primary) {
  if (const auto* update = std::get_if<Primary::Update>(&primary.value)) {
    // The returned span points at this array, which therefore has to outlast the call. There is
    // one per thread, and the next call on the thread rewrites it with the current translation.
    thread_local std::array<std::string_view, 1> update_shorter{};
    update_shorter[0] = translate::t("Update");
    return UpdateLabels{translate::fmt_frame(translate::t("Update to {v}"), {{"v", update->version}}), update_shorter,
                        std::nullopt};
  }
  if (const auto* retry = std::get_if<Primary::Retry>(&primary.value)) {
    return UpdateLabels{retry->label, retry->shorter,
                        translate::t("The download is still here. It's checked again, then installed.")};
  }
  return std::nullopt;
}

std::optional<OpenLabels> open_labels(const model::AppEntry& entry, model::AppStatus status) {
  // Any other status needs no version on the open button, as there is no second version to tell it
  // from.
  if (status != model::AppStatus::UpdateAvailable) return std::nullopt;
  auto installed = entry.installed_label();
  const auto* latest = entry.latest_release();
  if (!installed || latest == nullptr) return std::nullopt;
  const std::string latest_label = latest->version_label();
  return OpenLabels{
      translate::fmt_frame(translate::t("Open {version}"), {{"version", *installed}}),
      translate::fmt_frame(translate::t("Open {installed} without updating. {latest} stays available."),
                           {{"installed", *installed}, {"latest", latest_label}}),
  };
}

widgets::SplitLayout update_split(const gui::Context& ctx, ActionsPlace place, std::string_view open_label,
                                  const UpdateLabels& labels, float width) {
  const std::array<std::string_view, 2> open{open_label, translate::t("Open")};
  // The label and its shorter forms; a handful, so they stay off the heap.
  constexpr std::size_t KEPT = 8;
  // The label goes first and the shorter forms follow in their order. One shorter form gives a
  // count of 2 and uses two of the eight slots; from nine texts on, the vector takes over and
  // `update` is pointed at it.
  std::array<std::string_view, KEPT> room{};
  std::vector<std::string_view> more;
  const std::size_t count = labels.shorter.size() + 1;
  std::span<std::string_view> update(room.data(), std::min(count, KEPT));
  if (count > KEPT) {
    more.resize(count);
    update = more;
  }
  update[0] = labels.label;
  std::ranges::copy(labels.shorter, update.begin() + 1);
  return widgets::split_layout(ctx, open, update, place == ActionsPlace::TableRow, width);
}

std::string_view fitted(const gui::Context& ctx, std::string_view label, std::span<const std::string_view> shorter,
                        float width) {
  const auto fits = [&](std::string_view text) {
    return widgets::button_label(ctx, text)->rect.width() + VIEWS_LABEL_ROOM <= width;
  };
  // Without shorter forms there is no choice to make, so nothing is measured. This also guarantees
  // that `back()` below has an element.
  if (shorter.empty() || fits(label)) return label;
  for (const std::string_view candidate : shorter) {
    if (fits(candidate)) return candidate;
  }
  return shorter.back();
}

float lines_height(const gui::Context& ctx, const gui::FontId& title, const gui::FontId& subtitle) {
  const float title_line = views_empty_line(ctx, title);
  return std::max(title_line + views_empty_line(ctx, subtitle) + VIEWS_LINE_GAP, title_line + VIEWS_LINE_GAP);
}

std::string version_line(const model::AppEntry& entry, model::AppStatus status) {
  using model::AppStatus;
  // Set only when the installed version is known, unlike `installed_label`, which falls back to a
  // word. A copy of unknown version is handled further down, after `inst` has been ruled out.
  std::optional<std::string> inst;
  if (entry.installed && entry.installed->version) inst = entry.installed->version->to_string();
  const auto* release = entry.latest_release();
  std::optional<std::string> latest;
  if (release != nullptr) latest = release->version_label();
  std::string when;
  // Carries its own separator, so that it can be appended as it is and adds nothing when the
  // release has no date.
  if (release != nullptr && release->published_at) when = " · " + date_text(*release->published_at);
  const auto fill = [](std::string_view text, std::initializer_list<translate::Value> values) {
    return translate::fmt(translate::t(text), values);
  };

  if (inst) {
    if (status == AppStatus::UpToDate) return fill(TR("Version {version}"), {{"version", *inst}}) + when;
    if (status == AppStatus::UpdateAvailable && latest) {
      return fill(TR("{version} installed → {latest} released"), {{"version", *inst}, {"latest", *latest}}) + when;
    }
    // Covers installed copies that are neither up to date nor updatable. The date is left out here
    // because it would belong to the latest release, not to the installed version the line starts
    // with.
    if (status != AppStatus::UpdateAvailable && latest) {
      return fill(TR("{installed} installed · latest {latest}"), {{"installed", *inst}, {"latest", *latest}});
    }
    return fill(TR("Version {version} installed"), {{"version", *inst}});
  }
  if (latest) {
    if (entry.installed) return fill(TR("Installed · latest {latest}"), {{"latest", *latest}});
    return fill(TR("Version {latest}"), {{"latest", *latest}}) + when;
  }
  if (entry.installed) return std::string(translate::t("Installed"));
  if (status == AppStatus::ComingSoon) {
    const bool own = !entry.app->community && entry.app->id != palevo_launcher_core::catalog::LAUNCHER_APP_ID;
    return std::string(translate::t(own ? "Available in Developer Builds" : "No release published yet"));
  }
  return " ";
}

std::optional<std::string> out_of_reach_tip(std::optional<std::string_view> version) {
  if (!version) return std::nullopt;
  return translate::fmt(translate::t("{latest} is out, but Palevo Launcher can't install it over this copy."),
                        {{"latest", *version}});
}

namespace {

std::string& ago_into(std::string& out, std::int64_t then, std::int64_t now) {
  constexpr std::int64_t MINUTE = 60;
  constexpr std::int64_t HOUR = 3'600;
  constexpr std::int64_t DAY = 86'400;
  // An instant after `now` gives a negative difference and so ends in "just now". Saturating keeps
  // that order for extreme inputs.
  const std::int64_t d = views_saturating_sub(now, then);
  const auto lang = translate::current();
  if (d < MINUTE) return out.assign(translate::t("just now"));
  // `d` is at least 60 from here on, so the casts to unsigned can't wrap and the count starts at
  // 1. Division drops the remainder: 5,400 seconds read as 1 hour.
  if (d < HOUR) return translate::trn_into(out, lang, static_cast<std::uint64_t>(d / MINUTE), "{n} min ago", "{n} min ago");
  if (d < DAY) return translate::trn_into(out, lang, static_cast<std::uint64_t>(d / HOUR), "{n} h ago", "{n} h ago");
  // Goes by elapsed time, not by the calendar: 24 hours up to just under 48. The day count below
  // therefore runs from 2 to 29.
  if (d < 2 * DAY) return out.assign(translate::t("yesterday"));
  if (d < 30 * DAY) return translate::trn_into(out, lang, static_cast<std::uint64_t>(d / DAY), "{n} day ago", "{n} days ago");
  // The offset is the one in force at `then`, so a date from the other side of a clock change
  // still comes out right.
  return date_into(out, then, local_time::offset(then));
}

}  // namespace

std::string ago_text(std::int64_t then, std::int64_t now) {
  std::string out;
  // `ago_into` returns a reference to `out`; without the move the return would copy the string.
  return std::move(ago_into(out, then, now));
}

std::string_view ago_frame(std::int64_t then, std::int64_t now) { return ago_into(translate::frame_text(), then, now); }

std::string date_text(std::int64_t instant) { return date_text(instant, local_time::offset(instant)); }

std::string date_text(std::int64_t instant, std::int32_t utc_offset) {
  std::string out;
  return std::move(date_into(out, instant, utc_offset));
}

std::string_view date_frame(std::int64_t instant) {
  return date_into(translate::frame_text(), instant, local_time::offset(instant));
}

std::string size_text(std::uint64_t bytes) {
  constexpr std::uint64_t MIB = 1ULL << 20;
  constexpr std::uint64_t GIB = 1ULL << 30;
  const auto u = static_cast<double>(bytes);
  // Fixed precision of the exact double: a tie goes to the even digit.
  if (bytes < MIB) return fmt::format("{:.0f} KB", std::max(u / 1024.0, 1.0));
  // The unit is chosen from the raw byte count before rounding, so one byte under a MiB reads
  // "1024 KB", not "1 MB". Ties show in 2,560 bytes, which are 2.5 and read "2 KB".
  if (bytes < GIB) return fmt::format("{:.0f} MB", u / static_cast<double>(MIB));
  return fmt::format("{:.1f} GB", u / static_cast<double>(GIB));
}

std::string_view kind_label(palevo_launcher_core::platform::PackageKind kind) {
  return i18n::translate::t(palevo_launcher_core::platform::label(kind));
}

// Rests on the order in which SortKey declares its values: moving a key across `Status` flips its
// natural direction.
bool sorts_descending_by_nature(settings::SortKey key) { return key > settings::SortKey::Status; }

}  // namespace palevo_launcher_ui::views
