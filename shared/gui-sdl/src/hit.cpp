/*
 * Tells SDL which part of a window without system borders a pointer is on, so that it can be
 * dragged or resized there. The interface publishes its regions in points to a `Sink`; SDL's
 * callback asks the sink in pixels, and `at` finds the match. A mutex guards the regions and the
 * scale, which must change together.
 */
#include "gui_sdl/hit.hpp"

namespace gui_sdl::hit {

Hit at(const CaptionRegions& regions, gui::Pos2 p) {
  // Edges come before captions, so a resize strip wins where it overlaps a title bar.
  for (const auto& [edge, rect] : regions.edges) {
    if (!rect.contains(p)) continue;
    switch (edge) {
      case ResizeEdge::Top: return Hit::ResizeTop;
      case ResizeEdge::Bottom: return Hit::ResizeBottom;
      case ResizeEdge::Left: return Hit::ResizeLeft;
      case ResizeEdge::Right: return Hit::ResizeRight;
      case ResizeEdge::TopLeft: return Hit::ResizeTopLeft;
      case ResizeEdge::TopRight: return Hit::ResizeTopRight;
      case ResizeEdge::BottomLeft: return Hit::ResizeBottomLeft;
      case ResizeEdge::BottomRight: return Hit::ResizeBottomRight;
    }
  }
  for (std::size_t i = 0; i < regions.captions.size(); ++i) {
    if (!regions.captions[i].contains(p)) continue;
    bool in_hole = false;
    // Holes pair with captions by index, and a caption without an entry has none. A point in a
    // hole may still hit a later caption.
    if (i < regions.holes.size()) {
      for (const auto& hole : regions.holes[i]) in_hole = in_hole || hole.contains(p);
    }
    if (!in_hole) return Hit::Move;
  }
  return Hit::Normal;
}

SDL_HitTestResult to_sdl(Hit hit) {
  switch (hit) {
    case Hit::Normal: return SDL_HITTEST_NORMAL;
    case Hit::Move: return SDL_HITTEST_DRAGGABLE;
    case Hit::ResizeTop: return SDL_HITTEST_RESIZE_TOP;
    case Hit::ResizeBottom: return SDL_HITTEST_RESIZE_BOTTOM;
    case Hit::ResizeLeft: return SDL_HITTEST_RESIZE_LEFT;
    case Hit::ResizeRight: return SDL_HITTEST_RESIZE_RIGHT;
    case Hit::ResizeTopLeft: return SDL_HITTEST_RESIZE_TOPLEFT;
    case Hit::ResizeTopRight: return SDL_HITTEST_RESIZE_TOPRIGHT;
    case Hit::ResizeBottomLeft: return SDL_HITTEST_RESIZE_BOTTOMLEFT;
    case Hit::ResizeBottomRight: return SDL_HITTEST_RESIZE_BOTTOMRIGHT;
  }
  return SDL_HITTEST_NORMAL;
}

void Sink::publish(std::optional<CaptionRegions> regions, float pixels_per_point) {
  std::lock_guard lock(mutex_);
  regions_ = std::move(regions);
  // The scale is a divisor in `answer`, so zero or less becomes 1.
  pixels_per_point_ = pixels_per_point > 0.0F ? pixels_per_point : 1.0F;
}

Hit Sink::answer(gui::Pos2 pixel) const {
  std::lock_guard lock(mutex_);
  if (!regions_) return Hit::Normal;
  // At a scale of 1.5, pixel 300,30 is point 200,20.
  return at(*regions_, {pixel.x / pixels_per_point_, pixel.y / pixels_per_point_});
}

namespace {
SDL_HitTestResult callback(SDL_Window*, const SDL_Point* area, void* data) {
  const auto* sink = static_cast<const Sink*>(data);
  return to_sdl(sink->answer({static_cast<float>(area->x), static_cast<float>(area->y)}));
}
}  // namespace

// SDL keeps the sink's address, so the sink must stay in place as long as the hit test is
// installed.
bool install(SDL_Window* window, Sink& sink) { return SDL_SetWindowHitTest(window, callback, &sink) == 0; }

}  // namespace gui_sdl::hit
