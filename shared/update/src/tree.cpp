#include "tovrin_update/install/tree.hpp"

#include <fmt/format.h>

namespace tovrin_update::install::tree {

bool directory_before(std::string_view a, std::string_view b) {
  // string_view compares bytes as unsigned, and a prefix sorts first; descending puts it last.
  return a.compare(b) > 0;
}

std::string invalid_entry(std::string_view error) { return fmt::format("invalid tar entry ({})", error); }
std::string entry_failed(std::string_view error) { return fmt::format("couldn't unpack archive entry ({})", error); }
std::string directory_failed(std::string_view error) {
  return fmt::format("couldn't unpack archive directory ({})", error);
}

}  // namespace tovrin_update::install::tree
