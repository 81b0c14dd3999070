#pragma once
// Word sets of a module, translated through the catalogs.

#include <cstdint>

namespace tovrin_i18n::words {

// The next value of the library's generation counter, which tells one made word handle, number
// format or date format from another. Starts at 0 in each process and only grows.
std::uint64_t next_generation();

}  // namespace tovrin_i18n::words
