#include "tovrin_window/mac.hpp"

#include <SDL.h>

#include <cmath>

#include "tovrin_window/system.hpp"

namespace tovrin_window::mac {

ButtonArea os_default_for(int major_version) {
  const float height = major_version < 26 ? 12.0F : 14.0F;
  const float center = major_version < 26 ? 14.0F : 16.0F;
  const float extent = major_version < 26 ? 59.0F : 69.0F;
  return ButtonArea{extent + center - height / 2.0F, center, false};
}

ButtonArea os_default() { return os_default_for(15); }

std::optional<ButtonArea> measure() { return std::nullopt; }

void set_movable(bool, std::optional<bool>&) {
  // Moving by the background is done through the runner's hit regions here.
}

bool set_opacity(std::string_view title, float opacity) {
  if (!system::on_main_thread() || SDL_WasInit(SDL_INIT_VIDEO) == 0) return false;
  bool matched = false;
  // SDL2 numbers windows from 1 and has no list of them; a gap of unused ids ends the search.
  int misses = 0;
  for (Uint32 id = 1; misses < 64; ++id) {
    SDL_Window* window = SDL_GetWindowFromID(id);
    if (window == nullptr) {
      ++misses;
      continue;
    }
    misses = 0;
    const char* t = SDL_GetWindowTitle(window);
    if (t == nullptr || std::string_view(t) != title) continue;
    matched = true;
    float current = 1.0F;
    if (SDL_GetWindowOpacity(window, &current) != 0 || std::isnan(opacity) ||
        static_cast<double>(current) != static_cast<double>(opacity)) {
      SDL_SetWindowOpacity(window, opacity);
    }
  }
  return matched;
}

}  // namespace tovrin_window::mac
