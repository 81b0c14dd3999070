// User actions: what a pass records, carried out once per frame at the end of the pass, and the
// toasts they queue.

#include <algorithm>
#include <limits>
#include <string>
#include <utility>

#include <gui/context.hpp>
#include <palevo_launcher_core/args.hpp>

#include "palevo_launcher_ui/app.hpp"
#include "palevo_launcher_ui/i18n/translate.hpp"

namespace palevo_launcher_ui::app {

namespace {

namespace cmd = palevo_launcher_core::protocol::commands;

// The commands that `carry_out` drops while the nightly channel is inactive, together with checks;
// other commands still go through.
bool nightly_install_command(const Command& c) {
  return std::holds_alternative<cmd::Install>(c) || std::holds_alternative<cmd::InstallDeveloperBuild>(c) ||
         std::holds_alternative<cmd::UpdateApps>(c) || std::holds_alternative<cmd::InstallReplacing>(c) ||
         std::holds_alternative<cmd::InstallVersion>(c);
}

// The size test comes first because the subtraction is unsigned and would wrap for a key shorter
// than the suffix.
bool ends_with_nightly(std::string_view key) {
  constexpr std::string_view SUFFIX = ":nightly";
  return key.size() >= SUFFIX.size() && key.substr(key.size() - SUFFIX.size()) == SUFFIX;
}

}  // namespace

// A frame may run several passes. `pass_actions_` starts anew with each pass, while
// `frame_actions` lasts until the frame number changes; `flush_actions` compares the two to
// recognise repeats, so this has to run before a pass's first flush.
void LauncherUi::begin_actions_frame(std::uint64_t frame_nr) {
  pass_actions_.clear();
  if (actions_frame == frame_nr) return;
  frame_actions.clear();
  actions_frame = frame_nr;
}

void LauncherUi::flush_actions() {
  if (actions.empty()) return;
  // What the pass changed of the settings reaches the back end before what it asked for.
  configure(apps(), settings_, view(), reports(), *backend_);
  // Swapped out before anything runs, so an action recorded while these are carried out waits in
  // `actions` for a later flush instead of growing the list being walked. The cleared list goes
  // back at the next swap with its capacity.
  std::swap(actions, flushing_);
  for (const UiAction& action : flushing_) {
    // Counted over the whole pass, which may flush more than once.
    const auto earlier = std::ranges::count(pass_actions_, action);
    // Counts, not mere presence, let equal actions run twice. Two in the first pass see 0 of 0 and
    // 1 of 1, and both run. A repeated pass sees 0 and 1 against 2 and skips both; a third equal
    // action would see 2 against 2 and run.
    const auto done = std::ranges::count(frame_actions, action);
    // Recorded even when skipped below, since the count for the next equal action depends on it.
    pass_actions_.push_back(action);
    // A repeated pass of this frame recorded it again: it was carried out already.
    if (earlier < done) continue;
    carry_out(action);
    carried_out_ = true;
    frame_actions.push_back(action);
  }
  flushing_.clear();
}

// Asks for another frame when this pass changed something that widgets drawn earlier in it may
// have shown with its old value. `drawn_` holds the state to compare against.
void LauncherUi::end_pass(const gui::Context& ctx) {
  const View& shown = view();
  const bool view_changed = shown.search != drawn_.search || shown.details_app != drawn_.details_app ||
                            shown.pin_drag != drawn_.pin_drag || shown.page != drawn_.page;
  // The exchange stands first so that short-circuiting cannot skip it: the flag is reset in every
  // pass, even when the view changed too.
  const bool changed = std::exchange(carried_out_, false) || view_changed || settings_ != drawn_.settings;
  if (!changed) return;
  // The snapshot is updated below, so the next pass without changes returns early; left stale, it
  // would request repaints without end.
  ctx.request_repaint();
  // Copied only when changed: a steady pass allocates nothing.
  if (settings_ != drawn_.settings) drawn_.settings = settings_;
  if (view_changed) {
    drawn_.search = shown.search;
    drawn_.details_app = shown.details_app;
    drawn_.pin_drag = shown.pin_drag;
    drawn_.page = shown.page;
  }
}

// One branch per action type, chosen at compile time. The closing `static_assert` stops the build
// when a new type has no branch. A `return` inside leaves only the visitor, so later actions of
// the flush still run.
void LauncherUi::carry_out(const UiAction& action) {
  std::visit(
      [&](const auto& a) {
        using A = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<A, UiAction::Send>) {
          backend_->send(a.command);
        } else if constexpr (std::is_same_v<A, UiAction::SendNightly>) {
          const auto* check = std::get_if<cmd::Check>(&a.command);
          // A forced check forgets the automatic attempts of nightly keys, even when there is no
          // nightly back end to send it to.
          if (check && check->forced)
            std::erase_if(auto_attempts, [](const auto& key) { return ends_with_nightly(key.first); });
          if (!nightly_backend_) return;
          const bool active = settings_.nightly_enabled && nightly.available;
          if (!active && (check || nightly_install_command(a.command))) return;
          if (check) nightly.check_requested_at = nightly_backend_->now();
          nightly_backend_->send(a.command);
        } else if constexpr (std::is_same_v<A, UiAction::SetNightly>) {
          settings_.nightly_enabled = a.on;
          if (a.on) {
            nightly.channel = true;
            nightly.focus_switch = true;
          }
          // Follows the changes above, so that it works from the new setting.
          nightly.configure(settings_, nightly_backend_.get());
        } else if constexpr (std::is_same_v<A, UiAction::Launch>) {
          launch_now(a.app);
        } else if constexpr (std::is_same_v<A, UiAction::CheckNow>) {
          check_now();
        } else if constexpr (std::is_same_v<A, UiAction::QueueToast>) {
          queue_toast(a.text, a.kind);
        } else if constexpr (std::is_same_v<A, UiAction::RequestVersions>) {
          // Dropping both the answer and the pending mark lets the test below pass, so the list is
          // requested again even if a request is still under way.
          if (a.afresh) {
            versions.erase(a.app);
            versions_pending.erase(a.app);
          }
          if (versions.contains(a.app) || versions_pending.contains(a.app)) return;
          versions_pending.emplace(a.app);
          backend_->send(cmd::ListReleases{a.app});
        } else if constexpr (std::is_same_v<A, UiAction::InstallChosen>) {
          Command command = cmd::InstallVersion{a.app, a.tag, a.fallback};
          // Kept under the app, replacing an earlier choice, until `ForgetInstall` removes it.
          install_requests.insert_or_assign(a.app, command);
          backend_->send(command);
        } else if constexpr (std::is_same_v<A, UiAction::ForgetInstall>) {
          install_requests.erase(a.app);
        } else if constexpr (std::is_same_v<A, UiAction::DismissLauncherRelease>) {
          launcher_release.reset();
        } else if constexpr (std::is_same_v<A, UiAction::TriggerAutoUpdates>) {
          trigger_auto_updates(apps(), settings_, open_dialog(), reports(), nightly, *backend_, nightly_backend_.get());
        } else if constexpr (std::is_same_v<A, UiAction::ConfirmAlert>) {
          // An alert held in `record_alert` is just cleared; the id of another one goes into the
          // settings as dismissed.
          if (record_alert && record_alert->id == a.id) {
            record_alert.reset();
          } else {
            settings_.dismissed_notices.insert(a.id);
          }
        } else {
          static_assert(std::is_same_v<A, UiAction::Open>);
          dialog = a.dialog;
          focus_returns.asked_by = a.opener;
        }
      },
      action.value);
}

