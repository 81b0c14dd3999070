// The window's work before it draws, once per frame: the interface language, the back ends'
// options, their events, the re-detection and check timers, update notifications, automatic
// updates and a quit the back end asked for.

#include <chrono>
#include <limits>
#include <utility>

#include <gui/context.hpp>
#include <gui/input_state.hpp>

#include "palevo_launcher_ui/app.hpp"
#include "palevo_launcher_ui/i18n/translate.hpp"
#include "palevo_launcher_ui/settings.hpp"
#include "window/rooms.hpp"

namespace palevo_launcher_ui::app {

namespace {

namespace cmd = palevo_launcher_core::protocol::commands;

// Seconds of the back end's clock.
constexpr std::int64_t REDETECT_ON_FOCUS_AFTER = 29;  // more than this
constexpr std::int64_t REDETECT_EVERY = 300;
constexpr std::int64_t CHECK_EVERY = 720;
constexpr std::chrono::seconds REPAINT_AT_LATEST{60};

std::int64_t logic_saturating_sub(std::int64_t a, std::int64_t b) {
  std::int64_t out = 0;
  if (__builtin_sub_overflow(a, b, &out))
    return b < 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
  return out;
}

// What the platform says of the window's focus; unknown counts as focused.
bool window_focused(const gui::Context& ctx) {
  return ctx.input([](const gui::InputState& input) {
    const gui::ViewportInfo* info = input.raw.viewport();
    return info != nullptr && info->focused ? *info->focused : input.focused;
  });
}

}  // namespace

void LauncherUi::logic(const gui::Context& ctx, Host& host) {
  // A language written in a script shows once its font was installed at start, else English.
  i18n::translate::set_current(interface_lang(settings_, look()));

  configure(apps(), settings_, view(), reports(), *backend_);
  nightly.configure(settings_, nightly_backend_.get());

  if (nightly_backend_) {
    for (Event& event : nightly_backend_->poll()) handle_nightly_event(event);
    check_nightly_when_due();
    for (UiAction::QueueToast& message : nightly_messages_) queue_toast(std::move(message.text), message.kind);
    nightly_messages_.clear();
  }

  for (const auto& [app, track] : settings_.versions)
    if (track.pinned()) request_versions(apps(), reports(), queues(), app);

  bool checked = false;
  if (!started) {
    started = true;
    checked = true;
    backend_->send(cmd::Check{false});
  }

  const std::int64_t now = backend_->now();
  if (last_refresh == 0) last_refresh = now;

  const bool focused = window_focused(ctx);
  const std::int64_t since_refresh = logic_saturating_sub(now, last_refresh);
  bool redetect = false;
  if (focused && was_focused == 0) {
    was_focused = 1;
    redetect = since_refresh > REDETECT_ON_FOCUS_AFTER;
  } else {
    was_focused = focused ? 1 : 0;
    redetect = since_refresh >= REDETECT_EVERY;
  }
  if (redetect) {
    last_refresh = now;
    backend_->send(cmd::DetectAll{});
  }

  // The first frame's check stands for this rule's too.
  if (!checked && settings_.check_every != settings::CheckEvery::Never && !check_running) {
    const auto& last = settings_.last_check;
    if (!last || *last > now || logic_saturating_sub(now, *last) >= CHECK_EVERY) backend_->send(cmd::Check{false});
  }

  changed_ = false;
  for (Event& event : backend_->poll()) handle_event(event);
  if (changed_) rooms_->notifications.notify_updates(apps(), settings_, host);

  if (settings_.auto_update) {
    trigger_auto_updates(apps(), settings_, open_dialog(), reports(), nightly, *backend_, nightly_backend_.get());
  } else {
    trigger_nightly_auto_updates(apps(), settings_, open_dialog(), reports(), nightly, nightly_backend_.get());
  }

  if (quit_requested) {
    quit_requested = false;
    host.quit();
  }
  ctx.request_repaint_after(REPAINT_AT_LATEST);
}

}  // namespace palevo_launcher_ui::app
