#pragma once
// Reading numbers from a face's tables through its source, and the step count that bounds a measure's
// own work.

#include "tovrin_glyph_work/cost.hpp"

#include <cstdint>
#include <optional>
#include <string_view>

namespace tovrin_glyph_work::cost::tables {

inline std::uint16_t be16(std::string_view d, std::uint64_t at) {
  return std::uint16_t((std::uint8_t(d[at]) << 8) | std::uint8_t(d[at + 1]));
}
inline std::uint32_t be32(std::string_view d, std::uint64_t at) {
  return (std::uint32_t(be16(d, at)) << 16) | be16(d, at + 2);
}
inline std::uint64_t plus(std::uint64_t a, std::uint64_t b) { return b > UINT64_MAX - a ? UINT64_MAX : a + b; }
inline std::uint64_t times(std::uint64_t a, std::uint64_t b) {
  return a != 0 && b > UINT64_MAX / a ? UINT64_MAX : a * b;
}

class Table {
 public:
  Table(Source& source, std::uint32_t tag)
      : source_(source), tag_(tag), size_(source.size(tag)), view_(size_ ? source.view(tag) : std::nullopt) {}
  bool present() const { return size_.has_value(); }
  std::uint64_t size() const { return size_.value_or(0); }
  std::optional<std::string_view> bytes(std::uint64_t at, std::uint64_t length) const {
    if (!size_) return std::nullopt;
    if (view_) {
      if (at > view_->size() || length > view_->size() - at) return std::nullopt;
      return view_->substr(at, length);
    }
    return source_.read(tag_, at, length);
  }
  std::optional<std::uint16_t> u16(std::uint64_t at) const {
    const auto b = bytes(at, 2);
    if (!b) return std::nullopt;
    return be16(*b, 0);
  }
  std::optional<std::uint32_t> u32(std::uint64_t at) const {
    const auto b = bytes(at, 4);
    if (!b) return std::nullopt;
    return be32(*b, 0);
  }
  // An unsigned number of 1 to 4 bytes, as CFF's offsets are.
  std::optional<std::uint32_t> sized(std::uint64_t at, unsigned width) const {
    const auto b = bytes(at, width);
    if (!b) return std::nullopt;
    std::uint32_t v = 0;
    for (unsigned i = 0; i < width; ++i) v = (v << 8) | std::uint8_t((*b)[i]);
    return v;
  }

 private:
  Source& source_;
  std::uint32_t tag_;
  std::optional<std::uint64_t> size_;
  std::optional<std::string_view> view_;
};

// What a measure may spend on its own reading; once it is gone, what is measured is unknown.
struct Steps {
  std::uint64_t left = 0;
  bool take(std::uint64_t n = 1) {
    if (n > left) {
      left = 0;
      return false;
    }
    left -= n;
    return true;
  }
};

}  // namespace tovrin_glyph_work::cost::tables
