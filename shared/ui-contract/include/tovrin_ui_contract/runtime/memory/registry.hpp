#pragma once
// The memory registry: who owns each value kept in the toolkit's typed memory, and when each owner
// was last shown. At the end of every pass `evict` removes the transient values (kinds 0 and 1) of
// owners not shown for at least 3 passes of their viewport and half a second, or whose viewport is
// gone; they are dropped at the next component run. Kept and remembered values stay.
//
// One registry per context, a pass-state part lent for one operation at a time. No value leaves
// the registry's hands while the registry is borrowed or the context is locked.

#include <absl/container/flat_hash_map.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "tovrin_ui_contract/runtime/memory/slot.hpp"
#include "tovrin_ui_contract/runtime/pass_state.hpp"

namespace tovrin_ui_contract::runtime::memory {

struct OwnerRecord {
  // The pass before `pass` in which the owner was shown, while it stays in one viewport.
  std::optional<std::uint64_t> previous_pass{};
  gui::ViewportId viewport{};
  std::uint64_t pass = 0;  // the viewport's pass number at the last registration
  double shown_at = 0.0;   // the pass clock at the last registration
};

struct SlotRecord {
  gui::Id owner{};
  Remover remover = nullptr;
};

// Values waiting in the `queued` lists of every registry of the process: a run skips the registry
// when it reads zero.
inline std::atomic<std::size_t> QUEUED{0};

struct Registry {
  static constexpr pass_state::Slot PASS_SLOT = pass_state::Slot::MemoryRegistry;

  absl::flat_hash_map<gui::Id, OwnerRecord, toolkit::memory::IdHash> owners{};
  absl::flat_hash_map<SlotKey, SlotRecord, SlotKeyHash> slots{};
  // Evicted values, out of memory already, dropped by the next `dispose_evicted`.
  std::vector<gui::Boxed> queued{};

  Registry() = default;
  Registry(const Registry&) = delete;
  Registry& operator=(const Registry&) = delete;
  ~Registry();
};

// Records that the owner is shown in the current pass.
void register_owner(const gui::Context& ctx, gui::Id owner);
// The pass of the owner's last registration; none for an unknown owner.
std::optional<std::uint64_t> owner_pass(const gui::Context& ctx, gui::Id owner);
// Whether the owner was shown in the pass before the current one of the current viewport.
bool shown_last_pass(const gui::Context& ctx, gui::Id owner);
// Ends the owner at once: forgets it and drops its transient and press values. False, changing
// nothing, for an unknown owner.
bool end_shown(const gui::Context& ctx, gui::Id owner);
// At the end of a pass: removes the transient values of owners gone for long enough.
void evict(const gui::Context& ctx);
// At the start of a component run: drops what `evict` removed.
void dispose_evicted(const gui::Context& ctx);

namespace detail {
// Records one slot under the owner, replacing any record of its key.
void record_slot(const gui::Context& ctx, const SlotKey& key, gui::Id owner, Remover remover);
// Write-back of a stage: first forgets `unregister`, then records each slot under the owner.
void record_slots(const gui::Context& ctx, std::span<const SlotKey> unregister,
                  std::span<const std::pair<SlotKey, Remover>> records, gui::Id owner);
}  // namespace detail

// Takes the value of T kept under the id out of memory the caller holds locked.
template <class T>
std::optional<gui::Boxed> adopt_remove(gui::IdTypeMap& memory, gui::Id value) {
  return toolkit::memory::take_raw<T>(memory, value);
}

// Records that the value of T that the caller keeps in memory under `value` belongs to `owner`, so
// that it goes with the owner's other transient values.
template <class T>
void adopt(const gui::Context& ctx, gui::Id value, gui::Id owner) {
  detail::record_slot(ctx, SlotKey::of<TRANSIENT, T>(value), owner, &adopt_remove<T>);
}

}  // namespace tovrin_ui_contract::runtime::memory
