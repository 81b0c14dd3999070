#pragma once
// Matching key presses and held keys against the key map, through the learned layout.

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tovrin_keymap/chord.hpp"
#include "tovrin_keymap/keymap.hpp"
#include "tovrin_keymap/layout.hpp"

namespace tovrin_keymap::matcher {

using chord::Chord;
using chord::TriggerKind;
using keymap::Filter;
using keymap::Keymap;
using layout::KeyPress;
using layout::Layout;
using scope::Site;
using tovrin_keymap::command::CommandRef;

// Two presses of one chord closer than this form a double press.
inline constexpr double DOUBLE_PRESS_SECONDS = 0.6;

struct Hit {
  CommandRef command;          // the first command reached
  std::vector<CommandRef> also;  // every command reached when the key map gave several
  Chord chord;                 // the candidate that matched
  TriggerKind kind = TriggerKind::Press;
  bool exact = false;          // the candidate is the chord the press resolved to
  bool without_alt = false;    // reached by ignoring Alt
};

// The candidate chords of one press.
struct Chords {
  std::vector<Chord> list;
  Chord first;  // the chord the layout resolved the press to

  static std::optional<Chords> of(const Layout& layout, bool exact_delete, const KeyPress& press);
  std::optional<Hit> find(const Keymap& keymap, const Site& site, std::span<const std::string> further, Filter filter,
                          TriggerKind kind) const;
  std::optional<Hit> single(const Keymap& keymap, const Site& site, std::span<const std::string> further,
                            Filter filter) const;
};

struct PressInput {
  KeyPress press;
  Site site;
  std::span<const std::string> further;
  double time = 0;      // seconds
  bool repeat = false;  // takes no part in double presses (an automatic key repeat)
};

class Matcher {
 public:
  std::optional<Hit> press_where(const Layout& layout, const Keymap& keymap, const PressInput& input, Filter filter);
  static std::optional<Hit> hold(const Layout& layout, const Keymap& keymap, const KeyPress& press, const Site& site);
  // Accepts every command.
  static Filter single() { return Filter::all(); }

 private:
  struct Last {
    std::optional<std::string> panel;
    double time = 0;
    Chord chord;
    bool completed_double = false;
  };
  std::optional<Last> last_;
};

}  // namespace tovrin_keymap::matcher
