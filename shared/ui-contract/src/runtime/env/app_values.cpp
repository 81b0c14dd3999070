/*
 * Holds values by type in a ValueEntries that copies share until one of them writes, with a
 * fingerprint summed from the style hashes. Writers get their entries through unique, and rehash
 * brings the fingerprint up to date after the hashes change. A refill is bracketed by begin_refill
 * and end_refill: values not touched in between are dropped, and the result tells whether anything
 * differs from before.
 */
#include "tovrin_ui_contract/runtime/env/app_values.hpp"

#include <array>

#include <tovrin_hash/siphash13.hpp>

namespace tovrin_ui_contract::runtime::env::app_values {

void ValueEntries::rehash() {
  std::uint64_t sum = 0;
  for (const auto& [type, style] : style_hashes) {
    tovrin_hash::siphash13::Hasher h;
    h.write_u64(type);
    h.write_u64(style);
    sum += h.finish();  // wraps: the sum does not depend on the map's order
  }
  fingerprint = sum;
}

ValueEntries& AppValues::unique() {
  if (!entries_) {
    entries_ = std::make_shared<ValueEntries>();
  } else if (entries_.use_count() > 1) {
    entries_ = std::make_shared<ValueEntries>(*entries_);
  }
  // Every set is made writable above; const only guards the sharers.
  return const_cast<ValueEntries&>(*entries_);
}

// Returns false without calling the sink when the type lacks a value or a keyer.
bool AppValues::write_key(std::uint64_t type, KeySink sink) const {
  if (!entries_) return false;
  const auto k = entries_->keyers.find(type);
  const auto v = entries_->values.find(type);
  if (k == entries_->keyers.end() || v == entries_->values.end()) return false;
  k->second(v->second.value.get(), sink);
  return true;
}

void AppValues::extend(const AppValues& other) {
  if (other.empty() || same(other)) return;
  ValueEntries& e = unique();
  const ValueEntries& o = *other.entries_;
  for (const auto& [type, value] : o.values) {
    e.values.insert_or_assign(type, value);
    if (auto k = o.keyers.find(type); k != o.keyers.end()) e.keyers.insert_or_assign(type, k->second);
    if (auto s = o.style_hashes.find(type); s != o.style_hashes.end()) {
      e.style_hashes.insert_or_assign(type, s->second);
    } else {
      // The new value has no style hash, so one left by the value it replaced would still count in
      // the fingerprint.
      e.style_hashes.erase(type);
    }
  }
  e.rehash();
}

void AppValues::begin_refill() {
  refilling_ = true;
  refill_changed_ = false;
  refill_fingerprint_ = fingerprint();
  if (!entries_) return;
  for (auto& [type, stored] : unique().values) stored.touched = false;
}

bool AppValues::end_refill() {
  refilling_ = false;
  if (entries_) {
    ValueEntries& e = unique();
    for (auto it = e.values.begin(); it != e.values.end();) {
      if (it->second.touched) {
        ++it;
        continue;
      }
      e.keyers.erase(it->first);
      e.style_hashes.erase(it->first);
      e.values.erase(it++);
      // Dropping a value that had no style hash leaves the fingerprint as it was, so the flag has
      // to record the change.
      refill_changed_ = true;
    }
    e.rehash();
  }
  return !refill_changed_ && fingerprint() == refill_fingerprint_;
}

void write_le(KeySink sink, std::uint64_t value, std::size_t bytes) {
  std::array<std::byte, 8> out{};
  // Lowest byte first: 0x0102 written in 2 bytes gives 02 then 01. A size above 8 is cut to 8.
  for (std::size_t i = 0; i < bytes && i < out.size(); ++i) out[i] = static_cast<std::byte>(value >> (8 * i));
  sink(std::span<const std::byte>(out.data(), bytes < out.size() ? bytes : out.size()));
}

}  // namespace tovrin_ui_contract::runtime::env::app_values
