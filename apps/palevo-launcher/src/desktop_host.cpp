/*
 * Answers the launcher's questions to the desktop: notifications, desktop icons, login start,
 * motion, double-click time, folder choice and links. DesktopHost prefers a function or object
 * supplied in its Services and otherwise asks the platform library, creating the setting readers
 * on first use. Some answers are kept for the life of the host, others are asked anew on each
 * call. Notifications leave the calling thread: notify hands copies to a detached thread, which
 * goes through the shared Notifier.
 */
#include "palevo_launcher_app/desktop_host.hpp"

#include <glib.h>

#include <system_error>
#include <thread>

#include <palevo_launcher_native/host/login.hpp>
#include <palevo_launcher_native/host/process.hpp>
#include <palevo_launcher_native/install/install.hpp>
#include <palevo_launcher_ui/build_settings.hpp>
#include <tovrin_i18n/utf8.hpp>
#include <tovrin_log/log.hpp>
#include <tovrin_platform/appearance.hpp>
#include <tovrin_platform/desktop.hpp>

namespace palevo_launcher_app::desktop_host {

namespace {

// A NUL byte is refused as well, so text that passes is also whole when read as a C string.
bool host_text_is_utf8(std::string_view text) {
  return tovrin_i18n::utf8::valid(text, tovrin_i18n::utf8::Nul::Refused);
}

}  // namespace

Notifier::Notifier(Seams seams) : seams_(std::move(seams)) {}

std::shared_ptr<Notifier> Notifier::process() {
  static const std::shared_ptr<Notifier> PROCESS = std::make_shared<Notifier>();
  return PROCESS;
}

// Runs the capability query once, however many delivery threads arrive together; the others wait
// in call_once until identity_ is set. A failure is kept too, so it is logged once and not
// retried.
void Notifier::claim() {
  std::call_once(claimed_, [this] {
    auto caps = seams_.capabilities();
    if (!caps) {
      tovrin_log::warn(LOG_TARGET, "notification identity {}: {}", BUNDLE_ID, caps.error());
      identity_ = std::unexpected(caps.error());
      return;
    }
    bool markup = false;
    for (const auto& cap : *caps) markup = markup || cap == "body-markup";
    identity_ = markup;
  });
}

void Notifier::deliver(const std::string& title, const std::string& body) {
  claim();
  // A failed claim does not stop the message: it is sent as one without markup support.
  const bool markup = identity_.value_or(false);
  tovrin_platform::notifications::Message message{std::string(APP_NAME), title, body, std::string(BUNDLE_ID)};
  if (auto shown = seams_.show(message, markup); !shown) tovrin_log::warn(LOG_TARGET, "notification: {}", shown.error());
}

DesktopHost::DesktopHost(Services services) : services_(std::move(services)) {}
DesktopHost::~DesktopHost() = default;

void DesktopHost::notify(std::string_view title, std::string_view body) {
  try {
    // The thread owns copies of both texts and a share of the notifier, because the views and this
    // host may be gone before delivery ends. If no thread can be started, the message is dropped
    // with a warning.
    std::thread([notifier = services_.notifier, title = std::string(title), body = std::string(body)] {
      notifier->deliver(title, body);
    }).detach();
  } catch (const std::system_error& e) {
    tovrin_log::warn(LOG_TARGET, "notification: {}", e.what());
  }
}

bool DesktopHost::has_desktops() {
  // The first answer is kept, so a later change on the desktop is not seen by this host.
  if (!desktops_) {
    desktops_ = services_.has_desktops ? services_.has_desktops() : tovrin_platform::desktop::has_desktops();
  }
  return *desktops_;
}

bool DesktopHost::login_item() { return palevo_launcher_native::login::is_enabled(); }

std::expected<void, std::string> DesktopHost::set_login_item(bool on) {
  auto set = palevo_launcher_native::login::set_enabled(on);
  if (!set) return std::unexpected(set.error().message());
  return {};
}

bool DesktopHost::reduce_motion() {
  if (services_.appearance) {
    const auto motion = services_.appearance->current().motion;
    // An Unknown preference decides nothing and falls through to the animation setting below.
    if (motion != tovrin_platform::appearance::Motion::Unknown)
      return motion == tovrin_platform::appearance::Motion::Reduced;
  }
  if (services_.animations_off) return services_.animations_off();
  if (!animations_) animations_ = std::make_unique<tovrin_platform::desktop::AnimationSetting>();
  return animations_->animations_off();
}

std::optional<double> DesktopHost::double_click_time() {
  if (services_.double_click_time) return services_.double_click_time();
  if (!double_click_) double_click_ = std::make_unique<tovrin_platform::desktop::DoubleClickSetting>();
  return double_click_->seconds();
}

// Climbs from the path to its first ancestor that is a directory. With only /opt present, /opt/a/b
// yields /opt. A relative path with no existing part shrinks to empty and gives nullopt; the root
// is its own parent, which ends the loop. Errors from is_directory count as "not a directory", so
// an unreadable level is skipped.
std::optional<std::filesystem::path> nearest_existing_folder(const std::filesystem::path& path) {
  std::filesystem::path at = path;
  while (!at.empty()) {
    std::error_code ec;
    if (std::filesystem::is_directory(at, ec)) return at;
    const auto parent = at.parent_path();
    if (parent == at) break;
    at = parent;
  }
  return std::nullopt;
}

std::optional<std::string> DesktopHost::pick_folder(std::string_view start) {
  tovrin_platform::folder_picker::Options options;
  if (!start.empty()) {
    if (auto folder = nearest_existing_folder(std::filesystem::path(start))) {
      // A start folder that is not valid UTF-8 is left out and the picker opens without one.
      if (host_text_is_utf8(folder->native())) options.start = std::move(*folder);
    }
  }
  auto picked = services_.pick(options);
  if (!picked) {
    tovrin_log::warn(LOG_TARGET, "{}", picked.error());
    return std::nullopt;
  }
  // The outer expected carries a failure, logged above; the inner optional is empty when no folder
  // came back, which is not logged.
  if (!*picked) return std::nullopt;
  std::string text = (*picked)->native();
  if (!host_text_is_utf8(text)) return std::nullopt;
  return text;
}

std::string DesktopHost::default_install_folder(PackageKind kind) {
  // Each kind is worked out once. An empty string means there is no default folder, and it is
  // remembered like any other answer.
  for (const auto& [key, answer] : install_folders_)
    if (key == kind) return answer;
  std::string answer;
  if (services_.resolve_paths() && kind == PackageKind::Dmg) {
    const auto folder = services_.applications_dir ? services_.applications_dir()
                                                   : palevo_launcher_native::install::macos::default_applications_dir();
    if (folder && host_text_is_utf8(folder->native())) answer = folder->native();
  }
  install_folders_.emplace_back(kind, answer);
  return answer;
}

std::string_view DesktopHost::discord_url() {
  namespace process = palevo_launcher_native::process;
  process::ensure_discord_detection_started(services_.system_applications);
  // The flag is read on every call, so the link can differ between two calls.
  return process::DISCORD_HANDLER_DETECTED.load() ? palevo_launcher_ui::build_settings::DISCORD_APP_INVITE
                                                  : palevo_launcher_ui::build_settings::DISCORD_WEB_INVITE;
}

}  // namespace palevo_launcher_app::desktop_host
