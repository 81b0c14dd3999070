// The back ends' events folded into the window's state: the main back end's, with what a job's end
// shows, and the nightly back end's, with the schedule of its automatic checks.

#include <algorithm>
#include <expected>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <palevo_launcher_core/details.hpp>
#include <palevo_launcher_core/version.hpp>

#include "dialogs/alert.hpp"
#include "nightly/texts.hpp"
#include "palevo_launcher_ui/app.hpp"
#include "palevo_launcher_ui/i18n/translate.hpp"
#include "window/rooms.hpp"

namespace palevo_launcher_ui::app {

namespace {

namespace proto = palevo_launcher_core::protocol;
namespace ev = proto::events;
namespace cmd = proto::commands;

// A picture may hold at most this many pixels (8192 × 8192).
constexpr std::uint64_t MAX_PICTURE_PIXELS = 67'108'864;

// Takes the bytes over and returns either them or a text saying why there is no picture. Both size
// checks come before the bytes are stored, so a picture kept as bytes has readable dimensions
// within the limit.
model::Picture picture_from(std::expected<std::vector<std::uint8_t>, std::string>&& result) {
  if (!result) return {std::move(result.error())};
  const auto size = palevo_launcher_core::details::jpeg_dimensions(*result);
  // The drawer shows why, translated as the back end's messages are.
  if (!size) return {std::string(TR_MSG("the picture can't be read"))};
  // The product is taken in 64 bits because 32 could wrap: 65,537 × 65,536 would come out as
  // 65,536 and pass. 8192 × 8192 is just allowed, 8193 × 8192 is refused.
  const std::uint64_t pixels = std::uint64_t{size->first} * size->second;
  if (pixels == 0 || pixels > MAX_PICTURE_PIXELS)
    return {std::string(TR_MSG("the picture's dimensions are too large"))};
  return {std::make_shared<const std::vector<std::uint8_t>>(std::move(*result))};
}

// Two parsed versions are compared as versions, even if their tags are spelled differently. Tags
// decide only when neither release has a version; one with and one without are different.
bool same_version(const Release& a, const Release& b) {
  if (a.version && b.version) return *a.version == *b.version;
  return !a.version && !b.version && a.tag == b.tag;
}

// True implies that `version` is set, and the functions below dereference it on that ground.
bool stable_release(const Release& r) { return !r.prerelease && r.version && r.version->pre.empty(); }

// What one copy of a release lacks, its date and its files' sizes, from another copy of it: an answer
// of the release pages knows neither, the code host's API or the release catalog both.
void fill_known(Release& kept, const Release& other) {
  if (!kept.published_at) kept.published_at = other.published_at;
  for (palevo_launcher_core::release::Asset& asset : kept.assets) {
    // A size of zero means unknown, so a known size is never overwritten, and a match in the other
    // copy counts only if it has a size itself.
    if (asset.size != 0) continue;
    const auto known = std::ranges::find_if(other.assets, [&](const palevo_launcher_core::release::Asset& a) {
      return a.name == asset.name && a.size != 0;
    });
    if (known != other.assets.end()) asset.size = known->size;
  }
}

// Keeps the newest stable release an app was reported with; a later report of the same release
// brings what it knows, and keeps what only the earlier one knew.
void note_found(std::map<std::string, Release, std::less<>>& found, std::string_view app, const Release* reported) {
  // With this check each release in the map is stable and has a version, which the comparison
  // below dereferences without asking.
  if (reported == nullptr || !stable_release(*reported)) return;
  const auto kept = found.find(app);
  if (kept == found.end()) {
    found.emplace(std::string(app), *reported);
    return;
  }
  if (kept->second.tag == reported->tag) {
    // The new report wins wherever both copies know something. The gaps are filled from the kept
    // copy before it is overwritten, as it is the only source for them.
    Release fresh = *reported;
    fill_known(fresh, kept->second);
    kept->second = std::move(fresh);
  } else if (palevo_launcher_core::version::compare_total(*reported->version, *kept->second.version) > 0) {
    kept->second = *reported;
  }
}

// A stable release the launcher found since the app's list was fetched (a check that read the release
// pages while the code host's budget was spent, or the launcher's own update) and that is newer than
// every stable release the list holds joins the list, before the first release it is newer than: no
// row calls an older release the latest while a newer one is known. The list's copy of the found
// release takes what the found one knows of its date and sizes.
void keep_found_in_list(std::map<std::string, std::expected<std::vector<Release>, std::string>, std::less<>>& versions,
                        std::string_view app, const Release* found) {
  if (found == nullptr || !stable_release(*found)) return;
  const auto kept = versions.find(app);
  // With no list yet, or one that failed to load, there is nothing to join. The Releases branch of
  // handle_event calls this again when a list arrives.
  if (kept == versions.end() || !kept->second) return;
  std::vector<Release>& list = *kept->second;
  if (const auto listed = std::ranges::find(list, found->tag, &Release::tag); listed != list.end()) {
    fill_known(*listed, *found);
    return;
  }
  // Prereleases in the list don't count here. In 2.1.0-beta, 2.0.0, 1.9.0 a found 2.0.1 is the
  // newest stable release, though not the highest version.
  const bool newest = std::ranges::none_of(list, [&](const Release& r) {
    return stable_release(r) && palevo_launcher_core::version::compare_total(*r.version, *found->version) >= 0;
  });
  if (!newest) return;
  // In that example 2.1.0-beta is not older than 2.0.1, so the release goes in before 2.0.0.
  // Entries without a version are passed over, and if none is older the release goes to the end.
  const auto at = std::ranges::find_if(list, [&](const Release& r) {
    return r.version && palevo_launcher_core::version::compare_precedence(*r.version, *found->version) < 0;
  });
  list.insert(at, *found);
}

// The pointer leads into the map and holds until that app's element is erased; adding other apps
// doesn't disturb it.
const Release* found_of(const std::map<std::string, Release, std::less<>>& found, std::string_view app) {
  const auto it = found.find(app);
  return it == found.end() ? nullptr : &it->second;
}

// "Waiting for another app…" or "Removing…": a cancel there stops an uninstall.
bool uninstall_phase(const std::optional<proto::JobPhase>& phase) {
  return phase && (std::holds_alternative<proto::JobPhase::WaitingForInstall>(phase->value) ||
                   std::holds_alternative<proto::JobPhase::Removing>(phase->value));
}

}  // namespace

// Brings the entries in line with the catalog without rebuilding them: a known app keeps its
// entry, with its job and install state, and gets only the new record. Entries are never removed
// here.
void LauncherUi::sync_catalog() {
  const auto table = TovrinApp::all();
  for (const TovrinApp& record : table) {
    // An app not offered on this system gets no new entry; if it already has one, that keeps its
    // earlier record.
    if (!record.offered_on(os)) continue;
    auto shared = std::make_shared<const TovrinApp>(record);
    if (model::AppEntry* e = entry(record.id)) {
      e->app = std::move(shared);
    } else {
      entries.emplace_back(std::move(shared));
    }
  }
  if (entries.size() >= 2) {
    // Entries the catalog doesn't hold get -1 and so come first; the stable sort leaves them in
    // their present order among themselves.
    const auto position = [&](const model::AppEntry& e) -> std::ptrdiff_t {
      const auto it = std::ranges::find_if(table, [&](const TovrinApp& r) { return r.id == e.app->id; });
      return it == table.end() ? -1 : it - table.begin();
    };
    std::ranges::stable_sort(entries, {}, position);
  }
  // Entries added above have no install state of their own yet; the Detected events bring it.
  backend_->send(cmd::DetectAll{});
}

// Payloads are moved out of the event, so the caller must not read it afterwards. A `return`
// inside the visitor leaves only that event's branch, mostly because the app has no entry.
void LauncherUi::handle_event(Event& event) {
  std::visit(
      [&](auto& e) {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, ev::AppsChanged>) {
          sync_catalog();
          changed_ = true;
        } else if constexpr (std::is_same_v<E, ev::Latest>) {
          model::AppEntry* a = entry(e.app);
          if (a == nullptr) return;
          const bool failed = std::holds_alternative<proto::LatestRelease::Failed>(e.latest.value);
          // A failed check doesn't displace a release already known, nor its source; the failure
          // is stored only when there is nothing better to show.
          if (!(failed && a->latest_release() != nullptr)) {
            a->latest = std::move(e.latest);
            a->source = e.source;
          }
          // Reads the entry after the update above, so after a failed check it notes the earlier
          // release again, which changes nothing of substance.
          note_found(found_releases, e.app, a->latest_release());
          // Passes the newest release remembered rather than the one just reported, so an older
          // report can't hold a newer one out of the list.
          keep_found_in_list(versions, e.app, found_of(found_releases, e.app));
          changed_ = true;
        } else if constexpr (std::is_same_v<E, ev::Releases>) {
          // Also the launcher's own versions, which have no entry.
          versions_pending.erase(e.app);
          // The launcher's own release is kept in its own member, not in `found_releases`. The
          // lookup must come before the next statement, which moves the app's id away.
          const Release* known = e.app == LAUNCHER_ID ? (launcher_release ? &*launcher_release : nullptr)
                                                      : found_of(found_releases, e.app);
          // The new answer replaces the whole list, including a release added to the old one, so
          // the known release is put in again. The key is read from the map because `e.app` has
          // been moved from.
          const auto at = versions.insert_or_assign(std::move(e.app), std::move(e.result)).first;
          keep_found_in_list(versions, at->first, known);
        } else if constexpr (std::is_same_v<E, ev::LauncherUpdate>) {
          // Read again before `silent` is worked out below, which depends on whether the launcher
          // can update itself.
          capabilities = backend_->capabilities();
          // Must be compared before the stored release is overwritten. A repeated report of the
          // same version still refreshes the stored copy but doesn't open the dialog again after
          // it was closed.
          const bool fresh = !launcher_release || !same_version(*launcher_release, e.release);
          launcher_release = e.release;
          keep_found_in_list(versions, LAUNCHER_ID, &*launcher_release);
          if (!fresh) return;
          // With automatic updates on and possible, no question is asked.
          const bool silent = settings.auto_update && capabilities.launcher_updates;
          // The offer may replace an alert but no other open dialog, and it isn't made while a
          // launcher job is running.
          if ((!dialog || dialog->is_alert()) && !launcher_job && !silent)
            dialog = Dialog{Dialog::LauncherUpdate{std::move(e.release)}};
          changed_ = true;
        } else if constexpr (std::is_same_v<E, ev::LauncherUpdated>) {
          quit_requested = true;
        } else if constexpr (std::is_same_v<E, ev::Notices>) {
          // Ids from both lists are gathered before the lists are moved away. Using one list alone
          // would make the settings forget what they keep about the other's notices.
          std::set<std::string> published;
          for (const auto* list : {&e.notices.announcements, &e.notices.alerts})
            for (const Notice& n : *list) published.insert(n.id);
          settings.forget_notices_not_in(published);
          notices = std::move(e.notices.announcements);
          alerts = std::move(e.notices.alerts);
        } else if constexpr (std::is_same_v<E, ev::Detected>) {
          model::AppEntry* a = entry(e.app);
          if (a == nullptr) return;
          a->installed = std::move(e.installed);
          // Tells an app that was looked for and not found from one that hasn't been looked for
          // yet; `installed` is empty in both cases.
          a->detected = true;
          changed_ = true;
        } else if constexpr (std::is_same_v<E, ev::Progress>) {
          if (e.app == LAUNCHER_ID) {
            // The launcher has no entry, so its job has a member of its own. Once the job reports
            // progress, the dialog that offered the update is closed.
            launcher_job = e.phase;
            if (dialog && std::holds_alternative<Dialog::LauncherUpdate>(dialog->value)) dialog.reset();
          } else if (model::AppEntry* a = entry(e.app)) {
            a->job = e.phase;
          }
        } else if constexpr (std::is_same_v<E, ev::PartialDownload>) {
          model::AppEntry* a = entry(e.app);
          if (a == nullptr) return;
          // An event without a partial download clears the paused state, so the row can't offer to
          // resume something that is gone.
          a->paused.reset();
          if (e.partial) a->paused = model::Paused{e.partial->first, e.partial->second};
        } else if constexpr (std::is_same_v<E, ev::DownloadKept>) {
          // job_ended reads this flag to choose its text for a cancelled install, so it has to be
          // set before the Finished event is handled.
          if (model::AppEntry* a = entry(e.app)) a->failed = e.kept;
        } else if constexpr (std::is_same_v<E, ev::Installable>) {
          model::AppEntry* a = entry(e.app);
          if (a == nullptr) return;
          a->downloadable = e.installable;
          changed_ = true;
        } else if constexpr (std::is_same_v<E, ev::ConfirmReplace>) {
          if (entry(e.app) == nullptr) return;
          // Unlike the launcher's update offer, this question and the next replace whatever dialog
          // is open.
          dialog = Dialog{Dialog::Replace{std::move(e.app), std::move(e.path)}};
        } else if constexpr (std::is_same_v<E, ev::ConfirmGoBack>) {
          if (entry(e.app) == nullptr) return;
          dialog = Dialog{Dialog::GoBackFallback{std::move(e.app), std::move(e.installed), std::move(e.chosen),
                                                 std::move(e.fallback)}};
        } else if constexpr (std::is_same_v<E, ev::Finished>) {
          // job_ended dereferences the entry of any app but the launcher without a check, so
          // unknown apps must be stopped here.
          if (e.app != LAUNCHER_ID && entry(e.app) == nullptr) return;
          job_ended(e.app, e.outcome);
          changed_ = true;
        } else if constexpr (std::is_same_v<E, ev::Notify>) {
          queue_toast(std::move(e.text), e.tone == proto::Tone::Error ? ToastKind::Error : ToastKind::Info);
          changed_ = true;
        } else if constexpr (std::is_same_v<E, ev::Screenshot>) {
          if (entry(e.app) == nullptr) return;
          // Pictures are kept by app and key together. A later answer replaces an earlier one,
          // whether either was a picture or an error text.
          rooms_->details.pictures.insert_or_assign(std::pair{std::move(e.app), std::move(e.key)},
                                                    picture_from(std::move(e.result)));
          changed_ = true;
        } else if constexpr (std::is_same_v<E, ev::CheckStarted>) {
          check_running = true;
        } else if constexpr (std::is_same_v<E, ev::CheckFinished>) {
          check_running = false;
          settings.last_check = e.at;
          next_check = e.retry_at;
          changed_ = true;
        } else if constexpr (std::is_same_v<E, ev::Agents>) {
          agents = std::move(e.agents);
        } else if constexpr (std::is_same_v<E, ev::AgentsFailed>) {
          queue_toast(std::move(e.message), ToastKind::Error);
        } else if constexpr (std::is_same_v<E, ev::InstallRecordProblem>) {
          // Cleared first, so an event without a problem takes the alert away and one with a
          // problem replaces the old text.
          record_alert.reset();
          if (e.problem)
            record_alert = Notice{.id = std::string(dialogs::RECORD_ALERT_ID),
                                  .title = std::string(TR("The install record is damaged")),
                                  .body = std::move(*e.problem)};
        }
        // The nightly back end's own events mean nothing here.
      },
      event);
}

