// The developer back end's events folded into the developer-builds state, and the schedule of its
// automatic checks.

#include <algorithm>
#include <limits>
#include <string>
#include <utility>
#include <variant>

#include "palevo_launcher_ui/app.hpp"
#include "palevo_launcher_ui/i18n/translate.hpp"

namespace palevo_launcher_ui::app {

namespace {

namespace proto = palevo_launcher_core::protocol;
namespace ev = proto::events;
namespace cmd = proto::commands;

// Seconds of the developer back end's clock.
constexpr std::int64_t NIGHTLY_CHECK_EVERY = 3'600;
constexpr std::int64_t NIGHTLY_RETRY_MARGIN = 59;  // more than this since the app's last confirmation
constexpr std::int64_t NIGHTLY_REQUEST_SPACING = 60;
constexpr std::size_t MAX_NIGHTLY_NOTICES = 4;

// Clamped, so a time far from the clock's reading can't wrap round and flip the comparisons in
// check_nightly_when_due.
std::int64_t nightly_events_sub(std::int64_t a, std::int64_t b) {
  std::int64_t out = 0;
  if (__builtin_sub_overflow(a, b, &out))
    return b < 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
  return out;
}

// The first `limit` characters of a UTF-8 text; a sequence is never split.
void cut_to_characters(std::string& text, std::size_t limit) {
  std::size_t characters = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    // Continuation bytes aren't counted, so the cut falls where a character starts. With a limit
    // of 2, "aéb" is cut at byte 3 and leaves "aé"; a text of exactly `limit` characters is
    // untouched.
    if ((byte & 0xC0U) == 0x80U) continue;
    if (characters == limit) {
      text.resize(i);
      return;
    }
    ++characters;
  }
}

// Null when the app has no entry. The pointer leads into state.entries and lasts only until that
// vector changes.
model::AppEntry* nightly_entry(nightly::NightlyState& state, std::string_view app) {
  const auto it = std::ranges::find_if(state.entries, [&](const model::AppEntry& e) { return e.app->id == app; });
  return it == state.entries.end() ? nullptr : &*it;
}

// The latest of one time over every status.
std::optional<std::int64_t> latest_of(const std::map<std::string, proto::NightlyStatus>& statuses,
                                      std::optional<std::int64_t> proto::NightlyStatus::*field) {
  std::optional<std::int64_t> out;
  for (const auto& [app, status] : statuses)
    if (const auto& t = status.*field; t && (!out || *t > *out)) out = t;
  return out;
}

}  // namespace

