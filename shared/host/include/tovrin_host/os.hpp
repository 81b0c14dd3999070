#pragma once
// The operating system the host targets, one byte compared and hashed as a whole; command sets
// key their per-system data by it and key maps are built for one.

#include <cstdint>

namespace tovrin_host::target {

// The numbers are fixed: values of this order convert to other platform enums by number.
enum class Os : std::uint8_t {
  MacOs = 0,
  Windows = 1,
  Linux = 2,
  Other = 3,  // any other system; it reserves no shortcuts
};

}  // namespace tovrin_host::target
