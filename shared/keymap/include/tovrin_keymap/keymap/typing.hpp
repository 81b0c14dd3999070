#pragma once
// Which chords reach the commands while a text entry has focus.

#include <cstdint>

namespace tovrin_keymap::keymap::typing {

// Text-editing chords never do; of the others, those with Cmd, Ctrl or Alt or a function key, those
// with Cmd or Ctrl or a function key, or none.
enum class TypingPolicy : std::uint8_t { AnyModifier = 0, CommandOrFunction = 1, Nothing = 2 };

}  // namespace tovrin_keymap::keymap::typing
