/*
 * Keeps the shared record of one menu's rows and answers questions about it through a handle that
 * locks it. Rows register into the entries during a pass; settling then pairs them with their
 * access letters and copies them to the settled list. Arrow movement and the check of the active
 * row read that settled list, while a row's letter is looked up in the entries. When the lock
 * yields nothing, each handle method does nothing or gives an empty answer.
 */
#include "tovrin_ui_widgets/menu/level.hpp"

#include <algorithm>
#include <span>

#include "tovrin_ui_contract/widget.hpp"

namespace tovrin_ui_widgets::menu::level {

using namespace tovrin_ui_contract::widget;

namespace menu_level_local {

// Compares by position, so a reordering misses. Key and enabled state are left out: toggling a row
// keeps the letters as they are.
bool cache_holds(const LetterCache& c, const std::vector<LevelEntry>& entries, const Folding& folding) {
  if (c.folding != folding || c.inputs.size() != entries.size()) return false;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (c.inputs[i].first != entries[i].label || c.inputs[i].second != entries[i].preferred) return false;
  }
  return true;
}

// Writes the index only on a hit; on a null result the caller's value is untouched.
const LevelEntry* find_entry(const LevelState& s, ItemKey key, std::size_t* at) {
  for (std::size_t i = 0; i < s.entries.size(); ++i) {
    if (s.entries[i].key == key) {
      *at = i;
      return &s.entries[i];
    }
  }
  return nullptr;
}

// The items register anew each pass: the first call of a pass drops the last pass's entries.
void begin_pass(LevelState& st, std::uint64_t pass) {
  if (st.pass == pass) return;
  st.pass = pass;
  // The settled list stays, so navigation still has the last settled rows to work on while new
  // ones register.
  st.entries.clear();
}

}  // namespace menu_level_local
using namespace menu_level_local;

AssignedLetter AssignedLetter::from(const tovrin_keymap::mnemonic::Mnemonic& m) {
  using P = tovrin_keymap::mnemonic::Mnemonic::Placement;
  AssignedLetter out;
  switch (m.placement) {
    case P::At:
      out.state = FOUND;
      out.position = m.position;
      out.letter = static_cast<unsigned char>(m.letter);
      break;
    case P::Apart:
      out.state = APART;
      out.letter = static_cast<unsigned char>(m.letter);
      break;
    case P::Unassigned:
      break;
  }
  return out;
}

// The reference points into the cache and is replaced by the next miss, so use it under the same
// lock and before the entries change.
const std::vector<AssignedLetter>& LevelState::letters() {
  if (letter_cache && cache_holds(*letter_cache, entries, folding)) return letter_cache->result;
  LetterCache fresh;
  fresh.folding = folding;
  fresh.inputs.reserve(entries.size());
  std::vector<std::string> labels;
  std::vector<std::optional<char32_t>> preferred;
  labels.reserve(entries.size());
  preferred.reserve(entries.size());
  for (const LevelEntry& e : entries) {
    fresh.inputs.emplace_back(e.label, e.preferred);
    labels.push_back(e.label);
    preferred.push_back(e.preferred);
  }
  const auto assigned = tovrin_keymap::mnemonic::assign_with(std::span<const std::string>(labels),
                                                             std::span<const std::optional<char32_t>>(preferred),
                                                             folding[0] == DOTTED_I);
  fresh.result.reserve(assigned.size());
  for (const auto& m : assigned) fresh.result.push_back(AssignedLetter::from(m));
  ++assignments;
  letter_cache = std::move(fresh);
  return letter_cache->result;
}

