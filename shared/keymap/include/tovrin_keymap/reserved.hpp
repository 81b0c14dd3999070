#pragma once
// The chords each operating system keeps for itself.

#include <vector>

#include "tovrin_keymap/chord.hpp"
#include "tovrin_keymap/keymap.hpp"

namespace tovrin_keymap::reserved {

std::vector<chord::Chord> system(keymap::Platform platform);

}  // namespace tovrin_keymap::reserved
