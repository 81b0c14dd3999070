#pragma once
// Widget memory slots: a small typed value kept between passes under (kind, value type, widget id).
// Between passes a slot lives in the toolkit's typed memory as a `Wrapped<KIND, T>`; during a run it
// is staged in a `MemoryStage`. Each (kind, type) pair has three operations, instantiated by its
// users: the constructor `slot::create`, the writer `write_back` and the remover `remove_slot`.
//
// Kinds differ in lifetime: the registry removes transient and press slots with their owner; kept
// and remembered ones stay until the program ends, and remembered ones are also mirrored into the
// host's remembered section.

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "tovrin_ui_contract/runtime/toolkit/memory.hpp"
#include "tovrin_ui_contract/runtime/type_id.hpp"

namespace tovrin_ui_contract::runtime::memory {

// In the order of their lifetimes; the numbers enter the slot keys' hashes.
enum class SlotKind : std::uint8_t { Transient = 0, Press = 1, Kept = 2, Remembered = 3 };
inline constexpr SlotKind TRANSIENT = SlotKind::Transient;
inline constexpr SlotKind PRESS = SlotKind::Press;
inline constexpr SlotKind KEPT = SlotKind::Kept;
inline constexpr SlotKind REMEMBERED = SlotKind::Remembered;

// The stored form of a slot: each kind its own type, so that one value type serves several kinds
// of one widget id without meeting.
template <SlotKind KIND, class T>
struct Wrapped {
  T value{};
};

struct SlotKey {
  gui::Id id{};
  SlotKind kind = SlotKind::Transient;
  type_id::TypeId type{};  // of the plain value type, not the wrapper

  template <SlotKind KIND, class T>
  static constexpr SlotKey of(gui::Id id) {
    return {id, KIND, type_id::of<T>()};
  }
  friend constexpr bool operator==(const SlotKey& a, const SlotKey& b) {
    return a.id == b.id && a.kind == b.kind && a.type == b.type;
  }
};

struct SlotKeyHash {
  std::size_t operator()(const SlotKey& k) const noexcept {
    toolkit::memory::FastHasher h;
    h.write_word(k.id.value());
    h.write_word(k.type.value);
    h.write_word(static_cast<std::uint8_t>(k.kind));
    return static_cast<std::size_t>(h.finish());
  }
};

// Stores a staged value under the id in memory the caller holds locked; hands back what it displaced.
using Writer = std::optional<gui::Boxed> (*)(gui::Boxed value, gui::IdTypeMap& memory, gui::Id id);
// Takes a kept value out of memory the caller holds locked, for the caller to drop after the lock.
using Remover = std::optional<gui::Boxed> (*)(gui::IdTypeMap& memory, gui::Id id);
// Whether a staged value is to be forgotten at write-back instead of written.
using ForgetWhen = bool (*)(const gui::Boxed& value);

// The link to the host's remembered section that a kind-3 entry carries (see saved.hpp).
struct Persist;

// One staged slot.
struct Entry {
  std::unique_ptr<Persist> persist;  // only kind-3 entries of writable stages with a host
  gui::Boxed value;                  // a `Wrapped<key.kind, T>`
  Writer writer = nullptr;
  Remover remover = nullptr;
  SlotKey key{};
  ForgetWhen forget_when = nullptr;
  bool was_kept = false;  // the value was moved out of memory (not a default, not a copy)

  Entry(gui::Boxed v, Writer w, Remover r, SlotKey k, bool kept);
  Entry(Entry&&) noexcept;
  Entry& operator=(Entry&&) noexcept;
  ~Entry();
};

using Constructor = Entry (*)(const gui::Context& ctx, bool read_only, gui::Id id);

// The frames of a widget id's current unbroken run of shown frames; kept unwrapped per shown id.
struct Seen {
  std::uint64_t first = 0;
  std::uint64_t last = 0;
  friend bool operator==(const Seen&, const Seen&) = default;
};

// Takes a slot's value out of memory the caller holds locked; no type check, as the key names it.
template <SlotKind KIND, class T>
std::optional<gui::Boxed> remove_slot(gui::IdTypeMap& memory, gui::Id id) {
  return toolkit::memory::take_raw<Wrapped<KIND, T>>(memory, id);
}

template <SlotKind KIND, class T>
std::optional<gui::Boxed> write_back(gui::Boxed value, gui::IdTypeMap& memory, gui::Id id) {
  // A value of another type is handed back to be dropped with the displaced ones.
  if (value.get<Wrapped<KIND, T>>() == nullptr) return value;
  return toolkit::memory::put_raw(memory, toolkit::memory::key_of<Wrapped<KIND, T>>(id), std::move(value));
}

namespace slot {

// A writable stage moves the stored value out, so that memory and stage never both hold it; a
// read-only stage copies it. A missing value, or one of another type, gives T's default.
template <SlotKind KIND, class T>
Entry create(const gui::Context& ctx, bool read_only, gui::Id id) {
  using W = Wrapped<KIND, T>;
  const SlotKey at = SlotKey::of<KIND, T>(id);
  if (read_only) {
    auto copy = toolkit::memory::peek_clone<W>(ctx, id);
    return Entry(gui::Boxed::temp(copy ? std::move(*copy) : W{}), &write_back<KIND, T>, &remove_slot<KIND, T>, at, false);
  }
  auto taken = toolkit::memory::take_boxed(ctx, toolkit::memory::key_of<W>(id));
  if (taken && taken->template get<W>() != nullptr) {
    return Entry(std::move(*taken), &write_back<KIND, T>, &remove_slot<KIND, T>, at, true);
  }
  taken.reset();  // a stranger under the key, dropped with no lock held
  return Entry(gui::Boxed::temp(W{}), &write_back<KIND, T>, &remove_slot<KIND, T>, at, false);
}

}  // namespace slot

}  // namespace tovrin_ui_contract::runtime::memory
