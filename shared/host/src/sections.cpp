/*
 * Keeps settings tables in a map under one lock. Reads hand out copies, so a caller's changes
 * reach the store only through a write.
 */
#include "tovrin_host/services.hpp"

namespace tovrin_host {

std::optional<toml::table> MemorySections::read(std::string_view key) const {
  std::lock_guard lock(mutex_);
  auto it = sections_.find(key);
  if (it == sections_.end()) return std::nullopt;
  return it->second;
}

void MemorySections::write(std::string_view key, toml::table table) {
  std::lock_guard lock(mutex_);
  sections_.insert_or_assign(std::string(key), std::move(table));
}

}  // namespace tovrin_host