// Branches move strings and results out of the event, so its contents must not be relied on after
// the call.
void LauncherUi::handle_nightly_event(Event& event) {
  namespace tr = i18n::translate;
  // Only new build information depends on this. Detections and job progress are recorded with the
  // channel off too, since an installed build can outlive the setting.
  const bool active = settings.nightly_enabled && nightly.available;
  std::visit(
      [&](auto& e) {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, ev::Latest>) {
          model::AppEntry* a = nightly_entry(nightly, e.app);
          if (!active || a == nullptr) return;
          auto* failed = std::get_if<proto::LatestRelease::Failed>(&e.latest.value);
          if (failed == nullptr) {
            a->latest = std::move(e.latest);
            a->source = e.source;
            return;
          }
          // Cut before the reason is copied, so the failure list, the status and the entry hold
          // the same text.
          cut_to_characters(failed->reason, nightly::FAILURE_TEXT_LIMIT);
          auto& failures = nightly.check_failures;
          // Collected only during a check, and only the first failure of each app; CheckFinished
          // reports from this list.
          if (nightly.checking && std::ranges::none_of(failures, [&](const auto& f) { return f.first == e.app; }))
            failures.emplace_back(e.app, failed->reason);
          nightly.statuses[e.app].problem = failed->reason;
          // An unset answer makes can_install refuse until a new Installable event arrives.
          a->downloadable.reset();
          // A build found earlier stays, so a failed check doesn't take it off the card. The move
          // has to come last, because `failed` points into e.latest.
          if (a->latest_release() == nullptr) a->latest = std::move(e.latest);
        } else if constexpr (std::is_same_v<E, ev::Detected>) {
          if (model::AppEntry* a = nightly_entry(nightly, e.app)) {
            a->installed = std::move(e.installed);
            a->detected = true;
          }
        } else if constexpr (std::is_same_v<E, ev::Progress>) {
          if (model::AppEntry* a = nightly_entry(nightly, e.app)) a->job = e.phase;
        } else if constexpr (std::is_same_v<E, ev::Installable>) {
          if (model::AppEntry* a = nightly_entry(nightly, e.app)) a->downloadable = active && e.installable;
        } else if constexpr (std::is_same_v<E, ev::DeveloperBuildFinished>) {
          // Cleared whether the job succeeded or failed; otherwise the card would keep its
          // progress and auto_update_candidates would go on skipping the app.
          if (model::AppEntry* a = nightly_entry(nightly, e.app)) a->job.reset();
          if (!e.outcome) {
            nightly_messages_.push_back({ToastKind::Error, nightly::nightly_job_failure(e.app, e.job, e.outcome.error().text)});
          } else if (e.job != proto::DeveloperJob::Launch) {
            // A finished install or removal says so, as the apps page's jobs do; an app that
            // opened shows itself.
            nightly_messages_.push_back({ToastKind::Info, std::move(*e.outcome)});
          }
        } else if constexpr (std::is_same_v<E, ev::DeveloperBuildRefused>) {
          // Unlike a finished job, a refused one leaves the entry's job alone.
          nightly_messages_.push_back({ToastKind::Error, nightly::nightly_job_failure(e.app, e.job, e.reason)});
        } else if constexpr (std::is_same_v<E, ev::DeveloperBuildRevealFailed>) {
          nightly_messages_.push_back(
              {ToastKind::Error,
               nightly::nightly_failure(e.app, e.reason, tr::t("Couldn\u2019t show the {app} developer build: {reason}"))});
        } else if constexpr (std::is_same_v<E, ev::Notify>) {
          if (e.tone != proto::Tone::Error) return;
          auto& kept = nightly.notices;
          if (std::ranges::any_of(kept, [&](const auto& n) { return n.first == e.app && n.second == e.text; })) return;
          // Drops the oldest so that three remain and the new one makes four.
          if (kept.size() >= MAX_NIGHTLY_NOTICES) kept.erase(kept.begin(), kept.end() - (MAX_NIGHTLY_NOTICES - 1));
          kept.emplace_back(std::move(e.app), std::move(e.text));
        } else if constexpr (std::is_same_v<E, ev::DeveloperBuildStatus>) {
          // Replaces the whole status, including a problem written by an earlier failed Latest
          // event.
          nightly.statuses.insert_or_assign(std::move(e.app), std::move(e.status));
          // Computed anew over all the statuses, because the replaced one may have held the latest
          // time.
          nightly.latest_verified_at = latest_of(nightly.statuses, &proto::NightlyStatus::last_verified);
          nightly.latest_attempt_at = latest_of(nightly.statuses, &proto::NightlyStatus::last_attempt);
        } else if constexpr (std::is_same_v<E, ev::DeveloperBuildProblem>) {
          // An event without a problem clears the last failure.
          nightly.last_failure.reset();
          if (e.problem) nightly.last_failure.emplace(std::move(e.app), std::move(*e.problem));
        } else if constexpr (std::is_same_v<E, ev::CheckStarted>) {
          nightly.checking = true;
          nightly.check_failures.clear();
          nightly.next_auto_check_at.reset();
        } else if constexpr (std::is_same_v<E, ev::CheckFinished>) {
          // Hiding is judged only now, since is_hidden_uncatalogued also looks at the other apps'
          // results, which may have come in after this app's failure.
          const std::int64_t now = nightly.now();
          // Apps the listing no longer offers fail by design; their cards are hidden.
          std::erase_if(nightly.check_failures, [&](const auto& failure) {
            const model::AppEntry* a = nightly_entry(nightly, failure.first);
            return a != nullptr && nightly.is_hidden_uncatalogued(*a, now);
          });
          if (settings.nightly_enabled && !nightly.check_failures.empty()) {
            // One message per check, for the first failure left; the others stay in
            // check_failures.
            const auto& [app, reason] = nightly.check_failures.front();
            nightly_messages_.push_back(
                {ToastKind::Error,
                 nightly::nightly_failure(app, reason, tr::t("Couldn\u2019t check {app} for updates: {reason}"))});
          }
          // check_nightly_when_due sends nothing while this is true, so a return added above would
          // stop the automatic checks.
          nightly.checking = false;
          nightly.next_auto_check_at = e.retry_at;
        }
        // The main back end's own events mean nothing here.
      },
      event);
}

// Works out first whether a check is due, then whether anything holds it back. A check held back
// changes nothing, so the next call decides afresh.
void LauncherUi::check_nightly_when_due() {
  const std::int64_t now = nightly.now();
  bool due = false;
  // A time given by the last finished check replaces the hourly rule and the per-app retries
  // below.
  if (nightly.next_auto_check_at) {
    due = now >= *nightly.next_auto_check_at;
  } else {
    const auto& confirmed = nightly.latest_verified_at;
    // A confirmation ahead of `now`, as after the clock was set back, counts as due; otherwise
    // checks would stop until the clock caught up.
    due = !confirmed || *confirmed > now || nightly_events_sub(now, *confirmed) >= NIGHTLY_CHECK_EVERY;
    for (const auto& [app, status] : nightly.statuses) {
      if (due) break;
      if (!status.retry_at || *status.retry_at >= now) continue;
      const auto& last = status.last_verified;
      // An app confirmed after its retry time needs no retry. With now 1000 and retry_at 990, a
      // confirmation at 940 is 60 seconds old and makes the check due; one at 941 doesn't.
      due = !last || (*last <= *status.retry_at && nightly_events_sub(now, *last) > NIGHTLY_RETRY_MARGIN);
    }
  }
  if (!due || nightly.checking || !settings.nightly_enabled || !nightly.available) return;
  const auto& requested = nightly.check_requested_at;
  // A request 59 seconds old blocks, one 60 seconds old doesn't, and one ahead of `now` is
  // ignored.
  if (requested && *requested <= now && nightly_events_sub(now, *requested) < NIGHTLY_REQUEST_SPACING) return;
  // One app backing off holds the check for all of them, as the command names no app.
  const bool backing_off = std::ranges::any_of(nightly.statuses, [&](const auto& entry) {
    return entry.second.failed_until && now < *entry.second.failed_until;
  });
  if (backing_off) return;
  // `checking` turns true only when CheckStarted arrives; until then this time is what keeps
  // repeated calls from sending the command again.
  nightly.check_requested_at = now;
  nightly.next_auto_check_at.reset();
  nightly.backend->send(cmd::Check{false});
}

}  // namespace palevo_launcher_ui::app