// Counts positions among enabled rows only, then walks the list again to turn the target position
// into a key. Returns 0 when no row is enabled.
ItemKey LevelState::moved(tovrin_behavior::intent::NavMove move) const {
  using tovrin_behavior::intent::NavMove;
  std::size_t n = 0;
  std::size_t at = 0;
  bool found = false;
  for (const SettledEntry& e : settled) {
    if (!e.enabled) continue;
    if (active != 0 && e.key == active) {
      at = n;
      found = true;
    }
    ++n;
  }
  if (n == 0) return 0;
  std::size_t to = 0;
  switch (move) {
    case NavMove::Up:
    // Adding n before subtracting keeps the unsigned value from wrapping below zero: with three
    // enabled rows and the first active, (0 + 3 - 1) % 3 gives 2, the last row.
    case NavMove::Left: to = found ? (at + n - 1) % n : n - 1; break;
    case NavMove::Down:
    case NavMove::Right: to = found ? (at + 1) % n : 0; break;
    case NavMove::Home:
    case NavMove::PageUp: to = 0; break;
    case NavMove::End:
    case NavMove::PageDown: to = n - 1; break;
  }
  std::size_t i = 0;
  for (const SettledEntry& e : settled) {
    if (!e.enabled) continue;
    if (i++ == to) return e.key;
  }
  return 0;
}

void MenuLevel::register_entry(std::uint64_t pass, LevelEntry entry) const {
  auto s = lock();
  if (!s) return;
  LevelState& st = **s;
  begin_pass(st, pass);
  for (LevelEntry& e : st.entries) {
    if (e.key == entry.key) {
      // A row that registers twice in one pass, as in a measuring run, replaces its entry and
      // keeps its place.
      e = std::move(entry);
      return;
    }
  }
  st.entries.push_back(std::move(entry));
}

// Does not start a pass itself, so before the first registration it still reads the previous
// pass's rows.
std::optional<AssignedLetter> MenuLevel::mnemonic_of(ItemKey key) const {
  auto s = lock();
  if (!s) return std::nullopt;
  LevelState& st = **s;
  if (st.folding[0] == NO_LETTERS) return std::nullopt;
  std::size_t at = 0;
  if (find_entry(st, key, &at) == nullptr) return std::nullopt;
  const auto& letters = st.letters();
  if (at >= letters.size()) return std::nullopt;
  return letters[at];
}

// Returns 0 if the active row is disabled or no longer settled, without clearing the stored key.
ItemKey MenuLevel::active_enabled() const {
  auto s = lock();
  if (!s) return 0;
  const LevelState& st = **s;
  if (st.active == 0) return 0;
  const bool found = std::ranges::any_of(st.settled, [&](const SettledEntry& e) { return e.key == st.active && e.enabled; });
  return found ? st.active : 0;
}

bool MenuLevel::sibling_submenu_open(ItemKey key) const {
  auto s = lock();
  return s && (*s)->open_submenu && (*s)->open_submenu->key != key;
}

bool MenuLevel::values() const {
  auto s = lock();
  return s && (*s)->shows_values;
}

void MenuLevel::settle(std::uint64_t pass) const {
  auto s = lock();
  if (!s) return;
  LevelState& st = **s;
  // If no row registered this pass, this empties the entries, so the settled list ends up empty
  // instead of repeating old rows.
  begin_pass(st, pass);
  st.settled.clear();
  if (st.folding[0] == NO_LETTERS) {
    // Without letters the rows still settle, since arrow movement depends on them.
    for (const LevelEntry& e : st.entries) st.settled.push_back({AssignedLetter{}, e.key, e.enabled});
    return;
  }
  const auto& letters = st.letters();
  const std::size_t n = std::min(letters.size(), st.entries.size());
  for (std::size_t i = 0; i < n; ++i) st.settled.push_back({letters[i], st.entries[i].key, st.entries[i].enabled});
}

void MenuLevel::write_key(const MenuLevel& v, KeySink sink) {
  // The level and the pass: the items report back every pass, so a key under a level never repeats.
  tovrin_ui_contract::runtime::env::app_values::write_le(sink, reinterpret_cast<std::uintptr_t>(v.shared_.get()), 8);
  tovrin_ui_contract::runtime::env::app_values::write_le(sink, v.pass_, 8);
}

void key_level(const MenuLevel& level, MemoKey& out) {
  if (level.present()) out.changes_every_pass();
}

}  // namespace tovrin_ui_widgets::menu::level
