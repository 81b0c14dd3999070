#pragma once
// SDL2's events as the toolkit's raw input.

#include <SDL.h>

#include <cstdint>
#include <optional>

#include <gui/event.hpp>
#include <gui/keys.hpp>

namespace gui_sdl::translate {

// What the key means in the active layout.
std::optional<gui::Key> logical_key(SDL_Keycode keycode);
// Where the key sits, named by its US-layout meaning.
std::optional<gui::Key> physical_key(SDL_Scancode scancode);
// On Linux Control is the command modifier.
gui::Modifiers modifiers(Uint16 keymod);
std::optional<gui::PointerButton> pointer_button(Uint8 button);

// Folds one event into the input of the window whose pass comes next. Positions and sizes are
// divided by `pixels_per_point`. Events for other windows are the caller's to route.
struct Outcome {
  bool close_requested = false;
  bool resized = false;
  bool keymap_changed = false;
  bool needs_pass = false;  // the event changed something a pass should see
};
struct State {
  bool composing = false;
  std::optional<gui::Pos2> pointer{};
  // The input clock's time and SDL's ticks as the event is read, which date a pointer button by the
  // event's own timestamp; none: it takes its pass's time.
  struct Clock {
    double now = 0.0;
    std::uint32_t ticks = 0;
  };
  std::optional<Clock> clock{};
};
Outcome event(const SDL_Event& event, float pixels_per_point, State& state, gui::RawInput& input);

// A byte range within UTF-8 text from a start and a length counted in code points.
std::pair<std::size_t, std::size_t> byte_range(std::string_view text, int start_chars, int length_chars);

}  // namespace gui_sdl::translate
