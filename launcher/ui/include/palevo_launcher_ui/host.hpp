#pragma once
// What the launcher's window asks of the desktop shell it runs in.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include <palevo_launcher_core/platform.hpp>

namespace palevo_launcher_ui::app {

using palevo_launcher_core::platform::PackageKind;

// Who draws the window's title bar.
enum class TitleBar : std::uint8_t {
  Native,  // the system
  Custom,  // the window: its own buttons, border and resize edges
  Inset,   // the system's buttons sit inside the window's header
};

// What the window asks of the desktop shell.
class Host {
 public:
  virtual ~Host() = default;
  virtual TitleBar title_bar() = 0;
  virtual void notify(std::string_view title, std::string_view body) = 0;
  virtual bool has_tray() = 0;
  virtual bool has_desktops() = 0;
  virtual bool login_item() = 0;
  // Whether `login_item` is an answer; a host that can't tell gets no login check box.
  virtual bool login_item_known() { return true; }
  virtual std::expected<void, std::string> set_login_item(bool on) = 0;
  virtual bool reduce_motion() = 0;
  // The desktop's double-click time in seconds; none when it gives none (the toolkit's own holds).
  virtual std::optional<double> double_click_time() { return std::nullopt; }
  virtual std::optional<std::string> pick_folder(std::string_view start) = 0;
  virtual std::string default_install_folder(PackageKind kind) = 0;
  // The community chat invite: the chat app's own link once its handler was found, else the web one.
  // Asked every frame; the text stays valid while the host lives.
  virtual std::string_view discord_url() = 0;
  virtual void quit() = 0;
};

}  // namespace palevo_launcher_ui::app
