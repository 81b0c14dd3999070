#pragma once
// Exports the toolkit's accessibility trees to the desktop's accessibility bus (AT-SPI) through
// ATK and its bridge, and turns what assistive technology asks of the nodes into input events.
// One bridge per process: ATK keeps its application root globally. Everything runs on the thread
// that drives the frames; `iterate` serves the bus once per frame from the default main context.

#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gui/access.hpp>
#include <gui/event.hpp>
#include <gui/id.hpp>

namespace gui_atspi {

struct Error {
  std::string message;
  const std::string& to_string() const { return message; }
};

struct Options {
  std::string application_name;
  std::string toolkit_name = "gui";
  std::string toolkit_version = "1.0";
  // Told when a request arrives, so an idle frame loop can wake up and run a pass.
  std::function<void()> on_request{};
  // Told from a watcher thread when the bus has something for `iterate` to serve, so an idle frame
  // loop still answers a screen reader at once; not again until `iterate` ran. None: no watcher.
  std::function<void()> wake{};
};

// Where a viewport's window is, to place its nodes on the screen.
struct WindowGeometry {
  gui::Pos2 origin{};          // the content area's top-left corner on the screen, in pixels
  float pixels_per_point = 1.0F;
};

class Bridge {
 public:
  // Fails when the accessibility bus cannot be reached, or a bridge already runs in this process.
  static std::expected<std::unique_ptr<Bridge>, Error> start(Options options);
  ~Bridge();
  Bridge(const Bridge&) = delete;
  Bridge& operator=(const Bridge&) = delete;

  // The viewport's latest tree; nodes it no longer holds leave the bus.
  void update(gui::ViewportId viewport, const gui::access::TreeUpdate& update, WindowGeometry geometry = {});
  // The viewport's window closed.
  void remove(gui::ViewportId viewport);
  // Serves what the bus has pending now, without waiting.
  void iterate();
  // The requests that arrived for the viewport since the last call, as input events for its next
  // raw input.
  std::vector<gui::Event> take_events(gui::ViewportId viewport);

  struct Impl;

 private:
  explicit Bridge(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace gui_atspi