// Clears the job, then decides whether the kept install request is dropped and which toast, if
// any, is shown. Precondition: `app` is the launcher or has an entry.
void LauncherUi::job_ended(std::string_view app, const palevo_launcher_core::protocol::Outcome& outcome) {
  namespace tr = i18n::translate;
  const bool launcher = app == LAUNCHER_ID;
  std::optional<proto::JobPhase> previous;
  bool interrupted = false;
  // A stop or a failure is said of the app by its name: the back end's sentence names none.
  std::string_view name;
  if (launcher) {
    // The exchange ends the job before any of the returns below, yet keeps its last phase, which
    // is needed to tell a cancelled uninstall from a cancelled download.
    previous = std::exchange(launcher_job, std::nullopt);
  } else {
    model::AppEntry& a = *entry(app);
    previous = std::exchange(a.job, std::nullopt);
    interrupted = a.failed;
    name = a.app->name;
  }
  // Drops the kept request once it can't be resumed. Ends by pause or stall skip this; success,
  // cancellation and other failures don't.
  const auto forget_request = [&] {
    if (const auto it = install_requests.find(app); it != install_requests.end()) install_requests.erase(it);
  };
  if (outcome) {
    forget_request();
    queue_toast(*outcome, ToastKind::Info);
    return;
  }
  const proto::Failure& failure = outcome.error();
  const std::string& message = failure.text;
  // Resume sends the kept request again.
  if (failure.kind == proto::FailureKind::Paused) return;
  // A stalled job keeps its request like a paused one, but isn't silent: it goes on to the error
  // toast at the end.
  if (failure.kind != proto::FailureKind::Stalled) {
    forget_request();
    if (failure.kind == proto::FailureKind::InstallCancelled) {
      queue_toast(std::string(interrupted ? tr::t("Install cancelled. The download is kept for the next try.")
                                          : tr::t("Install cancelled")),
                  ToastKind::Info, name);
      return;
    }
    // The launcher is asked about first, then the last phase. A job last seen in Removing gives
    // "Uninstall cancelled"; one with no phase, or any phase that isn't an uninstall's, gives
    // "Download cancelled".
    if (failure.kind == proto::FailureKind::Cancelled) {
      std::string_view text = tr::t("Download cancelled");
      if (launcher) {
        text = tr::t("Update cancelled");
      } else if (uninstall_phase(previous)) {
        text = tr::t("Uninstall cancelled");
      }
      queue_toast(std::string(text), ToastKind::Info, name);
      return;
    }
  }
  // The open confirmation for this app already says what happened.
  if (dialog) {
    // Only a confirmation about this same app holds the toast back; with a dialog for another app
    // open, the error is still shown.
    const auto* replace = std::get_if<Dialog::Replace>(&dialog->value);
    const auto* go_back = std::get_if<Dialog::GoBackFallback>(&dialog->value);
    if ((replace && replace->app == app) || (go_back && go_back->app == app)) return;
  }
  queue_toast(message, ToastKind::Error, name);
}

