/*
 * Caches the resolved commands that readers show, per viewport, and brings them up to date on a
 * wake. The wake moves a viewport's record off the board, picks the entries that a changed counter
 * could affect, and tests each with the hold check. Entries that fail are resolved again, and the
 * record then goes back, merged with what was cached meanwhile. Notes to the lazy store go out
 * last, and only for entries whose visible result changed.
 */
#include "runtime/commands/board/shown.hpp"

#include <absl/container/inlined_vector.h>

#include <algorithm>
#include <vector>

#include "tovrin_ui_contract/runtime/commands/board/board.hpp"
#include "runtime/commands/board/resolve.hpp"
#include "tovrin_ui_contract/runtime/lasting_facts.hpp"
#include "tovrin_ui_contract/runtime/overlay_books.hpp"

namespace tovrin_ui_contract::runtime::commands::board {

namespace {

// Null and an empty object both mean no argument, so a command given with either finds the same
// entry. Other empty-looking values, such as 0 or an empty array, are compared as they are.
bool shown_no_argument(const nlohmann::json& value) { return value.is_null() || (value.is_object() && value.empty()); }

bool shown_same_command(const CommandRef& a, const CommandRef& b) {
  if (a.id != b.id) return false;
  if (shown_no_argument(a.value) && shown_no_argument(b.value)) return true;
  return a.value == b.value;
}

bool shown_same_resolution(const ResolvedCommand& a, const ResolvedCommand& b) {
  return a.kind == b.kind && a.command == b.command && same_text(a.title, b.title) && same_text(a.label, b.label) &&
         same_text(a.shortcut, b.shortcut) && a.icon == b.icon && same_text(a.hint, b.hint) && a.target == b.target &&
         a.enabled == b.enabled && a.marked == b.marked && a.hint_alone == b.hint_alone && a.edit == b.edit &&
         a.blocked == b.blocked && a.chord == b.chord && a.checked == b.checked;
}

std::optional<gui::Id> shown_widget_of(const Reader& reader) {
  if (const auto* c = std::get_if<Reader::Component>(&reader.form)) return c->id;
  if (const auto* m = std::get_if<Reader::MenuItem>(&reader.form)) return m->id;
  return std::nullopt;
}

// The gate key counts only while a gate exists, so a leftover key does not make two gateless
// snapshots differ.
bool shown_gate_same(const Woke& a, const Woke& b) {
  return a.has_gate == b.has_gate && (!a.has_gate || a.gate_key == b.gate_key);
}

Woke shown_snapshot(const Board& b, gui::ViewportId viewport) {
  Woke w{.has_gate = b.gate != nullptr, .gate_key = b.gate_key, .generation = b.generation,
         .focus_revision = b.focus_revision, .state_clock = b.state_clock};
  // A viewport with no view entry keeps the default change counts.
  if (const auto it = b.views.find(viewport); it != b.views.end()) {
    w.owner_changes = it->second.owner_changes;
    w.chain_changes = it->second.chain_changes;
    w.edit_changes = it->second.edit_changes;
  }
  return w;
}

// Where a key's state came from, for the lazy store.
std::optional<reads::BindKey> shown_source_of(const ResolveKey& key) {
  // State takes precedence: a key that has a state and also used focus is reported under its
  // command.
  if (key.state_key) return reads::key::Command{key.state_key->number, key.state_key->owner};
  if (key.used_focus) return reads::key::FocusedEdit{key.number};
  return std::nullopt;
}

struct ShownTaken {
  // The counters as they stood when the record was taken, kept as its last-seen mark.
  Woke woke{};
  std::vector<Shown::EntryKey> check{};
  Shown shown{};
};

}  // namespace

// ---- The record ----

std::optional<Shown::EntryKey> Shown::find(const Reader& reader, std::uint32_t number, const CommandRef& command) const {
  // Looks up by reader, then number, then compares commands one by one, since several commands can
  // share a number.
  const auto r = readers.find(reader);
  if (r == readers.end()) return std::nullopt;
  const auto list = r->second.find(number);
  if (list == r->second.end()) return std::nullopt;
  for (const EntryKey key : list->second) {
    const auto e = entries.find(key);
    if (e != entries.end() && shown_same_command(e->second.kept.resolved->command, command)) return key;
  }
  return std::nullopt;
}

void Shown::keep(Reader reader, std::uint32_t number, Kept kept) {
  // A repeat of the same reader, number and command keeps its entry key, and with it its place in
  // the checking order.
  if (const auto found = find(reader, number, kept.resolved->command)) {
    replace(*found, std::move(kept));
    return;
  }
  const EntryKey key = next_key++;
  readers[reader][number].push_back(key);
  entries.emplace(key, Entry{std::move(reader), std::move(kept)});
  index(key);
}

// One entry can sit in several sets at once. These sets let a wake go from a moved counter
// straight to the entries that depend on it.
void Shown::index(EntryKey key) {
  const auto e = entries.find(key);
  if (e == entries.end()) return;
  const ResolveKey& k = e->second.kept.key;
  if (k.state_key) by_state[*k.state_key].insert(key);
  if (k.used_chain) by_chain.insert(key);
  if (k.used_focus) by_focus.insert(key);
  if (shown_widget_of(e->second.reader)) by_widget.insert(key);
}

void Shown::unindex(EntryKey key) {
  const auto e = entries.find(key);
  if (e == entries.end()) return;
  // The state is read from the entry's stored key, so this has to run before that key is
  // overwritten. Emptied sets are removed so that states no longer in use don't pile up.
  if (const auto& state = e->second.kept.key.state_key) {
    if (const auto set = by_state.find(*state); set != by_state.end()) {
      set->second.erase(key);
      if (set->second.empty()) by_state.erase(set);
    }
  }
  by_chain.erase(key);
  by_focus.erase(key);
  by_widget.erase(key);
}

// The reader lists are left alone, so the new value must keep the number and command the entry was
// filed under; otherwise lookup and removal would miss it.
void Shown::replace(EntryKey key, Kept kept) {
  const auto e = entries.find(key);
  if (e == entries.end()) return;
  unindex(key);
  e->second.kept = std::move(kept);
  index(key);
}

void Shown::forget(EntryKey key) {
  const auto e = entries.find(key);
  if (e == entries.end()) return;
  unindex(key);
  const auto r = readers.find(e->second.reader);
  if (r != readers.end()) {
    const auto list = r->second.find(e->second.kept.key.number);
    if (list != r->second.end()) {
      std::erase(list->second, key);
      if (list->second.empty()) r->second.erase(list);
    }
    if (r->second.empty()) readers.erase(r);
  }
  // Erased last, because the reader and number used to clean the lists above live in this entry.
  entries.erase(e);
}

// ---- Checks ----

bool holds(ResolveKey& key, const HoldWords& words, const absl::flat_hash_map<StateKey, std::uint64_t>& state_generations,
           const std::optional<std::pair<GateKey, GateAnswer>>& gate, const std::optional<Vantage>& vantage) {
  if (key.generation != words.generation || key.owner_changes != words.owner_changes) return false;
  // Focus movement matters only to resolutions that went through a chain; others survive it.
  if (key.used_chain && (key.focus_revision != words.focus_revision || key.chain_changes != words.chain_changes)) {
    return false;
  }
  if (key.used_focus && key.edit_changes != words.edit_changes) return false;
  if (key.state_key) {
    const auto it = state_generations.find(*key.state_key);
    // A state with no recorded generation counts as 0, so a key made before its first change holds
    // until one is recorded.
    if ((it == state_generations.end() ? 0 : it->second) != key.state_generation) return false;
  }
  if (key.vantage.has_value() != vantage.has_value()) return false;
  if (key.vantage && !(*key.vantage == *vantage)) return false;
  const std::optional<GateAnswer> answer = gate ? std::optional(gate->second) : std::nullopt;
  if (key.gate.answer != answer) return false;
  // Reached only when every other check passed and the gate gave the same answer, so storing the
  // new gate key saves a fresh resolve.
  if (gate) key.gate.key = gate->first;
  return true;
}

void wake_shown(const gui::Context& ctx, gui::ViewportId viewport) {
  auto taken = pass_state::with<Board>(ctx, [&](Board& b) noexcept -> std::optional<ShownTaken> {
    const auto it = b.shown.find(viewport);
    if (it == b.shown.end()) return std::nullopt;
    const Woke w = shown_snapshot(b, viewport);
    const Shown& s = it->second;
    // Entries read by a widget rule out this early exit, since the widget can close or its vantage
    // can shift without any of these counters moving.
    if (s.seen && *s.seen == w && s.by_widget.empty()) return std::nullopt;
    ShownTaken t{w, {}, std::move(it->second)};
    // The record is owned locally from here on, so the calls below can borrow the board
    // themselves.
    b.shown.erase(it);
    const Shown& held = t.shown;
    const auto& p = held.seen;
    // With these equal, only entries tied to a moved counter, plus the widget ones, need a check.
    // Otherwise, or on a first wake, every entry is checked.
    if (p && p->generation == w.generation && p->owner_changes == w.owner_changes && shown_gate_same(*p, w)) {
      absl::flat_hash_set<Shown::EntryKey> keys(held.by_widget.begin(), held.by_widget.end());
      if (p->focus_revision != w.focus_revision || p->chain_changes != w.chain_changes) {
        keys.insert(held.by_chain.begin(), held.by_chain.end());
      }
      if (p->edit_changes != w.edit_changes) keys.insert(held.by_focus.begin(), held.by_focus.end());
      for (const auto& [revision, state] : b.revisions) {
        // Only states changed after the last wake count: with a clock of 12, revision 12 is
        // skipped and 13 is taken.
        if (revision <= p->state_clock) continue;
        if (const auto set = held.by_state.find(state); set != held.by_state.end()) {
          keys.insert(set->second.begin(), set->second.end());
        }
      }
      t.check.assign(keys.begin(), keys.end());
    } else {
      t.check.reserve(held.entries.size());
      for (const auto& [key, entry] : held.entries) t.check.push_back(key);
    }
    // Checked in the order the entries were made, whatever the sets' order.
    std::sort(t.check.begin(), t.check.end());
    return t;
  });
  if (!taken) return;
  Shown& s = taken->shown;

  std::vector<Shown::EntryKey> closed;
  for (const auto& [key, entry] : s.entries) {
    const auto widget = shown_widget_of(entry.reader);
    // Entries whose widget has the default id are exempt from the open test.
    if (widget && *widget != gui::Id{} && !overlay::is_open(ctx, *widget)) closed.push_back(key);
  }
  // Done after the loop, since forgetting erases from the map being walked.
  for (const auto key : closed) s.forget(key);

  absl::flat_hash_map<gui::Id, std::optional<Vantage>> vantages;
  std::vector<reads::BindKey> notes;
  for (const auto key : taken->check) {
    const auto e = s.entries.find(key);
    // An entry picked for checking may just have been forgotten with its closed widget.
    if (e == s.entries.end()) continue;
    const Reader& reader = e->second.reader;
    std::optional<Vantage> vantage;
    if (const auto widget = shown_widget_of(reader)) {
      // Each widget's vantage is worked out once and shared by its entries.
      auto [slot, fresh] = vantages.try_emplace(*widget);
      if (fresh) slot->second = vantage_of(ctx, reader);
      vantage = slot->second;
    }
    const CommandRef& command = e->second.kept.resolved->command;
    const bool still = pass_state::with<Board>(ctx, [&](Board& b) noexcept {
      // Taken afresh for each entry, so a counter moved by an earlier resolve in this loop is
      // seen.
      const Woke w = shown_snapshot(b, viewport);
      const HoldWords words{w.generation, w.focus_revision, w.owner_changes, w.chain_changes, w.edit_changes};
      return holds(e->second.kept.key, words, b.state_generations, b.gate_answer(command), vantage);
    });
    if (still) continue;
    Resolution fresh = resolve_as(ctx, reader, command, vantage);
    fresh.key.vantage = vantage;
    Kept old = e->second.kept;
    if (shown_same_resolution(*old.resolved, fresh.resolved)) {
      // The old shared result stays in place under the new key, so nothing is noted when only the
      // dependencies moved.
      s.replace(key, Kept{old.resolved, std::move(fresh.key)});
      continue;
    }
    const auto before = shown_source_of(old.key);
    const auto after = shown_source_of(fresh.key);
    if (before) notes.push_back(*before);
    // If the source itself changed, say from focused edits to a command's state, both are noted;
    // an unchanged source is noted once.
    if (after && after != before) notes.push_back(*after);
    s.replace(key, Kept{std::make_shared<const ResolvedCommand>(std::move(fresh.resolved)), std::move(fresh.key)});
  }
  // The earlier snapshot is stored, not the current counters, so a change made during this wake
  // still shows up at the next one.
  s.seen = taken->woke;

  auto extra = pass_state::with<Board>(ctx, [&](Board& b) noexcept {
    std::optional<Shown> made;
    // Resolving may have cached entries for this viewport while its record was away. They are
    // merged in creation order, replacing a matching entry or taking a new key after the existing
    // ones.
    if (const auto it = b.shown.find(viewport); it != b.shown.end()) {
      made = std::move(it->second);
      b.shown.erase(it);
    }
    if (made) {
      std::vector<Shown::EntryKey> order;
      order.reserve(made->entries.size());
      for (const auto& [key, entry] : made->entries) order.push_back(key);
      std::sort(order.begin(), order.end());
      for (const auto key : order) {
        const Entry& entry = made->entries.at(key);
        s.keep(entry.reader, entry.kept.key.number, entry.kept);
      }
    }
    if (!s.entries.empty()) b.shown.insert_or_assign(viewport, std::move(s));
    return made;
  });
  // Frees the merged-in record outside the borrow and before the notes go out, by which time the
  // board already holds the updated entries.
  extra.reset();
  for (const auto& note : notes) lazy::note_edit(ctx, note);
}

}  // namespace tovrin_ui_contract::runtime::commands::board
