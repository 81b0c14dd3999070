#pragma once
// The runtime's hold on the toolkit's typed memory: per-context services and widget memory slots.
//
// No runtime code runs while the context is locked: values are copied or swapped under the lock and
// whatever leaves the memory is dropped after it is released. Every closure handed to a service is
// `noexcept`: a failure inside one stops the program rather than leaving the state half updated.

#include <gui/context.hpp>

#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>

namespace tovrin_ui_contract::runtime::toolkit::memory {

// Every service shares this id; the value type tells them apart in the memory key.
inline constexpr gui::Id SERVICE_ID = gui::Id::from_hash(0x500D7C3ED5A13AB2ULL);

namespace detail {
// The slot of this thread's pass of `ctx` that keeps the handle of the service tagged `tag` (empty
// until kept); none outside a pass of `ctx` or when the pass keeps no more handles.
std::shared_ptr<void>* pass_service_slot(const gui::Context& ctx, const void* tag) noexcept;
}  // namespace detail

// One value of T per toolkit context, shared by every handle and guarded by its own mutex. The
// handle is a temporary value of the context's memory, so a copied memory shares the value.
template <class T>
class Service {
 public:
  // A new handle around T's default.
  Service() : cell_(std::make_shared<Cell>()) {}

  // The context's service of T, made with T's default on first use. Never from inside a
  // `Context::read/write` closure: the context's lock is not re-entrant.
  static Service of(const gui::Context& ctx);

  // Locks the value for `f` and returns what `f` returns.
  template <class F>
  decltype(auto) lock(F&& f) const {
    static_assert(std::is_nothrow_invocable_v<F&, T&>, "a service closure must be noexcept");
    std::lock_guard guard(cell_->mutex);
    return f(cell_->value);
  }

  template <class F>
  static decltype(auto) run(const gui::Context& ctx, F&& f) {
    // In a pass the kept handle is borrowed, not copied: the pass holds it until it ends.
    if (std::shared_ptr<void>* kept = detail::pass_service_slot(ctx, &TAG); kept != nullptr && *kept) {
      static_assert(std::is_nothrow_invocable_v<F&, T&>, "a service closure must be noexcept");
      Cell& cell = *static_cast<Cell*>(kept->get());
      std::lock_guard guard(cell.mutex);
      return f(cell.value);
    }
    return of(ctx).lock(f);
  }

  // Two handles of one value.
  friend bool operator==(const Service& a, const Service& b) { return a.cell_ == b.cell_; }

