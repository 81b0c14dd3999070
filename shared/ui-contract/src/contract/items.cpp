/*
 * Hashes an item, alone or with a column, into a 64-bit key.
 */
#include "tovrin_ui_contract/contract/items.hpp"

#include <cstddef>
#include <span>

#include <tovrin_hash/siphash13.hpp>

namespace tovrin_ui_contract::contract::items {

std::uint64_t key_hash(std::uint64_t item) {
  tovrin_hash::siphash13::Hasher h;
  h.write_u64(item);
  return h.finish();
}

std::uint64_t key_hash(std::uint64_t item, const tovrin_behavior::columns::ColumnKey& column) {
  tovrin_hash::siphash13::Hasher h;
  h.write_u64(item);
  // The leading 1 or 0 keeps index and named columns apart; UTF-8 never holds the 0xFF that ends a
  // name.
  if (column.is_index()) {
    h.write_u64(1);
    h.write_u32(column.as_index());
  } else {
    h.write_u64(0);
    h.write(column.name());
    const std::byte end{0xFF};
    h.write(std::span(&end, 1));
  }
  return h.finish();
}

}  // namespace tovrin_ui_contract::contract::items