void LauncherUi::launch_now(const std::string& app) {
  const auto flags = settings_.launch_flags.find(app);
  // A default-constructed `expected` holds a value, here an empty argument list, so an app without
  // flags passes the test below.
  auto args = flags == settings_.launch_flags.end()
                  ? std::expected<std::vector<std::string>, palevo_launcher_core::args::UnclosedQuote>{}
                  : palevo_launcher_core::args::split(flags->second);
  // Leaves before the launch is counted or sent. The message falls back to the app's key when it
  // has no entry.
  if (!args) {
    const model::AppEntry* e = entry(app);
    const std::string_view name = e ? e->app->name : std::string_view(app);
    queue_toast(i18n::translate::fmt(i18n::translate::t("{name} wasn't opened: a quote in its launch options isn't closed."),
                                     {{"name", name}}),
                ToastKind::Error);
    return;
  }
  std::uint32_t& count = settings_.launches[app];
  // Stops at 4294967295 instead of wrapping to 0.
  if (count < std::numeric_limits<std::uint32_t>::max()) ++count;
  backend_->send(cmd::Launch{app, std::move(*args)});
}

// Forgets the automatic attempts of all keys, whereas a forced nightly check forgets only those
// ending in ":nightly".
void LauncherUi::check_now() {
  auto_attempts.clear();
  backend_->send(cmd::Check{true});
  backend_->send(cmd::DetectAll{});
  last_refresh = backend_->now();
}

void LauncherUi::hidden_to_tray(Host& host) {
  // The flag lives in the settings, so the notice is shown once and not at each hiding.
  if (settings_.tray_hint_shown) return;
  settings_.tray_hint_shown = true;
  host.notify(i18n::translate::t("Palevo Launcher is still running"),
              i18n::translate::t("It's in the tray: open it or quit it from the tray icon, or turn this off in the "
                                 "settings."));
}

}  // namespace palevo_launcher_ui::app
