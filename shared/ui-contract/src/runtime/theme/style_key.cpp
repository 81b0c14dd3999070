/*
 * Hashes style inputs into keys: new_ builds a key and hands the scale back with it, and folded
 * mixes one more value into an existing key. The order and width of the writes are part of the
 * result, so changing either changes the keys.
 */
#include "tovrin_ui_contract/runtime/theme/style_key.hpp"

#include <bit>
#include <cstddef>

#include <tovrin_hash/siphash13.hpp>

namespace tovrin_ui_contract::runtime::theme::style_key {

std::pair<EnvKey, float> EnvKey::new_(std::uint64_t identity, std::uint32_t value, std::uint8_t kind, bool flag,
                                      std::uint64_t second_identity, float scale) {
  tovrin_hash::siphash13::Hasher h;
  h.write_u64(identity);
  h.write_u64(value);
  // The float is hashed by its bits, so 0.0 and -0.0 feed different bytes.
  h.write_u32(std::bit_cast<std::uint32_t>(scale));
  h.write_u64(kind);
  const std::byte flag_byte{static_cast<unsigned char>(flag ? 1 : 0)};
  h.write(std::span(&flag_byte, 1));
  h.write_u64(second_identity);
  return {EnvKey{h.finish()}, scale};
}

EnvKey EnvKey::folded(EnvKey key, std::uint64_t value) {
  tovrin_hash::siphash13::Hasher h;
  h.write_u64(key.value);
  h.write_u64(value);
  return EnvKey{h.finish()};
}

}  // namespace tovrin_ui_contract::runtime::theme::style_key
