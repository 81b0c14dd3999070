#pragma once
// Fixed hashes of item keys, and of an item key with a column key, that collections use to make
// widget and layout-memory ids for their items and cells.

#include <cstdint>

#include <tovrin_behavior/columns.hpp>

namespace tovrin_ui_contract::contract::items {

std::uint64_t key_hash(std::uint64_t item);
std::uint64_t key_hash(std::uint64_t item, const tovrin_behavior::columns::ColumnKey& column);

}  // namespace tovrin_ui_contract::contract::items