namespace {

namespace proto = palevo_launcher_core::protocol;
namespace ev = proto::events;
namespace cmd = proto::commands;

// Seconds of the nightly back end's clock.
constexpr std::int64_t NIGHTLY_CHECK_EVERY = 3'600;
constexpr std::int64_t NIGHTLY_RETRY_MARGIN = 59;  // more than this since the app's last confirmation
// Least time between two automatic requests; check_nightly_when_due applies it.
constexpr std::int64_t NIGHTLY_REQUEST_SPACING = 60;
constexpr std::size_t MAX_NIGHTLY_NOTICES = 4;

// Subtracts without overflow by stopping at the type's limits. Only a negative `b` can push the
// result over the top, so the largest value minus -1 stays the largest value, and an age still
// compares as very old.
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
    // Bytes of the form 10xxxxxx continue a character, so only the others are counted.
    if ((byte & 0xC0U) == 0x80U) continue;
    // The cut falls where the character after the last allowed one begins. With a limit of 2,
    // "aéb" is cut at byte 3, after both bytes of "é". A text within the limit is left alone.
    if (characters == limit) {
      text.resize(i);
      return;
    }
    ++characters;
  }
}

// Null for an app without a nightly entry. The pointer leads into `state.entries` and must not be
// kept across a change to them.
model::AppEntry* nightly_entry(nightly::NightlyState& state, std::string_view app) {
  const auto it = std::ranges::find_if(state.entries, [&](const model::AppEntry& e) { return e.app->id == app; });
  return it == state.entries.end() ? nullptr : &*it;
}