 private:
  struct Cell {
    std::mutex mutex;
    T value{};
  };
  explicit Service(std::shared_ptr<Cell> cell) : cell_(std::move(cell)) {}
  static Service look_up(const gui::Context& ctx);
  static constexpr char TAG = 0;  // its address names T among a pass's kept handles
  std::shared_ptr<Cell> cell_;
};

template <class T>
Service<T> Service<T>::of(const gui::Context& ctx) {
  // A pass asks for the same services again and again: the first lookup's handle serves the rest.
  std::shared_ptr<void>* kept = detail::pass_service_slot(ctx, &TAG);
  if (kept != nullptr && *kept) return Service(std::static_pointer_cast<Cell>(*kept));
  Service out = look_up(ctx);
  if (kept != nullptr) *kept = out.cell_;
  return out;
}

template <class T>
Service<T> Service<T>::look_up(const gui::Context& ctx) {
  auto found = ctx.read([](const gui::ContextState& s) noexcept -> std::optional<Service> {
    if (const Service* live = s.memory.data.peek<Service>(SERVICE_ID)) return *live;
    return std::nullopt;
  });
  if (found) return *std::move(found);
  // First use: the default is made outside the lock, and a stored form or a value of another type
  // under the key is replaced, never decoded.
  Service fresh;
  auto box = gui::Boxed::temp(fresh);
  std::optional<gui::Element> displaced;
  Service out = ctx.write([&](gui::ContextState& s) {
    if (const Service* live = s.memory.data.peek<Service>(SERVICE_ID)) return *live;
    displaced = s.memory.data.put(gui::MemoryKey::of<Service>(SERVICE_ID), std::move(box));
    return fresh;
  });
  return out;
}

// ---- Widget memory slots ----

// A copy of the slot's live value, taken under the context's read lock; none for an empty slot or
// one that holds only a stored form.
template <class T>
std::optional<T> peek_clone(const gui::Context& ctx, gui::Id id) {
  return ctx.read([&](const gui::ContextState& s) -> std::optional<T> {
    if (const T* v = s.memory.data.peek<T>(id)) return *v;
    return std::nullopt;
  });
}

// `f` on a copy of the slot's value, run with no lock held.
template <class T, class F>
auto peek_with(const gui::Context& ctx, gui::Id id, F&& f) -> std::optional<std::invoke_result_t<F&, const T&>> {
  auto copy = peek_clone<T>(ctx, id);
  if (!copy) return std::nullopt;
  return f(std::as_const(*copy));
}

// Stores the value in the slot (id, T); what it replaces is dropped after the lock is released.
template <class T>
void put(const gui::Context& ctx, gui::Id id, T value) {
  auto box = gui::Boxed::temp(std::move(value));
  auto displaced = ctx.write(
      [&](gui::ContextState& s) { return s.memory.data.put(gui::MemoryKey::of<T>(id), std::move(box)); });
}

// Removes the slot's live temporary value from memory the caller has locked, for the caller to drop
// after it releases the lock. Stored forms and persisted values stay.
template <class T>
std::optional<gui::Boxed> take_raw(gui::IdTypeMap& memory, gui::Id id) {
  return memory.take_temp(gui::MemoryKey::of<T>(id));
}

// Puts a box taken from a slot back under its id and type.
void restore(const gui::Context& ctx, gui::Id id, gui::Boxed value);

// The memory key of the slot (id, T).
template <class T>
gui::MemoryKey key_of(gui::Id id) {
  return gui::MemoryKey::of<T>(id);
}

// Runs `f` on the typed memory under the context's write lock. `f` only moves values in and out;
// whatever it removes is handed out and dropped by the caller after the lock is released.
template <class F>
decltype(auto) locked(const gui::Context& ctx, F&& f) {
  return ctx.write([&](gui::ContextState& s) -> decltype(auto) { return f(s.memory.data); });
}

// Takes the slot's live temporary value out under the context's write lock.
std::optional<gui::Boxed> take_boxed(const gui::Context& ctx, gui::MemoryKey key);

// Stores the box under the key in memory the caller has locked and hands back the live value it
// displaced; a stored form under the key is only text and goes at once.
std::optional<gui::Boxed> put_raw(gui::IdTypeMap& memory, gui::MemoryKey key, gui::Boxed value);

// Whether the key holds a live value, in memory the caller has locked.
bool holds_live(const gui::IdTypeMap& memory, gui::MemoryKey key);

// Whether the key holds a live value (not only a stored form).
bool contains(const gui::Context& ctx, gui::MemoryKey key);

// ---- Hashing of id-keyed maps ----

// The multiply-rotate hash over 64-bit words: ids are hashes already, so one multiply spreads them.
class FastHasher {
 public:
  static constexpr std::uint64_t SEED = 0x517CC1B727220A95ULL;

  constexpr void write_word(std::uint64_t w) { state_ = (((state_ << 5) | (state_ >> 59)) ^ w) * SEED; }
  // Pieces of 8 bytes, the last one zero-filled, each read as a little-endian word.
  void write_bytes(std::span<const std::byte> bytes);
  // A text is its bytes followed by the one-byte word 0xFF, so "a" + "b" differs from "ab" + "".
  void write_text(std::string_view text);
  constexpr std::uint64_t finish() const { return state_; }

 private:
  std::uint64_t state_ = 0;
};

// Hash functor for maps keyed by toolkit ids.
struct IdHash {
  std::size_t operator()(gui::Id id) const noexcept { return static_cast<std::size_t>(id.value() * FastHasher::SEED); }
  std::size_t operator()(gui::ViewportId id) const noexcept { return (*this)(id.id()); }
  std::size_t operator()(std::uint64_t v) const noexcept { return static_cast<std::size_t>(v * FastHasher::SEED); }
};

}  // namespace tovrin_ui_contract::runtime::toolkit::memory
