#pragma once
// The records the command board keeps: vantages, the registered command scopes, what a resolution
// depended on, and the per-viewport cache of shown commands.

#include <gui/id.hpp>

#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <tovrin_behavior/intent.hpp>

#include "tovrin_ui_contract/runtime/commands/records.hpp"

namespace tovrin_ui_contract::runtime::commands::board {

// A command's number with the widget that owns a published state; no owner for a host state.
struct StateKey {
  std::uint32_t number = 0;
  std::optional<gui::Id> owner{};

  friend bool operator==(const StateKey&, const StateKey&) = default;
  template <class H>
  friend H AbslHashValue(H h, const StateKey& k) {
    return H::combine(std::move(h), k.number, k.owner.has_value(), k.owner ? k.owner->value() : 0);
  }
};

// The identity of a command gate.
using GateKey = std::array<std::uint64_t, 2>;

// The point of view a command is resolved from.
struct Vantage {
  std::vector<gui::Id> layer_ids{};
  std::vector<std::pair<gui::ViewportId, std::vector<gui::Id>>> chains{};
  bool edits_known = false;
  tovrin_behavior::intent::EditCommands edits{};
  bool disabled_known = false;
  tovrin_behavior::intent::EditCommands disabled{};
  bool covered = false;
  bool key_owner_7 = false;

  // An edit set counts only where it is known.
  friend bool operator==(const Vantage& a, const Vantage& b);
};

// One widget that opened a command scope.
struct Instance {
  gui::Id id{};
  CommandScope scope = CommandScope::application();
  gui::ViewportId viewport{};
  std::uint64_t pass = 0;  // the viewport's pass number at registration
  std::optional<gui::Id> parent{};
};

struct Instances {
  std::vector<Instance> records{};  // in the order of first registration
  absl::flat_hash_map<gui::Id, std::size_t> index{};

  const Instance* find(gui::Id id) const {
    const auto it = index.find(id);
    return it == index.end() ? nullptr : &records[it->second];
  }
};

// What a command gate answers about a command: it blocks it, or lets it be.
enum class GateAnswer : std::uint8_t { Blocked = 0, Allowed = 1 };

// The gate's answer at a resolution: its identity and its answer, none without a gate.
struct GateWords {
  GateKey key{};
  std::optional<GateAnswer> answer{};
  friend bool operator==(const GateWords&, const GateWords&) = default;
};

// What a resolution depended on.
struct ResolveKey {
  std::optional<StateKey> state_key{};
  std::uint64_t state_generation = 0;
  bool used_focus = false;
  std::uint64_t edit_changes = 0;
  GateWords gate{};
  bool used_chain = false;
  std::uint64_t focus_revision = 0;
  std::uint64_t chain_changes = 0;
  std::optional<Vantage> vantage{};
  std::uint64_t generation = 0;
  std::uint64_t owner_changes = 0;
  std::uint32_t number = 0;

  friend bool operator==(const ResolveKey&, const ResolveKey&) = default;
};

// The board values that decide which cached resolutions must be checked again.
struct Woke {
  bool has_gate = false;
  GateKey gate_key{};
  std::uint64_t generation = 0;
  std::uint64_t focus_revision = 0;
  std::uint64_t owner_changes = 0;
  std::uint64_t chain_changes = 0;
  std::uint64_t edit_changes = 0;
  std::uint64_t state_clock = 0;

  friend bool operator==(const Woke&, const Woke&) = default;
};

struct Kept {
  std::shared_ptr<const ResolvedCommand> resolved{};
  ResolveKey key{};
};

struct Entry {
  Reader reader{};
  Kept kept{};
};

// The commands shown in one viewport, cached per reader. Every entry key stands in exactly one
// reader list and in the indexes whose condition it meets; nothing refers to a removed entry.
struct Shown {
  using EntryKey = std::uint64_t;

  std::optional<Woke> seen{};
  absl::flat_hash_map<EntryKey, Entry> entries{};
  absl::flat_hash_map<Reader, absl::flat_hash_map<std::uint32_t, std::vector<EntryKey>>> readers{};
  absl::flat_hash_map<StateKey, absl::flat_hash_set<EntryKey>> by_state{};
  absl::flat_hash_set<EntryKey> by_chain{};
  absl::flat_hash_set<EntryKey> by_focus{};
  absl::flat_hash_set<EntryKey> by_widget{};
  EntryKey next_key = 0;

  // The reader's entry for the command and argument (null and an empty object are one argument).
  std::optional<EntryKey> find(const Reader& reader, std::uint32_t number, const CommandRef& command) const;
  // Stores a resolution for the reader, replacing the entry of the same command and argument.
  void keep(Reader reader, std::uint32_t number, Kept kept);
  void index(EntryKey key);
  void unindex(EntryKey key);
  void replace(EntryKey key, Kept kept);
  // Unindexes the entry and removes it with its place in its reader's list.
  void forget(EntryKey key);
};

}  // namespace tovrin_ui_contract::runtime::commands::board