// The latest of one time over every status.
std::optional<std::int64_t> latest_of(const std::map<std::string, proto::NightlyStatus>& statuses,
                                      std::optional<std::int64_t> proto::NightlyStatus::*field) {
  // Stays empty when no status has the time set.
  std::optional<std::int64_t> out;
  for (const auto& [app, status] : statuses)
    if (const auto& t = status.*field; t && (!out || *t > *out)) out = t;
  return out;
}

}  // namespace

// The nightly counterpart of handle_event, working on `nightly` alone. Texts for the user are
// queued in `nightly_messages_`, and payloads are moved out of the event here too.
void LauncherUi::handle_nightly_event(Event& event) {
  namespace tr = i18n::translate;
  // Release answers are ignored while nightly builds are off or unavailable, but detection,
  // progress and job ends are still followed, so a running job can finish properly.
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
          // Shortened before it is copied, so the check's failures, the status and the entry all
          // hold the short text.
          cut_to_characters(failed->reason, nightly::FAILURE_TEXT_LIMIT);
          // Failures are gathered only during a check and only the first for each app;
          // CheckFinished reports from this list.
          auto& failures = nightly.check_failures;
          if (nightly.checking && std::ranges::none_of(failures, [&](const auto& f) { return f.first == e.app; }))
            failures.emplace_back(e.app, failed->reason);
          nightly.statuses[e.app].problem = failed->reason;
          // The earlier answer on whether the build can be downloaded no longer counts. The move
          // comes last because `failed` points into `e.latest`.
          a->downloadable.reset();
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
          // The job is cleared on success and failure alike, before the message is chosen.
          if (model::AppEntry* a = nightly_entry(nightly, e.app)) a->job.reset();
          if (!e.outcome) {
            nightly_messages_.push_back(
                {ToastKind::Error, nightly::nightly_job_failure(e.app, e.job, e.outcome.error().text)});
          } else if (e.job != proto::NightlyJob::Launch) {
            // A finished install or removal says so, as the apps page's jobs do; an app that
            // opened shows itself.
            nightly_messages_.push_back({ToastKind::Info, std::move(*e.outcome)});
          }
        } else if constexpr (std::is_same_v<E, ev::DeveloperBuildRefused>) {
          // A refusal leaves the entry's job as it is, unlike a finished job.
          nightly_messages_.push_back({ToastKind::Error, nightly::nightly_job_failure(e.app, e.job, e.reason)});
        } else if constexpr (std::is_same_v<E, ev::DeveloperBuildRevealFailed>) {
          nightly_messages_.push_back(
              {ToastKind::Error,
               nightly::nightly_failure(e.app, e.reason,
                                        tr::t("Couldn\u2019t show the {app} developer build: {reason}"))});
        } else if constexpr (std::is_same_v<E, ev::Notify>) {
          if (e.tone != proto::Tone::Error) return;
          auto& kept = nightly.notices;
          // The same text for the same app is kept once, however often it is repeated.
          if (std::ranges::any_of(kept, [&](const auto& n) { return n.first == e.app && n.second == e.text; })) return;
          // Makes room for one more by keeping the newest three, so the list never grows past
          // four. The size check also ensures that stepping back three from the end stays inside
          // the list.
          if (kept.size() >= MAX_NIGHTLY_NOTICES) kept.erase(kept.begin(), kept.end() - (MAX_NIGHTLY_NOTICES - 1));
          kept.emplace_back(std::move(e.app), std::move(e.text));
        } else if constexpr (std::is_same_v<E, ev::DeveloperBuildStatus>) {
          nightly.statuses.insert_or_assign(std::move(e.app), std::move(e.status));
          // Worked out anew over all statuses, since the replaced one may have held the latest
          // time and the new one an earlier time or none.
          nightly.latest_verified_at = latest_of(nightly.statuses, &proto::NightlyStatus::last_verified);
          nightly.latest_attempt_at = latest_of(nightly.statuses, &proto::NightlyStatus::last_attempt);
        } else if constexpr (std::is_same_v<E, ev::DeveloperBuildProblem>) {
          // One problem is held for all apps, so an event without a problem clears it even if
          // another app had reported it.
          nightly.last_failure.reset();
          if (e.problem) nightly.last_failure.emplace(std::move(e.app), std::move(*e.problem));
        } else if constexpr (std::is_same_v<E, ev::CheckStarted>) {
          nightly.checking = true;
          nightly.check_failures.clear();
          // The old schedule has been used up; CheckFinished sets the next one.
          nightly.next_auto_check_at.reset();
        } else if constexpr (std::is_same_v<E, ev::CheckFinished>) {
          const std::int64_t now = nightly.now();
          // Apps the listing no longer offers fail by design; their cards are hidden.
          std::erase_if(nightly.check_failures, [&](const auto& failure) {
            // A failure whose app has no entry is kept, as nothing shows that its card is hidden.
            const model::AppEntry* a = nightly_entry(nightly, failure.first);
            return a != nullptr && nightly.is_hidden_uncatalogued(*a, now);
          });
          if (settings.nightly_enabled && !nightly.check_failures.empty()) {
            // However many apps failed, one message is queued, for the first failure left. This
            // must follow the removal above, or it could name an app whose card is hidden.
            const auto& [app, reason] = nightly.check_failures.front();
            nightly_messages_.push_back(
                {ToastKind::Error,
                 nightly::nightly_failure(app, reason, tr::t("Couldn\u2019t check {app} for updates: {reason}"))});
          }
          nightly.checking = false;
          // May be empty; check_nightly_when_due then goes by the age of the last confirmation.
          nightly.next_auto_check_at = e.retry_at;
        }
        // The main back end's own events mean nothing here.
      },
      event);
}

