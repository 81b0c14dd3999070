#pragma once
// The application object the toolkit runs while the window is open: each frame it runs the
// launcher's tick, then shows, puts away or closes the window as the requests say, keeps the tray
// icon and the window's desktop behaviour in step with the settings, and turns a close into hiding
// to the tray when the settings ask for it.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include <gui_sdl/runner.hpp>

#include "palevo_launcher_app/launcher.hpp"

namespace palevo_launcher_app::shell {

// What the shell asks of the desktop about the whole application; main thread only.
class DesktopPlatform {
 public:
  enum class Policy : std::uint8_t { Regular = 0, Accessory = 1 };
  virtual ~DesktopPlatform() = default;
  virtual void set_activation_policy(Policy policy) = 0;
  virtual void hide() = 0;
  virtual void unhide() = 0;
  virtual bool is_hidden() = 0;
  // Whether the application's windows come to the desktop the user is on when shown.
  virtual void follow_current_desktop(bool on) = 0;
  // The window's own hidden fact, from the frame.
  virtual void observe(bool window_hidden) { (void)window_hidden; }
};

// The platform over the one window: the accessory policy keeps it off the taskbar, hiding hides the
// window, and following the current desktop moves the window there when it is shown.
class WindowPlatform final : public DesktopPlatform {
 public:
  explicit WindowPlatform(gui::Context window);
  void set_activation_policy(Policy policy) override;
  void hide() override;
  void unhide() override;
  bool is_hidden() override;
  void follow_current_desktop(bool on) override;
  void observe(bool window_hidden) override { window_hidden_ = window_hidden; }

 private:
  bool on_main() const { return std::this_thread::get_id() == main_; }

  gui::Context window_;
  std::thread::id main_ = std::this_thread::get_id();
  std::optional<Policy> policy_;
  bool follow_ = false;
  bool window_hidden_ = false;
  // Hidden by us and not yet shown again; the window's own fact lags by one frame.
  bool hide_asked_ = false;
};

inline constexpr std::array<std::uint8_t, 3> CLEAR_DARK{18, 19, 22};
inline constexpr std::array<std::uint8_t, 3> CLEAR_LIGHT{242, 241, 238};

class Shell final : public gui_sdl::App {
 public:
  Shell(launcher::Launcher& launcher, std::shared_ptr<DesktopPlatform> platform, bool can_hide, bool visible);

  // ---- as the toolkit's application ----
  void raw_input_hook(const gui::Context& ctx, gui::RawInput& input) override;
  void logic(const gui::Context& ctx, gui_sdl::Frame& frame) override;
  void ui(const gui::Context& ctx, gui_sdl::Frame& frame) override;
  void save(gui::Storage& storage) override;
  void on_exit() override {}
  std::array<float, 4> clear_color() const override;

  // ---- the same without a runner's frame ----
  void frame_logic(const gui::Context& ctx);
  void frame_ui(const gui::Context& ctx);

  // After the window's ui: the close commands queued beyond the `earlier` ones (the window's own
  // close button) go to the tray as a close asked by the window manager does.
  void take_window_close(const gui::Context& ctx, std::size_t earlier);

  void show(const gui::Context& ctx);
  void put_away(const gui::Context& ctx);
  void sync_tray_visibility();

  launcher::Launcher& launcher() { return launcher_; }
  DesktopPlatform& platform() { return *platform_; }
  bool can_hide() const { return can_hide_; }
  bool visible() const { return visible_; }
  bool quitting() const { return quitting_; }
  bool hidden_by_shell() const { return hidden_by_shell_; }
  void set_visible(bool visible) { visible_ = visible; }
  void set_hidden_by_shell(bool hidden) { hidden_by_shell_ = hidden; }

 private:
  void follow_desktop();
  // Whether the user's close of the window puts it away in the tray instead; notes the tray hint,
  // and when the window can't be hidden leaves the close to go on for the tray-only loop.
  bool closes_to_tray();

  launcher::Launcher& launcher_;
  std::shared_ptr<DesktopPlatform> platform_;
  std::optional<bool> tray_applied_;
  std::optional<bool> desktop_applied_;
  bool can_hide_ = true;
  bool visible_ = true;
  bool quitting_ = false;
  bool hidden_by_shell_ = false;
  bool dark_ = true;
};

}  // namespace palevo_launcher_app::shell
