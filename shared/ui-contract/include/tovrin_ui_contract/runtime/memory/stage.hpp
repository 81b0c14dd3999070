#pragma once
// The memory stage of one component run: the run's first access of a slot moves it out of the
// toolkit's typed memory into the stage, later accesses find it there, and `write_back` moves every
// staged value back at the end of the run, registers new slots with the memory registry under the
// stage's owner, keeps a `Seen` record for the component and stores changed remembered values
// into the host's settings.
//
// A read-only stage (a sizing pass, a probe) copies instead of moving and writes nothing back. A
// writable stage dropped without `write_back` (a run cut short) puts the values it moved out back
// as they are, and does nothing else.

#include <concepts>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "tovrin_ui_contract/runtime/memory/slot.hpp"

namespace tovrin_ui_contract::runtime::memory {

namespace detail {
[[noreturn]] void fatal_entry_type();
// Removes the registry's record of a slot whose value a stage took out of memory.
void unrecord_slot(const gui::Context& ctx, const SlotKey& key);
}  // namespace detail

class MemoryStage {
 public:
  // The stage of a component run: `widget` gets a `Seen` record at write-back; new slots are
  // registered under `owner`.
  MemoryStage(const gui::Context& ctx, gui::Id widget, gui::Id owner, bool read_only);
  // A writable stage for changing a component's slots in a pass that does not run it (opening or
  // closing a popup, resetting a layer); it keeps no `Seen` record.
  static MemoryStage open_after(const gui::Context& ctx, gui::Id widget, gui::Id owner);

  MemoryStage(MemoryStage&& other) noexcept;
  MemoryStage& operator=(MemoryStage&&) = delete;
  MemoryStage(const MemoryStage&) = delete;
  MemoryStage& operator=(const MemoryStage&) = delete;
  ~MemoryStage();

  // The staged entry of the key, made by `make` on first use.
  Entry& entry(const SlotKey& key, Constructor make);
  // The staged entry of the key, or null; stages nothing.
  Entry* staged(const SlotKey& key);

  // The slot's value for reading and changing in place; the same object for the rest of the run.
  template <SlotKind KIND, class T>
  T& slot(gui::Id id);
  template <class T>
  T& shown(gui::Id id) {
    return slot<TRANSIENT, T>(id);
  }
  // A copy of the kind-0 value of T for the id, as staged here, else as kept in memory, else T's
  // default. Stages nothing.
  template <class T>
  T recall(gui::Id id) const;
  // Removes the kind-0 slot of T for the id and returns its value. The last staged entry moves into
  // a taken one's place. A read-only stage hands out a copy and removes nothing from memory.
  template <class T>
  std::optional<T> take(gui::Id id);

  void write_back() &&;

  const gui::Context& context() const { return ctx_; }
  gui::Id owner() const { return owner_; }
  bool read_only() const { return read_only_; }
  bool owned_elsewhere() const { return owned_elsewhere_; }
  const std::vector<Entry>& entries() const { return entries_; }

 private:
  struct OpenAfter {};
  MemoryStage(OpenAfter, const gui::Context& ctx, gui::Id owner, bool owned_elsewhere);

  void remove_staged(Entry& e);

  gui::Context ctx_;
  std::vector<Entry> entries_;  // in first-touch order; lent by this thread's pool
  gui::Id owner_{};
  std::optional<gui::Id> shown_{};
  bool read_only_ = false;
  bool owned_elsewhere_ = false;
  bool finished_ = false;  // written back, or moved from
};

// What recalls a run's kind-0 values: the stage, and the component context over its stage.
template <class R>
concept Remember = requires(const R& r, gui::Id id) {
  { r.template recall<int>(id) } -> std::same_as<int>;
};

template <SlotKind KIND, class T>
T& MemoryStage::slot(gui::Id id) {
  Entry& e = entry(SlotKey::of<KIND, T>(id), &memory::slot::create<KIND, T>);
  auto* w = e.value.get<Wrapped<KIND, T>>();
  if (w == nullptr) [[unlikely]] detail::fatal_entry_type();
  return w->value;
}

template <class T>
T MemoryStage::recall(gui::Id id) const {
  using W = Wrapped<TRANSIENT, T>;
  const SlotKey key = SlotKey::of<TRANSIENT, T>(id);
  for (const Entry& e : entries_) {
    if (!(e.key == key)) continue;
    const W* w = e.value.get<W>();
    if (w == nullptr) [[unlikely]] detail::fatal_entry_type();
    return w->value;
  }
  auto kept = toolkit::memory::peek_clone<W>(ctx_, id);
  return kept ? std::move(kept->value) : T{};
}

template <class T>
std::optional<T> MemoryStage::take(gui::Id id) {
  using W = Wrapped<TRANSIENT, T>;
  const SlotKey key = SlotKey::of<TRANSIENT, T>(id);
  if (Entry* e = staged(key)) {
    W* w = e->value.get<W>();
    if (w == nullptr) [[unlikely]] detail::fatal_entry_type();
    std::optional<T> out(std::move(w->value));
    remove_staged(*e);
    return out;
  }
  if (read_only_) {
    auto kept = toolkit::memory::peek_clone<W>(ctx_, id);
    if (!kept) return std::nullopt;
    return std::optional<T>(std::move(kept->value));
  }
  auto taken = toolkit::memory::take_boxed(ctx_, toolkit::memory::key_of<W>(id));
  if (!taken) return std::nullopt;
  W* w = taken->template get<W>();
  if (w == nullptr) return std::nullopt;  // a stranger: dropped
  detail::unrecord_slot(ctx_, key);
  return std::optional<T>(std::move(w->value));
}

}  // namespace tovrin_ui_contract::runtime::memory
