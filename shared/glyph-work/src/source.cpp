#include "tovrin_glyph_work/cost.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace tovrin_glyph_work::cost {
namespace source_detail {

std::uint32_t be32(std::string_view d, std::uint64_t at) {
  return (std::uint32_t(std::uint8_t(d[at])) << 24) | (std::uint32_t(std::uint8_t(d[at + 1])) << 16) |
         (std::uint32_t(std::uint8_t(d[at + 2])) << 8) | std::uint32_t(std::uint8_t(d[at + 3]));
}

bool fits(std::string_view d, std::uint64_t at, std::uint64_t length) {
  return at <= d.size() && length <= d.size() - at;
}

std::uint64_t saturated(std::uint64_t a, std::uint64_t b) { return b > UINT64_MAX - a ? UINT64_MAX : a + b; }

// The face's table directory is read once, into a list sorted by tag: a measure reads its tables a
// few bytes at a time, and a directory may hold tens of thousands of records.
class Memory final : public Source {
 public:
  Memory(std::string_view bytes, std::uint64_t directory, std::uint16_t tables) {
    tables_.reserve(tables);
    for (std::uint64_t i = 0; i < tables; ++i) {
      const std::uint64_t record = directory + 12 + 16 * i;
      const std::uint64_t at = be32(bytes, record + 8);
      const std::uint64_t length = be32(bytes, record + 12);
      // One past the bytes is no table.
      tables_.push_back(
          {be32(bytes, record), fits(bytes, at, length) ? std::optional(bytes.substr(at, length)) : std::nullopt});
    }
    // The first record of a tag is the one FreeType reads.
    std::stable_sort(tables_.begin(), tables_.end(), [](const Entry& a, const Entry& b) { return a.tag < b.tag; });
    tables_.erase(
        std::unique(tables_.begin(), tables_.end(), [](const Entry& a, const Entry& b) { return a.tag == b.tag; }),
        tables_.end());
  }

  std::optional<std::uint64_t> size(std::uint32_t t) override {
    const auto found = find(t);
    if (!found) return std::nullopt;
    return found->size();
  }
  std::optional<std::string_view> read(std::uint32_t t, std::uint64_t offset, std::uint64_t length) override {
    const auto found = find(t);
    if (!found || !fits(*found, offset, length)) return std::nullopt;
    return found->substr(offset, length);
  }
  std::optional<std::string_view> view(std::uint32_t t) override { return find(t); }

 private:
  struct Entry {
    std::uint32_t tag;
    std::optional<std::string_view> table;
  };

  std::optional<std::string_view> find(std::uint32_t t) const {
    const auto it = std::lower_bound(tables_.begin(), tables_.end(), t,
                                     [](const Entry& e, std::uint32_t tag) { return e.tag < tag; });
    if (it == tables_.end() || it->tag != t) return std::nullopt;
    return it->table;
  }

  std::vector<Entry> tables_;
};

}  // namespace source_detail

bool Cost::within(const Budget& budget) const {
  return known && components <= budget.components && points <= budget.points && deltas <= budget.deltas &&
         operators <= budget.operators;
}

void Cost::widen(const Cost& other) {
  components = std::max(components, other.components);
  points = std::max(points, other.points);
  deltas = std::max(deltas, other.deltas);
  operators = std::max(operators, other.operators);
  known = known && other.known;
}

std::unique_ptr<Source> memory_source(std::string_view bytes, std::uint32_t index) {
  using source_detail::be32;
  using source_detail::fits;
  if (bytes.size() < 12) return nullptr;
  std::uint64_t directory = 0;
  if (bytes.substr(0, 4) == "ttcf") {
    if (index >= be32(bytes, 8) || !fits(bytes, 12 + 4 * std::uint64_t(index), 4)) return nullptr;
    directory = be32(bytes, 12 + 4 * std::uint64_t(index));
  } else if (index != 0) {
    return nullptr;
  }
  if (!fits(bytes, directory, 12)) return nullptr;
  const auto tables = std::uint16_t(be32(bytes, directory + 4) >> 16);
  if (!fits(bytes, directory + 12, 16 * std::uint64_t(tables))) return nullptr;
  return std::make_unique<source_detail::Memory>(bytes, directory, tables);
}

}  // namespace tovrin_glyph_work::cost
