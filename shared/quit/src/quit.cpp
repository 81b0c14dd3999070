/*
 * Posts an SDL event of its own type to ask the main loop to quit.
 */
#include "tovrin_quit/quit.hpp"

#include <SDL.h>

namespace tovrin_quit {

std::uint32_t quit_event_type() {
  static const Uint32 TYPE = SDL_RegisterEvents(1);
  return TYPE;
}

void terminate_later() {
  const std::uint32_t type = quit_event_type();
  // SDL_RegisterEvents returns this value when no types are left.
  if (type == static_cast<Uint32>(-1) || SDL_WasInit(SDL_INIT_EVENTS) == 0) return;
  SDL_Event event{};
  event.type = type;
  SDL_PushEvent(&event);
}

}  // namespace tovrin_quit
