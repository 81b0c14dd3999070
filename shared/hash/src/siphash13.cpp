/*
 * Packs incoming bytes into little-endian 8-byte words and mixes each into four 64-bit state
 * words. Between calls, write keeps up to seven leftover bytes in tail_, and finish folds them in
 * with the length. The one-shot hash takes the same path through a fresh Hasher.
 */
#include "tovrin_hash/siphash13.hpp"

#include <bit>

namespace tovrin_hash::siphash13 {

namespace {

struct SipState {
  std::uint64_t v0, v1, v2, v3;
  void round() {
    v0 += v1;
    v1 = std::rotl(v1, 13);
    v1 ^= v0;
    v0 = std::rotl(v0, 32);
    v2 += v3;
    v3 = std::rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = std::rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = std::rotl(v1, 17);
    v1 ^= v2;
    v2 = std::rotl(v2, 32);
  }
};

}  // namespace

void Hasher::compress(std::uint64_t m) {
  SipState s{v0_, v1_, v2_, v3_};
  s.v3 ^= m;
  s.round();
  s.v0 ^= m;
  v0_ = s.v0;
  v1_ = s.v1;
  v2_ = s.v2;
  v3_ = s.v3;
}

void Hasher::write(std::span<const std::byte> bytes) {
  std::size_t i = 0;
  const std::size_t n = bytes.size();
  // The low three bits of the length count the bytes waiting in tail_: after 13 bytes, 5 wait and
  // the next lands at bit 40.
  auto filled = static_cast<unsigned>(length_ & 7U);
  // Complete an unfinished word first, then whole words, then keep the rest.
  while (filled != 0 && i < n) {
    tail_ |= std::uint64_t(std::to_integer<std::uint8_t>(bytes[i++])) << (8U * filled);
    filled = (filled + 1) & 7U;
    if (filled == 0) {
      compress(tail_);
      tail_ = 0;
    }
  }
  for (; i + 8 <= n; i += 8) {
    std::uint64_t m = 0;
    for (unsigned k = 0; k < 8; ++k) m |= std::uint64_t(std::to_integer<std::uint8_t>(bytes[i + k])) << (8U * k);
    compress(m);
  }
  // If bytes remain here, tail_ is zero, so they fill it from bit 0.
  for (unsigned k = 0; i < n; ++i, ++k) tail_ |= std::uint64_t(std::to_integer<std::uint8_t>(bytes[i])) << (8U * k);
  length_ += n;
}

void Hasher::write_u64(std::uint64_t v) {
  std::byte b[8];
  for (unsigned k = 0; k < 8; ++k) b[k] = std::byte(static_cast<std::uint8_t>(v >> (8U * k)));
  write(b);
}

void Hasher::write_u32(std::uint32_t v) {
  std::byte b[4];
  for (unsigned k = 0; k < 4; ++k) b[k] = std::byte(static_cast<std::uint8_t>(v >> (8U * k)));
  write(b);
}

std::uint64_t Hasher::finish() const {
  SipState s{v0_, v1_, v2_, v3_};
  // tail_ holds at most seven bytes, leaving the top byte for the length modulo 256; 12 bytes put
  // 0x0C there.
  const std::uint64_t b = (length_ << 56) | tail_;
  s.v3 ^= b;
  s.round();
  s.v0 ^= b;
  s.v2 ^= 0xff;
  s.round();
  s.round();
  s.round();
  return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

std::uint64_t hash(std::span<const std::byte> bytes) {
  Hasher h;
  h.write(bytes);
  return h.finish();
}

}  // namespace tovrin_hash::siphash13
