#pragma once
// Platform windows as the UI runtime names them, and the interface through which a platform's own
// hit testing asks which part of a self-drawn window lies under the pointer.

#include <cstdint>
#include <optional>
#include <string>

#include <tovrin_behavior/geom.hpp>

#include "tovrin_window/layout.hpp"

namespace tovrin_window::native {

// A platform window, named by its title: every window with that title answers to it.
struct NativeWindow {
  std::string title;
  friend bool operator==(const NativeWindow&, const NativeWindow&) = default;
};

// A press or release on a platform caption button; only collected.
struct CaptionEvent {
  Button button = Button::Close;
  bool pressed = false;
  friend bool operator==(const CaptionEvent&, const CaptionEvent&) = default;
};

// What lies under a point of a window: a drag area, a resize edge (in the order top, bottom, left,
// right, top-left, top-right, bottom-left, bottom-right) or a caption button.
struct Zone {
  enum class Kind : std::uint8_t { Move, Resize, Caption };
  Kind kind = Kind::Move;
  std::uint8_t edge = 0;
  Button button = Button::Close;
  friend bool operator==(const Zone&, const Zone&) = default;
};

class Hits {
 public:
  virtual ~Hits() = default;
  // `pixel` in the window's platform pixels.
  virtual std::optional<Zone> zone_at(tovrin_behavior::geom::Pos2 pixel) const = 0;
  virtual void caption(CaptionEvent event) = 0;
};

}  // namespace tovrin_window::native
