#pragma once
// A virtual screen with openbox managing it, for the tests that drive real windows through a
// window manager: DISPLAY names the screen and WAYLAND_DISPLAY is cleared while the session lives.

#include <sys/types.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <tovrin_test_support/test_support.hpp>

#include "xvfb.hpp"

namespace gui_sdl_test {

inline bool openbox_installed() { return run_tool("", {"openbox", "--version"}).has_value(); }

class WmSession {
 public:
  // Starts Xvfb, runs each of `before_wm` on it (a keyboard layout, say), then openbox, and waits
  // until openbox says it runs. ok() tells whether every step went through.
  explicit WmSession(int width = 1024, int height = 768, const std::vector<std::vector<std::string>>& before_wm = {}) {
    if (auto started = Xvfb::start(width, height)) {
      xvfb_.emplace(std::move(*started));
    } else {
      error_ = "Xvfb did not start";
      return;
    }
    display_env_.emplace("DISPLAY", xvfb_->display());
    wayland_env_.emplace("WAYLAND_DISPLAY", std::nullopt);
    for (const auto& argv : before_wm) {
      if (!run_tool(xvfb_->display(), argv)) {
        for (const auto& word : argv) error_ += word + " ";
        error_ += "failed";
        return;
      }
    }
    if (const auto started = start_openbox(xvfb_->display(), error_)) openbox_ = *started;
  }
  WmSession(const WmSession&) = delete;
  WmSession& operator=(const WmSession&) = delete;
  ~WmSession() { stop_wm(); }

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  const std::string& display() const { return xvfb_->display(); }

  // Runs xdotool with `args` on the screen; its output, or none when it failed.
  std::optional<std::string> xdo(std::vector<std::string> args) const {
    args.insert(args.begin(), "xdotool");
    return run_tool(xvfb_->display(), args);
  }

  // The id of the window titled `title` once it shows, focused; none when it never appears.
  std::optional<std::string> focus_window(const std::string& title) const {
    std::string wid;
    wait_for([&] {
      wid = window_named(xvfb_->display(), title).value_or("");
      return !wid.empty();
    });
    if (wid.empty()) return std::nullopt;
    xdo({"windowfocus", "--sync", wid});
    return wid;
  }

  // Ends openbox before the screen goes, once the window under test has closed.
  void stop_wm() {
    stop(openbox_);
    openbox_ = -1;
  }

 private:
  std::optional<Xvfb> xvfb_;
  std::optional<tovrin_test_support::ScopedEnv> display_env_;
  std::optional<tovrin_test_support::ScopedEnv> wayland_env_;
  pid_t openbox_ = -1;
  std::string error_;
};

}  // namespace gui_sdl_test
