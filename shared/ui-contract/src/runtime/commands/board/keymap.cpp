/*
 * Builds the keymap of one system from the registry's definitions, an optional catalog and the
 * user's overrides, along with the tables read from it. build_keymap narrows the definitions to
 * the system, merges the catalog in and builds a Keymap; where linked defaults clash with window
 * commands it drops them and builds again. Window shortcuts, edit chords and labels are taken from
 * the last build, so they agree with what the keymap binds. registry_keymap keeps the plain result
 * in the registry, and params_key stands apart as a helper for commands with arguments.
 */
#include "tovrin_ui_contract/runtime/commands/board/keymap.hpp"

#include <absl/container/flat_hash_set.h>

#include <algorithm>
#include <string_view>

#include <tovrin_keymap/reserved.hpp>
#include <tovrin_log/log.hpp>

#include "tovrin_ui_contract/runtime/commands/records.hpp"
#include "tovrin_ui_contract/runtime/commands/registry.hpp"

namespace tovrin_ui_contract::runtime::commands::board {

namespace {

using tovrin_keymap::chord::Trigger;
using tovrin_keymap::chord::TriggerKind;
using tovrin_keymap::keymap::Binding;
using tovrin_keymap::keymap::CommandDef;
using tovrin_keymap::keymap::Platform;
using tovrin_keymap::keymap::Problem;
using tovrin_keymap::keymap::Scopes;

constexpr tovrin_log::Logger KEYMAP_LOG("tovrin_ui_contract::runtime::commands::board");

// platform_of casts an Os straight to a Platform, so each pair must keep the same number; a
// reordered enum fails here at compile time.
static_assert(static_cast<std::uint8_t>(Os::MacOs) == static_cast<std::uint8_t>(Platform::MacOs));
static_assert(static_cast<std::uint8_t>(Os::Windows) == static_cast<std::uint8_t>(Platform::Windows));
static_assert(static_cast<std::uint8_t>(Os::Linux) == static_cast<std::uint8_t>(Platform::Linux));
static_assert(static_cast<std::uint8_t>(Os::Other) == static_cast<std::uint8_t>(Platform::Other));

// Commands whose chords outrank every linked set's defaults.
bool reserved_for_window(std::string_view id) { return library::WindowShortcut::of(id).has_value() || id == "window.quit"; }

// Off macOS, Ctrl and Cmd are one key: a tested chord with Ctrl counts as one with Cmd.
bool same_trigger(const Trigger& tested, const Trigger& other, Platform platform) {
  // Only tested is folded, so other must come folded already: off macOS, a tested Ctrl+S matches
  // an other of Cmd+S, but not the reverse.
  return tested.kind == other.kind && tovrin_keymap::keymap::fold(tested.chord, platform) == other.chord;
}

bool has_binding(const std::vector<Binding>& list, const Binding& b) {
  return std::find(list.begin(), list.end(), b) != list.end();
}

Scopes scopes_of(const registry::Registry& registry) {
  absl::flat_hash_set<std::string_view> contexts(registry.context_scopes.begin(), registry.context_scopes.end());
  // The scope a hold opens counts as a context too, even when context_scopes lacks it; without
  // this it would be taken for a panel below.
  for (const auto& [id, scope] : registry.holds) contexts.insert(scope);
  Scopes scopes;
  for (const auto& def : registry.defs) {
    const std::string& name = def.scope.name();
    if (contexts.contains(name)) {
      scopes = std::move(scopes).with_context(name);
    } else if (name != tovrin_keymap::scope::APPLICATION) {
      scopes = std::move(scopes).with_panel(name);
    }
  }
  return scopes;
}

// The registry's definitions with this system's platform defaults and without the defaults the
// system has none of.
std::vector<CommandDef> working_defs(const registry::Registry& registry, Os os) {
  absl::flat_hash_map<std::string_view, std::vector<Binding>> platform;
  for (const auto& entry : registry.platform_defaults) {
    if (entry.os == os) platform[entry.id].push_back(entry.binding);
  }
  // Kept in the order of registry.defs, because merge_catalog uses registry.index positions in it.
  std::vector<CommandDef> working = registry.defs;
  for (auto& def : working) {
    // A platform default replaces the general ones and wins over no_default: a general F5 with an
    // F6 for this system leaves just F6.
    if (const auto it = platform.find(def.reference.id); it != platform.end()) {
      def.defaults = it->second;
    } else if (registry.no_default.contains(std::pair<std::string_view, Os>(def.reference.id, os))) {
      def.defaults.clear();
    }
  }
  return working;
}

// The catalog's default bindings replace, and its definitions of linked commands add to, the
// working definitions' defaults; its other definitions come back to be appended.
std::vector<CommandDef> merge_catalog(const registry::Registry& registry, const AppCatalog& catalog,
                                      std::vector<CommandDef>& working) {
  std::vector<CommandDef> catalog_only;
  if (catalog.defs) {
    for (const auto& def : *catalog.defs) {
      if (registry.get(def.reference.id) == nullptr) catalog_only.push_back(def);
    }
  }
  if (catalog.defaults) {
    absl::flat_hash_map<std::string_view, const std::vector<Binding>*> first;
    // The first list for an id wins if the catalog repeats it.
    for (const auto& [id, list] : *catalog.defaults) first.try_emplace(id, &list);
    for (auto& def : working) {
      // Assigned, not merged: an empty catalog list leaves the command without defaults.
      if (const auto it = first.find(def.reference.id); it != first.end()) def.defaults = *it->second;
    }
  }
  // Runs after the replacement, so its bindings survive it: a default A, a catalog default B and a
  // definition with B and C end as B, C.
  if (catalog.defs) {
    for (const auto& extra : *catalog.defs) {
      const auto it = registry.index.find(extra.reference.id);
      if (it == registry.index.end()) continue;
      auto& def = working[it->second];
      // The index is searched by id alone; a definition whose whole reference differs adds
      // nothing.
      if (!(def.reference == extra.reference)) continue;
      for (const auto& b : extra.defaults) {
        if (!has_binding(def.defaults, b)) def.defaults.push_back(b);
      }
    }
  }
  return catalog_only;
}

std::vector<CommandDef> joined(const std::vector<CommandDef>& working, const std::vector<CommandDef>& catalog_only) {
  std::vector<CommandDef> all;
  all.reserve(working.size() + catalog_only.size());
  all.insert(all.end(), working.begin(), working.end());
  all.insert(all.end(), catalog_only.begin(), catalog_only.end());
  return all;
}

// The (command, trigger) pairs whose default binding yields to a window shortcut or quitting,
// unless the user chose that command's chords.
std::vector<std::pair<CommandRef, Trigger>> losing_pairs(const Keymap& keymap, const std::vector<CommandDef>& working,
                                                         const Overrides* overrides) {
  std::vector<std::pair<CommandRef, Trigger>> losing;
  for (const auto& def : working) {
    const auto& id = def.reference.id;
    if (!reserved_for_window(id)) continue;
    if (overrides != nullptr && overrides->map.contains(id)) continue;
    for (const auto& conflict : keymap.conflicts_with(def.reference)) {
      // Two window commands that share a chord both keep it; neither yields here.
      if (reserved_for_window(conflict.theirs.reference.id)) continue;
      // The index's trigger: folded off macOS.
      const Trigger trigger{conflict.trigger.kind, Chord{conflict.trigger.mods, conflict.trigger.key}};
      losing.emplace_back(conflict.theirs.reference, trigger);
    }
  }
  return losing;
}

}  // namespace

std::size_t ChordHash::operator()(const Chord& c) const noexcept {
  // Packs the four modifiers into the low bits and the key above them: Cmd+Shift with key number 5
  // gives 1 + 8 + 80 = 89. The casts come before the shifts so that these are done in std::size_t.
  const auto bits = static_cast<std::size_t>(c.mods.cmd) | static_cast<std::size_t>(c.mods.ctrl) << 1 |
                    static_cast<std::size_t>(c.mods.alt) << 2 | static_cast<std::size_t>(c.mods.shift) << 3 |
                    static_cast<std::size_t>(c.key) << 4;
  return bits * 0x9E3779B97F4A7C15ULL;
}

Platform platform_of(Os os) { return static_cast<Platform>(static_cast<std::uint8_t>(os)); }

Keymap keymap_of(std::vector<CommandDef> defs, Scopes scopes, Os os, const Overrides* overrides,
                 std::optional<tovrin_keymap::keymap::typing::TypingPolicy> typing_policy, bool holds) {
  const auto platform = platform_of(os);
  Keymap keymap(std::move(defs), std::move(scopes), platform);
  // Without a catalog policy the keymap keeps the one it starts with.
  if (typing_policy) keymap.set_typing_policy(*typing_policy);
  keymap.set_holds(holds);
  // Set before the reserved chords, whose reload then applies them: one reload instead of two.
  if (overrides != nullptr) keymap.set_overrides(*overrides);
  return std::move(keymap).with_reserved(tovrin_keymap::reserved::system(platform));
}

BuiltKeymap build_keymap(const registry::Registry& registry, const AppCatalog* catalog, Os os,
                         const std::shared_ptr<const Overrides>& overrides, bool holds) {
  const auto platform = platform_of(os);
  const Scopes scopes = scopes_of(registry);
  std::vector<CommandDef> working = working_defs(registry, os);
  std::vector<CommandDef> catalog_only;
  if (catalog != nullptr) catalog_only = merge_catalog(registry, *catalog, working);
  std::optional<tovrin_keymap::keymap::typing::TypingPolicy> typing;
  if (catalog != nullptr) typing = catalog->typing_policy;

  // Conflicts are asked of a built keymap, so this first one is needed to find them. It gets
  // copies of the definitions and scopes, which the second build needs again.
  Keymap keymap = keymap_of(joined(working, catalog_only), scopes, os, overrides.get(), typing, holds);

  const auto losing = losing_pairs(keymap, working, overrides.get());
  if (!losing.empty()) {
    for (auto& def : working) {
      // Off macOS, a losing pair with Cmd+W removes a default of Ctrl+W or Cmd+W from that one
      // command; its other defaults stay.
      std::erase_if(def.defaults, [&](const Binding& b) {
        return std::any_of(losing.begin(), losing.end(), [&](const auto& pair) {
          return pair.first == def.reference && same_trigger(b.trigger, pair.second, platform);
        });
      });
    }
    keymap = keymap_of(joined(working, catalog_only), scopes, os, overrides.get(), typing, holds);
  }

  auto shortcuts = std::make_shared<WindowShortcuts>();
  auto edits = std::make_shared<EditChords>();
  for (const auto& def : registry.defs) {
    const auto shortcut = library::WindowShortcut::of(def.reference.id);
    const auto edit = registry.edits.find(def.reference.id);
    // An edit command of the Delete kind gets no entry in the edit chords.
    const bool editing = edit != registry.edits.end() && edit->second != EditCommand::Delete;
    if (!shortcut && !editing) continue;
    for (const auto& b : keymap.bindings(def.reference)) {
      if (b.trigger.kind != TriggerKind::Press) continue;
      if (shortcut) shortcuts->emplace_back(*shortcut, b.trigger.chord);
      // A window shortcut takes any press chord, an edit command only those that count as text
      // editing on this platform.
      if (editing && tovrin_keymap::keymap::is_text_editing(b.trigger.chord, platform)) {
        edits->emplace_back(edit->second, b.trigger.chord);
      }
    }
  }

  auto labels = std::make_shared<Labels>();
  const bool words = os != Os::MacOs;
  for (const auto& chord : keymap.shown()) {
    // Skips empty entries, and builds the text once for a chord that appears several times.
    if (!chord || labels->contains(*chord)) continue;
    labels->emplace(*chord, std::make_shared<const std::string>(chord->display_key_with(words, std::nullopt, false)));
  }

  absl::flat_hash_set<std::string> warned;
  for (const auto& problem : keymap.problems()) {
    // The kind is tested first, so another problem with the same key does not use up its one
    // warning.
    if (problem.kind != Problem::Kind::UnknownCommand || !warned.insert(problem.key).second) continue;
    KEYMAP_LOG.warn("shortcut override `{}` names no command and binds nothing", problem.key);
  }

  return BuiltKeymap{std::make_shared<const Keymap>(std::move(keymap)), std::move(edits), std::move(shortcuts),
                     std::move(labels)};
}

// The kept map is looked up by the system alone, so this fits only a build with no catalog,
// overrides or holds.
BuiltKeymap registry_keymap(const registry::Registry& registry, Os os) {
  if (auto kept = registry.kept_keymap(os)) return *std::move(kept);
  // Built outside the registry's lock; a map another thread kept meanwhile wins.
  return registry.keep_keymap(os, build_keymap(registry, nullptr, os, nullptr, false));
}

std::optional<std::string> params_key(const CommandRef& command) {
  // Without an argument the key text is the id itself: nothing to build.
  if (!command.has_argument()) return std::nullopt;
  auto key = command.key_text();
  // Should the key text of a command with an argument still equal the id, nullopt says that the id
  // alone is enough.
  if (key == command.id) return std::nullopt;
  return key;
}

}  // namespace tovrin_ui_contract::runtime::commands::board
