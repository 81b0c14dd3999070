/*
 * Connects the tray icon to the launcher. The handlers turn a click or menu id into a TrayAction,
 * queue it in the TrayChannel and then wake the loop through the Waker, which reaches both the
 * window, if there is one, and the tick. The receiving end lives in the Tray, so actions are taken
 * out on the launcher's side. Launcher::start builds the tray and carries on without it when that
 * fails. Queue and window each have their own mutex, since senders and receiver may run on
 * different threads.
 */
#include "palevo_launcher_app/launcher.hpp"

#include <cstdlib>
#include <system_error>
#include <thread>

#include <gui/png.hpp>
#include <palevo_launcher_native/host/process.hpp>
#include <palevo_launcher_ui/build_settings.hpp>
#include <palevo_launcher_ui/i18n/translate.hpp>
#include <tovrin_log/log.hpp>
#include <tovrin_platform/status_item.hpp>

#include "tray_icon_png.hpp"

namespace palevo_launcher_app::launcher {

namespace {

namespace build_links = palevo_launcher_ui::build_settings;

// Builds menu, icon and channel, and returns the first error as text. The channel is made only
// after the image has been decoded, so a bad icon leaves nothing to undo.
std::expected<Tray, std::string> build_tray(const TrayParts& parts, const std::shared_ptr<Waker>& waker) {
  namespace status_item = tovrin_platform::status_item;
  const MenuIds ids;
  // The order must match TRAY_TEXTS: the loop below pairs id and text by index.
  const std::array<std::int32_t, 6> item_ids{ids.show, ids.check, ids.website, ids.code_host, ids.community, ids.quit};
  status_item::Options options;
  options.id = "palevo-launcher";
  options.title = std::string(desktop_host::APP_NAME);
  options.tooltip = std::string(desktop_host::APP_NAME);
  std::array<TrayItem, 6> items;
  for (std::size_t i = 0; i < items.size(); ++i) items[i] = TrayItem{item_ids[i], TRAY_TEXTS[i]};
  // Two blank entries sit among the six texts, so a menu position is not a text index:
  // TRAY_TEXTS[2] stands at position 3 and TRAY_TEXTS[5] at position 7.
  options.menu = {{tray_label(TRAY_TEXTS[0])}, {tray_label(TRAY_TEXTS[1])}, {"", true},
                  {tray_label(TRAY_TEXTS[2])}, {tray_label(TRAY_TEXTS[3])}, {tray_label(TRAY_TEXTS[4])},
                  {"", true},                  {tray_label(TRAY_TEXTS[5])}};

  auto image = gui::png::decode_straight(parts.icon_png, 4096U * 4096U);
  if (!image) return std::unexpected(image.error());
  auto pixmap = status_item::pixmap_from_rgba(image->size[0], image->size[1], image->rgba);
  if (!pixmap) return std::unexpected(pixmap.error());
  options.icon = std::move(*pixmap);

  auto [sender, receiver] = TrayChannel::make();
  // Both handlers share one channel and one waker, so icon clicks and menu choices come out in the
  // order they were sent.
  status_item::Handlers handlers{IconHandler{sender, waker}, MenuHandler{ids, sender, waker, parts.system_applications}};
  auto icon = status_item::StatusItem::start(std::move(options), std::move(handlers));
  if (!icon) return std::unexpected(icon.error());
  return Tray(std::move(receiver), std::move(*icon), items);
}

}  // namespace

// ---- the tray channel

void TrayChannel::Sender::send(TrayAction action) const {
  std::lock_guard lock(channel_->mutex_);
  // Once the receiver is gone nobody would empty the queue, so late actions are dropped instead of
  // piling up.
  if (channel_->receiver_gone_) return;
  channel_->queue_.push_back(action);
}

TrayChannel::Receiver::~Receiver() {
  // A moved-from receiver holds no channel. Without this check, moving the receiver into the Tray
  // would end in a null access when the old object is destroyed.
  if (!channel_) return;
  std::lock_guard lock(channel_->mutex_);
  channel_->receiver_gone_ = true;
  channel_->queue_.clear();
}

// Never waits for an action: it takes the oldest one, or returns nullopt when the queue is empty.
// Call it until nullopt to drain several clicks that shared one wake.
std::optional<TrayAction> TrayChannel::Receiver::try_recv() const {
  std::lock_guard lock(channel_->mutex_);
  if (channel_->queue_.empty()) return std::nullopt;
  const TrayAction action = channel_->queue_.front();
  channel_->queue_.pop_front();
  return action;
}

std::pair<TrayChannel::Sender, TrayChannel::Receiver> TrayChannel::make() {
  auto channel = std::make_shared<TrayChannel>();
  return {Sender(channel), Receiver(channel)};
}

// ---- the waker

void Waker::set_window(std::optional<gui::Context> window) {
  // Declared outside the locked block so that it outlives the lock. Passing nullopt detaches the
  // window, after which wake reaches the tick alone.
  std::optional<gui::Context> previous;
  {
    std::lock_guard lock(window_mutex_);
    previous = std::exchange(window_, std::move(window));
  }
  // `previous` is released here, outside the lock.
}

// The repaint is requested under the lock, so set_window cannot swap the context out during the
// call. The tick is woken in either case, which is what a loop without a window depends on.
void Waker::wake() const {
  {
    std::lock_guard lock(window_mutex_);
    if (window_) window_->request_repaint();
  }
  tick_.wake();
}

// Sets the pending flag and starts a timer thread that ends the process if the flag is still set
// after QUIT_WATCHDOG. Whoever takes the quit in time must clear the flag. The object must be
// owned by a shared_ptr, as shared_from_this requires; the thread's share keeps it alive during
// the wait.
void Waker::quit_from_tray() {
  quit_pending_.store(true);
  try {
    std::thread([self = shared_from_this()] {
      // sleep_for resumes after interruptions until the whole time has passed.
      std::this_thread::sleep_for(QUIT_WATCHDOG);
      // The exchange reads and clears in one step, so the quit cannot be claimed here and
      // elsewhere at once.
      if (self->quit_pending_.exchange(false)) {
        tovrin_log::warn(LOG_TARGET, "the window did not answer a quit from the tray: exiting");
        // Ends at once without destructors or exit handlers, which could block on the very thread
        // that did not answer.
        std::_Exit(0);
      }
    }).detach();
  } catch (const std::system_error&) {
    // No watchdog: the tick still takes the quit as usual.
  }
}

// ---- the handlers

void MenuHandler::operator()(std::int32_t id) const {
  std::optional<TrayAction> action;
  if (id == ids.show) {
    action = TrayAction{TrayAction::Kind::Show, {}};
  } else if (id == ids.check) {
    action = TrayAction{TrayAction::Kind::CheckForUpdates, {}};
  } else if (id == ids.quit) {
    // The watchdog starts before the action is queued, so its time also covers a loop that never
    // gets to the queue.
    waker->quit_from_tray();
    action = TrayAction{TrayAction::Kind::Quit, {}};
  } else if (id == ids.community) {
    palevo_launcher_native::process::ensure_discord_detection_started(system_applications);
    const bool app = palevo_launcher_native::process::DISCORD_HANDLER_DETECTED.load();
    action = TrayAction{TrayAction::Kind::Open, app ? build_links::DISCORD_APP_INVITE : build_links::DISCORD_WEB_INVITE};
  } else if (id == ids.website) {
    action = TrayAction{TrayAction::Kind::Open, build_links::WEBSITE};
  } else if (id == ids.code_host) {
    action = TrayAction{TrayAction::Kind::Open, build_links::GITHUB_PAGE};
  }
  // An unknown id queues nothing and wakes nobody.
  if (!action) return;
  // Queue first, then wake: the other way round the loop could wake, find nothing and go back to
  // sleep with the action still waiting.
  sender.send(*action);
  waker->wake();
}

void IconHandler::operator()() const {
  sender.send(TrayAction{TrayAction::Kind::Toggle, {}});
  waker->wake();
}

// ---- the tray

std::string tray_label(std::string_view english) {
  namespace translate = palevo_launcher_ui::i18n::translate;
  // This text alone has a {host} placeholder to fill; the comparison is by content, so callers
  // must pass the English text, not a translation.
  if (english == TRAY_TEXTS[2]) return translate::fmt(translate::t(english), {{"host", build_links::WEBSITE_HOST}});
  return std::string(translate::t(english));
}

// Takes over the receiver and the icon. Destroying the Tray therefore also closes the channel for
// any sender still held elsewhere.
Tray::Tray(TrayChannel::Receiver actions_, std::unique_ptr<tovrin_platform::status_item::StatusItem> icon_,
           std::array<TrayItem, 6> items_)
    : actions(std::move(actions_)), icon(std::move(icon_)), items(items_) {}
Tray::Tray(Tray&&) noexcept = default;
Tray& Tray::operator=(Tray&&) noexcept = default;
Tray::~Tray() = default;

std::span<const std::uint8_t> tray_icon_png() { return embedded::TRAY_ICON_PNG; }

// ---- the launcher

Launcher::Launcher(gui::Context ctx_, palevo_launcher_ui::app::LauncherUi ui_,
                   std::optional<palevo_launcher_native::single_instance::Receiver> requests_,
                   std::optional<std::filesystem::path> storage_, desktop_host::Services services)
    : ctx(std::move(ctx_)),
      ui(std::move(ui_)),
      requests(std::move(requests_)),
      storage(std::move(storage_)),
      host(std::move(services)) {}

// Stores the waker before building the tray, since the handlers take their share from it. A tray
// failure is only a warning.
void Launcher::start(std::optional<palevo_launcher_ui::settings::Settings> stored, std::shared_ptr<Waker> waker_,
                     const TrayParts& parts) {
  started = true;
  if (stored) ui.restore_settings(std::move(*stored));
  waker = std::move(waker_);
  auto built = build_tray(parts, waker);
  if (built) {
    tray.emplace(std::move(*built));
  } else {
    tovrin_log::warn(LOG_TARGET, "no tray icon: {}", built.error());
    tray.reset();
  }
  // The host is told the outcome in both cases, so it does not count on a tray that failed to
  // start.
  host.set_tray(tray.has_value());
}

}  // namespace palevo_launcher_app::launcher
