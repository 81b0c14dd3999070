/*
 * Builds checked command definitions from specs and merges the linked sets into a Registry that is
 * searched by id. link pushes nodes onto a lock-free list, sets reads it back in a fixed order,
 * and load merges the sets and stops at the first error. shared fills each of two process-wide
 * slots along that path and keeps the result. A shared registry is const, apart from the keymaps
 * it keeps behind a mutex.
 */
#include "tovrin_ui_contract/runtime/commands/registry.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>

#include <tovrin_keymap/scope.hpp>

#include "tovrin_ui_contract/runtime/commands/board/keymap.hpp"

namespace tovrin_ui_contract::runtime::commands::registry {

namespace {

std::atomic<Node*> TABLE_HEAD{nullptr};

// Slot 0 and slot 1 of the process; each filled at most once.
std::array<std::atomic<std::shared_ptr<const Registry>>, 2> LOADED{};

}  // namespace

// A mutex cannot be moved, so this sits behind a unique_ptr to let load return a Registry by
// value. The type is complete from here on, which is why the constructor, moves and destructor are
// defined below.
struct Registry::Keymaps {
  std::mutex lock;
  std::vector<std::pair<Os, board::BuiltKeymap>> list;
};

std::string CommandDefError::to_string() const {
  switch (kind) {
    case Kind::BadBinding:
      return fmt::format("the default binding of {}: {}", id, binding ? binding->to_string() : std::string());
    case Kind::BadScope: return fmt::format("the scope of {} is not a valid scope name", id);
    case Kind::DuplicateId: return fmt::format("two commands have the id {}", id);
    case Kind::NotInAppScope: break;
  }
  return fmt::format("the command {} is not in the app scope", id);
}

void link(Node& node) {
  // The exchange lets one caller through, so linking a node twice cannot turn the list into a
  // loop.
  if (node.linked.exchange(true)) return;
  Node* head = TABLE_HEAD.load();
  do {
    // A failed exchange writes the current head back into head, so next must be set again on each
    // try.
    node.next = head;
  } while (!TABLE_HEAD.compare_exchange_weak(head, &node));
}

std::vector<const SetEntry*> sets() {
  std::vector<const SetEntry*> out;
  for (const Node* n = TABLE_HEAD.load(); n != nullptr; n = n->next) out.push_back(n->entry);
  // The list runs from the newest link to the oldest; sorting by type name makes the result
  // independent of link order.
  std::stable_sort(out.begin(), out.end(),
                   [](const SetEntry* a, const SetEntry* b) { return a->type_name() < b->type_name(); });
  return out;
}

// The scope is checked before the bindings, so a spec with both wrong reports BadScope.
Result<CommandDef> build_def(const DefSpec& spec) {
  auto scope = tovrin_keymap::scope::Scope::make(spec.scope);
  if (!scope) return std::unexpected(CommandDefError{CommandDefError::Kind::BadScope, std::string(spec.id)});
  CommandDef def;
  def.reference = CommandRef{std::string(spec.id), nullptr};
  def.label = std::string(spec.label);
  def.scope = std::move(*scope);
  if (spec.icon) def.icon = std::string(*spec.icon);
  def.board_byte = static_cast<std::uint8_t>(spec.routing);
  def.kind.variant = spec.kind.variant;
  // A group belongs only to the kinds that have one, so equal kinds compare equal.
  if (spec.kind.group && (spec.kind.variant == DefKind::Variant::Grouped || spec.kind.variant == DefKind::Variant::Choice)) {
    def.kind.group = std::string(*spec.kind.group);
  }
  def.defaults.reserve(spec.bindings.size());
  for (const auto text : spec.bindings) {
    auto binding = Binding::parse(text);
    if (!binding) {
      return std::unexpected(
          CommandDefError{CommandDefError::Kind::BadBinding, std::string(spec.id), std::move(binding.error())});
    }
    def.defaults.push_back(std::move(*binding));
  }
  for (const auto alias : spec.aliases) def = std::move(def).with_alias(alias);
  return def;
}

Result<std::vector<CommandDef>> build_defs(std::initializer_list<DefSpec> specs) {
  std::vector<CommandDef> out;
  out.reserve(specs.size());
  for (const auto& spec : specs) {
    auto def = build_def(spec);
    if (!def) return std::unexpected(std::move(def.error()));
    out.push_back(std::move(*def));
  }
  return out;
}

Registry::Registry() : keymaps_(std::make_unique<Keymaps>()) {}
Registry::Registry(Registry&&) noexcept = default;
Registry& Registry::operator=(Registry&&) noexcept = default;
Registry::~Registry() = default;

Result<Registry> Registry::load(std::span<const SetEntry* const> entries) {
  std::vector<const SetEntry*> sorted(entries.begin(), entries.end());
  // Callers may pass entries in any order, so load sorts for itself. The order decides which error
  // is met first and whose edits and holds stay.
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const SetEntry* a, const SetEntry* b) { return a->type_name() < b->type_name(); });
  Registry r;
  for (const SetEntry* set : sorted) {
    auto defs = set->defs();
    if (!defs) return std::unexpected(std::move(defs.error()));
    for (auto& def : *defs) {
      if (r.index.contains(def.reference.id)) {
        return std::unexpected(CommandDefError{CommandDefError::Kind::DuplicateId, def.reference.id});
      }
      // The size before the push is the new def's position: the first def gets 0.
      r.index.emplace(def.reference.id, r.defs.size());
      r.defs.push_back(std::move(def));
    }
    for (const auto& pair : set->no_default_on()) r.no_default.emplace(pair.id, pair.os);
    // For a repeated id the set sorted last wins, here and for holds.
    for (const auto& pair : set->edits()) r.edits.insert_or_assign(pair.id, pair.edit);
    for (const auto& pair : set->holds()) r.holds.insert_or_assign(pair.id, pair.scope);
    if (set->context_scope) r.context_scopes.insert(*set->context_scope);
    auto platform = set->platform_defaults();
    if (!platform) return std::unexpected(std::move(platform.error()));
    for (auto& entry : *platform) {
      r.platform_defaults.push_back(PlatformBinding{std::string(entry.id), entry.os, std::move(entry.binding)});
    }
  }
  return r;
}

