/*
 * Answers which commands a key event or chord reaches, from the state a gui context keeps in its
 * Board. Board::key_scopes collects the scope names around a chain of widget ids into a KeyScopes,
 * whose press, hold and runs then ask the keymap with those names. There is no keymap until
 * rebuild_keymap has run, and until then these lookups find nothing. The free functions at the end
 * borrow the Board through pass_state::with and return values or shared pointers, not references
 * into it.
 */
#include "tovrin_ui_contract/runtime/commands/board/board.hpp"

#include <absl/container/inlined_vector.h>

#include <algorithm>

#include "tovrin_ui_contract/runtime/toolkit/pass.hpp"

namespace tovrin_ui_contract::runtime::commands::board {

namespace {

using tovrin_keymap::matcher::Chords;
using tovrin_keymap::matcher::PressInput;

// Scopes other than the application scope sit in at most a few parents.
using ParentWalk = absl::InlinedVector<std::string_view, 8>;

bool walk_has(const ParentWalk& walk, std::string_view name) {
  return std::find(walk.begin(), walk.end(), name) != walk.end();
}

}  // namespace

// ---- Scope names ----

void ScopeNames::push(std::string_view name) {
  // Slots past size_ hold leftover strings whose buffers are reused: with size_ 1 and three items,
  // the name overwrites items_[1] and size_ becomes 2.
  if (size_ < items_.size()) {
    items_[size_].assign(name);
  } else {
    items_.emplace_back(name);
  }
  ++size_;
}

bool ScopeNames::contains(std::string_view name) const {
  const auto list = names();
  return std::find(list.begin(), list.end(), name) != list.end();
}

// ---- Key scopes ----

std::span<const std::string> KeyScopes::further() const {
  const auto list = chain.names();
  return list.empty() ? list : list.subspan(1);
}

tovrin_keymap::scope::Site KeyScopes::site(bool typing) const {
  tovrin_keymap::scope::Site s;
  s.active = typing ? contexts() : active.names();
  // The view points into chain's strings, so the Site must be used before this KeyScopes is
  // refilled or destroyed.
  if (!chain.empty()) s.panel = std::string_view(chain.names().front());
  s.typing = typing;
  return s;
}

std::optional<Hit> KeyScopes::press(const Layout& layout, const KeyPress& event, bool typing, PressQuery& query) const {
  if (!keymap) return std::nullopt;
  const auto where = site(typing);
  // Plain leaves the matcher alone and ignores query.available and query.time, so it can neither
  // start nor advance a sequence.
  if (query.mode == QueryMode::Plain) {
    const auto chords = Chords::of(layout, keymap->exact_delete(), event);
    if (!chords) return std::nullopt;
    return chords->single(*keymap, where, further(), tovrin_keymap::keymap::Filter::all());
  }
  // Single chords only match as a repeated key does: it takes no part in a sequence.
  const PressInput input{event, where, further(), query.time, query.mode == QueryMode::SingleChords};
  return query.matcher.press_where(layout, *keymap, input, query.available);
}

std::optional<Hit> KeyScopes::hold(const Layout& layout, const KeyPress& event, bool typing) const {
  if (!keymap) return std::nullopt;
  return Matcher::hold(layout, *keymap, event, site(typing));
}

bool KeyScopes::runs(const Chord& chord, tovrin_keymap::keymap::Filter available) const {
  if (!keymap) return false;
  const auto found = keymap->lookup_where(chord, tovrin_keymap::chord::TriggerKind::Press, site(false), further(), available);
  return found.kind != tovrin_keymap::keymap::LookupKind::None;
}

// ---- Board ----

std::uint32_t Board::number(std::string_view id) {
  if (const auto it = numbers.find(absl::string_view(id.data(), id.size())); it != numbers.end()) return it->second;
  const auto count = numbers.size();
  // Ids are numbered 0, 1, 2 in order of first use. Once the table holds NUMBER_LIMIT ids, every
  // new one shares the number NUMBER_LIMIT, so that number does not tell ids apart.
  const auto n = count >= NUMBER_LIMIT ? NUMBER_LIMIT : static_cast<std::uint32_t>(count);
  numbers.emplace(id, n);
  return n;
}

const CommandDef* Board::def(const CommandRef& command) const {
  if (const auto* found = registry->get(command.id)) return found;
  if (!catalog || !catalog->index || !catalog->defs) return nullptr;
  // Without an argument the key text is the id itself: looked up as it is, with no text built.
  auto it = command.has_argument() ? catalog->index->find(command.key_text()) : catalog->index->end();
  // Serves as the first catalog lookup for a command without an argument, and as the fallback for
  // one whose argument has no definition of its own.
  if (it == catalog->index->end()) it = catalog->index->find(command.id);
  if (it == catalog->index->end() || it->second >= catalog->defs->size()) return nullptr;
  return &(*catalog->defs)[it->second];
}

void Board::bump_state(std::uint32_t n, std::optional<gui::Id> owner) {
  ++state_clock;
  const StateKey key{n, owner};
  state_generations.insert_or_assign(key, state_clock);
  // The map keeps the latest clock for a key, the list keeps each bump: two bumps at 7 and 8 leave
  // 8 in the map and both entries here, in rising order.
  revisions.emplace_back(state_clock, key);
}

std::optional<std::pair<GateKey, GateAnswer>> Board::gate_answer(const CommandRef& command) {
  if (!gate) return std::nullopt;
  std::string built;
  const std::string& key = command.has_argument() ? (built = command.key_text()) : command.id;
  auto it = gate_answers.find(key);
  if (it == gate_answers.end()) it = gate_answers.emplace(key, gate->answer(command)).first;
  return std::pair{gate_key, it->second};
}

bool Board::live(const gui::Context& ctx, gui::ViewportId viewport, std::uint64_t pass) {
  // A pass is live if it is at most one behind the current one: at pass 10, 9 and 10 are live and
  // 8 is not. Adding on the left avoids an unsigned wrap at pass 0.
  return pass + 1 >= toolkit::pass::pass_nr(ctx, viewport);
}

bool Board::within(std::string_view inner, std::string_view outer) const {
  if (scope_parents.empty()) return inner == outer;
  // At most as many links as the map has entries: a cycle ends there.
  for (std::size_t links = 0;; ++links) {
    if (inner == outer) return true;
    const auto it = scope_parents.find(inner);
    if (it == scope_parents.end() || links == scope_parents.size()) return false;
    inner = it->second;
  }
}

bool Board::key_scopes(std::span<const gui::Id> ids, KeyScopes& out) const {
  if (!keymap) return false;
  out.keymap = keymap->keymap;
  out.chain.clear();
  // Walks from the last id back, so the scopes of later ids come first in the chain and the first
  // name kept becomes the panel.
  for (auto id = ids.rbegin(); id != ids.rend(); ++id) {
    const Instance* instance = instances.find(*id);
    if (instance == nullptr) continue;
    ParentWalk walk{instance->scope.name()};
    for (;;) {
      const auto parent = scope_parents.find(walk.back());
      if (parent == scope_parents.end() || walk_has(walk, parent->second)) break;
      walk.push_back(parent->second);
    }
    // The application scope is always in force; it is never a name of the chain.
    const auto keep = [](std::string_view name) { return name != tovrin_keymap::scope::APPLICATION; };
    // An instance's own scope is added even if the chain has it already; a parent is added only if
    // it is absent.
    if (keep(walk.front())) out.chain.push(walk.front());
    for (std::size_t i = 1; i < walk.size(); ++i) {
      if (keep(walk[i]) && !out.chain.contains(walk[i])) out.chain.push(walk[i]);
    }
  }
  out.active.clear();
  for (const auto& name : out.chain.names()) {
    if (registry->context_scopes.contains(name)) out.active.push(name);
  }
  // Counted before the held commands' scopes are appended, so it marks where the chain's own
  // contexts end in active.
  out.context_count = out.active.size();
  for (const auto& h : held) {
    if (const auto it = registry->holds.find(h.command.id); it != registry->holds.end()) out.active.push(it->second);
  }
  return true;
}

void Board::rebuild_keymap(Os os, std::shared_ptr<const Overrides> overrides, bool holds) {
  // Only a keymap that depends on nothing but the registry and the system is shared through the
  // registry; a catalog, overrides or holds call for a separate build.
  BuiltKeymap built = !catalog && !overrides && !holds
                          ? registry_keymap(*registry, os)
                          : build_keymap(*registry, catalog ? &*catalog : nullptr, os, overrides, holds);
  keymap = KeymapCache{std::move(built.keymap), std::move(overrides), std::move(built.edit_chords),
                       std::move(built.window_shortcuts), std::move(built.labels), os, holds};
  ++generation;
}

// ---- Operations on the context's board ----

void install(const gui::Context& ctx, std::shared_ptr<const registry::Registry> registry) {
  auto old = pass_state::with<Board>(ctx, [&](Board& b) noexcept {
    // The board's keymap still comes from the old registry until rebuild_keymap runs; the raised
    // generation is what marks the change.
    ++b.generation;
    return std::exchange(b.registry, std::move(registry));
  });
  // The old registry is released after the borrow.
}

std::vector<Binding> bindings(const gui::Context& ctx, const CommandRef& command) {
  return pass_state::with<Board>(ctx, [&](Board& b) noexcept {
    if (!b.keymap) return std::vector<Binding>{};
    return b.keymap->keymap->bindings(command);
  });
}

std::shared_ptr<const WindowShortcuts> window_shortcuts(const gui::Context& ctx) {
  // A shared empty list, so callers get no null pointer before the first keymap is built.
  static const auto none = std::make_shared<const WindowShortcuts>();
  return pass_state::with<Board>(ctx, [](Board& b) noexcept {
    return b.keymap ? b.keymap->window_shortcuts : none;
  });
}

std::shared_ptr<const EditChords> edit_chords(const gui::Context& ctx) {
  static const auto none = std::make_shared<const EditChords>();
  return pass_state::with<Board>(ctx, [](Board& b) noexcept { return b.keymap ? b.keymap->edit_chords : none; });
}

}  // namespace tovrin_ui_contract::runtime::commands::board
