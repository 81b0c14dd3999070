#pragma once
// SipHash-1-3 with both keys zero: the project's fixed 64-bit hash for values that are stored or
// compared across runs (memo, environment and digest keys, clipboard data). It equals python3's
// hash() of the same bytes under PYTHONHASHSEED=0, read as unsigned.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace tovrin_hash::siphash13 {

// The streaming form: bytes written in pieces hash as the same bytes written at once.
class Hasher {
 public:
  void write(std::span<const std::byte> bytes);
  void write(std::string_view bytes) { write(std::as_bytes(std::span(bytes.data(), bytes.size()))); }
  // Little-endian, as the fixed layouts that are hashed spell their numbers.
  void write_u64(std::uint64_t v);
  void write_u32(std::uint32_t v);
  // The hash of everything written so far; the hasher may go on taking bytes.
  std::uint64_t finish() const;

 private:
  void compress(std::uint64_t m);

  std::uint64_t v0_ = 0x736f6d6570736575ULL;
  std::uint64_t v1_ = 0x646f72616e646f6dULL;
  std::uint64_t v2_ = 0x6c7967656e657261ULL;
  std::uint64_t v3_ = 0x7465646279746573ULL;
  std::uint64_t tail_ = 0;      // bytes of an unfinished word, little-endian
  std::uint64_t length_ = 0;    // bytes written in all
};

std::uint64_t hash(std::span<const std::byte> bytes);
inline std::uint64_t hash(std::string_view bytes) { return hash(std::as_bytes(std::span(bytes.data(), bytes.size()))); }

}  // namespace tovrin_hash::siphash13
