/*
 * Checks and repairs UTF-8 one sequence at a time. The sign of sequence_at's result steers both
 * callers: a positive length is accepted, while a negative one makes valid_utf8 stop and
 * utf8_lossy write a replacement and skip that many bytes.
 */
#include "utf8.hpp"

#include <cstdint>

namespace palevo_launcher_native::detail {
namespace {

// Length of the valid sequence at `i`, or of the maximal invalid prefix negated (at least 1).
int sequence_at(std::string_view s, std::size_t i) {
  const auto b = [&](std::size_t k) { return static_cast<std::uint8_t>(s[k]); };
  std::uint8_t c = b(i);
  if (c < 0x80) return 1;
  int need = 0;
  // The second byte's range is narrowed to refuse overlong forms after E0 and F0, surrogates after
  // ED, and code points above U+10FFFF after F4.
  std::uint8_t lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    need = 1;
  } else if (c >= 0xE0 && c <= 0xEF) {
    need = 2;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    need = 3;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return -1;
  }
  for (int k = 1; k <= need; ++k) {
    // A text ending in E2 82 gives -2, so both bytes become a single U+FFFD.
    if (i + k >= s.size()) return -k;
    std::uint8_t t = b(i + k);
    if (k == 1 ? (t < lo || t > hi) : (t < 0x80 || t > 0xBF)) return -k;
  }
  return need + 1;
}

}  // namespace

bool valid_utf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    int n = sequence_at(bytes, i);
    if (n < 0) return false;
    i += static_cast<std::size_t>(n);
  }
  return true;
}

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    int n = sequence_at(bytes, i);
    if (n > 0) {
      out.append(bytes.substr(i, static_cast<std::size_t>(n)));
      i += static_cast<std::size_t>(n);
    } else {
      out.append("\xEF\xBF\xBD");
      i += static_cast<std::size_t>(-n);
    }
  }
  return out;
}

}  // namespace palevo_launcher_native::detail