// Decides whether a check is due, then whether one may be sent now. A due check that is held back
// changes nothing, so a later call decides afresh.
void LauncherUi::check_nightly_when_due() {
  const std::int64_t now = nightly.now();
  bool due = false;
  // A set time takes precedence: until it comes, neither the age of the last confirmation nor a
  // status's retry time makes a check due.
  if (nightly.next_auto_check_at) {
    due = now >= *nightly.next_auto_check_at;
  } else {
    const auto& confirmed = nightly.latest_verified_at;
    // Due if nothing was ever confirmed, if the confirmation lies in the future because the clock
    // was set back, or after an hour: confirmed at 1,000, due from 4,600.
    due = !confirmed || *confirmed > now || nightly_events_sub(now, *confirmed) >= NIGHTLY_CHECK_EVERY;
    for (const auto& [app, status] : nightly.statuses) {
      if (due) break;
      if (!status.retry_at || *status.retry_at >= now) continue;
      const auto& last = status.last_verified;
      // A confirmation later than the retry time means the retry is already done. With a retry at
      // 5,000 and a confirmation at 4,950, 5,001 is too early (51 seconds) and 5,010 is due (60
      // seconds).
      due = !last || (*last <= *status.retry_at && nightly_events_sub(now, *last) > NIGHTLY_RETRY_MARGIN);
    }
  }
  if (!due || nightly.checking || !settings.nightly_enabled || !nightly.available) return;
  const auto& requested = nightly.check_requested_at;
  // A request time in the future is ignored, so a clock set back can't block checks until it
  // catches up.
  if (requested && *requested <= now && nightly_events_sub(now, *requested) < NIGHTLY_REQUEST_SPACING) return;
  // The command names no app, so a single app still waiting after a failure holds back the whole
  // check.
  const bool backing_off = std::ranges::any_of(nightly.statuses, [&](const auto& entry) {
    return entry.second.failed_until && now < *entry.second.failed_until;
  });
  if (backing_off) return;
  // Noted before the check has started, so calls made before CheckStarted arrives are held back by
  // the spacing. Clearing the schedule keeps the same set time from counting as due twice.
  nightly.check_requested_at = now;
  nightly.next_auto_check_at.reset();
  nightly_backend_->send(cmd::Check{false});
}

}  // namespace palevo_launcher_ui::app
