/*
 * Keeps, for each context, the owners shown and the slots recorded for them, so that the values of
 * an owner that has gone can be removed. Drawing registers an owner with its viewport, pass and
 * clock, and slot records carry the function that takes the value out. Eviction moves the
 * transient values of long-gone owners into a queue, and a separate disposal call destroys them
 * outside the registry access. A counter shared by all registries lets disposal return early when
 * nothing is queued.
 */
#include "tovrin_ui_contract/runtime/memory/registry.hpp"

#include <absl/container/flat_hash_set.h>

#include <algorithm>
#include <memory>
#include <tuple>

#include "tovrin_ui_contract/runtime/frame/services.hpp"
#include "tovrin_ui_contract/runtime/memory/stage.hpp"
#include "tovrin_ui_contract/runtime/journal.hpp"
#include "tovrin_ui_contract/runtime/toolkit/pass.hpp"

namespace tovrin_ui_contract::runtime::memory {

namespace {

// An owner gone this long, and for this many passes of its viewport, loses its transient values.
constexpr double EVICT_AFTER_SECONDS = 0.5;
constexpr std::uint64_t EVICT_AFTER_PASSES = 3;

// A plain function, since the journal note takes its address as a template argument.
void register_replayed(const gui::Context& ctx, const gui::Id& owner) { register_owner(ctx, owner); }

// Removal order follows the keys, never the hash map's order.
bool key_before(const SlotKey& a, const SlotKey& b) {
  return std::tuple(a.id.value(), a.kind, a.type.value) < std::tuple(b.id.value(), b.kind, b.type.value);
}

// Removes the records of `keys` and takes their values out of memory, one locked call each.
void remove_recorded(const gui::Context& ctx, Registry& r, std::vector<SlotKey>& keys, std::vector<gui::Boxed>& out) {
  std::sort(keys.begin(), keys.end(), key_before);
  for (const SlotKey& key : keys) {
    auto it = r.slots.find(key);
    if (it == r.slots.end()) continue;
    // The remover is copied out first because erasing the record invalidates the iterator.
    const Remover remover = it->second.remover;
    r.slots.erase(it);
    auto value = toolkit::memory::locked(ctx, [&](gui::IdTypeMap& memory) { return remover(memory, key.id); });
    if (value) out.push_back(std::move(*value));
  }
}

void drop_in_order(std::vector<gui::Boxed>& values) {
  for (auto& v : values) {
    // Moving into a local destroys each value at the end of its turn, front to back; clearing a
    // vector of full values promises no such order.
    gui::Boxed gone = std::move(v);
  }
  values.clear();
}

}  // namespace

Registry::~Registry() {
  // Values still queued die with this registry, so they must leave the shared count, or disposal
  // would keep looking for them.
  if (!queued.empty()) QUEUED.fetch_sub(queued.size());
}

void register_owner(const gui::Context& ctx, gui::Id owner) {
  if (tovrin_ui_contract::runtime::journal::journaling(ctx)) {
    tovrin_ui_contract::runtime::journal::journal(ctx, std::make_shared<const tovrin_ui_contract::runtime::journal::Note<gui::Id, &register_replayed>>(owner));
  }
  const frame::PassFacts f = frame::facts(ctx);
  pass_state::with<Registry>(ctx, [&](Registry& r) noexcept {
    auto [it, added] = r.owners.try_emplace(owner);
    OwnerRecord& rec = it->second;
    std::optional<std::uint64_t> previous;
    // Pass numbers belong to a viewport, so an owner that moved to another one starts without a
    // previous pass.
    if (!added && rec.viewport == f.viewport) {
      // A second registration in the same pass must not lose the earlier pass: shown in pass 7 and
      // twice in pass 8, the record still holds previous 7, not 8.
      previous = rec.pass == f.pass ? rec.previous_pass : std::optional(rec.pass);
    }
    rec = OwnerRecord{previous, f.viewport, f.pass, f.clock};
  });
}

std::optional<std::uint64_t> owner_pass(const gui::Context& ctx, gui::Id owner) {
  return pass_state::with<Registry>(ctx, [&](Registry& r) noexcept -> std::optional<std::uint64_t> {
    auto it = r.owners.find(owner);
    if (it == r.owners.end()) return std::nullopt;
    return it->second.pass;
  });
}

bool shown_last_pass(const gui::Context& ctx, gui::Id owner) {
  const frame::PassFacts f = frame::facts(ctx);
  return pass_state::with<Registry>(ctx, [&](Registry& r) noexcept {
    auto it = r.owners.find(owner);
    if (it == r.owners.end() || it->second.viewport != f.viewport) return false;
    const OwnerRecord& rec = it->second;
    // Not yet registered in this pass, so the record itself tells: recorded in 7 and asked in 8, 7
    // + 1 >= 8 holds; asked in 9 it does not.
    if (rec.pass != f.pass) return rec.pass + 1 >= f.pass;
    // Already registered in this pass, so the pass before it decides; the answer is the same
    // whether the question comes before or after registration.
    return rec.previous_pass.has_value() && *rec.previous_pass + 1 >= f.pass;
  });
}

bool end_shown(const gui::Context& ctx, gui::Id owner) {
  std::vector<gui::Boxed> removed;
  const bool known = pass_state::with<Registry>(ctx, [&](Registry& r) noexcept {
    if (r.owners.erase(owner) == 0) return false;
    std::vector<SlotKey> keys;
    for (const auto& [key, rec] : r.slots) {
      // Slots of kind KEPT and above outlive the owner's showing and stay recorded.
      if (rec.owner == owner && key.kind < KEPT) keys.push_back(key);
    }
    remove_recorded(ctx, r, keys, removed);
    return true;
  });
  // The values are destroyed only after the registry access has ended, as their destructors may
  // run code that comes back to it.
  drop_in_order(removed);
  return known;
}

void evict(const gui::Context& ctx) {
  const double now = frame::clock(ctx);
  std::optional<std::vector<gui::ViewportId>> live;
  // Lists kept for the thread's next pass: a scrolled list has owners leaving every pass. Nothing
  // below comes back here.
  thread_local std::vector<std::pair<gui::ViewportId, std::uint64_t>> passes;
  thread_local absl::flat_hash_set<gui::Id, toolkit::memory::IdHash> due;
  thread_local std::vector<SlotKey> keys;
  // The lists live as long as the thread, so each call must empty what the last one left.
  passes.clear();
  due.clear();
  keys.clear();
  // Pass numbers and live viewports are read only for owners whose time is up.
  auto pass_of = [&](gui::ViewportId viewport) {
    for (const auto& [v, p] : passes) {
      if (v == viewport) return p;
    }
    return passes.emplace_back(viewport, toolkit::pass::pass_nr(ctx, viewport)).second;
  };
  auto is_live = [&](gui::ViewportId viewport) {
    if (!live) live = toolkit::pass::live_viewports(ctx);
    return std::find(live->begin(), live->end(), viewport) != live->end();
  };
  std::size_t queued = 0;
  pass_state::with<Registry>(ctx, [&](Registry& r) noexcept {
    for (const auto& [id, rec] : r.owners) {
      // A clock that stands still or goes back keeps everything.
      if (!(now - rec.shown_at >= EVICT_AFTER_SECONDS)) continue;
      // With a record from pass 10 at clock 2.0, the owner is due from clock 2.5 once its viewport
      // has reached pass 13. A viewport that is no longer live is not held to the pass count.
      if (pass_of(rec.viewport) >= rec.pass + EVICT_AFTER_PASSES || !is_live(rec.viewport)) due.insert(id);
    }
    if (due.empty()) return;
    // Owners are erased after the loop above, since erasing inside it would invalidate its
    // iterator.
    for (gui::Id id : due) r.owners.erase(id);
    for (const auto& [key, rec] : r.slots) {
      if (key.kind < KEPT && due.contains(rec.owner)) keys.push_back(key);
    }
    // The queue may still hold values of earlier evictions; only the growth is added to the count.
    const std::size_t before = r.queued.size();
    remove_recorded(ctx, r, keys, r.queued);
    queued = r.queued.size() - before;
  });
  if (queued != 0) QUEUED.fetch_add(queued);
}

void dispose_evicted(const gui::Context& ctx) {
  if (QUEUED.load(std::memory_order_relaxed) == 0) return;
  // The queue's room goes back to it for the next values; a call from a value's destructor finds
  // no room kept and takes its own.
  thread_local std::vector<gui::Boxed> room;
  std::vector<gui::Boxed> values = std::move(room);
  values.clear();
  pass_state::with<Registry>(ctx, [&](Registry& r) noexcept { values.swap(r.queued); });
  // The count covers all registries, so a nonzero count may belong to another context and leave
  // this queue empty.
  if (!values.empty()) {
    QUEUED.fetch_sub(values.size());
    drop_in_order(values);
  }
  room = std::move(values);
}

void detail::record_slot(const gui::Context& ctx, const SlotKey& key, gui::Id owner, Remover remover) {
  pass_state::with<Registry>(ctx, [&](Registry& r) noexcept { r.slots.insert_or_assign(key, SlotRecord{owner, remover}); });
}

void detail::record_slots(const gui::Context& ctx, std::span<const SlotKey> unregister,
                          std::span<const std::pair<SlotKey, Remover>> records, gui::Id owner) {
  pass_state::with<Registry>(ctx, [&](Registry& r) noexcept {
    // Erasing comes first, so a key present in both lists ends up recorded.
    for (const SlotKey& key : unregister) r.slots.erase(key);
    for (const auto& [key, remover] : records) r.slots.insert_or_assign(key, SlotRecord{owner, remover});
  });
}

void detail::unrecord_slot(const gui::Context& ctx, const SlotKey& key) {
  pass_state::with<Registry>(ctx, [&](Registry& r) noexcept { r.slots.erase(key); });
}

}  // namespace tovrin_ui_contract::runtime::memory
