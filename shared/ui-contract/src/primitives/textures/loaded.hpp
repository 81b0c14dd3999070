#pragma once
// The context's shared store of small loaded textures (checkerboards, icon layers), keyed by a
// 64-bit texture key, trimmed to 256 entries without touching what the current frame used.

#include <gui/texture.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>

namespace tovrin_ui_contract::primitives::textures {

struct Loaded {
  static constexpr std::size_t LIMIT = 256;

  struct Entry {
    std::optional<gui::TextureHandle> texture{};
    std::uint64_t last_used = 0;
  };
  std::unordered_map<std::uint64_t, Entry> entries{};

  // Removes the least recently used entries (ties: smaller key first) until at most LIMIT remain or
  // only entries of `frame` are left. Dropping a handle frees its texture under the manager's lock.
  void evict(std::uint64_t frame);
};

}  // namespace tovrin_ui_contract::primitives::textures
