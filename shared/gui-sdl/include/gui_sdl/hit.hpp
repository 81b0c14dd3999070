#pragma once
// Window hit regions of a window that draws its own title bar: where a press moves the window,
// which edges resize it. The window system asks for them outside our frames, so they are
// published into a mutex-guarded sink that SDL's hit test reads.

#include <SDL.h>

#include <cstdint>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include <gui/geometry.hpp>

namespace gui_sdl::hit {

enum class ResizeEdge : std::uint8_t { Top, Bottom, Left, Right, TopLeft, TopRight, BottomLeft, BottomRight };

// Rectangles in points of the window's content area.
struct CaptionRegions {
  std::vector<std::pair<ResizeEdge, gui::Rect>> edges;
  std::vector<gui::Rect> captions;                // drag areas
  std::vector<std::vector<gui::Rect>> holes;      // per drag area, the parts that do not drag
  friend bool operator==(const CaptionRegions&, const CaptionRegions&) = default;
};

enum class Hit : std::uint8_t { Normal, Move, ResizeTop, ResizeBottom, ResizeLeft, ResizeRight, ResizeTopLeft,
  ResizeTopRight, ResizeBottomLeft, ResizeBottomRight };

// Edges first, then drag areas outside their holes.
Hit at(const CaptionRegions& regions, gui::Pos2 point);
SDL_HitTestResult to_sdl(Hit hit);

class Sink {
 public:
  void publish(std::optional<CaptionRegions> regions, float pixels_per_point);
  // `pixel` in window pixels.
  Hit answer(gui::Pos2 pixel) const;

 private:
  mutable std::mutex mutex_;
  std::optional<CaptionRegions> regions_;
  float pixels_per_point_ = 1.0F;
};

// Installs the sink as the window's hit test; the sink must outlive the window.
bool install(SDL_Window* window, Sink& sink);

}  // namespace gui_sdl::hit
