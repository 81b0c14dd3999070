// The main back end's events folded into the window's state, and what a job's end shows.

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <palevo_launcher_core/details.hpp>

#include "palevo_launcher_ui/app.hpp"
#include "palevo_launcher_ui/i18n/translate.hpp"

namespace palevo_launcher_ui::app {

namespace {

namespace proto = palevo_launcher_core::protocol;
namespace ev = proto::events;
namespace cmd = proto::commands;

// A picture may hold at most this many pixels (8192 × 8192).
constexpr std::uint64_t MAX_PICTURE_PIXELS = 67'108'864;

// Turns a screenshot's answer into either an error text or shared, immutable JPEG bytes. The
// dimensions come from the still encoded data, so an oversized picture is refused before anything
// here decodes it.
model::Picture picture_from(std::expected<std::vector<std::uint8_t>, std::string>&& result) {
  if (!result) return {std::move(result.error())};
  const auto size = palevo_launcher_core::details::jpeg_dimensions(*result);
  if (!size) return {std::string("the picture can't be read")};
  // Widening the first factor makes the whole product 64-bit. 8192 × 8192 gives 67,108,864 and
  // passes, 8192 × 8193 gives 67,117,056 and is refused, as is a picture with a zero side.
  const std::uint64_t pixels = std::uint64_t{size->first} * size->second;
  if (pixels == 0 || pixels > MAX_PICTURE_PIXELS) return {std::string("the picture's dimensions are too large")};
  return {std::make_shared<const std::vector<std::uint8_t>>(std::move(*result))};
}

// Versions decide when both releases have one, tags when neither has. A release with a version
// never equals one without, even under the same tag.
bool same_version(const Release& a, const Release& b) {
  if (a.version && b.version) return *a.version == *b.version;
  return !a.version && !b.version && a.tag == b.tag;
}

// "Waiting for another app…" or "Removing…": a cancel there stops an uninstall.
bool uninstall_phase(const std::optional<proto::JobPhase>& phase) {
  return phase && (std::holds_alternative<proto::JobPhase::WaitingForInstall>(phase->value) ||
                   std::holds_alternative<proto::JobPhase::Removing>(phase->value));
}

}  // namespace

// Brings the entries in line with the current catalog. A known app gets its new record in place,
// so its job, installed copy and latest release survive; a new one is appended and then sorted in.
// Entries are looked up afresh for each record, because appending may move them.
void LauncherUi::sync_catalog() {
  const auto table = TovrinApp::all();
  for (const TovrinApp& record : table) {
    if (!record.offered_on(os)) continue;
    auto shared = std::make_shared<const TovrinApp>(record);
    if (model::AppEntry* e = entry(record.id)) {
      e->app = std::move(shared);
    } else {
      entries.emplace_back(std::move(shared));
    }
  }
  if (entries.size() >= 2) {
    // An entry whose id has left the table gets -1 and sorts to the front. With a table of a, b,
    // c, the entries c, a, x become x, a, c. The stable sort keeps several such leftovers in their
    // old order.
    const auto position = [&](const model::AppEntry& e) -> std::ptrdiff_t {
      const auto it = std::ranges::find_if(table, [&](const TovrinApp& r) { return r.id == e.app->id; });
      return it == table.end() ? -1 : it - table.begin();
    };
    std::ranges::stable_sort(entries, {}, position);
  }
  // Appended entries know nothing of an installed copy yet; the Detected events that answer this
  // fill it in.
  backend->send(cmd::DetectAll{});
}

// Takes the event by mutable reference because the branches move its parts out, so an event is
// spent after one call. A `return` inside leaves just the visitor. `changed_` is what makes
// logic() look for update notifications after the whole batch.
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
          // A failed lookup doesn't replace a release already known, so losing the network keeps
          // the last good answer on show. With no release known, the failure itself is stored.
          if (!(failed && a->latest_release() != nullptr)) {
            a->latest = std::move(e.latest);
            a->source = e.source;
          }
          changed_ = true;
        } else if constexpr (std::is_same_v<E, ev::Releases>) {
          // Also the launcher's own versions, which have no entry.
          versions_pending.erase(e.app);
          // The pending mark has to be erased first, since this line moves the id away.
          versions.insert_or_assign(std::move(e.app), std::move(e.result));
        } else if constexpr (std::is_same_v<E, ev::LauncherUpdate>) {
          // Read again before the `silent` decision below, which depends on whether the back end
          // can update the launcher now.
          capabilities = backend->capabilities();
          const bool fresh = !launcher_release || !same_version(*launcher_release, e.release);
          launcher_release = e.release;
          // The same version reported again refreshes the stored release but opens no second
          // dialog, so one the user closed stays closed.
          if (!fresh) return;
          const bool silent = settings.auto_update && capabilities.launcher_updates;
          // An open dialog is not pushed aside, and a running launcher job needs no offer. Moving
          // the release is fine here because `launcher_release` already holds a copy.
          if (!dialog && !launcher_job && !silent) dialog = Dialog{Dialog::LauncherUpdate{std::move(e.release)}};
          changed_ = true;
        } else if constexpr (std::is_same_v<E, ev::LauncherUpdated>) {
          // logic() reads this flag at the end of the frame, clears it and asks the host to quit.
          quit_requested = true;
        } else if constexpr (std::is_same_v<E, ev::Notices>) {
          // The ids of both lists are gathered before the lists are moved below; the settings then
          // drop what they remember of notices no longer published.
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
          a->detected = true;
          changed_ = true;
        } else if constexpr (std::is_same_v<E, ev::Progress>) {
          // The launcher has no entry, so its phase lives in `launcher_job`. Once its update is
          // under way, the dialog offering it closes.
          if (e.app == LAUNCHER_ID) {
            launcher_job = e.phase;
            if (dialog && std::holds_alternative<Dialog::LauncherUpdate>(dialog->value)) dialog.reset();
          } else if (model::AppEntry* a = entry(e.app)) {
            a->job = e.phase;
          }
        } else if constexpr (std::is_same_v<E, ev::PartialDownload>) {
          model::AppEntry* a = entry(e.app);
          if (a == nullptr) return;
          // An event without a partial download clears the paused state.
          a->paused.reset();
          if (e.partial) a->paused = model::Paused{e.partial->first, e.partial->second};
        } else if constexpr (std::is_same_v<E, ev::DownloadKept>) {
          // job_ended() reads this flag to word a cancelled install, so it must arrive before that
          // job's Finished event to count.
          if (model::AppEntry* a = entry(e.app)) a->failed = e.kept;
        } else if constexpr (std::is_same_v<E, ev::Installable>) {
          model::AppEntry* a = entry(e.app);
          if (a == nullptr) return;
          a->downloadable = e.installable;
          changed_ = true;
        } else if constexpr (std::is_same_v<E, ev::ConfirmReplace>) {
          // The check comes before the id is moved into the dialog. This confirmation replaces
          // whatever dialog is open, and job_ended() then keeps quiet about a failure of the same
          // app.
          if (entry(e.app) == nullptr) return;
          dialog = Dialog{Dialog::Replace{std::move(e.app), std::move(e.path)}};
        } else if constexpr (std::is_same_v<E, ev::ConfirmGoBack>) {
          if (entry(e.app) == nullptr) return;
          dialog = Dialog{Dialog::GoBackFallback{std::move(e.app), std::move(e.installed), std::move(e.chosen),
                                                 std::move(e.fallback)}};
        } else if constexpr (std::is_same_v<E, ev::Finished>) {
          // job_ended() dereferences the app's entry unchecked; this line is what makes that
          // valid.
          if (e.app != LAUNCHER_ID && entry(e.app) == nullptr) return;
          job_ended(e.app, e.outcome);
          changed_ = true;
        } else if constexpr (std::is_same_v<E, ev::Notify>) {
          queue_toast(std::move(e.text), e.tone == proto::Tone::Error ? ToastKind::Error : ToastKind::Info);
          changed_ = true;
        } else if constexpr (std::is_same_v<E, ev::Screenshot>) {
          if (entry(e.app) == nullptr) return;
          // Failures are stored too, under the app and the picture's key, and a later answer for
          // the same pair replaces the earlier one.
          pictures.insert_or_assign(std::pair{std::move(e.app), std::move(e.key)}, picture_from(std::move(e.result)));
          changed_ = true;
        } else if constexpr (std::is_same_v<E, ev::CheckStarted>) {
          check_running = true;
        } else if constexpr (std::is_same_v<E, ev::CheckFinished>) {
          check_running = false;
          // logic() counts its check interval from here: with 1000 stored, the next timed check
          // goes out at 1720. Until `check_running` is cleared it sends none.
          settings.last_check = e.at;
          next_check = e.retry_at;
          check_outcome = e.outcome;
          changed_ = true;
        } else if constexpr (std::is_same_v<E, ev::Agents>) {
          agents = std::move(e.agents);
        } else if constexpr (std::is_same_v<E, ev::AgentsFailed>) {
          queue_toast(std::move(e.message), ToastKind::Error);
        }
        // The developer back end's own events mean nothing here.
      },
      event);
}

