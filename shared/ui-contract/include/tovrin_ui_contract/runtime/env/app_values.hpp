#pragma once
// The application's own values in an environment, one per type, answered by type. Values that
// change how things look carry a style hash; the set's fingerprint sums them, so it enters the
// environment key whatever order the values came in, and values that do not style keep it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <type_traits>
#include <utility>

#include <absl/container/flat_hash_map.h>
#include <absl/functional/function_ref.h>

#include "tovrin_ui_contract/runtime/type_id.hpp"

namespace tovrin_ui_contract::runtime::env::app_values {

// Where a value writes itself for a memo key.
using KeySink = absl::FunctionRef<void(std::span<const std::byte>)>;
using Keyer = void (*)(const void* value, KeySink sink);

// A value type that styles: `static std::optional<std::uint64_t> style_hash(const T&)`.
template <class T>
concept Styling = requires(const T& v) {
  { T::style_hash(v) } -> std::convertible_to<std::optional<std::uint64_t>>;
};
// A value type that keys memos: `static void write_key(const T&, KeySink)`.
template <class T>
concept Keyed = requires(const T& v, KeySink sink) { T::write_key(v, sink); };

namespace detail {
// One address per type: tells the stored object's type without run-time type information.
template <class T>
inline constexpr char TYPE_TAG = 0;

struct Stored {
  const void* tag = nullptr;
  // Made as a writable T, so a refill may write it in place.
  std::shared_ptr<const void> value;
  bool touched = false;
};
}  // namespace detail

struct ValueEntries {
  absl::flat_hash_map<std::uint64_t, detail::Stored> values;
  absl::flat_hash_map<std::uint64_t, Keyer> keyers;
  absl::flat_hash_map<std::uint64_t, std::uint64_t> style_hashes;
  std::uint64_t fingerprint = 0;

  // Sum over the styling values of SipHash-1-3 of (type key, style hash); 0 for none.
  void rehash();
};

// The stable key of a value type.
template <class T>
constexpr std::uint64_t type_key() {
  return type_id::of<T>().value;
}

// A copy-on-write handle: copies share the set until one of them writes.
class AppValues {
 public:
  AppValues() = default;

  // The stored value of T, or null when there is none.
  template <class T>
  const T* find() const {
    if (!entries_) return nullptr;
    const auto it = entries_->values.find(type_key<T>());
    if (it == entries_->values.end() || it->second.tag != &detail::TYPE_TAG<T>) return nullptr;
    return static_cast<const T*>(it->second.value.get());
  }

  // The stored value of T, or T's empty value.
  template <class T>
  T get() const {
    if (const T* v = find<T>()) return *v;
    return T{};
  }

  template <class T>
  void set(T value) {
    ValueEntries& e = unique();
    constexpr auto key = type_key<T>();
    if constexpr (std::is_move_assignable_v<T>) {
      if (refilling_) {
        if (const auto it = e.values.find(key); it != e.values.end() && it->second.tag == &detail::TYPE_TAG<T>) {
          // Every set made from this one shares the object, so it sees the new value too.
          *static_cast<T*>(const_cast<void*>(it->second.value.get())) = std::move(value);
          it->second.touched = true;
          restyle<T>(e, key, *static_cast<const T*>(it->second.value.get()));
          e.rehash();
          return;
        }
      }
    }
    if (refilling_) refill_changed_ = true;
    restyle<T>(e, key, value);
    e.values.insert_or_assign(key, detail::Stored{&detail::TYPE_TAG<T>, std::make_shared<T>(std::move(value)), true});
    if constexpr (Keyed<T>) e.keyers.insert_or_assign(key, &keyer<T>);
    e.rehash();
  }

  // A refill sets the values of the next round: a value of a type the set holds is written in
  // place, so the sets made from this one (merged into scopes) see it without being made again;
  // the types not set again go at its end. Only the owner of the set that scopes were made from
  // refills it.
  void begin_refill();
  // Whether the refill left the set with the same types and the same styling.
  bool end_refill();

 private:
  template <class T>
  static void restyle(ValueEntries& e, std::uint64_t key, const T& value) {
    if constexpr (Styling<T>) {
      if (auto h = T::style_hash(value)) {
        e.style_hashes.insert_or_assign(key, *h);
      } else {
        e.style_hashes.erase(key);
      }
    } else {
      e.style_hashes.erase(key);
    }
  }

 public:
  // A set with the value in place of any earlier one of its type; this one stays as it is.
  template <class T>
  AppValues with(T value) const {
    AppValues out = *this;
    out.set(std::move(value));
    return out;
  }

  // Writes T's value into a memo key; a value of another type under T's key writes nothing.
  template <Keyed T>
  static void keyer(const void* stored, KeySink sink) {
    if (stored != nullptr) T::write_key(*static_cast<const T*>(stored), sink);
  }

  // Writes the stored value of a type key through its keyer; false when there is none.
  bool write_key(std::uint64_t type, KeySink sink) const;

  // Merges another set in: its values, keyers and styling replace this set's for their types.
  void extend(const AppValues& other);

  std::uint64_t fingerprint() const { return entries_ ? entries_->fingerprint : 0; }
  bool empty() const { return !entries_ || entries_->values.empty(); }
  const std::shared_ptr<const ValueEntries>& entries() const { return entries_; }
  // Two handles of one set.
  bool same(const AppValues& other) const { return entries_ == other.entries_; }

 private:
  ValueEntries& unique();
  // Always made as a writable ValueEntries, so the only owner may write through it.
  std::shared_ptr<const ValueEntries> entries_{};
  bool refilling_ = false;
  bool refill_changed_ = false;
  std::uint64_t refill_fingerprint_ = 0;
};

// Writes a number's little-endian bytes.
void write_le(KeySink sink, std::uint64_t value, std::size_t bytes);

}  // namespace tovrin_ui_contract::runtime::env::app_values
