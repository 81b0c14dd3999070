// The nightly channel's sentences: build dates on cards, problem and retry lines, check times
// and failure messages, each translated when it is made.

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <variant>

#include <gui/style.hpp>
#include <gui/text.hpp>
#include <gui/ui.hpp>
#include <gui/widgets.hpp>
#include <palevo_launcher_core/catalog.hpp>

#include "nightly/texts.hpp"
#include "palevo_launcher_ui/i18n/translate.hpp"
#include "palevo_launcher_ui/nightly.hpp"
#include "models/views.hpp"
#include "widgets/support.hpp"

namespace palevo_launcher_ui::nightly {

namespace {

namespace tr = i18n::translate;
using palevo_launcher_core::protocol::LatestRelease;

// Stops at the end of the range, so a huge wait keeps its sign.
std::int64_t texts_saturating_sub(std::int64_t a, std::int64_t b) {
  std::int64_t out = 0;
  if (__builtin_sub_overflow(a, b, &out))
    return b < 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
  return out;
}

// A line a screen reader reads as it is shown; without a colour, in the default text colour.
void texts_label(gui::Ui& ui, std::string_view text, std::optional<gui::Color32> color) {
  gui::RichText rich{std::string(text)};
  rich.color = color;
  widgets::support::report_label(gui::Label(std::move(rich)).ui(ui), text);
}

}  // namespace

// A version that isn't in the developer-build form gets the fallback line, yet is still shown in
// full underneath.
void build_identity(gui::Ui& ui, std::optional<std::string_view> version, std::string_view line_template,
                    std::string_view fallback, gui::Color32 line_color, gui::Color32 version_color) {
  const auto date = version ? nightly_build_date(*version) : std::nullopt;
  std::string line;
  if (date) {
    const std::string month = std::to_string(date->month);
    const std::string day = std::to_string(date->day);
    const std::string year = std::to_string(date->year);
    // The pattern itself is translated, so a language can put the day first. Numbers carry no
    // leading zeros: 20250105 reads 1/5/2025 in the untranslated order.
    const std::string date_text = tr::fmt(tr::t("{month}/{day}/{year}"), {{"month", month}, {"day", day}, {"year", year}});
    line = tr::fmt(line_template, {{"date", date_text}});
  } else {
    line = std::string(fallback);
  }
  texts_label(ui, line, line_color);
  if (!version) return;
  gui::Label version_label(gui::RichText(std::string(*version)).small().with_color(version_color));
  version_label.truncate();
  // The whole version, also when the row cuts it.
  widgets::support::report_label(std::move(version_label).ui(ui), *version);
}

// The first matching case wins, so the order of the tests decides which line a card shows when
// several apply.
std::optional<ProblemLine> check_problem(const model::AppEntry& entry, const NightlyStatus& status, std::int64_t now,
                                         const theme::Palette& palette) {
  const bool lookup_failed = entry.latest && std::holds_alternative<LatestRelease::Failed>(entry.latest->value);
  // Comes before the age tests because a failed check can leave an earlier found build in the
  // entry; status.problem still reveals the failure.
  if (status.problem || lookup_failed || (status.failed_until && now < *status.failed_until))
    return ProblemLine{tr::t("Couldn\u2019t verify the latest build."), palette.bad};
  // Has to precede the freshness test: is_fresh is also false without a verification, and the line
  // would then call information outdated that never existed. Before the first attempt there is
  // nothing to report.
  if (!status.last_verified) {
    if (status.last_attempt) return ProblemLine{tr::t("No verified build information."), palette.ink_muted};
    return std::nullopt;
  }
  if (status.outdated || !is_fresh(status, now)) return ProblemLine{tr::t("Build info is outdated."), palette.warn};
  if (!entry.latest) return ProblemLine{tr::t("No verified build information."), palette.ink_muted};
  if (!std::holds_alternative<LatestRelease::Found>(entry.latest->value)) return std::nullopt;
  // downloadable has three states; unset goes on to the tests below just as false does.
  if (entry.downloadable == true) return std::nullopt;
  // The found build is known not to be newer than the installed one, so being unable to install it
  // is no problem to report.
  if (nightly_update_available(entry) == false) return std::nullopt;
  return ProblemLine{tr::t("This build can\u2019t be installed."), palette.warn};
}

// Adding 59 before dividing rounds up: 61 seconds become 120 / 60 = 2 minutes, and 1 second
// becomes 1. A retry time equal to `now` has already come and gives no line.
std::optional<std::string> retry_line(bool has_retry, std::int64_t retry_at, std::int64_t now) {
  if (!has_retry || retry_at <= now) return std::nullopt;
  std::int64_t wait = texts_saturating_sub(retry_at, now);
  if (__builtin_add_overflow(wait, 59, &wait)) wait = std::numeric_limits<std::int64_t>::max();
  const std::string minutes = std::to_string(wait / 60);
  return tr::fmt(tr::t("Retry available in {minutes} min"), {{"minutes", minutes}});
}

void nightly_status_times(gui::Ui& ui, const NightlyStatus& status, std::int64_t now) {
  const theme::Palette palette = theme::palette(ui.ctx());
  if (status.last_verified) {
    const std::string ago = views::ago_text(*status.last_verified, now);
    texts_label(ui, tr::fmt(tr::t("Last verified: {ago}"), {{"ago", ago}}), palette.ink_muted);
  }
  // When both times are equal, the last attempt is the one that verified the status, and a second
  // line would only repeat the first.
  if (status.last_attempt && (!status.last_verified || *status.last_attempt != *status.last_verified)) {
    const std::string ago = views::ago_text(*status.last_attempt, now);
    texts_label(ui, tr::fmt(tr::t("Last attempt: {ago}"), {{"ago", ago}}), palette.ink_muted);
  }
  // The later of the two times counts, since both have to pass. With retry_at 100, failed_until
  // 160 and now 90, the wait is 70 seconds and the line says 2 min.
  std::optional<std::int64_t> retry;
  for (const auto& t : {status.retry_at, status.failed_until})
    if (t && (!retry || *t > *retry)) retry = t;
  // The 0 is only a filler: retry_line returns before reading it when there is no retry time.
  if (auto line = retry_line(retry.has_value(), retry.value_or(0), now)) texts_label(ui, *line, std::nullopt);
}

// The reason is translated here, but the template must arrive translated.
std::string nightly_failure(std::string_view app, std::string_view reason, std::string_view translated_template) {
  const auto* record = palevo_launcher_core::catalog::TovrinApp::by_id(app);
  const std::string_view name = record != nullptr ? record->name : app;
  const std::string translated_reason = tr::msg(reason);
  return tr::fmt(translated_template, {{"app", name}, {"reason", translated_reason}});
}

std::string nightly_job_failure(std::string_view app, NightlyJob kind, std::string_view reason) {
  // The uninstall text is the default, so a job kind added later would get it too unless it has a
  // line of its own below.
  std::string_view text = TR("Couldn\u2019t finish uninstalling the {app} developer build: {reason}");
  if (kind == NightlyJob::Launch) text = TR("Couldn\u2019t open the {app} developer build: {reason}");
  if (kind == NightlyJob::Install) text = TR("Couldn\u2019t finish installing the {app} developer build: {reason}");
  return nightly_failure(app, reason, tr::t(text));
}

}  // namespace palevo_launcher_ui::nightly
