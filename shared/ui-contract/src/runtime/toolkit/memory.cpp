/*
 * Reads and writes the context's typed memory, and feeds bytes and text into a word-based hasher.
 */
#include "tovrin_ui_contract/runtime/toolkit/memory.hpp"

#include <algorithm>

namespace tovrin_ui_contract::runtime::toolkit::memory {

void restore(const gui::Context& ctx, gui::Id id, gui::Boxed value) {
  // The type's hash is part of the key, so one id can hold values of different types side by side.
  const gui::MemoryKey key{id, value.type().hash};
  // What restore hands back is held until the write has returned, so its destructor runs outside
  // the write.
  auto displaced = ctx.write([&](gui::ContextState& s) { return s.memory.data.restore(key, std::move(value)); });
}

bool contains(const gui::Context& ctx, gui::MemoryKey key) {
  return ctx.read([&](const gui::ContextState& s) { return s.memory.data.contains_live(key); });
}

void FastHasher::write_bytes(std::span<const std::byte> bytes) {
  while (!bytes.empty()) {
    const std::size_t n = std::min<std::size_t>(bytes.size(), 8);
    unsigned char piece[8] = {};
    std::memcpy(piece, bytes.data(), n);
    std::uint64_t w = 0;
    // The first byte goes lowest and a short tail is filled with zeros: "AB" gives 0x4241.
    for (std::size_t i = 0; i < 8; ++i) w |= std::uint64_t{piece[i]} << (8 * i);
    write_word(w);
    bytes = bytes.subspan(n);
  }
}

void FastHasher::write_text(std::string_view text) {
  write_bytes(std::as_bytes(std::span(text.data(), text.size())));
  // The end mark keeps "ab", "c" apart from "a", "bc".
  write_word(0xFF);
}

}  // namespace tovrin_ui_contract::runtime::toolkit::memory
