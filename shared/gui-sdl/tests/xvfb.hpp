#pragma once
// A virtual X server for one test, started and stopped by pid, and the X tools the tests drive
// it with.

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace gui_sdl_test {

class Xvfb {
 public:
  // Picks a free display number itself (-displayfd).
  static std::optional<Xvfb> start(int width = 1024, int height = 768);
  Xvfb(Xvfb&& other) noexcept;
  Xvfb& operator=(Xvfb&&) = delete;
  ~Xvfb();
  const std::string& display() const { return display_; }

 private:
  Xvfb(pid_t pid, std::string display) : pid_(pid), display_(std::move(display)) {}
  pid_t pid_ = -1;
  std::string display_;
};

// Runs a program on the display and waits; its standard output, or none when it failed.
std::optional<std::string> run_tool(const std::string& display, const std::vector<std::string>& argv);
// Starts a program on the display without waiting; its pid.
pid_t start_tool(const std::string& display, const std::vector<std::string>& argv);
void stop(pid_t pid);

// Asks the window to close the way a window manager does (WM_DELETE_WINDOW).
bool send_close_request(const std::string& display, unsigned long window);

// Sets the server's resource text (RESOURCE_MANAGER on the root window), as xrdb does.
bool set_resources(const std::string& display, const std::string& text);

// The pixels of the pointer's cursor as the server shows it now (XFixes), none without a server.
std::optional<std::vector<unsigned long>> cursor_image(const std::string& display);

}  // namespace gui_sdl_test
