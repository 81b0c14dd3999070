/*
 * Holds a fixed table of chord texts for each platform and returns the matching one as parsed
 * chords, in table order; Other gives an empty list.
 */
#include "tovrin_keymap/reserved.hpp"

#include <array>
#include <span>
#include <string_view>

namespace tovrin_keymap::reserved {

namespace {

constexpr std::array<std::string_view, 4> MAC = {"Cmd+Tab", "Cmd+Shift+Tab", "Cmd+Alt+Escape", "Cmd+`"};
// Off macOS the key map treats Cmd and Ctrl as one modifier, so Cmd+Alt+Delete also covers
// Ctrl+Alt+Delete.
constexpr std::array<std::string_view, 6> WINDOWS = {"Alt+Tab",       "Alt+Shift+Tab", "Alt+F4",
                                                     "Cmd+Alt+Delete", "Cmd+Escape",    "Cmd+Shift+Escape"};
// The last twelve switch virtual consoles.
constexpr std::array<std::string_view, 16> LINUX = {
    "Alt+Tab",     "Alt+Shift+Tab", "Alt+F4",      "Cmd+Alt+Delete", "Cmd+Alt+F1",  "Cmd+Alt+F2",
    "Cmd+Alt+F3",  "Cmd+Alt+F4",    "Cmd+Alt+F5",  "Cmd+Alt+F6",     "Cmd+Alt+F7",  "Cmd+Alt+F8",
    "Cmd+Alt+F9",  "Cmd+Alt+F10",   "Cmd+Alt+F11", "Cmd+Alt+F12"};

}  // namespace

std::vector<chord::Chord> system(keymap::Platform platform) {
  std::span<const std::string_view> texts;
  switch (platform) {
    case keymap::Platform::MacOs: texts = MAC; break;
    case keymap::Platform::Windows: texts = WINDOWS; break;
    case keymap::Platform::Linux: texts = LINUX; break;
    case keymap::Platform::Other: break;
  }
  std::vector<chord::Chord> out;
  for (const auto text : texts) {
    // A text that does not parse is skipped without an error, so a misspelt entry would only show
    // as a shorter list.
    if (auto chord = chord::Chord::parse(text)) out.push_back(*chord);
  }
  return out;
}

}  // namespace tovrin_keymap::reserved