Result<Registry> Registry::load_selected() {
  const auto entries = sets();
  return load(entries);
}

Result<std::shared_ptr<const Registry>> Registry::shared(bool slot) {
  auto& cell = LOADED[slot ? 1 : 0];
  if (auto loaded = cell.load()) return loaded;
  auto fresh = load_selected();
  // A failure is not stored, so the next call loads again.
  if (!fresh) return std::unexpected(std::move(fresh.error()));
  std::shared_ptr<const Registry> mine = std::make_shared<const Registry>(std::move(*fresh));
  // Starts null, so the exchange succeeds only on an unfilled slot; otherwise it receives the
  // registry already there.
  std::shared_ptr<const Registry> stored;
  // Another thread may have filled the slot meanwhile; its registry wins and ours is dropped.
  if (cell.compare_exchange_strong(stored, mine)) return mine;
  return stored;
}

const std::shared_ptr<const Registry>& Registry::empty() {
  static const std::shared_ptr<const Registry> none = std::make_shared<const Registry>();
  return none;
}

const CommandDef* Registry::get(std::string_view id) const {
  const auto it = index.find(absl::string_view(id.data(), id.size()));
  if (it == index.end()) return nullptr;
  // Points into defs, so it is valid only while this registry lives.
  return &defs[it->second];
}

std::optional<board::BuiltKeymap> Registry::kept_keymap(Os os) const {
  std::lock_guard guard(keymaps_->lock);
  for (const auto& [kept_os, built] : keymaps_->list) {
    if (kept_os == os) return built;
  }
  return std::nullopt;
}

// The first keymap kept for a platform wins. When two threads build one at once, the later caller
// gets the earlier keymap back, so callers should go on with the returned value.
board::BuiltKeymap Registry::keep_keymap(Os os, board::BuiltKeymap built) const {
  std::lock_guard guard(keymaps_->lock);
  for (const auto& [kept_os, kept] : keymaps_->list) {
    if (kept_os == os) return kept;
  }
  keymaps_->list.emplace_back(os, built);
  return built;
}

}  // namespace tovrin_ui_contract::runtime::commands::registry
