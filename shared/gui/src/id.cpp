#include "gui/id.hpp"

namespace gui::hash {

namespace {

constexpr std::uint64_t mix(std::uint64_t z) {
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

}  // namespace

std::uint64_t bytes(std::string_view data, std::uint64_t seed) {
  // FNV-1a over the bytes, seeded and then mixed so that short inputs spread over all bits.
  std::uint64_t h = 0xCBF29CE484222325ULL ^ mix(seed + 0x9E3779B97F4A7C15ULL);
  for (unsigned char c : data) {
    h ^= c;
    h *= 0x100000001B3ULL;
  }
  return mix(h ^ data.size());
}

std::uint64_t word(std::uint64_t value, std::uint64_t seed) {
  return mix(mix(seed + 0x632BE59BD9B4E019ULL) ^ (value + 0x9E3779B97F4A7C15ULL));
}

}  // namespace gui::hash
