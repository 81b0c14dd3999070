#pragma once
// A menu level: the state one open menu shares with its items, pass after pass. The menu owns it in
// its component memory and puts a handle into its body's environment; items register with it, ask
// for their access letter, the active item and the submenu state, and report back through flags.

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tovrin_behavior/intent.hpp>
#include <tovrin_keymap/mnemonic.hpp>

#include "tovrin_ui_contract/widget.hpp"

namespace tovrin_ui_contract::contract::memo {
class MemoKey;
}  // namespace tovrin_ui_contract::contract::memo

namespace tovrin_ui_widgets::menu::level {

using namespace tovrin_ui_contract::widget;

// An item's 64-bit component id; never 0.
using ItemKey = std::uint64_t;

// The language's letter folding as the menu hands it on: the first byte is 0 for the plain rule, 1
// when the dotted and the dotless i are distinct letters, and 2 when the menu shows no access letters.
using Folding = std::array<std::uint8_t, 3>;
inline constexpr std::uint8_t PLAIN_FOLDING = 0;
inline constexpr std::uint8_t DOTTED_I = 1;
inline constexpr std::uint8_t NO_LETTERS = 2;
inline constexpr Folding FOLDING_OFF{NO_LETTERS, 0, 0};
constexpr Folding folding_of(bool letters_on, bool dotted_i) {
  return letters_on ? Folding{dotted_i ? DOTTED_I : PLAIN_FOLDING, 0, 0} : FOLDING_OFF;
}

// What an item registers: its resolved label (marker kept), key, preferred letter and enabled flag.
struct LevelEntry {
  std::string label;
  ItemKey key = 0;
  std::optional<char32_t> preferred{};
  bool enabled = true;
};

// One item's assigned letter.
struct AssignedLetter {
  enum class State : std::uint8_t {
    Apart,  // given without occurring in the label
    Found,  // at `position` (in characters of the displayed label)
    None,
  };
  static constexpr State APART = State::Apart;
  static constexpr State FOUND = State::Found;
  static constexpr State NONE = State::None;
  std::uint32_t letter = 0;
  std::uint32_t second = 0;
  State state = State::None;
  std::size_t position = 0;

  static AssignedLetter from(const tovrin_keymap::mnemonic::Mnemonic& m);
  bool has_letter() const { return state != NONE; }
  friend bool operator==(const AssignedLetter&, const AssignedLetter&) = default;
};

struct SettledEntry {
  AssignedLetter letter{};
  ItemKey key = 0;
  bool enabled = true;
};

struct LetterCache {
  std::vector<std::pair<std::string, std::optional<char32_t>>> inputs;
  Folding folding{};
  std::vector<AssignedLetter> result;
};

// The item whose submenu is open and where that submenu lies.
struct OpenSubmenu {
  ItemKey key = 0;
  float left = 0, top = 0, right = 0, bottom = 0;
};

struct PointerAt {
  bool present = false;
  float x = 0, y = 0;
  friend bool operator==(const PointerAt&, const PointerAt&) = default;
};
struct PointerRecord {
  PointerAt latest{};
  PointerAt previous{};
};

struct LevelState {
  std::vector<LevelEntry> entries;
  std::vector<SettledEntry> settled;
  std::optional<LetterCache> letter_cache{};
  std::optional<OpenSubmenu> open_submenu{};
  std::uint64_t pass = 0;
  ItemKey mnemonic_target = 0;
  ItemKey active = 0;
  PointerRecord pointer{};
  float item_inset = 0;
  bool keyboard_in_menu = false;
  bool shows_values = false;
  bool chosen = false;
  bool nested = false;
  Folding folding = FOLDING_OFF;
  std::optional<bool> pending_flag{};
  // How many times the letters were assigned; the cache is meant to keep this low.
  std::uint64_t assignments = 0;

  // The cached letters, one per entry in entry order. The caller holds the lock.
  const std::vector<AssignedLetter>& letters();
  // Where a move takes the highlight among the enabled settled items: Up and Left go back, Down
  // and Right on, both wrapping; Home and PageUp to the first, End and PageDown to the last. With no
  // enabled item, 0; an active item that is not among them counts as none.
  ItemKey moved(tovrin_behavior::intent::NavMove move) const;
};

// The state and its lock, shared by the menu's memory, its body's environment and the items.
struct SharedLevel {
  std::mutex lock;
  LevelState state;
};

// Locks for one operation. A holder that failed leaves the state as it stands; it is used as is.
class Locked {
 public:
  explicit Locked(SharedLevel& s) : guard_(s.lock), state_(&s.state) {}
  LevelState* operator->() const { return state_; }
  LevelState& operator*() const { return *state_; }

 private:
  std::lock_guard<std::mutex> guard_;
  LevelState* state_;
};

// The environment's handle to the nearest enclosing menu's level; empty outside a menu, and then
// every operation answers neutrally and changes nothing.
class MenuLevel {
 public:
  MenuLevel() = default;
  explicit MenuLevel(std::shared_ptr<SharedLevel> shared) : shared_(std::move(shared)) {}
  // The handle the menu installs for one pass: its memo key differs from every other pass's.
  MenuLevel(std::shared_ptr<SharedLevel> shared, std::uint64_t pass) : shared_(std::move(shared)), pass_(pass) {}

  bool present() const { return shared_ != nullptr; }
  const std::shared_ptr<SharedLevel>& shared() const { return shared_; }
  // Null without a level.
  std::optional<Locked> lock() const {
    if (!shared_) return std::nullopt;
    return std::optional<Locked>(std::in_place, *shared_);
  }

  // Records the item for the pass; a new pass number starts a new list, and a second
  // registration of a key in one pass replaces the first in place.
  void register_entry(std::uint64_t pass, LevelEntry entry) const;
  std::optional<AssignedLetter> mnemonic_of(ItemKey key) const;
  ItemKey active_enabled() const;
  bool sibling_submenu_open(ItemKey key) const;
  bool values() const;

  // The menu's finish: this pass's entries with their letters become `settled`.
  void settle(std::uint64_t pass) const;

  // A value of the environment: two handles are equal when they share a level.
  friend bool operator==(const MenuLevel& a, const MenuLevel& b) { return a.shared_ == b.shared_; }
  // The level's identity and the pass it was installed for: what was made under one menu, or in
  // another pass, is not the same.
  static void write_key(const MenuLevel& v, KeySink sink);

 private:
  std::shared_ptr<SharedLevel> shared_{};
  std::uint64_t pass_ = 0;  // the pass it was installed for
};

// A memo key made under an environment that holds a menu level changes every pass: the items
// report back to their menu each pass, so nothing of theirs may be reused.
void key_level(const MenuLevel& level, tovrin_ui_contract::contract::memo::MemoKey& out);

// The menu's component memory (transient): its level state; a new one holds a fresh default state.
struct LevelMemory {
  std::shared_ptr<SharedLevel> shared = std::make_shared<SharedLevel>();
  MenuLevel handle() const { return MenuLevel(shared); }
};

}  // namespace tovrin_ui_widgets::menu::level