// Clears the job, then decides two things apart from each other: whether the install request is
// forgotten and which toast, if any, is shown.
void LauncherUi::job_ended(std::string_view app, const palevo_launcher_core::protocol::Outcome& outcome) {
  namespace tr = i18n::translate;
  const bool launcher = app == LAUNCHER_ID;
  std::optional<proto::JobPhase> previous;
  bool interrupted = false;
  // A stop or a failure is said of the app by its name: the back end's sentence names none.
  std::string_view name;
  if (launcher) {
    // The exchange empties the slot but keeps the last phase, which later tells a cancelled
    // uninstall from a cancelled download.
    previous = std::exchange(launcher_job, std::nullopt);
  } else {
    model::AppEntry& a = *entry(app);
    previous = std::exchange(a.job, std::nullopt);
    interrupted = a.failed;
    name = a.app->name;
  }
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
  // A stalled job keeps its request and goes straight on to the error toast. Other failures,
  // pauses aside, lose the request first.
  if (failure.kind != proto::FailureKind::Stalled) {
    forget_request();
    if (failure.kind == proto::FailureKind::InstallCancelled) {
      queue_toast(std::string(interrupted ? tr::t("Install cancelled. The download is kept for the next try.")
                                          : tr::t("Install cancelled")),
                  ToastKind::Info, name);
      return;
    }
    if (failure.kind == proto::FailureKind::Cancelled) {
      // The launcher is tested first, since its jobs are updates whatever their phase.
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
    // Only a confirmation for this very app silences the error; one open for another app doesn't.
    const auto* replace = std::get_if<Dialog::Replace>(&dialog->value);
    const auto* go_back = std::get_if<Dialog::GoBackFallback>(&dialog->value);
    if ((replace && replace->app == app) || (go_back && go_back->app == app)) return;
  }
  // For the launcher the name is still empty here.
  queue_toast(message, ToastKind::Error, name);
}

}  // namespace palevo_launcher_ui::app
